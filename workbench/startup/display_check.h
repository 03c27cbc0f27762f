// Whether the window can be shown at all, asked before Qt is started: Qt aborts (SIGABRT,
// exit 134) with a message about its platform plugin when there is no display, which tells a
// user nothing about what to do.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace workbench {

// The environment as the check reads it: the value of a variable, or empty text when unset.
using EnvironmentLookup = std::function<std::string(const std::string& name)>;

// Empty when the window can start: a display is named (DISPLAY, WAYLAND_DISPLAY), or a Qt
// platform is chosen (QT_QPA_PLATFORM, or `-platform NAME` among `arguments`, such as
// offscreen). Otherwise the text that says there is no display and how to run the workbench.
std::string NoDisplayText(const std::vector<std::string>& arguments,
                          const EnvironmentLookup& environment);

// The process's own environment.
std::string ProcessEnvironment(const std::string& name);

}  // namespace workbench
