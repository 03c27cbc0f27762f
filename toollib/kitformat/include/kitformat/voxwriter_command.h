// The voxwriter command line, built in one place for every program that starts the tool:
//
//   voxwriter [--box SERIAL] [--progress-fd N] [--force-unidentified] Function [image] [chip name]
//   voxwriter [--box SERIAL] Boxes [--json]
//
// The progress channel's option is added by the runner that opens the channel (it alone knows
// the descriptor), in front of the words built here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kitformat {

inline constexpr std::string_view kBoxOption = "--box";
inline constexpr std::string_view kProgressOption = "--progress-fd";
// With a chip name: also writes a chip that answers with a detection byte of no known chip. For
// a person at the console only; no program of the kit passes it.
inline constexpr std::string_view kForceUnidentifiedOption = "--force-unidentified";
inline constexpr std::string_view kProductionLogOption = "--production-log";
// Lists the attached boxes instead of working a chip.
inline constexpr std::string_view kBoxesFunction = "Boxes";
// After Boxes: the list alone, as one JSON array.
inline constexpr std::string_view kJsonOption = "--json";

struct VoxwriterCall {
  std::string box_serial;  // empty: the only box attached
  std::string function;    // "Blank", "Program", "Verify", "Boxes" ...
  std::string image_path;  // empty: a function without an image
  std::string chip_name;   // empty: the box identifies the chip
  bool json = false;       // Boxes only: the JSON form of the list
};

// One argument after the program path, and how a shown command line writes it.
struct CommandWord {
  std::string text;
  bool is_path = false;     // shown in double quotes
  bool blank_after = true;  // for a word that is not a path
};

// The arguments of `call` after the program path, in the order the tool reads them.
std::vector<CommandWord> VoxwriterWords(const VoxwriterCall& call);

}  // namespace kitformat
