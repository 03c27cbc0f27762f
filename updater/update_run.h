// One run of the firmware updater, from the banner to the exit code.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "arguments.h"
#include "box_port.h"
#include "console.h"
#include "firmware.h"
#include "kitformat/tool_exit_codes.h"

namespace updater {

struct RunEnvironment {
  BoxPort& box;
  Console& console;
  FirmwareImage firmware;
  std::string program_path;  // shown in the usage line
  // At each switch between application and boot code the box leaves the bus and comes back
  // in its other code. The tool looks for it every switch_poll and gives it at most twice
  // switch_pause (a pause before and after closing the link, the longest a box may need).
  std::chrono::milliseconds switch_pause{1500};
  std::chrono::milliseconds switch_poll{50};
  // Default to the real clock and sleep; tests pass their own.
  std::function<void(std::chrono::milliseconds)> sleep{};
  std::function<std::chrono::steady_clock::time_point()> now{};
  // Prepares the context that deciphers the firmware; false with a reason when the kit's key
  // cannot be had. Defaults to PrepareKitCipher.
  std::function<bool(cipher::CipherContext& context, std::string& error)> prepare_cipher{};
  // For a program watching the run (the workbench): `tell` gets its notes ("box SERIAL",
  // "firmware MM.mm" as the application answered, "result updated|not updated|failed"), `count`
  // the firmware bytes sent of all. Unset: nobody watches.
  std::function<void(const char* word, const std::string& text)> tell{};
  std::function<void(std::uint64_t done, std::uint64_t total)> count{};
  // Draws the percentage behind the dots line. Only for a terminal: a log or a pipe gets the
  // plain dots line.
  bool console_percent = false;
};

// Loads the kit's cipher key (cipher.key beside the program, or $VOX_CIPHER_KEY) into context.
bool PrepareKitCipher(cipher::CipherContext& context, std::string& error);

// Runs the updater with parsed arguments: reports the box's version against the carried
// release (version mode), or replaces the box's application with the carried firmware
// (update mode, or after the user agreed). Every path ends with the keystroke wait when
// wait at end is on. After a download the box is started in the new application, so the next
// look at the box finds its release. Returns the exit code.
int RunUpdater(const Arguments& arguments, RunEnvironment& environment);

}  // namespace updater
