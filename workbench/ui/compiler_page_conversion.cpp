// Compiler page: "Conversion..." of the file list's pop-up, for an item converted from a sound
// file that is not an 8-bit mono WAV file.
#include "ui/compiler_page.h"

#include <QAction>

#include "core/converted_voice.h"
#include "core/prompts.h"
#include "ui/conversion_dialog.h"
#include "ui/project_edits.h"

namespace workbench {

void CompilerPage::PMB_ConversionClick() {
  const int row = SelectedFileRow();
  if (row < 0 || row >= static_cast<int>(project_.Items().size()))
    return;
  const VoiceItem& item = project_.Item(static_cast<size_t>(row));
  if (!item.conversion)
    return;
  ConversionDialog dialog(item.path, *item.conversion, this);
  if (dialog.exec() != QDialog::Accepted)
    return;
  const std::string error =
      SetItemConversion(project_, static_cast<size_t>(row), dialog.Settings());
  if (!error.empty()) {
    prompts_.ShowMessage(error, "Error", PromptIcon::kError, PromptButtons::kOk);
    return;
  }
  RefreshFileList(row);
  RefreshGroupTable(SelectedGroupEntry());
  UpdateMemoryUsage();
  edits_->Commit("Conversion");
}

}  // namespace workbench
