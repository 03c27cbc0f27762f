// The functions of the writer tool's command line and what each one does to the chip.
#pragma once

#include <string_view>

namespace writer {

enum class FunctionKind { kBlank, kEmpty, kTest, kProgram, kSlave, kVerify, kCheck };

struct WriterFunction {
  std::string_view name;  // first command-line argument, letter case ignored
  FunctionKind kind;
  bool needs_image;
  std::string_view phase_name;  // named in the final report
  unsigned compare_flags;       // CompareFlag bits of its compare run

  // Program and Slave burn the image into the chip.
  bool WritesImage() const {
    return kind == FunctionKind::kProgram || kind == FunctionKind::kSlave;
  }
};

// The function whose whole name equals `argument` (letter case ignored), or nullptr.
const WriterFunction* FindFunction(std::string_view argument);

}  // namespace writer
