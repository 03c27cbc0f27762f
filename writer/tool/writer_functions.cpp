#include "tool/writer_functions.h"

#include <array>

#include "chips/chip_identification.h"
#include "transfer/pipelined_transfer.h"

namespace writer {
namespace {

constexpr std::array<WriterFunction, 7> kFunctions{{
    {"Blank", FunctionKind::kBlank, false, "Blank-Check", kSkipTestArea},
    {"Empty", FunctionKind::kEmpty, false, "Empty-Check", 0},
    {"Test", FunctionKind::kTest, false, "Test-Write", 0},
    {"Program", FunctionKind::kProgram, true, "Write-Check", kSkipTestArea},
    {"Slave", FunctionKind::kSlave, true, "Slave-Check", kSkipTestArea | kAcceptSlaveMarker},
    {"Verify", FunctionKind::kVerify, true, "Read-Verify", kSkipTestArea | kAcceptSlaveMarker},
    {"Check", FunctionKind::kCheck, true, "Check-Verify", 0},
}};

}  // namespace

const WriterFunction* FindFunction(std::string_view argument) {
  for (const WriterFunction& function : kFunctions) {
    // The prefix test alone would accept "Blanks" for "Blank"; equal sizes (6 against 5 here) make
    // it a whole-name match.
    if (argument.size() == function.name.size() && BeginsWithIgnoringCase(argument, function.name))
      return &function;
  }
  return nullptr;
}

}  // namespace writer
