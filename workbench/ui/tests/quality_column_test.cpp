// The file list's Q column and the "as the chip" switch: a poor voice must stand out, each value
// must be the fit's own Q with its rate and type, and measuring must never hold up the window.
#include "ui/quality_column.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>

#include "fit/voice_quality.h"
#include "fit_test_files.h"
#include "test_voices.h"
#include "testing/ui_test_support.h"
#include "ui/compiler_page.h"

namespace workbench {
namespace {

class QualityColumnTest : public testing::MainWindowFixture {
 protected:
  static constexpr int kQ = QualityFileListModel::kQualityColumn;

  QualityFileListModel* Model() const {
    return qobject_cast<QualityFileListModel*>(Find<QTableView>("SG_FileList")->model());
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
  QVariant QData(int row, int role) const { return Model()->index(row, kQ).data(role); }
};

// Full-scale noise at a steady level: neither codec can follow it, nor can a listener tell.
std::vector<std::uint8_t> Noise(std::size_t count) {
  std::vector<std::uint8_t> samples(count);
  std::uint32_t state = 12345;
  for (std::uint8_t& sample : samples) {
    state = state * 1664525u + 1013904223u;
    sample = static_cast<std::uint8_t>(state >> 24);
  }
  return samples;
}

// Every kind of row with its value, the fit's Q with its rate and type in the tooltip, the
// marking of a poor voice, and a new measurement when the compression format changes.
TEST_F(QualityColumnTest, ShowsEachVoicesQualityAndMarksPoorOnes) {
  AddVoices({{"speech.wav", testing::SpeechLikeVoice(8000, 1)}, {"raw.wav", Noise(4000)}});
  Trigger("PMB_AddMute");
  Find<QPushButton>("BT_MuteTimeSet")->click();
  ToCompressed(0);
  // A 3000 Hz whistle converted at 4000 Hz: nothing of it is left.
  const std::string bright = folder.File("bright.wav");
  ASSERT_TRUE(fit_testing::WriteTone(bright, 22050, 1.0, 3000.0));
  Page().Edits().Record("Add", [&] {
    window->State().Change(ProjectChange::kAll, [&](ProjectSnapshot& values) {
      values.project.AddItem(fit_testing::ConvertedItem(values.project, bright, 4000));
    });
  });
  ASSERT_TRUE(WaitForMeasuring());
  EXPECT_EQ(Model()->headerData(kQ, Qt::Horizontal, Qt::DisplayRole).toString(), "Q");
  EXPECT_TRUE(Model()
                  ->headerData(kQ, Qt::Horizontal, Qt::ToolTipRole)
                  .toString()
                  .contains("5 (excellent)"));
  const QString speech = QData(0, Qt::DisplayRole).toString();
  EXPECT_TRUE(QRegularExpression("^[1-5]\\.[0-9]$").match(speech).hasMatch())
      << speech.toStdString();
  // PCM at the file's own rate: the source itself.
  EXPECT_EQ(QData(1, Qt::DisplayRole).toString(),
            QString::fromStdString(QualityText(quality::kExactCopyMos)));
  EXPECT_FALSE(QData(1, Qt::ForegroundRole).isValid());
  EXPECT_EQ(QData(2, Qt::DisplayRole).toString(), "");  // a mute
  const QString poor = QData(3, Qt::DisplayRole).toString();
  ASSERT_FALSE(poor.isEmpty());
  EXPECT_LT(poor.toDouble(), kPoorVoiceQuality);
  EXPECT_TRUE(QData(3, Qt::ForegroundRole).isValid());
  EXPECT_TRUE(QData(3, Qt::ToolTipRole).toString().endsWith("\npoor: listen before burning"));
  EXPECT_EQ(QData(4, Qt::DisplayRole).toString(), "");  // a blank row
  // The fit's Q of each voice at its settings, with the scale's word, rate and type.
  const std::pair<int, const char*> settings[] = {
      {8000, "4-bit ADPCM"}, {8000, "8-bit PCM"}, {0, ""}, {4000, "8-bit PCM"}};
  for (int row : {0, 1, 3}) {
    SCOPED_TRACE(row);
    double q = 0.0;
    std::string error;
    ASSERT_TRUE(
        ItemQuality(Page().Project(), Page().Project().Item(static_cast<size_t>(row)), q, error))
        << error;
    EXPECT_EQ(QData(row, Qt::DisplayRole).toString(), QString::fromStdString(QualityText(q)));
    EXPECT_TRUE(QData(row, Qt::ToolTipRole)
                    .toString()
                    .startsWith(QString("Q %1 (%2) at %3 Hz, %4: how a listener would rate")
                                    .arg(QString::fromStdString(QualityText(q)), QualityWord(q))
                                    .arg(settings[row].first)
                                    .arg(settings[row].second)))
        << QData(row, Qt::ToolTipRole).toString().toStdString();
  }
  EXPECT_FALSE(QData(2, Qt::ToolTipRole).isValid());  // a mute

  // u-Law: the compressed voice measured again with the other codec.
  Find<QComboBox>("CB_ComFmt")->setCurrentIndex(1);
  ASSERT_TRUE(WaitForMeasuring());
  EXPECT_TRUE(QData(0, Qt::ToolTipRole).toString().contains("5-bit u-Law"));
  EXPECT_FALSE(QData(0, Qt::DisplayRole).toString().isEmpty());
}

// The values arrive through the event loop only: right after an edit the window goes on
// without them, and a voice never measured shows nothing rather than a stale number.
TEST_F(QualityColumnTest, MeasuresWithoutHoldingUpTheWindow) {
  AddVoices({{"speech.wav", testing::SpeechLikeVoice(8000, 1)}});
  ToCompressed(0);
  EXPECT_TRUE(Model()->Measuring());
  EXPECT_EQ(QData(0, Qt::DisplayRole).toString(), "");
  ASSERT_TRUE(WaitForMeasuring());
  const QString standard = QData(0, Qt::DisplayRole).toString();
  ASSERT_FALSE(standard.isEmpty());

  // The search encoder is another encoding: measured anew, never a stale value meanwhile.
  Find<QComboBox>("CB_AdpcmEnc")->setCurrentIndex(1);
  EXPECT_EQ(QData(0, Qt::DisplayRole).toString(), "");
  ASSERT_TRUE(WaitForMeasuring());
  EXPECT_FALSE(QData(0, Qt::DisplayRole).toString().isEmpty());
}

// The column is appended to the model, after the columns the project file and tests read, yet
// shows inside the grid, before the blank spacer (after the duration column, which shows beside
// Size; a window a little wider than the smallest shows both whole).
TEST_F(QualityColumnTest, AppendedButVisibleInTheGrid) {
  auto* view = Find<QTableView>("SG_FileList");
  const QStringList headers = {"File Name", "Rate",  "Size", "Type", "",
                               "File Path", "I0000", "Q",    "Sec"};
  ASSERT_EQ(Model()->columnCount(), headers.size());
  for (int column = 0; column < headers.size(); ++column)
    EXPECT_EQ(Model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString(),
              headers[column]);
  EXPECT_FALSE(view->isColumnHidden(kQ));
  EXPECT_EQ(view->horizontalHeader()->visualIndex(kQ), 5);
  window->show();
  window->resize(window->minimumWidth() + 120, window->minimumHeight());
  QCoreApplication::processEvents();
  EXPECT_LE(view->columnViewportPosition(kQ) + view->columnWidth(kQ), view->viewport()->width());
}

// On by default, and offered only when the chip would play something.
TEST_F(QualityColumnTest, AsTheChipSwitchFollowsTheProject) {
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
