// voxwriter's "Boxes": one line per attached writer box with its serial number, application
// firmware and the chip in its socket; with "--json" the same as one JSON array for programs.
#pragma once

#include <string>

namespace writer {

enum class ListingForm { kText, kJson };

// Prints "Box SERIAL  firmware MM.mm  chip BB NAME" (or "chip none") for every attached box, or
// for the one `requested_serial` names. A box is asked only for its version and its chip's
// identification: no chip access is opened and a box in its boot code stays there. 0, or the
// connect-failure exit code when `requested_serial` names no attached box.
//
// The JSON form prints only the array, one object per box, each with "serial" (empty for a box
// without one), "state" ("ready", "boot code", "firmware not supported", "busy", "cannot be
// opened", "does not answer", "not addressable"), "firmware" ("01.10", empty when not asked),
// "chip" (the device name, "none", "unknown", or empty when not asked), "detection" (the
// detection byte as two hexadecimal digits, or empty) and "holder" (who holds a busy box).
int ListBoxes(const std::string& requested_serial, ListingForm form = ListingForm::kText);

}  // namespace writer
