/*
 * Chooses between the emulator and hidapi backends from the environment, afresh at each call, and
 * uses that choice to tell whether a box is present.
 */
#include <cstdlib>

#include "hid_device.h"
#include "hidlink/writer_link.h"

namespace hidlink {

std::unique_ptr<DeviceBackend> MakeBackendFromEnvironment() {
  const char* socket_path = std::getenv(kEmulatorSocketVariable);
  // A variable that is set but empty counts as unset.
  if (socket_path != nullptr && socket_path[0] != '\0')
    return MakeEmulatorBackend(socket_path);
  return MakeHidapiBackend();
}

bool WriterBoxAttached(int vendor_id, int product_id) {
  for (const InterfaceInfo& info : MakeBackendFromEnvironment()->EnumerateInterfaces()) {
    // The emulator's socket carries no IDs.
    if (info.vendor_id < 0 || (info.vendor_id == vendor_id && info.product_id == product_id))
      return true;
  }
  return false;
}

}  // namespace hidlink
