// The file list's SNR column and the "as the chip" switch: a weak voice must stand out, an exact
// one must say so, and measuring must never hold up the window.
#include "ui/snr_column.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>

#include "chipsound/voice_snr.h"
#include "fit/voice_quality.h"
#include "test_voices.h"
#include "testing/ui_test_support.h"
#include "ui/compiler_page.h"

namespace workbench {
namespace {

class SnrColumnTest : public testing::MainWindowFixture {
 protected:
  static constexpr int kSnr = SnrFileListModel::kSnrColumn;

  SnrFileListModel* Model() const {
    return qobject_cast<SnrFileListModel*>(Find<QTableView>("SG_FileList")->model());
  }
  // Adds voice files of the given samples through the "Wave" entry of the Add menu.
  void AddVoices(const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& voices) {
    std::vector<std::string> paths;
    for (const auto& [name, samples] : voices) {
      testing::WriteVoiceFile(folder.File(name), samples);
      paths.push_back(folder.File(name));
    }
    prompts.files_to_open.push_back(paths);
    Trigger("PMB_Add");
  }
  bool WaitForMeasuring() const {
    QElapsedTimer timer;
    timer.start();
    while (Model()->Measuring() && timer.elapsed() < 60000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::processEvents();
    return !Model()->Measuring();
  }
  void ToCompressed(int row) {
    Page().SelectFileRow(row);
    Find<QPushButton>("BT_EditFL")->click();
  }
  QVariant SnrData(int row, int role) const { return Model()->index(row, kSnr).data(role); }
};

// Full-scale noise at a steady level: neither codec can follow it.
std::vector<std::uint8_t> Noise(std::size_t count) {
  std::vector<std::uint8_t> samples(count);
  std::uint32_t state = 12345;
  for (std::uint8_t& sample : samples) {
    state = state * 1664525u + 1013904223u;
    sample = static_cast<std::uint8_t>(state >> 24);
  }
  return samples;
}

TEST(SnrText, OneDecimalAndInfinityForExact) {
  EXPECT_EQ(SnrText(std::numeric_limits<double>::infinity()), QString::fromUtf8("∞"));
  EXPECT_EQ(SnrText(-std::numeric_limits<double>::infinity()), QString::fromUtf8("-∞"));
  EXPECT_EQ(SnrText(19.96), "20.0");
  EXPECT_EQ(SnrText(19.94), "19.9");
  EXPECT_EQ(SnrText(-3.24), "-3.2");
}

// Every kind of row with its value, the marking of a weak voice, and a new measurement when
// the item's type or the compression format changes.
TEST_F(SnrColumnTest, ShowsEachVoicesValueAndMarksWeakOnes) {
  AddVoices({{"speech.wav", testing::SpeechLikeVoice(8000, 1)},
             {"noise.wav", Noise(4000)},
             {"raw.wav", Noise(4000)}});
  Trigger("PMB_AddMute");
  Find<QPushButton>("BT_MuteTimeSet")->click();
  // Added as 8-bit PCM; the first two become the project's format.
  ToCompressed(0);
  ToCompressed(1);
  ASSERT_TRUE(WaitForMeasuring());
  EXPECT_EQ(Model()->headerData(kSnr, Qt::Horizontal, Qt::DisplayRole).toString(), "SNR");
  const QString speech = SnrData(0, Qt::DisplayRole).toString();
  EXPECT_TRUE(QRegularExpression("^[0-9]+\\.[0-9]$").match(speech).hasMatch())
      << speech.toStdString();
  const QString noise = SnrData(1, Qt::DisplayRole).toString();
  ASSERT_FALSE(noise.isEmpty());
  EXPECT_LT(noise.toDouble(), kWeakVoiceDb);
  // The tooltip gives Q first, then the warning.
  const QString weak_tip = SnrData(1, Qt::ToolTipRole).toString();
  EXPECT_TRUE(weak_tip.startsWith("Q ")) << weak_tip.toStdString();
  EXPECT_TRUE(weak_tip.endsWith("\nbelow 20 dB: listen before burning")) << weak_tip.toStdString();
  EXPECT_TRUE(SnrData(1, Qt::ForegroundRole).isValid());
  EXPECT_EQ(SnrData(2, Qt::DisplayRole).toString(), QString::fromUtf8("∞"));  // PCM: the source
  EXPECT_FALSE(SnrData(2, Qt::ForegroundRole).isValid());
  EXPECT_EQ(SnrData(3, Qt::DisplayRole).toString(), "");  // a mute
  EXPECT_EQ(SnrData(4, Qt::DisplayRole).toString(), "");  // a blank row
  // Q of each voice at its settings, the fit's measure, in the tooltip.
  for (int row : {0, 1, 2}) {
    SCOPED_TRACE(row);
    double q_db = 0.0;
    std::string error;
    ASSERT_TRUE(ItemQualityDb(Page().Project(), Page().Project().Item(static_cast<size_t>(row)),
                              q_db, error))
        << error;
    EXPECT_TRUE(SnrData(row, Qt::ToolTipRole)
                    .toString()
                    .startsWith(QString("Q %1 dB: ").arg(q_db, 0, 'f', 1)))
        << SnrData(row, Qt::ToolTipRole).toString().toStdString();
  }
  EXPECT_FALSE(SnrData(3, Qt::ToolTipRole).isValid());  // a mute

  // u-Law: the same voices, measured again with the other codec.
  Find<QComboBox>("CB_ComFmt")->setCurrentIndex(1);
  ASSERT_TRUE(WaitForMeasuring());
  EXPECT_NE(SnrData(0, Qt::DisplayRole).toString(), speech);
  EXPECT_FALSE(SnrData(0, Qt::DisplayRole).toString().isEmpty());
  EXPECT_EQ(SnrData(2, Qt::DisplayRole).toString(), QString::fromUtf8("∞"));
}

// The values arrive through the event loop only: right after an edit the window goes on
// without them, and a voice never measured shows nothing rather than a stale number.
TEST_F(SnrColumnTest, MeasuresWithoutHoldingUpTheWindow) {
  AddVoices({{"speech.wav", testing::SpeechLikeVoice(8000, 1)}});
  ToCompressed(0);
  EXPECT_TRUE(Model()->Measuring());
  EXPECT_EQ(SnrData(0, Qt::DisplayRole).toString(), "");
  ASSERT_TRUE(WaitForMeasuring());
  const QString standard = SnrData(0, Qt::DisplayRole).toString();
  ASSERT_FALSE(standard.isEmpty());

  // The search encoder is another encoding: measured anew, never worse.
  Find<QComboBox>("CB_AdpcmEnc")->setCurrentIndex(1);
  EXPECT_EQ(SnrData(0, Qt::DisplayRole).toString(), "");
  ASSERT_TRUE(WaitForMeasuring());
  EXPECT_GE(SnrData(0, Qt::DisplayRole).toString().toDouble(), standard.toDouble());
}

// The column is appended to the model, after the columns the project file and tests read, yet
// shows inside the grid, before the blank spacer (after the duration column, which shows beside
// Size; a window a little wider than the smallest shows both whole).
TEST_F(SnrColumnTest, AppendedButVisibleInTheGrid) {
  auto* view = Find<QTableView>("SG_FileList");
  const QStringList headers = {"File Name", "Rate",  "Size", "Type", "",
                               "File Path", "I0000", "SNR",  "Sec"};
  ASSERT_EQ(Model()->columnCount(), headers.size());
  for (int column = 0; column < headers.size(); ++column)
    EXPECT_EQ(Model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString(),
              headers[column]);
  EXPECT_FALSE(view->isColumnHidden(kSnr));
  EXPECT_EQ(view->horizontalHeader()->visualIndex(kSnr), 5);
  window->show();
  window->resize(window->minimumWidth() + 120, window->minimumHeight());
  QCoreApplication::processEvents();
  EXPECT_LE(view->columnViewportPosition(kSnr) + view->columnWidth(kSnr),
            view->viewport()->width());
}

// On by default, and offered only when the chip would play something.
TEST_F(SnrColumnTest, AsTheChipSwitchFollowsTheProject) {
  auto* as_chip = Find<QCheckBox>("CK_AsChip");
  EXPECT_TRUE(as_chip->isChecked());
  EXPECT_FALSE(as_chip->isEnabled());
  EXPECT_FALSE(Page().PreviewAsChip());
  AddVoices({{"speech.wav", testing::SpeechLikeVoice(800, 1)}});
  EXPECT_TRUE(as_chip->isEnabled());
  EXPECT_TRUE(Page().PreviewAsChip());
  as_chip->setChecked(false);
  EXPECT_FALSE(Page().PreviewAsChip());
  Page().SelectFileRow(0);
  Find<QPushButton>("BT_Remove")->click();
  EXPECT_FALSE(as_chip->isEnabled());
}

}  // namespace
}  // namespace workbench
