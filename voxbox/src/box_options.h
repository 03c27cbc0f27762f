// voxbox's settings, read from its command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace voxbox {

enum class Mode { kApplication, kBootCode };

struct Version {
  std::uint8_t major = 0;
  std::uint8_t minor = 0;
};

// Which requests a fault hits: a command code (or every code), from its n-th occurrence on
// (counted from 1), optionally only while the box runs the application or the boot code.
struct RequestMatch {
  int code = -1;  // -1: any command
  int from = 1;
  std::optional<Mode> mode;
  int seen = 0;  // occurrences so far

  // Counts a request and tells whether the fault applies to it.
  bool Hit(std::uint8_t command, Mode current);
};

struct StallFault {
  RequestMatch match;
  int delay_ms = 0;
};

struct Faults {
  std::vector<RequestMatch> no_reply;
  // At these requests the box is unplugged: it leaves the bus and does not come back.
  std::vector<RequestMatch> unplug;
  std::vector<StallFault> stalls;
  bool bad_echo = false;
  bool refuse_all_buffers = false;
  std::vector<unsigned> refused_buffers;
  int refuse_opens = 0;
  bool broken_application = false;
  std::vector<std::uint32_t> bad_records;
  // The detection byte the seated chip answers instead of its own.
  std::optional<std::uint8_t> detection_byte;
};

struct BoxOptions {
  std::string socket_path;
  bool uhid = false;      // a kernel HID device through /dev/uhid instead of the socket
  std::string chip_code;  // a chip family code, or "none"
  std::string chip_file;
  std::string firmware_file;  // empty: the firmware area lives in memory
  // The USB serial number; never empty after parsing (derived from the socket or the chip file).
  std::string serial;
  Version app_version{0x01, 0x10};
  Version boot_version{0x81, 0x00};
  Mode start_mode = Mode::kApplication;
  int report_us = 1000;
  int queue = 16;
  int reenumerate_ms = 300;
  int vendor_id = KIT_BOX_VENDOR_ID;
  int product_id = KIT_BOX_PRODUCT_ID;
  // The control socket on which the chip is swapped while the box runs (control_socket.h);
  // empty: none.
  std::string control_path;
  Faults faults;
};

// Parses argv; on error returns false with a message in `error`.
bool ParseOptions(const std::vector<std::string>& arguments, BoxOptions& options,
                  std::string& error);
const char* UsageText();
// The serial number a box has unless --serial names one: "VB" and eight hexadecimal digits of a
// hash of `path` (its socket, or for a uhid box its chip file), so boxes on different sockets or
// with different chips differ.
std::string DefaultSerial(std::string_view path);

}  // namespace voxbox
