// Compiler page: "Fit to chip...", the dialog that chooses each voice's rate and type.
#include "ui/compiler_page.h"

#include <algorithm>

#include "fit/quality_cache.h"
#include "ui/fit_dialog.h"

namespace workbench {

void CompilerPage::BT_FitClick() {
  const std::vector<VoiceItem>& items = state_.Project().Items();
  if (std::none_of(items.begin(), items.end(),
                   [](const VoiceItem& item) { return !item.IsMute(); })) {
    ShowStatus("Fit to chip: the project has no voice to fit");
    return;
  }
  FitDialog dialog(settings_, state_, *edits_, DefaultQualityCacheFolder(), this);
  dialog.exec();
}

}  // namespace workbench
