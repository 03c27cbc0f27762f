// Command line of the firmware updater: which mode it runs in and whether it waits at the end.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace updater {

enum class ArgumentError {
  kNone,
  kTooMany,           // more than three arguments
  kUnknown,           // an examined argument begins with none of "Ver", "Upd", "Non"
  kVersionAndUpdate,  // both "Ver" and "Upd" were given
  kMissingBoxSerial,  // "--box" without a serial number
  kBadProgressFd      // "--progress-fd" without a descriptor number
};

struct Arguments {
  bool version_mode = false;
  bool update_mode = false;
  bool wait_at_end = true;
  std::string box_serial;  // --box: the box to work with; empty: the only one attached
  int progress_fd = -1;    // --progress-fd: where a watching program reads the run; -1: none
  ArgumentError error = ArgumentError::kNone;
};

// Reads the arguments that follow the program name. Leading "--box SERIAL" (names the box) and
// "--progress-fd N" (in either order) are not counted; of the others at most three are accepted;
// the first two are examined by their first three characters, letter case ignored; a third is
// ignored. On an error the other fields hold what was read up to it, except that wait_at_end is
// set: an argument error always ends with the keystroke wait.
Arguments ParseArguments(std::span<const std::string_view> arguments);

}  // namespace updater
