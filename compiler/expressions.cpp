#include "expressions.h"

#include <new>

namespace qv7 {
namespace {

int32_t wrap(uint32_t value) { return static_cast<int32_t>(value); }

}  // namespace

const int32_t* ConstantList::find(std::string_view name) const {
  auto found = constants_.find(name);
  return found == constants_.end() ? nullptr : &found->second;
}

int ConstantList::add(std::string_view name, int32_t value) {
  if (find(name) != nullptr)
    return kConstRedefined;
  try {
    constants_.emplace(std::string(name), value);
  } catch (const std::bad_alloc&) {
    return kMallocError;
  }
  return kOk;
}

int32_t constant_value(ExpressionScope& scope, std::string_view name, int line) {
  if (const int32_t* value = scope.constants.find(name))
    return *value;
  report_error(scope.diagnostics, kConstUndefined, line, name);
  return -1;
}

int32_t parameter_number(ExpressionScope& scope, int argument, int line) {
  if (argument >= scope.arguments.count || argument >= Arguments::kMaxArguments) {
    report_error(scope.diagnostics, kNeedParameter, line, "");
    return -1;
  }
  if (auto value = read_argument_number(scope.arguments.values[argument]))
    return *value;
  report_error(scope.diagnostics, kInvalidNumber, line, "");
  return -1;
}

int32_t negate(int32_t value) { return wrap(0u - static_cast<uint32_t>(value)); }

int32_t divide(int32_t dividend, int32_t divisor) {
  if (divisor == -1)
    return negate(dividend);
  return dividend / divisor;
}

int32_t apply_operator(ExpressionScope& scope, char op, int32_t left, int32_t right, int line) {
  auto a = static_cast<uint32_t>(left);
  auto b = static_cast<uint32_t>(right);
  switch (op) {
    case '|':
      return wrap(a | b);
    case '^':
      return wrap(a ^ b);
    case '&':
      return wrap(a & b);
    case '+':
      return wrap(a + b);
    case '-':
      return wrap(a - b);
    case '*':
      return wrap(a * b);
    case '/':
      if (right == 0) {
        report_error(scope.diagnostics, kInvalidNumber, line, "");
        return 0;
      }
      return divide(left, right);
    default:
      report_error(scope.diagnostics, kInternal, line, "");
      return 0;
  }
}

}  // namespace qv7
