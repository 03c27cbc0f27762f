#include <fstream>
#include <string>

#include "hid_device.h"

namespace hidlink {

std::string HolderName(long pid) {
  if (pid <= 0)
    return "another process";
  std::string name;
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::getline(comm, name);
  // A process names itself: nothing in its name reaches a terminal as a control.
  for (char& c : name) {
    if (c < 0x20 || c > 0x7E)
      c = '?';
  }
  std::string holder = "process " + std::to_string(pid);
  if (!name.empty())
    holder += " (" + name + ")";
  return holder;
}

}  // namespace hidlink
