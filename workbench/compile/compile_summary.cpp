/*
 * Reads the checksum out of a setup log and words the status bar's lines; an empty string means no
 * checksum, and CompiledText then leaves that part out.
 */
#include "compile/compile_summary.h"

#include <cctype>
#include <fstream>
#include <string_view>

namespace workbench {

std::string SetupLogCheckSum(const std::string& log_path) {
  std::ifstream log(log_path, std::ios::binary);
  constexpr std::string_view kLabel = "Check Sum   : ";
  std::string line;
  // The line sits among the first few of the log's head.
  for (int count = 0; count < 16 && std::getline(log, line); ++count) {
    if (!line.starts_with(kLabel))
      continue;
    // A short line gives fewer than four characters, which the size check below rejects: "1A2"
    // returns empty, while "1A2BFF" is cut to "1A2B".
    std::string digits = line.substr(kLabel.size(), 4);
    for (char c : digits) {
      if (!std::isxdigit(static_cast<unsigned char>(c)))
        return {};
    }
    return digits.size() == 4 ? digits : std::string();
  }
  return {};
}

std::string CompiledText(const std::string& dat_path, const std::string& checksum) {
  if (checksum.empty())
    return "Compiled " + dat_path + ".";
  return "Compiled " + dat_path + ", checksum " + checksum + ".";
}

std::string CancelledText(const std::string& dat_path) {
  return "Compile cancelled; " + dat_path + " was not written.";
}

}  // namespace workbench
