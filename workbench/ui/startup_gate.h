// Shows the main window once the installation checks allow it. The start-up
// check window plugs in here: it gets the main window, runs its checks and
// shows the window or ends the program. Without it the window shows at once.
#pragma once

#include "main_window.h"

namespace workbench {

void ShowAfterStartupChecks(MainWindow& window);

}  // namespace workbench
