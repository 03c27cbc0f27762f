#include "hidlink/writer_link.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "hid_device.h"
#include "hidlink/attached_boxes.h"

namespace hidlink {
namespace {

constexpr char kProbeText[] = "123456789012345678901234567890123456789012345678901234567890123";
// These offsets count from the start of the payload, without the report ID. ReadReport strips the
// ID too, so the same offset finds the sequence byte in a reply.
constexpr int kProbeCommandByte = 0;
constexpr int kProbeLengthByte = 1;
constexpr int kProbeSequenceByte = 62;

constexpr int kDrainShortReads = 4;
constexpr int kDrainShortTimeoutMs = 50;
constexpr int kDrainLongTimeoutMs = 250;

constexpr const char* kPermissionHint =
    "The writer box is connected but this user may not open it. Install the udev rule "
    "udev/70-voxbox.rules of the kit (copy it to /etc/udev/rules.d/, run "
    "\"udevadm control --reload\" and \"udevadm trigger\"), then plug the box in again.";

}  // namespace

std::array<std::uint8_t, kPayloadSize> ProbePattern() {
  std::array<std::uint8_t, kPayloadSize> pattern{};
  std::memcpy(pattern.data(), kProbeText, sizeof kProbeText);  // 63 digits and the zero byte
  return pattern;
}

WriterLink::WriterLink(int probe_timeout_ms) : probe_timeout_ms_(probe_timeout_ms) {}

WriterLink::~WriterLink() = default;

bool WriterLink::IsOpen() const { return device_ != nullptr; }

void WriterLink::CloseWriterLink() { device_.reset(); }

// An unknown serial number (learnt only by opening) may still be the selected box's.
bool WriterLink::IsSelected(const std::optional<std::string>& serial) const {
  return selected_serial_.empty() || !serial || SerialMatches(*serial, selected_serial_);
}

bool WriterLink::OpenWriterLink(int vendor_id, int product_id, int wanted_buffers, int probe_limit,
                                bool blocking) {
  blocking_ = blocking;
  CloseWriterLink();
  open_failure_hint_.clear();
  device_lost_ = false;
  missed_replies_ = 0;
  busy_holder_.clear();

  std::unique_ptr<DeviceBackend> backend = MakeBackendFromEnvironment();
  bool permission_denied = false;
  std::optional<BusyBox> busy;
  for (const InterfaceInfo& info : backend->EnumerateInterfaces()) {
    if (!MayBeBox(info, vendor_id, product_id) || !IsSelected(info.serial))
      continue;
    std::unique_ptr<HidDevice> device;
    BusyBox refusal;
    OpenOutcome outcome = backend->OpenInterface(info, device, refusal);
    if (outcome == OpenOutcome::kPermissionDenied)
      permission_denied = true;
    if (outcome == OpenOutcome::kBusy && !busy &&
        MayBeBox(refusal.identity, vendor_id, product_id) && IsSelected(refusal.identity.serial))
      busy = std::move(refusal);
    if (outcome != OpenOutcome::kOpened)
      continue;
    if (device->VendorId() != vendor_id || device->ProductId() != product_id ||
        !IsSelected(device->SerialNumber()))
      continue;
    device_ = std::move(device);
    break;
  }
  if (!device_) {
    if (busy) {
      busy_holder_ = busy->holder;
      const std::string serial = busy->identity.serial.value_or(std::string());
      open_failure_hint_ =
          (serial.empty() ? std::string("The writer box") : "The writer box " + serial) +
          " is in use by " + busy_holder_ + "; nothing was sent to it.";
    } else if (permission_denied) {
      open_failure_hint_ = kPermissionHint;
    }
    return false;
  }
  unsigned in_force = SetInputBufferCount(static_cast<unsigned>(std::max(wanted_buffers, 0)));
  if (in_force < 2) {
    CloseWriterLink();
    return false;
  }
  ProbePipelineDepth(probe_limit);
  return true;
}

// QueryPlatformFamily returns 0 or 2 here, so the first try uses timed reads and the second, after
// any failure, blocking mode with a depth of 1.
bool WriterLink::OpenWriterLinkWithFallback(int vendor_id, int product_id, int wanted_buffers,
                                            int probe_limit) {
  bool blocking = QueryPlatformFamily() == 1;
  if (OpenWriterLink(vendor_id, product_id, wanted_buffers, probe_limit, blocking))
    return true;
  return OpenWriterLink(vendor_id, product_id, wanted_buffers, probe_limit, true);
}

// Halves the count until the device accepts it, and returns 0 if none down to 2 is taken. A wish
// of 1 starts the search at 128; a wish of 100 goes on with 50, 25, 12, 6 and 3.
unsigned WriterLink::SetInputBufferCount(unsigned wanted) {
  if (!device_)
    return 0;
  if (wanted == 0)
    return static_cast<unsigned>(GetInputBufferCount());
  for (unsigned candidate = wanted == 1 ? 128 : wanted; candidate > 1; candidate >>= 1) {
    if (device_->SetInputBufferCount(candidate)) {
      input_buffer_count_ = static_cast<int>(candidate);
      return candidate;
    }
  }
  return 0;
}

int WriterLink::GetInputBufferCount() {
  if (!device_)
    return 0;
  input_buffer_count_ = device_->InputBufferCount();
  return input_buffer_count_;
}

int WriterLink::ProbePipelineDepth(int limit) {
  if (blocking_) {
    pipeline_depth_ = 1;
    return pipeline_depth_;
  }
  // Never more than the input queue holds, so that all the replies can wait there while the
  // reports are still being sent. With a queue of 64 and no limit the attempts are 64, 32, 16, 8,
  // 4 and 2, and the first success ends the search.
  int in_flight = limit <= 0 ? input_buffer_count_ : std::min(limit, input_buffer_count_);
  for (; in_flight > 1; in_flight >>= 1) {
    if (ProbeAttempt(in_flight)) {
      pipeline_depth_ = in_flight;
      break;
    }
  }
  return pipeline_depth_;
}

// One attempt with `in_flight` probe reports sent before the first reply is read. Reply i
// carries the result of report i - 1, so its sequence byte must read i - 1.
bool WriterLink::ProbeAttempt(int in_flight) {
  std::uint8_t reply[kReportSize];
  // Clears replies left over from earlier traffic or a failed attempt; they would shift the
  // sequence numbers compared below. The first empty read ends it.
  for (int i = 0; i < input_buffer_count_; ++i) {
    if (ReadReport(reply, probe_timeout_ms_) == 0)
      break;
  }
  std::array<std::uint8_t, kPayloadSize> probe = ProbePattern();
  probe[kProbeCommandByte] = 0;
  probe[kProbeLengthByte] = 1;
  for (int i = 0; i < in_flight; ++i) {
    probe[kProbeSequenceByte] = static_cast<std::uint8_t>(i);
    if (!WriteReport(probe.data()))
      return false;
  }
  for (int i = 0; i < in_flight; ++i) {
    if (ReadReport(reply, probe_timeout_ms_) == 0)
      return false;
    // Reply 0 answers for whatever was sent before this attempt, so it is not compared. With four
    // in flight the replies must read anything, 0, 1, 2.
    if (i >= 1 && reply[kProbeSequenceByte] != static_cast<std::uint8_t>(i - 1))
      return false;
  }
  return true;
}

void WriterLink::DrainInput() {
  if (blocking_)
    return;
  std::uint8_t reply[kReportSize];
  // All four reads are made even if one comes back empty, which gives late replies time to arrive;
  // the loop after it stops at the first silence.
  for (int i = 0; i < kDrainShortReads; ++i)
    static_cast<void>(ReadReport(reply, kDrainShortTimeoutMs));  // whatever came is dropped
  for (int i = 0; i < input_buffer_count_; ++i) {
    if (ReadReport(reply, kDrainLongTimeoutMs) == 0)
      break;
  }
}

// The payload must hold kPayloadSize bytes. A short write returns false but leaves the device in
// use; only a negative result marks it as lost.
bool WriterLink::WriteReport(const std::uint8_t* payload) {
  if (!device_)
    return false;
  std::uint8_t report[kReportSize];
  report[0] = 0;
  std::memcpy(report + 1, payload, kPayloadSize);
  const int written = device_->Write(report, kReportSize);
  if (written < 0)
    device_lost_ = true;
  return written == kReportSize;
}

// One whole report into `report`. Blocking mode waits at least kBlockingReadTimeoutMs, so a
// box that goes silent ends the read instead of hanging the tool. Bytes read, or 0.
int WriterLink::ReadWire(std::uint8_t* report, int timeout_ms) {
  if (!device_)
    return 0;
  const int wait_ms = blocking_ ? std::max(timeout_ms, kBlockingReadTimeoutMs) : timeout_ms;
  int received = device_->Read(report, kReportSize, wait_ms);
  if (received < 0)
    device_lost_ = true;
  return std::max(received, 0);
}

// The buffer needs room for kReportSize bytes, as a zero is put after the payload. When nothing
// usable arrives it returns 0 and leaves the buffer untouched.
int WriterLink::ReadReport(std::uint8_t* buffer, int timeout_ms) {
  std::uint8_t report[kReportSize];
  int received = ReadWire(report, timeout_ms);
  if (received < 2)
    return 0;
  int payload_bytes = received - 1;
  std::memcpy(buffer, report + 1, static_cast<std::size_t>(payload_bytes));
  buffer[payload_bytes] = 0;
  return payload_bytes;
}

// Keeps the report ID in front, unlike ReadReport, and is the one that counts missed replies. A
// link that is not open returns false without counting.
bool WriterLink::ReadRawReport(std::uint8_t* report) {
  if (!device_)
    return false;
  int received = ReadWire(report, kRawReadTimeoutMs);
  // Blocking mode does not examine what arrived, but nothing at all is a missing reply.
  const bool arrived = blocking_ ? received > 0 : received > 1;
  if (!arrived)
    ++missed_replies_;
  return arrived;
}

}  // namespace hidlink
