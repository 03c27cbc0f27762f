// Compiler page: the hint that compressing some 8-bit PCM items would make an over-full project
// fit, and its "Compress"; the line that items no group plays take bytes, and its "Remove".
// Each is one undo step.
#include "ui/compiler_page.h"

#include <QGroupBox>
#include <QTableView>

#include "core/compress_to_fit.h"
#include "core/project_editing.h"
#include "core/unplayed_items.h"
#include "ui/hint_strip.h"
#include "ui/project_edits.h"
#include "ui/waveform_view.h"

namespace workbench {

void CompilerPage::BuildCompressHint() {
  // Over the waveform at the foot of the file list: beside the items it names, above the gauge
  // it explains, and clear of the status bar's tips. The mute box still floats over it. The
  // line of items in no group takes the waveform's lower half; an over-full gauge's hint, the
  // more pressing, covers it.
  unplayed_hint_ = new HintStrip(
      {"PL_UnplayedHint", "LB_UnplayedHint", "BT_RemoveUnplayed", "Remove",
       "Removes the items that no group plays (one undo step)", "#fffbe8", "#d8c890", true},
      PL_FileList_);
  const QRect wave = waveform_->geometry();
  unplayed_hint_->setGeometry(wave.left(), wave.top() + wave.height() / 2, wave.width(),
                              wave.height() - wave.height() / 2);
  unplayed_hint_->stackUnder(GB_MuteTime_);
  connect(unplayed_hint_, &HintStrip::Clicked, this, &CompilerPage::BT_RemoveUnplayedClick);
  // The gauge's red, paler: it belongs to the over-full gauge below.
  compress_hint_ =
      new HintStrip({"PL_CompressHint", "LB_CompressHint", "BT_CompressFit", "Compress",
                     "Compresses these items in the project's compression format (one undo step)",
                     "#fff3f3", "#e0a0a0", false},
                    PL_FileList_);
  compress_hint_->setGeometry(wave);
  compress_hint_->stackUnder(GB_MuteTime_);
  connect(compress_hint_, &HintStrip::Clicked, this, &CompilerPage::BT_CompressFitClick);
}

void CompilerPage::ShowCompressHint(const MemoryGaugeState& memory) {
  const UnplayedItems unplayed = FindUnplayedItems(state_.Project());
  if (unplayed.items.empty())
    unplayed_hint_->hide();
  else
    unplayed_hint_->ShowLine(QString::fromStdString(UnplayedItemsText(unplayed)), true);
  const std::optional<CompressionPlan> plan = PlanCompressionToFit(state_.Project(), memory);
  if (!plan) {
    compress_hint_->hide();
    return;
  }
  const std::string_view format = state_.Project().CompressionText();
  compress_hint_->ShowLine(QString::fromStdString(CompressionPlanText(*plan, format)), plan->fits);
}

void CompilerPage::BT_RemoveUnplayedClick() {
  if (mute_row_ >= 0)
    return;  // the list is locked while the mute box is open
  const UnplayedItems unplayed = FindUnplayedItems(state_.Project());
  if (unplayed.items.empty())
    return;
  edits_->Record("Remove Items in No Group", [&] {
    ChangeProject(ProjectChange::kItems,
                  [&](VoiceProject& project) { RemoveItems(project, unplayed.items); });
    RefreshFileList(SelectedFileRow());
    RefreshGroupTable(SelectedGroupEntry());
    UpdateMemoryUsage();
  });
}

void CompilerPage::BT_CompressFitClick() {
  if (mute_row_ >= 0)
    return;  // the list is locked while the mute box is open
  // Planned again from the state: the click acts on the project as it is now.
  const std::optional<CompressionPlan> plan =
      PlanCompressionToFit(state_.Project(), Job().Memory());
  if (!plan || !plan->fits)
    return;
  const std::vector<int> selected = SelectedFileRows();
  edits_->Record("Compress to Fit", [&] {
    ChangeProject(ProjectChange::kItems,
                  [&](VoiceProject& project) { CompressItems(project, plan->items); });
    RefreshFileList(SelectedFileRow());
    SelectFileRows(selected);
    RefreshGroupTable(SelectedGroupEntry());
    UpdateMemoryUsage();
  });
}

}  // namespace workbench
