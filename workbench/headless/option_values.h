// The "--name VALUE" options of the headless commands that take nothing else.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace workbench {

// One option: its name and where its value goes.
struct OptionTarget {
  std::string_view name;
  std::string* value;
};

// Reads `arguments` as options of `targets`, each given once with a value that is not empty;
// false with the reason ("unknown argument X", "X needs a value", "X given twice").
inline bool ReadOptionValues(const std::vector<std::string>& arguments,
                             std::initializer_list<OptionTarget> targets, std::string& error) {
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    std::string* target = nullptr;
    for (const OptionTarget& option : targets) {
      if (argument == option.name)
        target = option.value;
    }
    if (target == nullptr) {
      error = "unknown argument " + argument;
      return false;
    }
    if (i + 1 >= arguments.size() || arguments[i + 1].empty()) {
      error = argument + " needs a value";
      return false;
    }
    if (!target->empty()) {
      error = argument + " given twice";
      return false;
    }
    *target = arguments[++i];
  }
  return true;
}

}  // namespace workbench
