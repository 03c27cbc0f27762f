// The message a second start sends to the running workbench over the single-instance channel:
// the absolute path of the project to open, in UTF-8, ended by a line feed. Plain C++, so the
// rules for what the running window accepts are tested without sockets.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace workbench {

// The longest message taken, line feed included; a longer one is dropped unread.
inline constexpr std::size_t kMaxHandOverBytes = 4096;

// The message for `absolute_path`; empty when the path cannot be sent (not absolute, holds a
// line feed or a NUL, or is too long).
std::string HandOverMessage(const std::string& absolute_path);

enum class HandOverState { kIncomplete, kTaken, kRefused };

struct HandOverReading {
  HandOverState state = HandOverState::kIncomplete;
  std::string path;  // when kTaken
};

// Reads what has arrived so far: kIncomplete until the line feed (while within the bound),
// kTaken with the path when it is one line holding an absolute path that `is_regular_file`
// accepts, kRefused otherwise (too long, bytes after the line feed, a NUL, a relative path,
// a folder or a missing file).
HandOverReading ReadHandOver(std::string_view received,
                             const std::function<bool(const std::string&)>& is_regular_file);

}  // namespace workbench
