// Several writer boxes on one machine: which boxes are attached, by serial number, and which one
// a tool is to work with.
//
// A real box's serial number comes from the USB enumeration; an emulated box (each socket that
// VOXBOX_SOCKET lists, separated by ':') states it in its greeting, which is read without taking
// the box from a host that is using it. Nothing here sends a report to a box.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace hidlink {

// The socket paths a VOXBOX_SOCKET value names, in order; empty entries are skipped.
std::vector<std::string> SplitSocketList(std::string_view value);

// True when `attached` is the serial number `requested` names: the whole text, letters compared
// ignoring case. An empty request names no box.
bool SerialMatches(std::string_view attached, std::string_view requested);

// Serial numbers of the attached boxes with the vendor and product ID, in enumeration order (a
// box without one has an empty serial number).
std::vector<std::string> ListBoxSerials(int vendor_id, int product_id);

struct BoxChoice {
  bool chosen = false;
  // The box to open (WriterLink::SelectBox): its serial number as attached, or empty for the
  // first box that opens.
  std::string serial;
  // Why no box was chosen, naming the attached serial numbers; a line for the tool to print.
  std::string reason;
};

// The box a tool works with. With no serial requested: the one attached box (or none, which the
// open then reports), refused when several are attached. With a serial: the one box it names,
// refused when it names none or several.
BoxChoice ChooseBox(std::string_view requested_serial, int vendor_id, int product_id);

}  // namespace hidlink
