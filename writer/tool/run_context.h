// State of one writer run shared by its steps (connection, chip selection, functions, report).
#pragma once

#include <cstdint>
#include <string>

#include "chips/chip_table.h"
#include "hidlink/writer_link.h"
#include "tool/otp_image_file.h"
#include "tool/writer_functions.h"
#include "transfer/pipelined_transfer.h"

namespace writer {

// L given to "Blank", which has no image: its exemption then covers the test area (6, 7) and
// addresses 8 and 9, which the write test and the slave marker change.
inline constexpr int kBlankSystemInfoLength = 16;

struct FunctionOutcome {
  bool pass = false;
  int error_count = 0;
  float pass_ratio = 0;
};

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

struct RunContext {
  hidlink::WriterLink link;
  OtpImageFile image;
  const WriterFunction* function = nullptr;
  uint32_t start = 0;
  uint32_t end = 0;
  ChipLookup chip;
  int system_info_length = kBlankSystemInfoLength;
  std::string box_serial;    // --box: the box to work with; empty: the only one attached
  ProgressChannel progress;  // --progress-fd: the counts of the transfer for a watching program
};

// Chooses the box (refused, before any box is touched, when several are attached and none is
// named, or the named one is not attached), opens the link, tests it and brings the box into its
// application with firmware major 1; prints the connection lines. 0, or the exit code of the
// failure.
int ConnectBox(RunContext& run);

// The chip bytes the run's function moves: the range once for a read, twice for a write that is
// read back, and the test area three times for the write test.
uint64_t PlannedTransferBytes(const RunContext& run);

// Runs the function on the selected chip (the box's address counter at 0).
FunctionOutcome RunFunction(RunContext& run);

// Prints the abort text of a data run that did not complete.
void PrintOperationAborted();

}  // namespace writer
