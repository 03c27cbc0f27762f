#include "download.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace updater {
namespace {

constexpr std::uint8_t kFetch = 0x01;
constexpr std::uint8_t kProgramRecord = 0x82;
constexpr std::uint8_t kEraseBlocks = 0x83;
constexpr int kReplyTimeoutMs = 500;
constexpr std::size_t kDataOffset = 5;
constexpr std::size_t kBytesPerDot = 512;

struct EraseStep {
  std::uint32_t address;
  std::uint32_t bytes;
};

// The count field carries the byte count in whole kilobytes: 4, 4, 4, 4, 4 and 3.
constexpr EraseStep kEraseSteps[] = {{0x2000, 4096}, {0x3000, 4096}, {0x4000, 4096},
                                     {0x5000, 4096}, {0x6000, 4096}, {0x7000, 3584}};

void PutAddress(Request& request, std::uint32_t address) {
  request[2] = static_cast<std::uint8_t>(address);
  request[3] = static_cast<std::uint8_t>(address >> 8);
  request[4] = static_cast<std::uint8_t>(address >> 16);
}

void Erase(BoxPort& box, const EraseStep& step) {
  Request request{};
  request[0] = kEraseBlocks;
  request[1] = static_cast<std::uint8_t>(step.bytes / 1024);
  PutAddress(request, step.address);
  box.WriteReport(request);
  Reply reply{};
  box.ReadReport(reply, kReplyTimeoutMs);  // erasing is not checked
}

// Sends `request` and tells whether its reply carries `expected` as the read-back.
bool ExchangeMatches(BoxPort& box, const Request& request, const FirmwareRecord& expected) {
  box.WriteReport(request);
  Reply reply{};
  const int count = box.ReadReport(reply, kReplyTimeoutMs);
  // A short reply does not reach the read-back bytes.
  if (count < static_cast<int>(kDataOffset + kRecordSize))
    return false;
  return std::equal(expected.begin(), expected.end(), reply.begin() + kDataOffset);
}

}  // namespace

bool DownloadFirmware(BoxPort& box, Console& console, FirmwareImage image) {
  for (const EraseStep& step : kEraseSteps)
    Erase(box, step);
  console.Print("     Updating[");

  bool all_matched = true;
  Request request{};
  FirmwareRecord previous{};
  for (std::size_t offset = 0; offset < kFirmwareSize; offset += kRecordSize) {
    const FirmwareRecord record = DecipherRecord(image, offset);
    request[0] = kProgramRecord;
    request[1] = static_cast<std::uint8_t>(kRecordSize);
    PutAddress(request, kFirmwareBase + static_cast<std::uint32_t>(offset));
    std::copy(record.begin(), record.end(), request.begin() + kDataOffset);
    // The first reply belongs to the last erase request.
    const bool matched = ExchangeMatches(box, request, previous);
    if (offset != 0 && !matched)
      all_matched = false;
    previous = record;
    if (offset % kBytesPerDot == 0)
      console.Print(".");
  }

  request[0] = kFetch;
  if (!ExchangeMatches(box, request, previous))
    all_matched = false;
  console.Print("]\n");
  return all_matched;
}

}  // namespace updater
