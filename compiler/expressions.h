// Constants and expressions of the voice script.
//
// Arithmetic is 32-bit two's complement and wraps; "/" truncates toward zero. Failures are
// reported through report_error() at the offending token's line and yield a fallback value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "arguments.h"
#include "diagnostics.h"
#include "names.h"

namespace qv7 {

// Named int32 values; names are unique without regard to case.
class ConstantList {
 public:
  const int32_t* Find(std::string_view name) const;
  // Adds a new name: kOk, kConstRedefined (old value kept) or kMallocError.
  int Add(std::string_view name, int32_t value);
  void Clear() { constants_.clear(); }

 private:
  // Hashed: scripts define tens of thousands of constants.
  std::unordered_map<std::string, int32_t, NameHash, NameEqual> constants_;
};

struct ExpressionScope {
  Diagnostics& diagnostics;
  const ConstantList& constants;
  const Arguments& arguments;
};

// A NAME in an expression: its value, or -1 after reporting "Const <name> Undefined".
int32_t ConstantValue(ExpressionScope& scope, std::string_view name, int line);

// %n: argument n read as a number; -1 after "Need cmd line parameter input" when argument n
// was not given, -1 after "Invalid number input " when it is not a number.
int32_t ParameterNumber(ExpressionScope& scope, int argument, int line);

// Binary operator one of | ^ & + - * /. Division by zero reports "Invalid number input " and
// yields 0.
int32_t ApplyOperator(ExpressionScope& scope, char op, int32_t left, int32_t right, int line);

int32_t Negate(int32_t value);

// Truncating division that wraps INT32_MIN / -1; `divisor` must not be 0.
int32_t Divide(int32_t dividend, int32_t divisor);

}  // namespace qv7
