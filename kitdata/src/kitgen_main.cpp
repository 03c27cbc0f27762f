// kitgen: writes the kit's data files at build time from the readable sources in kitdata/.
#include <iostream>
#include <string_view>

#include "kitgen_commands.h"

// Returning the exit code lets a command report and leave in one statement.
int kitdata::ReportFailure(const std::string& message) {
  std::cerr << "kitgen: " << message << "\n";
  return 1;
}

int main(int argc, char** argv) {
  using namespace kitdata;
  struct Command {
    std::string_view name;
    int (*run)(const Arguments&);
  };
  static constexpr Command kCommands[] = {{"text", RunTextCommand},
                                          {"programs", RunProgramsCommand},
                                          {"sounds", RunSoundsCommand},
                                          {"firmware", RunFirmwareCommand},
                                          {"chklist", RunCheckListCommand}};
  if (argc >= 2) {
    // With just the command word the range is empty, so the command's own argument check reports
    // the mistake.
    const Arguments args(argv + 2, argv + argc);
    for (const Command& command : kCommands) {
      // The string_view on the left makes this compare characters, not pointers.
      if (command.name == argv[1])
        return command.run(args);
    }
  }
  // Reached without a command word as well as with an unknown one.
  std::cerr << "usage: kitgen text|programs|sounds|firmware|chklist arguments...\n";
  return 1;
}
