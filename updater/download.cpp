#include "download.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace updater {
namespace {

constexpr int kReplyTimeoutMs = box::kBootReplyTimeoutMs;
constexpr std::size_t kDataOffset = box::kDataByte;
constexpr std::size_t kBytesPerDot = 512;

struct EraseStep {
  std::uint32_t address;
  std::uint32_t bytes;
};

// The count field carries the byte count in whole kilobytes: 4, 4, 4, 4, 4 and 3.
constexpr EraseStep kEraseSteps[] = {{0x2000, 4096}, {0x3000, 4096}, {0x4000, 4096},
                                     {0x5000, 4096}, {0x6000, 4096}, {0x7000, 3584}};

void Erase(BoxPort& box, const EraseStep& step) {
  Request request = box::MakeRequest(box::kEraseBlocks, static_cast<std::uint8_t>(step.bytes / 1024));
  box::PutBootAddress(request, step.address);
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
    request[box::kCommandByte] = box::kProgramRecord;
    request[box::kLengthByte] = static_cast<std::uint8_t>(kRecordSize);
    box::PutBootAddress(request, kFirmwareBase + static_cast<std::uint32_t>(offset));
    std::copy(record.begin(), record.end(), request.begin() + kDataOffset);
    // The first reply belongs to the last erase request.
    const bool matched = ExchangeMatches(box, request, previous);
    if (offset != 0 && !matched)
      all_matched = false;
    previous = record;
    if (offset % kBytesPerDot == 0)
      console.Print(".");
  }

  request[box::kCommandByte] = box::kFetch;
  if (!ExchangeMatches(box, request, previous))
    all_matched = false;
  console.Print("]\n");
  return all_matched;
}

}  // namespace updater
