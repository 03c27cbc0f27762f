/*
 * Makes the given main window visible at once.
 */
#include "startup_gate.h"

namespace workbench {

void ShowAfterStartupChecks(MainWindow& window) { window.show(); }

}  // namespace workbench
