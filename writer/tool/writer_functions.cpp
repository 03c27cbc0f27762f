#include "tool/writer_functions.h"

#include "transfer/pipelined_transfer.h"

#include <array>
#include <cctype>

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

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

}  // namespace

const WriterFunction* FindFunction(std::string_view argument) {
  for (const WriterFunction& function : kFunctions) {
    if (EqualIgnoringCase(argument, function.name))
      return &function;
  }
  return nullptr;
}

}  // namespace writer
