#include "pipeline/CompilePipeline.h"

namespace kit {

bool NeedsSpeakerCurrentWarning(const std::string& voiceOutput) {
  // "VOUT[PWM] - Level 2": "PWM" at characters 6 to 8, the level digit at character 19.
  if (voiceOutput.size() < 8 || voiceOutput.compare(5, 3, "PWM") != 0)
    return false;
  return voiceOutput.size() < 19 || voiceOutput[18] != '1';
}

std::string SpeakerCurrentWarningText(const CompileCatalogue& catalogue, const std::string& section) {
  const std::string first = catalogue.MessageText("Msg027") + "\n";
  if (section == "Z6")
    return first + catalogue.MessageText("Msg030");
  return first + catalogue.MessageText("Msg028") + "\n" + catalogue.MessageText("Msg029");
}

std::string ReplaceQuestionText(const CompileCatalogue& catalogue, const std::string& datPath) {
  return catalogue.MessageText("Msg006") + "\"" + datPath + "\"" + catalogue.MessageText("Msg007");
}

}  // namespace kit
