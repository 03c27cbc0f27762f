// Update: reports the writer box's firmware version against the release this program carries,
// and replaces the box's application with that release.
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "arguments.h"
#include "console.h"
#include "firmware.h"
#include "link_box_port.h"
#include "transfer/transfer_progress.h"
#include "update_run.h"

int main(int argc, char** argv) {
  const std::vector<std::string_view> words(argv + (argc > 0 ? 1 : 0), argv + argc);
  updater::TerminalConsole console;
  updater::LinkBoxPort box;
  updater::RunEnvironment environment{box, console, updater::CarriedFirmware(),
                                      argc > 0 ? argv[0] : "Update"};
  environment.sleep = [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); };
  environment.console_percent = isatty(STDOUT_FILENO) != 0;
  updater::Arguments arguments = updater::ParseArguments(words);
  if (arguments.progress_fd >= 0 && !writer::ProgressChannel::Usable(arguments.progress_fd)) {
    arguments.error = updater::ArgumentError::kBadProgressFd;
    arguments.wait_at_end = true;
  }
  // The same channel voxwriter writes: counts as "DONE/TOTAL" lines, notes as a word and text.
  writer::ProgressChannel progress(
      arguments.error == updater::ArgumentError::kNone ? arguments.progress_fd : -1);
  environment.tell = [&progress](const char* word, const std::string& text) {
    progress.Tell(word, text);
  };
  environment.count = [&progress](std::uint64_t done, std::uint64_t total) {
    if (done == 0)
      progress.Plan(total);
    else
      progress.BytesDone(static_cast<std::uint32_t>(done - progress.Done()));
  };
  return updater::RunUpdater(arguments, environment);
}
