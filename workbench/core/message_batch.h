// Boxes gathered while a batch of files is worked through, shown as one: adding ten unusable
// files gives one box listing all ten, not ten boxes to click away.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/prompts.h"

namespace workbench {

struct PendingMessage {
  std::string text;
  std::string caption;
  PromptIcon icon = PromptIcon::kInformation;
};

// The one box for `messages`: a single message as it is; several with their texts in order,
// an empty line between two, under their caption and icon when all share them, otherwise under
// those of the first error (or of the first message when none is an error). Nullopt for none.
std::optional<PendingMessage> CombineMessages(const std::vector<PendingMessage>& messages);

// Shows CombineMessages(messages) as an OK box; nothing for none.
void ShowCombined(const std::vector<PendingMessage>& messages, Prompts& prompts);

}  // namespace workbench
