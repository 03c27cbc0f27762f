// Update: reports the writer box's firmware version against the release this program carries,
// and replaces the box's application with that release.
#include <chrono>
#include <string_view>
#include <thread>
#include <vector>

#include "arguments.h"
#include "console.h"
#include "firmware.h"
#include "link_box_port.h"
#include "update_run.h"

int main(int argc, char** argv) {
  const std::vector<std::string_view> words(argv + (argc > 0 ? 1 : 0), argv + argc);
  updater::TerminalConsole console;
  updater::LinkBoxPort box;
  updater::RunEnvironment environment{box, console, updater::CarriedFirmware(),
                                      argc > 0 ? argv[0] : "Update"};
  environment.sleep = [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); };
  return updater::RunUpdater(updater::ParseArguments(words), environment);
}
