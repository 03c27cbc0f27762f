#include "hid_device.h"

#include <cstdlib>

#include "hidlink/writer_link.h"

namespace hidlink {

std::unique_ptr<DeviceBackend> MakeBackendFromEnvironment() {
  const char* socket_path = std::getenv(kEmulatorSocketVariable);
  if (socket_path != nullptr && socket_path[0] != '\0')
    return MakeEmulatorBackend(socket_path);
  return MakeHidapiBackend();
}

}  // namespace hidlink
