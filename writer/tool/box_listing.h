// voxwriter's "Boxes": one line per attached writer box with its serial number, application
// firmware and the chip in its socket.
#pragma once

#include <string>

namespace writer {

// Prints "Box SERIAL  firmware MM.mm  chip BB NAME" (or "chip none") for every attached box, or
// for the one `requested_serial` names. A box is asked only for its version and its chip's
// identification: no chip access is opened and a box in its boot code stays there. 0, or the
// connect-failure exit code when `requested_serial` names no attached box.
int ListBoxes(const std::string& requested_serial);

}  // namespace writer
