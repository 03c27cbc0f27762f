#include <sys/utsname.h>

#include "hidlink/writer_link.h"

namespace hidlink {

int QueryPlatformFamily() {
  // Every host this kit runs on does overlapped (timed) reads, as the NT family did.
  utsname host{};
  if (uname(&host) != 0)
    return 0;
  return 2;
}

}  // namespace hidlink
