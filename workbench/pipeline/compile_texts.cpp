#include "pipeline/compile_pipeline.h"

#include "core/message_catalogue.h"

namespace workbench {

std::string SpeakerCurrentWarningText(const MessageCatalogue& messages, const std::string& section) {
  const std::string first = messages.MessageText("Msg027") + "\n";
  if (section == "Z6")
    return first + messages.MessageText("Msg030");
  return first + messages.MessageText("Msg028") + "\n" + messages.MessageText("Msg029");
}

std::string ReplaceQuestionText(const MessageCatalogue& messages, const std::string& dat_path) {
  return messages.MessageText("Msg006") + "\"" + dat_path + "\"" + messages.MessageText("Msg007");
}

}  // namespace workbench
