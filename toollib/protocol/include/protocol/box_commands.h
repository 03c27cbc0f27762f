// The writer box's commands: report layout, command codes, and the short command sequences the
// writer tool and the firmware updater build from them.
//
// Every exchange is one WriteReport and one ReadReport on the writer link. The reply read after
// request k carries the result of request k - 1, so each sequence reads exactly one reply per
// request and draws the result of its last request out with a further one.
//
// Results: only GetVersion, IdentifyChip, CheckChip and LinkTest look at replies; a failed write
// or a missing reply never stops a sequence early. Printed texts go to standard output.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "hidlink/writer_link.h"

namespace box {

using Payload = std::array<std::uint8_t, hidlink::kPayloadSize>;

// Command codes (request byte 0).
enum Command : std::uint8_t {
  kNop = 0x00,
  kFetch = 0x01,
  kEcho = 0x02,
  kSelectChip = 0x10,
  kPowerChip = 0x11,
  kAccessStart = 0x12,
  kAccessStop = 0x13,
  kSetAddress = 0x14,
  kReadData = 0x15,
  kWriteData = 0x16,
  kWriteEnd = 0x17,
  kGetVersion = 0x80,
  kProgramRecord = 0x82,
  kEraseBlocks = 0x83,
  kRunApplication = 0xFA,
  kEnterBoot = 0xFF,
};

// Request and reply layout (payload bytes 0..63).
inline constexpr int kCommandByte = 0;      // request: command; reply: command echo
inline constexpr int kLengthByte = 1;       // chunk length or count (reply: signed, <= 48)
inline constexpr int kBootAddressByte = 2;  // 24-bit address, LSB first (boot-code commands)
inline constexpr int kDataByte = 5;         // parameters, chunk data, result bytes
inline constexpr int kMaxChunk = 48;        // data bytes 5..52
inline constexpr int kEchoHighByte = 3;     // ECHO: answered plus one
inline constexpr int kEchoLowByte = 4;      // ECHO: answered unchanged
inline constexpr int kSequenceByte = 62;    // NOP: answered unchanged (pipeline probe)

// SELECT_CHIP / POWER_CHIP parameters and the chip's answer to POWER_CHIP.
inline constexpr int kChipIdByte = 5;
inline constexpr int kForcedByte = 6;
inline constexpr int kNoChip = 0;
inline constexpr std::uint8_t kChipAnswerFirst = 0x5A;   // reply byte 5
inline constexpr std::uint8_t kChipAnswerSecond = 0xA5;  // reply byte 6
inline constexpr int kDetectionByte = 7;
inline constexpr int kSecondIdentificationByte = 8;

// GET_VERSION: request bytes 5..8 "abcd"; reply byte 0 0x80, major in 5, minor in 6. A boot code
// answers a major with bit 7 set.
inline constexpr int kMajorByte = 5;
inline constexpr int kMinorByte = 6;
inline constexpr std::uint8_t kBootCodeMarker = 0x80;

// Boot code's firmware area, the application's box addresses.
inline constexpr std::uint32_t kFirmwareStart = 0x2000;
inline constexpr std::uint32_t kFirmwareEnd = 0x8000;  // one past the last address
inline constexpr int kFirmwareRecordSize = 16;
// Where a firmware image states its release: "VXFW" at kFirmwareStart, then major and minor.
inline constexpr std::array<std::uint8_t, 4> kFirmwareReleaseTag = {'V', 'X', 'F', 'W'};
inline constexpr std::uint32_t kFirmwareReleaseAddress = kFirmwareStart + 4;

// Reply time-outs and pauses (ms).
inline constexpr int kReplyTimeoutMs = 1000;
inline constexpr int kChipReplyTimeoutMs = 3000;
inline constexpr int kBootReplyTimeoutMs = 500;  // ENTER_BOOT, boot-code commands
inline constexpr int kWriterRunApplicationTimeoutMs = 1000;
inline constexpr int kUpdaterRunApplicationTimeoutMs = 500;
inline constexpr int kShortPauseMs = 10;
inline constexpr int kChipPauseMs = 100;

struct FirmwareVersion {
  int major = 255;
  int minor = 255;
  bool IsBootCode() const { return (major & kBootCodeMarker) != 0; }
};

// A request with command code and length set; other bytes zero.
Payload MakeRequest(std::uint8_t command, std::uint8_t length = 0);
// Stores a 24-bit boot-code address at bytes 2..4.
void PutBootAddress(Payload& request, std::uint32_t address);
// Reads / stores a 32-bit little-endian value at payload byte `offset` (offset + 4 <= 64).
std::uint32_t GetLittleEndian32(const std::uint8_t* payload, int offset);
void PutLittleEndian32(Payload& request, int offset, std::uint32_t value);

// Five ECHO exchanges between an opening and a closing report; true when every reply's byte 3
// equals the request's and its byte 4 is the request's minus one. Prints
// "Fail to write the usb report\n" for each failed write.
bool LinkTest(hidlink::WriterLink& link);

// Two GET_VERSION exchanges; the second reply gives the version, 255.255 when it is missing or
// not a GET_VERSION answer.
FirmwareVersion GetVersion(hidlink::WriterLink& link);

// RUN_APPLICATION; reply_timeout_ms: kWriterRunApplicationTimeoutMs or
// kUpdaterRunApplicationTimeoutMs. The box then drops the link and comes back re-enumerated.
void RunApplication(hidlink::WriterLink& link, int reply_timeout_ms);
// ENTER_BOOT; the box drops the link and comes back in its boot code.
void EnterBoot(hidlink::WriterLink& link);

// Selects and powers the chip with `chip_command_id` and fetches its answer; the detection byte
// when the chip answered, nothing otherwise. `pause_ms` follows each of its three exchanges.
std::optional<std::uint8_t> IdentifyChip(hidlink::WriterLink& link, std::uint8_t chip_command_id,
                                         int pause_ms = kChipPauseMs);
// As IdentifyChip, then RestartAccess and SetAddress(start). False (after printing
// "IC Test Fail\n") when the chip did not answer and the check is not forced. `detected`, when
// given, receives the detection byte of the chip's answer, nothing when it did not answer.
bool CheckChip(hidlink::WriterLink& link, std::uint8_t chip_command_id, std::uint32_t start,
               bool forced, std::optional<std::uint8_t>* detected = nullptr);
// ACCESS_STOP then ACCESS_START: the box's address counter is 0 afterwards.
void RestartAccess(hidlink::WriterLink& link);
// Moves the address counter from 0 to `address`; sends nothing for 0. Its reply time-out is
// 1000 ms plus 1 ms for every 500 addresses.
void SetAddress(hidlink::WriterLink& link, std::uint32_t address);
int SetAddressTimeoutMs(std::uint32_t address);
// ACCESS_STOP, then SELECT_CHIP with chip 0. Unpaced: without the pauses after each exchange,
// for a check that only reads (the polling of an idle box).
void ReleaseChip(hidlink::WriterLink& link, bool paced = true);

// One exchange: WriteReport, then ReadReport into `reply` (may be null) with the time-out, then
// the pause. True when a reply arrived.
bool Exchange(hidlink::WriterLink& link, const Payload& request, int reply_timeout_ms,
              int pause_ms = 0, Payload* reply = nullptr);

}  // namespace box
