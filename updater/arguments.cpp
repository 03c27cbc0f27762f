/*
 * Turns the updater's command line into an Arguments value. Leading options that take a value are
 * consumed in pairs, then the remaining words are matched by prefix to set the modes. The first
 * problem ends parsing through Failed, so callers must look at `error` before using the rest.
 */
#include "arguments.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstddef>
#include <system_error>

namespace updater {
namespace {

constexpr std::size_t kMaxArguments = 3;
constexpr std::size_t kExaminedArguments = 2;

// Ignores case and whatever follows the word: "VERSION" matches "Ver", but "Ve" is too short.
bool BeginsWith(std::string_view argument, std::string_view word) {
  if (argument.size() < word.size())
    return false;
  return std::equal(word.begin(), word.end(), argument.begin(), [](char want, char have) {
    return std::tolower(static_cast<unsigned char>(want)) ==
           std::tolower(static_cast<unsigned char>(have));
  });
}

// Keeps what was parsed so far but turns waiting back on, even if an earlier "Non" had switched it
// off.
Arguments Failed(Arguments arguments, ArgumentError error) {
  arguments.error = error;
  arguments.wait_at_end = true;
  return arguments;
}

}  // namespace

Arguments ParseArguments(std::span<const std::string_view> arguments) {
  Arguments result;
  while (!arguments.empty() && (arguments[0] == "--box" || arguments[0] == "--progress-fd")) {
    if (arguments[0] == "--box") {
      if (arguments.size() < 2 || arguments[1].empty())
        return Failed(result, ArgumentError::kMissingBoxSerial);
      result.box_serial = arguments[1];
    } else {
      const std::string_view number = arguments.size() < 2 ? std::string_view() : arguments[1];
      int fd = 0;
      const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), fd);
      // The whole text must be a number: for "7x" parsing stops at the x, before the end, and the
      // argument is refused.
      if (number.empty() || error != std::errc() || end != number.data() + number.size() || fd < 0)
        return Failed(result, ArgumentError::kBadProgressFd);
      result.progress_fd = fd;
    }
    // Both branches have returned unless a value followed the option, so two entries are there to
    // drop.
    arguments = arguments.subspan(2);
  }
  if (arguments.size() > kMaxArguments)
    return Failed(result, ArgumentError::kTooMany);

  // A third argument is accepted but not looked at.
  const std::size_t examined = std::min(arguments.size(), kExaminedArguments);
  for (std::size_t i = 0; i < examined; ++i) {
    const std::string_view argument = arguments[i];
    if (BeginsWith(argument, "Ver"))
      result.version_mode = true;
    else if (BeginsWith(argument, "Upd"))
      result.update_mode = true;
    else if (BeginsWith(argument, "Non"))
      result.wait_at_end = false;
    else
      return Failed(result, ArgumentError::kUnknown);
  }
  // Checked after the loop, so the order of the two words does not matter.
  if (result.version_mode && result.update_mode)
    return Failed(result, ArgumentError::kVersionAndUpdate);
  return result;
}

}  // namespace updater
