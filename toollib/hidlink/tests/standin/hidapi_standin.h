// A stand-in for the hidapi C library, for tests of the writer link's hidapi backend: it
// implements hid_init, hid_exit, hid_enumerate, hid_free_enumeration, hid_open_path, hid_open,
// hid_write, hid_read_timeout, hid_read, hid_close and hid_error over the box emulator's own
// firmware logic (voxbox's Box), so the backend a real box goes through is run without hardware.
//
// Like hidraw, a device without numbered reports takes reports with a leading report ID of 0 and
// hands input reports over without it (64 bytes). Each written report queues the reply of the
// report before it (up to 64 queued, as hidraw holds); a read with nothing queued returns 0 at
// once, recording the time-out it was given. RUN_APPLICATION and ENTER_BOOT make the device
// vanish: its open handle fails every later call (-1), and it is missing from the next
// `gone_enumerations` enumerations before it is listed again, running the other code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace hidapi_standin {

struct AttachedDevice {
  std::string path;  // a file stands in for the device node there (created when missing)
  unsigned short vendor_id = 0;
  unsigned short product_id = 0;
  std::wstring serial;
  std::string chip = "_Nzz10";  // a chip family code, or "none"
  bool boot_code = false;       // the box starts in its boot code
};

// What the backend did, for the tests to check.
struct CallLog {
  std::vector<std::size_t> write_lengths;
  std::vector<std::uint8_t> write_report_ids;
  std::vector<std::size_t> read_lengths;
  std::vector<int> read_timeouts;
  std::vector<std::string> opened_paths;
  int init_calls = 0;
  int exit_calls = 0;
  int open_handles = 0;
};

// Forgets every device and the log; `folder` holds the chips' memory files.
void Reset(const std::string& folder);
void Attach(const AttachedDevice& device);
// How many enumerations a device that left the bus misses before it is back (default 1).
void SetGoneEnumerations(int count);
const CallLog& Log();
void ClearLog();
// The chip memory of the device at `path` (its first `length` bytes).
std::vector<std::uint8_t> ChipBytes(const std::string& path, std::size_t length);

}  // namespace hidapi_standin
