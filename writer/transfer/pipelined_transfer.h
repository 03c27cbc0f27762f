// The pipelined transfer engine of the writer tool: moves a chip address range through the
// writer box in chunks of at most 48 bytes while keeping up to the link's pipeline depth of
// requests in flight. Every run starts and ends with no reply outstanding, unless a reply
// time-out ended it early.
//
// The caller selects the chip, restarts the access and sets the box's address to `start`
// before a run; the engine sends no address. `end` is inclusive and not below `start`.
#pragma once

#include <cstdint>
#include <string>

#include "protocol/box_commands.h"
#include "transfer/transfer_progress.h"

namespace writer {

// The slave marker a "Slave" run burns at chip address 8.
inline constexpr uint8_t kSlaveMarker = 0x5A;

// What the engine needs of the writer link.
class TransferLink {
 public:
  virtual ~TransferLink() = default;
  virtual bool HandlesOpen() = 0;
  virtual int PipelineDepth() = 0;
  // Sends 64 payload bytes; true when the whole report went out.
  virtual bool WriteReport(const uint8_t* payload) = 0;
  // Reads one reply's payload into `buffer` (at least 65 bytes); count received, 0 for none.
  virtual int ReadReport(uint8_t* buffer, int timeout_ms) = 0;
  // Reads one reply with its report ID in front (65 bytes); false when none came in time.
  virtual bool ReadRawReport(uint8_t* report) = 0;
};

// ROM content of an OTP image, read from the current position onward.
class ImageSource {
 public:
  virtual ~ImageSource() = default;
  // Reads up to `count` bytes into `destination`; `started_at` receives the ROM address of the
  // first. Returns the number delivered, which may be fewer at the edge of the enciphered
  // region or at the end of the file.
  virtual int Read(uint8_t* destination, int count, int32_t& started_at) = 0;
};

enum CompareFlag : unsigned {
  kSkipTestArea = 1,       // chip addresses L-10 and L-9 are not compared
  kAcceptSlaveMarker = 2,  // chip address L-8 passes with 0x5A or 0xFF
};

struct CompareResult {
  float pass_ratio = 0;  // (N - errors) * 100 / N when the run completed, else 0
  int error_count = 0;
  int64_t first_error_address = -1;  // chip address of the first counted mismatch; -1: none
};

// What writing the image (as WriteFromImage sends it) over a chip that already holds data would
// make of it, judged byte by byte: OTP bits only go from 1 to 0, so a byte can become the
// image's only where it has no 0 bit the image needs as 1.
struct Completion {
  // The first compared chip address that no write can make pass, with its byte and the
  // image's; -1: every byte can still become the image.
  int64_t first_unreachable = -1;
  uint8_t chip_byte = 0;
  uint8_t image_byte = 0;
  // The first and last chip address whose bits a write would still change; -1: none.
  int64_t first_to_write = -1;
  int64_t last_to_write = -1;
};

// The compare rules of a read-and-compare run, fed with chip bytes in address order from
// `start`: against `image` (positioned at ROM address `start`) or, when it is null, against the
// blank value 0xFF. `flags` are CompareFlag bits, `system_info_length` is L of the image.
class ChipComparison {
 public:
  ChipComparison(ImageSource* image, uint32_t start, unsigned flags, int system_info_length);
  // Also judges what a write of the image (with the slave marker when `slave`) would give; needs
  // an image.
  void JudgeCompletion(bool slave);
  // Compares the next `count` chip bytes; false when the image could not supply them.
  bool Take(const uint8_t* chip, int count);

  uint64_t NextAddress() const { return next_address_; }
  int ErrorCount() const { return error_count_; }
  int64_t FirstErrorAddress() const { return first_error_address_; }
  const Completion& completion() const { return completion_; }

 private:
  int ByteErrors(int64_t address, uint8_t chip, uint8_t expected) const;
  void CountErrors(int64_t address, int errors);
  void Judge(int64_t address, uint8_t chip, uint8_t expected);

  ImageSource* image_;
  uint64_t next_address_;
  unsigned flags_;
  int64_t marker_address_;  // L-8
  int64_t first_skipped_;   // L-10
  bool judge_completion_ = false;
  bool slave_ = false;
  int error_count_ = 0;
  int64_t first_error_address_ = -1;
  Completion completion_;
};

// Every run tells `progress`, when given, the bytes of each data reply as it comes back.

// Writes chip addresses start..end from `image` (positioned at ROM address `start`); with
// `slave`, a byte bound for ROM address 8 is sent as the slave marker. True when completed.
bool WriteFromImage(TransferLink& link, ImageSource& image, uint32_t start, uint32_t end,
                    bool slave, TransferProgress* progress = nullptr);

// Writes `bytes` (end - start + 1 of them) to chip addresses start..end.
bool WriteFromMemory(TransferLink& link, const uint8_t* bytes, uint32_t start, uint32_t end,
                     TransferProgress* progress = nullptr);

// Reads chip addresses start..end into `destination` (room for end - start + 1 bytes). False
// when the run did not complete or the box delivered a different number of bytes.
bool ReadIntoMemory(TransferLink& link, uint8_t* destination, uint32_t start, uint32_t end,
                    TransferProgress* progress = nullptr);

// Reads chip addresses start..end and compares them with `image` (positioned at ROM address
// `start`) or, when `image` is null, with the blank value 0xFF. `flags` are CompareFlag bits,
// `system_info_length` is L of the image. Mismatches only raise the error count; false when
// the run did not complete, the image could not supply the bytes, or the box's replies did not
// account for every address of the range.
bool ReadAndCompare(TransferLink& link, ImageSource* image, uint32_t start, uint32_t end,
                    unsigned flags, int system_info_length, CompareResult& result,
                    TransferProgress* progress = nullptr);

// Reads chip addresses start..end into `comparison`, whose next address must be `start`. False
// as for the run above; the comparison then holds what was compared before the run stopped.
bool ReadAndCompare(TransferLink& link, ChipComparison& comparison, uint32_t start, uint32_t end,
                    TransferProgress* progress = nullptr);

// Progress statuses.
inline constexpr int kProgressRunning = 0;
inline constexpr int kProgressComplete = 1;
inline constexpr int kProgressError = 2;

// The progress line of the `call_index`-th call (0 first): the first spinner turns forward from
// step 0, the second backward from step 4, both over "|/-\\|/-\\".
std::string FormatProgressLine(uint32_t call_index, uint32_t address, uint32_t end, int status);

// Prints "\r[%c%c] Address Counter = %06X -> %06X(hex) %s." to standard output without a
// newline, flushes, and turns the two process-wide spinners one step in opposite directions.
void PrintProgress(uint32_t address, uint32_t end, int status);
// Ends the progress line with a newline when one was printed since the last call, so a text
// printed next stands on a line of its own.
void EndProgressLine();
// Tells that the open progress line was ended by other output (a text that begins with "\n").
void ProgressLineEnded();

}  // namespace writer
