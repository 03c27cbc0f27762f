// The writer link: the one connection a writer tool keeps to the writer box, a USB HID device.
//
// It finds the box by vendor and product ID, opens it, negotiates the host's input-report queue
// (64, 32 ... 2), measures the pipeline depth with the probe pattern, and moves 65-byte reports
// (report ID 0 + 64 payload bytes) with time-outs on reads. It knows nothing of the box's
// commands (see protocol/box_commands.h).
//
// Two backends sit below one small device interface: hidapi (hidraw) for a real box, and the box
// emulator `voxbox`, used when the environment variable VOXBOX_SOCKET names its socket.
//
// Failures are reported only through results (false, 0); the link prints nothing. After a failed
// open, OpenFailureHint() gives a text a tool may print beside its own failure text (for instance
// the udev rule to install when a box is present but not accessible).
//
// One run per box: an open link holds its box, and an open finds a box that another link holds
// (in this process or another) busy, before anything is sent to it. A real box is held by an
// flock on its hidraw device node, an emulated one by its connection.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace hidlink {

// USB identity of the writer box.
inline constexpr int kBoxVendorId = KIT_BOX_VENDOR_ID;
inline constexpr int kBoxProductId = KIT_BOX_PRODUCT_ID;

inline constexpr int kPayloadSize = 64;  // bytes of a report after its report ID
inline constexpr int kReportSize = 65;   // report ID 0 + payload

// Input-buffer count both tools ask for.
inline constexpr int kWantedInputBuffers = 64;

// Reply time-out of the pipeline probe and its drain, the only difference between the tools.
inline constexpr int kWriterProbeTimeoutMs = 200;
inline constexpr int kUpdaterProbeTimeoutMs = 100;

// ReadRawReport's fixed time-out in overlapped mode.
inline constexpr int kRawReadTimeoutMs = 3000;

// The shortest wait of a read in blocking mode: a box that stops answering after the blocking
// fallback ends the read as a missing reply would, instead of hanging the tool for ever.
inline constexpr int kBlockingReadTimeoutMs = 3000;

// Environment variable naming the emulator's socket, or several separated by ':' (each an
// attached box, in that order); when set, the emulator backend is used.
inline constexpr const char* kEmulatorSocketVariable = "VOXBOX_SOCKET";

// The probe pattern: 63 digits and a zero byte.
std::array<std::uint8_t, kPayloadSize> ProbePattern();

// The host's platform family, which decides the read mode: 2 (overlapped reads with time-outs)
// on every system the link runs on, 0 when the host cannot be identified. 1, the answer that
// would select blocking mode, is never given.
int QueryPlatformFamily();

// Whether a writer box (or the emulator's socket, when VOXBOX_SOCKET is set) is there to open,
// by enumeration only: nothing is opened. For polling until a box is attached.
bool WriterBoxAttached(int vendor_id, int product_id);

class HidDevice;

class WriterLink {
 public:
  // probe_timeout_ms: kWriterProbeTimeoutMs in the writer tool, kUpdaterProbeTimeoutMs in the
  // updater. The backend is chosen at each open (emulator when VOXBOX_SOCKET is set).
  explicit WriterLink(int probe_timeout_ms = kWriterProbeTimeoutMs);
  ~WriterLink();
  WriterLink(const WriterLink&) = delete;
  WriterLink& operator=(const WriterLink&) = delete;

  // Finds the first interface with the vendor and product ID (and the selected serial number)
  // that opens, negotiates the
  // input-buffer count (a result below 2 fails the open) and probes the pipeline depth
  // (probe_limit <= 0: from the input-buffer count). Blocking mode: reads wait at least
  // kBlockingReadTimeoutMs and the depth is 1. True when the box is open and ready; on failure
  // nothing stays open.
  bool OpenWriterLink(int vendor_id, int product_id, int wanted_buffers, int probe_limit,
                      bool blocking);
  // The tools' open sequence: overlapped first, blocking once more when that fails.
  bool OpenWriterLinkWithFallback(int vendor_id, int product_id, int wanted_buffers,
                                  int probe_limit);
  void CloseWriterLink();
  bool IsOpen() const;
  bool IsBlocking() const { return blocking_; }

  // The box every later open takes: the one whose serial number matches `serial`
  // (SerialMatches), or with an empty serial the first box that opens (the default).
  void SelectBox(std::string serial) { selected_serial_ = std::move(serial); }

  // Halves from `wanted` (128 when 1; 0 asks GetInputBufferCount) while the system refuses;
  // the count now in force, or 0 when every candidate down to 2 was refused or nothing is open.
  unsigned SetInputBufferCount(unsigned wanted);
  // The system's current count (0 when not open), also stored as the input-buffer count.
  int GetInputBufferCount();
  int InputBufferCount() const { return input_buffer_count_; }

  int ProbePipelineDepth(int limit);
  int PipelineDepth() const { return pipeline_depth_; }

  // Blocking mode: nothing. Otherwise four 50 ms reads, then 250 ms reads until one returns
  // nothing (at most the input-buffer count of them).
  void DrainInput();

  // Sends report ID 0 and the 64 payload bytes; true when all 65 bytes were written.
  [[nodiscard]] bool WriteReport(const std::uint8_t* payload);
  // Waits up to timeout_ms (in blocking mode up to the larger of timeout_ms and
  // kBlockingReadTimeoutMs) for one report; copies its bytes after the report ID to `buffer`
  // (at least 65 bytes), adds a zero byte, and returns their count (64), or 0 when nothing
  // came (a report shorter than 2 bytes counts as nothing). A timed-out read leaves nothing
  // outstanding: a late reply is taken by the next read.
  [[nodiscard]] int ReadReport(std::uint8_t* buffer, int timeout_ms);
  // Reads one whole report (report ID at index 0) into `report` (65 bytes) with a 3000 ms
  // time-out; true when more than 1 byte arrived. In blocking mode what arrived is not
  // examined: true when anything came within the time-out.
  [[nodiscard]] bool ReadRawReport(std::uint8_t* report);

  // Since the last open: whether the device reported itself gone (a read or write that failed
  // rather than timed out: unplugged, or its connection taken by another host), and how many
  // replies did not come within their time-out.
  bool DeviceLost() const { return device_lost_; }
  int MissedReplies() const { return missed_replies_; }

  // After a failed open: a hint to print beside the failure text, or empty. A box another run
  // holds: "The writer box BOX-A is in use by process 4242 (voxwriter); nothing was sent to it."
  const std::string& OpenFailureHint() const { return open_failure_hint_; }
  // After an open that failed because another run holds the box: who ("process 4242
  // (voxwriter)", or "another process"); empty otherwise.
  const std::string& BusyHolder() const { return busy_holder_; }

 private:
  int ReadWire(std::uint8_t* report, int timeout_ms);
  bool ProbeAttempt(int in_flight);
  bool IsSelected(const std::optional<std::string>& serial) const;

  int probe_timeout_ms_;
  std::unique_ptr<HidDevice> device_;
  bool blocking_ = false;
  int input_buffer_count_ = 2;
  int pipeline_depth_ = 1;
  std::string open_failure_hint_;
  std::string busy_holder_;
  std::string selected_serial_;
  bool device_lost_ = false;
  int missed_replies_ = 0;
};

}  // namespace hidlink
