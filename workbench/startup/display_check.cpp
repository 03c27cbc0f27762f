/*
 * Decides from the arguments and a passed-in environment lookup whether a window can open, and
 * words the advice when it cannot; one non-empty display variable or a chosen platform is enough.
 */
#include "startup/display_check.h"

#include <cstdlib>

namespace workbench {
namespace {

bool ChoosesPlatform(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    // Both dash forms count, with the name joined by '=' or following as the next argument, which
    // is not looked at.
    if (argument == "-platform" || argument == "--platform" || argument.starts_with("-platform=") ||
        argument.starts_with("--platform="))
      return true;
  }
  return false;
}

}  // namespace

std::string NoDisplayText(const std::vector<std::string>& arguments,
                          const EnvironmentLookup& environment) {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
    if (!environment(name).empty())
      return {};
  if (ChoosesPlatform(arguments))
    return {};
  return "Velmora_Sound_Compiler: there is no display to show the window on (neither DISPLAY "
         "nor WAYLAND_DISPLAY is set).\n"
         "Run it in a virtual screen:   xvfb-run -a Velmora_Sound_Compiler\n"
         "or with no screen at all:     QT_QPA_PLATFORM=offscreen Velmora_Sound_Compiler\n"
         "A build needs no display:     Velmora_Sound_Compiler --build PROJECT.vvp --out "
         "FILE.dat\n";
}

std::string ProcessEnvironment(const std::string& name) {
  // getenv gives null for an unset name, and a string must not be built from null.
  const char* value = std::getenv(name.c_str());
  return value != nullptr ? value : "";
}

}  // namespace workbench
