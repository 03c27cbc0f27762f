/*
 * Looks up constants and command line numbers and does the arithmetic of expressions. Failed
 * lookups and a zero divisor go to report_error() and still return a value, so evaluation can go
 * on. Sums, differences and products are computed unsigned and turned back by Wrap().
 */
#include "expressions.h"

#include <new>

namespace qv7 {
namespace {

int32_t Wrap(uint32_t value) { return static_cast<int32_t>(value); }

}  // namespace

const int32_t* ConstantList::Find(std::string_view name) const {
  auto found = constants_.find(name);
  return found == constants_.end() ? nullptr : &found->second;
}

int ConstantList::Add(std::string_view name, int32_t value) {
  if (Find(name) != nullptr)
    return kConstRedefined;
  try {
    constants_.emplace(std::string(name), value);
  } catch (const std::bad_alloc&) {
    return kMallocError;
  }
  return kOk;
}

int32_t ConstantValue(ExpressionScope& scope, std::string_view name, int line) {
  if (const int32_t* value = scope.constants.Find(name))
    return *value;
  report_error(scope.diagnostics, kConstUndefined, line, name);
  return -1;
}

int32_t ParameterNumber(ExpressionScope& scope, int argument, int line) {
  // The second bound keeps the index below kMaxArguments whatever `count` says.
  if (argument >= scope.arguments.count || argument >= Arguments::kMaxArguments) {
    report_error(scope.diagnostics, kNeedParameter, line, "");
    return -1;
  }
  if (auto value = ReadArgumentNumber(scope.arguments.values[argument]))
    return *value;
  report_error(scope.diagnostics, kInvalidNumber, line, "");
  return -1;
}

int32_t Negate(int32_t value) { return Wrap(0u - static_cast<uint32_t>(value)); }

int32_t Divide(int32_t dividend, int32_t divisor) {
  // INT32_MIN / -1 does not fit an int32_t and would be undefined behaviour; Negate() wraps it
  // back to INT32_MIN.
  if (divisor == -1)
    return Negate(dividend);
  return dividend / divisor;
}

int32_t ApplyOperator(ExpressionScope& scope, char op, int32_t left, int32_t right, int line) {
  // Signed overflow is undefined, unsigned arithmetic wraps: 2147483647 + 1 becomes 0x80000000,
  // which Wrap() returns as -2147483648.
  auto a = static_cast<uint32_t>(left);
  auto b = static_cast<uint32_t>(right);
  switch (op) {
    case '|':
      return Wrap(a | b);
    case '^':
      return Wrap(a ^ b);
    case '&':
      return Wrap(a & b);
    case '+':
      return Wrap(a + b);
    case '-':
      return Wrap(a - b);
    case '*':
      return Wrap(a * b);
    case '/':
      // Checked here because Divide() has no guard of its own against 0.
      if (right == 0) {
        report_error(scope.diagnostics, kInvalidNumber, line, "");
        return 0;
      }
      return Divide(left, right);
    default:
      report_error(scope.diagnostics, kInternal, line, "");
      return 0;
  }
}

}  // namespace qv7
