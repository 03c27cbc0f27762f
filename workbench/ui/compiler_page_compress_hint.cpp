// Compiler page: the hint that compressing some 8-bit PCM items would make an over-full project
// fit, and its "Compress", one undo step.
#include "ui/compiler_page.h"

#include <QGroupBox>
#include <QTableView>

#include "core/compress_to_fit.h"
#include "core/project_editing.h"
#include "ui/compress_hint.h"
#include "ui/project_edits.h"
#include "ui/waveform_view.h"

namespace workbench {

void CompilerPage::BuildCompressHint() {
  // Over the waveform at the foot of the file list: beside the items it names, above the gauge
  // it explains, and clear of the status bar's tips. The mute box still floats over it.
  compress_hint_ = new CompressHint(PL_FileList_);
  compress_hint_->setGeometry(waveform_->geometry());
  compress_hint_->stackUnder(GB_MuteTime_);
  connect(compress_hint_, &CompressHint::CompressClicked, this, &CompilerPage::BT_CompressFitClick);
}

void CompilerPage::ShowCompressHint(const MemoryGaugeState& memory) {
  compress_hint_->Show(PlanCompressionToFit(state_.Project(), memory),
                       state_.Project().CompressionText());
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
