/*
 * Builds and parses the one-line message that carries a project path. Both directions use
 * Sendable, so sender and receiver keep the same rules.
 */
#include "ui/single_instance_message.h"

namespace workbench {
namespace {

bool Sendable(std::string_view path) {
  // With a bound of 4096, a path may have 4095 bytes, which leaves one for the line feed.
  return !path.empty() && path.front() == '/' && path.size() < kMaxHandOverBytes &&
         path.find('\n') == std::string_view::npos && path.find('\0') == std::string_view::npos;
}

}  // namespace

std::string HandOverMessage(const std::string& absolute_path) {
  if (!Sendable(absolute_path))
    return {};
  return absolute_path + "\n";
}

HandOverReading ReadHandOver(std::string_view received,
                             const std::function<bool(const std::string&)>& is_regular_file) {
  const size_t end = received.find('\n');
  if (end == std::string_view::npos) {
    if (received.size() < kMaxHandOverBytes)
      return {};
    return {HandOverState::kRefused, {}};
  }
  const std::string_view path = received.substr(0, end);
  // "/a\nx" is refused here: the line feed is at 2, but 4 bytes arrived.
  if (end + 1 != received.size() || !Sendable(path))
    return {HandOverState::kRefused, {}};
  std::string taken(path);
  if (!is_regular_file(taken))
    return {HandOverState::kRefused, {}};
  return {HandOverState::kTaken, std::move(taken)};
}

}  // namespace workbench
