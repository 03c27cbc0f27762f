/*
 * Lists a call's filled-in parts in the order box, function, image, chip name; `json` counts for
 * Boxes only.
 */
#include "kitformat/voxwriter_command.h"

namespace kitformat {

std::vector<CommandWord> VoxwriterWords(const VoxwriterCall& call) {
  std::vector<CommandWord> words;
  if (!call.box_serial.empty()) {
    words.push_back({std::string(kBoxOption), false, true});
    words.push_back({call.box_serial, false, true});
  }
  // A listing takes nothing after its function but the JSON option.
  const bool listing = call.function == kBoxesFunction;
  // A bare Boxes ends the line without a blank; Blank keeps one even with nothing after it.
  words.push_back({call.function, false, !listing || call.json});
  if (listing && call.json)
    words.push_back({std::string(kJsonOption), false, false});
  if (!call.image_path.empty())
    words.push_back({call.image_path, true, false});
  if (!call.chip_name.empty())
    words.push_back({call.chip_name, false, false});
  return words;
}

}  // namespace kitformat
