// Compiler page: growing with the window, the waveform of the selected item, and sound files
// dropped onto the file list.
#include "ui/compiler_page.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

#include "audioconv/audio_conversion.h"
#include "core/item_texts.h"
#include "ui/anchors.h"
#include "ui/duration_column.h"
#include "ui/file_drops.h"
#include "ui/hint_strip.h"
#include "ui/memory_gauge.h"
#include "ui/waveform_view.h"

namespace workbench {

void CompilerPage::BuildFileListExtras() {
  waveform_ = new WaveformView(PL_FileList_);
  waveform_->setGeometry(6, 298, 318, 46);
  connect(SG_FileList_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          &CompilerPage::ShowWaveform);
  connect(file_model_, &QAbstractItemModel::modelReset, this, &CompilerPage::ShowWaveform);
  new FileDropTarget(SG_FileList_->viewport(),
                     [this](const std::vector<std::string>& files) { AddFiles(files); }, {});
}

void CompilerPage::ShowWaveform() {
  const VoiceItem* shown = ItemAt(SelectedFileRow());
  if (!shown) {
    waveform_->ShowNothing();
    return;
  }
  const VoiceItem& item = *shown;
  if (item.IsMute()) {
    waveform_->ShowNothing(QString::fromStdString(ItemNameText(item)));
    return;
  }
  if (item.conversion) {
    // What the chip gets is the converted voice. A long one is left undrawn rather than hold the
    // window while it converts.
    constexpr uint32_t kMostDrawnConvertedSamples = 8000 * 60;
    if (item.converted_samples == 0 || item.converted_samples > kMostDrawnConvertedSamples) {
      waveform_->ShowNothing();
      return;
    }
    audioconv::MemoryConversion converted = audioconv::ConvertToMemory(item.path, *item.conversion);
    if (!converted.report.Ok())
      waveform_->ShowNothing(QString::fromStdString(converted.report.message));
    else
      waveform_->ShowSamples(std::move(converted.samples));
    return;
  }
  waveform_->ShowFile(item.path);
}

void CompilerPage::AnchorControls(Anchors& anchors) {
  // The file list takes this share of the extra width, the groups the rest.
  constexpr double kFileShare = 0.4;
  // The group list takes this share of the group panel's extra height, its entries the rest.
  constexpr double kGroupListShare = 0.4;
  anchors.Anchor(PL_Select_, kGrowRight);
  anchors.Anchor(PL_FileList_, {0, 0, kFileShare, 1});
  anchors.Anchor(SG_FileList_, kGrowRightDown);
  anchors.Anchor(waveform_, {0, 1, 1, 1});
  anchors.Anchor(compress_hint_, {0, 1, 1, 1});  // it covers the waveform
  anchors.Anchor(unplayed_hint_, {0, 1, 1, 1});
  for (QWidget* button : {BT_ItemCtl_, BT_EditFL_, BT_PlayVoice_, BT_Remove_})
    anchors.Anchor(button, kFollowBottom);
  anchors.Anchor(PL_Group_, {kFileShare, 0, 1, 1});
  anchors.Anchor(SG_GrpList_, {0, 0, 1, kGroupListShare});
  // The settings panel keeps covering the list it edits.
  anchors.Anchor(PL_GrpSet_, {0, 0, 1, kGroupListShare});
  anchors.Anchor(SG_GrpTab_, {0, kGroupListShare, 1, 1});
  anchors.Anchor(CG_MemUsg_, {0, 1, 1, 1});
  // The row right of the gauge: its label, the encoder list and "Compile".
  for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (control != CG_MemUsg_ && control->geometry().top() >= CG_MemUsg_->geometry().top() - 4 &&
        control->geometry().left() > CG_MemUsg_->geometry().right())
      anchors.Anchor(control, kFollowBottomRight);
  }
}

}  // namespace workbench
