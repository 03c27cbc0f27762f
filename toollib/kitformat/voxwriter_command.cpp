#include "kitformat/voxwriter_command.h"

namespace kitformat {

std::vector<CommandWord> VoxwriterWords(const VoxwriterCall& call) {
  std::vector<CommandWord> words;
  if (!call.box_serial.empty()) {
    words.push_back({std::string(kBoxOption), false, true});
    words.push_back({call.box_serial, false, true});
  }
  // A listing takes nothing after its function.
  words.push_back({call.function, false, call.function != kBoxesFunction});
  if (!call.image_path.empty())
    words.push_back({call.image_path, true, false});
  if (!call.chip_name.empty())
    words.push_back({call.chip_name, false, false});
  return words;
}

}  // namespace kitformat
