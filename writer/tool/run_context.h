// State of one writer run shared by its steps (connection, chip selection, functions, report).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "chips/chip_identification.h"
#include "hidlink/writer_link.h"
#include "tool/otp_image_file.h"
#include "tool/writer_functions.h"
#include "transfer/pipelined_transfer.h"

namespace writer {

// L given to "Blank", which has no image: its exemption then covers the test area (6, 7) and
// addresses 8 and 9, which the write test and the slave marker change.
inline constexpr int kBlankSystemInfoLength = 16;

// What a passing Program or Slave did to the chip.
enum class PassKind {
  kWritten,            // the blank chip was written and read back (and every other function)
  kAlreadyProgrammed,  // the chip held the image: read and compared, not written
  kCompleted,          // the chip held part of the image: the rest was written, all read back
};

struct FunctionOutcome {
  bool pass = false;
  int error_count = 0;
  float pass_ratio = 0;
  PassKind kind = PassKind::kWritten;  // of a pass
};

// The progress channel's result word of `outcome`: "failed" exactly when the exit code is the
// function error, else "passed", "already programmed" or "completed".
const char* ResultWord(const FunctionOutcome& outcome);

// The engine's view of the writer link.
class LinkTransfer : public TransferLink {
 public:
  explicit LinkTransfer(hidlink::WriterLink& link) : link_(link) {}
  bool HandlesOpen() override { return link_.IsOpen(); }
  int PipelineDepth() override { return link_.PipelineDepth(); }
  bool WriteReport(const uint8_t* payload) override { return link_.WriteReport(payload); }
  int ReadReport(uint8_t* buffer, int timeout_ms) override {
    return link_.ReadReport(buffer, timeout_ms);
  }
  bool ReadRawReport(uint8_t* report) override { return link_.ReadRawReport(report); }

 private:
  hidlink::WriterLink& link_;
};

// Counts the chip bytes of the current data run whose replies came back: for the progress
// channel, and to say where a run stopped.
class RunTracker : public TransferProgress {
 public:
  explicit RunTracker(ProgressChannel& channel) : channel_(channel) {}
  // A data run over chip addresses from `start` begins; `doing` says what it does ("writing").
  void Begin(uint32_t start, const char* doing) {
    start_ = start;
    done_ = 0;
    doing_ = doing;
  }
  void BytesDone(uint32_t count) override {
    done_ += count;
    channel_.BytesDone(count);
  }
  // The first chip address of the current run whose reply has not come back.
  uint64_t NextAddress() const { return uint64_t{start_} + done_; }
  const char* Doing() const { return doing_; }

 private:
  ProgressChannel& channel_;
  uint32_t start_ = 0;
  uint64_t done_ = 0;
  const char* doing_ = "";
};

struct RunContext {
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
  hidlink::WriterLink link;
  OtpImageFile image;
  const WriterFunction* function = nullptr;
  uint32_t start = 0;
  uint32_t end = 0;
  ChipLookup chip;
  int system_info_length = kBlankSystemInfoLength;
  std::string box_serial;    // --box: the box to work with; empty: the only one attached
  ProgressChannel progress;  // --progress-fd: the counts of the transfer for a watching program
  bool force_unidentified = false;  // a named chip is written even when it cannot identify itself
  RunTracker tracker{progress};
};

// Says why the run fails: a line of its own under the failure text ("     TEXT"), and the
// reason on the progress channel.
void TellReason(RunContext& run, const std::string& text);

// 12 -> "00000C": chip addresses as the tool prints them.
std::string AddressText(uint64_t address);

// Chooses the box (refused, before any box is touched, when several are attached and none is
// named, or the named one is not attached), opens the link, tests it and brings the box into its
// application with firmware major 1; prints the connection lines. 0, or the exit code of the
// failure.
int ConnectBox(RunContext& run);

// The chip bytes the run's function moves: the range once for a read, twice for a write that is
// read back, and the test area three times for the write test.
uint64_t PlannedTransferBytes(const RunContext& run);

enum class ChipContent { kBlank, kThisImage, kCompletable, kOther, kUnread };

struct ContentCheck {
  ChipContent content = ChipContent::kUnread;  // kUnread: the box or the image failed
  // Against the image, over what was read: the first chunk when that decided, else the range.
  int error_count = 0;
  Completion completion;
};

// Reads the chip before anything is written and tells what it holds: blank (its first chunk,
// or the range when shorter, reads blank as Blank reads it, test area and slave marker exempt,
// where the image's does not: a run writes the first chunk first), this image (the whole range
// compares as the function's own verify compares), part of it (every byte can still become the
// image's), or anything else (decided at the first chunk when a byte there cannot). The whole
// range is read only for a chip whose first chunk is not blank and can still become the image;
// that read counts on the progress channel. The box's address counter must be at `start`; it is
// left after the last byte read.
ContentCheck CheckChipContent(RunContext& run);

// Runs the function on the selected chip (the box's address counter at 0) and plans the
// progress channel's count. Program and Slave first read the start of the chip: a chip that
// already holds the image is verified instead of written, any other chip that is not blank is
// left untouched (a fail).
FunctionOutcome RunFunction(RunContext& run);

// Opens the image args[1] and reads its header (printing why it is no OTP image); 0 or -3, the
// image then closed.
int OpenImage(RunContext& run, const std::vector<std::string>& args);

// One run of a chip function on `args` (function, image, chip name; at most three words) from
// the image's opening to the final report, with `run`'s box, progress channel and options: the
// exit code, and the function's outcome in `result` when it ran.
int WorkChip(RunContext& run, const std::vector<std::string>& args,
             FunctionOutcome* result = nullptr);

// Appends the production-log line of a WorkChip run that began at `began` and ended with
// `code` to the log `path`; a log that cannot take it is said on the error output and leaves
// the run's outcome as it was.
void LogChipRun(const std::string& path, const RunContext& run,
                const std::vector<std::string>& args, std::chrono::system_clock::time_point began,
                int code);

// Prints the abort text of a data run that did not complete, and a line saying where it stopped
// and why: the box vanished (unplugged, or taken by another program), stopped answering, or the
// image could not supply the bytes.
void PrintOperationAborted(RunContext& run);
// The line of PrintOperationAborted without the abort text.
void PrintWhereItStopped(RunContext& run);

}  // namespace writer
