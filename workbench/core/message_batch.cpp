/*
 * Merges gathered messages into a single one and shows it through Prompts, with no box at all for
 * an empty list.
 */
#include "core/message_batch.h"

#include <algorithm>

namespace workbench {

std::optional<PendingMessage> CombineMessages(const std::vector<PendingMessage>& messages) {
  if (messages.empty())
    return std::nullopt;
  const auto first_error = std::find_if(messages.begin(), messages.end(), [](const auto& message) {
    return message.icon == PromptIcon::kError;
  });
  // Copies a whole message to get its caption and icon, then rebuilds the text from all of them.
  // An information "A" followed by an error "B" reads "A", an empty line, "B", under the error's
  // caption and icon.
  PendingMessage combined = first_error != messages.end() ? *first_error : messages.front();
  combined.text.clear();
  for (const PendingMessage& message : messages) {
    if (!combined.text.empty())
      combined.text += "\n\n";
    combined.text += message.text;
  }
  // A single message passes this test trivially and so keeps its own caption and icon.
  const bool shared = std::all_of(messages.begin(), messages.end(), [&](const auto& message) {
    return message.caption == messages.front().caption && message.icon == messages.front().icon;
  });
  if (shared) {
    combined.caption = messages.front().caption;
    combined.icon = messages.front().icon;
  }
  return combined;
}

void ShowCombined(const std::vector<PendingMessage>& messages, Prompts& prompts) {
  if (const std::optional<PendingMessage> box = CombineMessages(messages))
    prompts.ShowMessage(box->text, box->caption, box->icon, PromptButtons::kOk);
}

}  // namespace workbench
