#include "pipeline/CompilePipeline.h"

namespace kit {

bool NeedsSpeakerCurrentWarning(const std::string& voiceOutput) {
  // "VOUT[PWM] - Level 2": "PWM" at characters 6 to 8, the level digit at character 19.
  if (voiceOutput.size() < 8 || voiceOutput.compare(5, 3, "PWM") != 0)
    return false;
  return voiceOutput.size() < 19 || voiceOutput[18] != '1';
}

std::string SpeakerCurrentWarningText(const CompileCatalogue& catalogue, const std::string& section) {
  std::string text = catalogue.MessageText(
      "Msg027",
      "Using this volume level means large speaker current, please follow the precaustions below "
      "to avoid system hang-up: ");
  text += '\n';
  if (section == "Z6")
    return text + catalogue.MessageText(
                      "Msg030",
                      "* The two 0.1uF power decoupling capacitors connected between VDD to VSS "
                      "and VDDA to VSSA must be directly to the chip pins.");
  text += catalogue.MessageText("Msg028",
                                "* The 0.1uF power decoupling capacitor must be connected "
                                "directly to the VDD and VSS pins.");
  text += '\n';
  return text + catalogue.MessageText(
                    "Msg029",
                    "* Use 16\u03a9 speaker, or add a 10\u03a9 resistor in series to a 8\u03a9 speaker.");
}

std::string ReplaceQuestionText(const CompileCatalogue& catalogue, const std::string& datPath) {
  return catalogue.MessageText("Msg006", "File") + "\"" + datPath + "\"" +
         catalogue.MessageText("Msg007", "already exist. Do you want to replace it?");
}

}  // namespace kit
