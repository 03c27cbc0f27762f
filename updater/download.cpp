#include "download.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace updater {
namespace {

constexpr int kReplyTimeoutMs = box::kBootReplyTimeoutMs;
constexpr std::size_t kDataOffset = box::kDataByte;

struct EraseStep {
  std::uint32_t address;
  std::uint32_t bytes;
};

// The count field carries the byte count in whole kilobytes: 4, 4, 4, 4, 4 and 3.
constexpr EraseStep kEraseSteps[] = {{0x2000, 4096}, {0x3000, 4096}, {0x4000, 4096},
                                     {0x5000, 4096}, {0x6000, 4096}, {0x7000, 3584}};

void Erase(BoxPort& box, const EraseStep& step) {
  Request request =
      box::MakeRequest(box::kEraseBlocks, static_cast<std::uint8_t>(step.bytes / 1024));
  box::PutBootAddress(request, step.address);
  box.WriteReport(request);
  Reply reply{};
  box.ReadReport(reply, kReplyTimeoutMs);  // erasing is not checked
}

// Records in a row without any reply after which the box counts as gone: each would wait its
// full time-out for nothing. A single lost reply only fails the download.
constexpr int kSilentRecordsOfAGoneBox = 5;

enum class ReadBack { kMatches, kDiffers, kMissing };

// Sends `request` and tells whether its reply carries `expected` as the read-back.
ReadBack Exchange(BoxPort& box, const Request& request, const FirmwareRecord& expected) {
  box.WriteReport(request);
  Reply reply{};
  const int count = box.ReadReport(reply, kReplyTimeoutMs);
  if (count == 0)
    return ReadBack::kMissing;
  // A short reply does not reach the read-back bytes.
  if (count < static_cast<int>(kDataOffset + kRecordSize))
    return ReadBack::kDiffers;
  return std::equal(expected.begin(), expected.end(), reply.begin() + kDataOffset)
             ? ReadBack::kMatches
             : ReadBack::kDiffers;
}

}  // namespace

bool DownloadFirmware(BoxPort& box, Console& console, const cipher::CipherContext& context,
                      FirmwareImage image,
                      const std::function<void(std::size_t bytes_sent)>& record_sent) {
  for (const EraseStep& step : kEraseSteps)
    Erase(box, step);
  console.Print("     Updating[");

  bool all_matched = true;
  int silent_records = 0;
  Request request{};
  FirmwareRecord previous{};
  for (std::size_t offset = 0; offset < kFirmwareSize; offset += kRecordSize) {
    const FirmwareRecord record = DecipherRecord(context, image, offset);
    request[box::kCommandByte] = box::kProgramRecord;
    request[box::kLengthByte] = static_cast<std::uint8_t>(kRecordSize);
    box::PutBootAddress(request, kFirmwareBase + static_cast<std::uint32_t>(offset));
    std::copy(record.begin(), record.end(), request.begin() + kDataOffset);
    // The first reply belongs to the last erase request.
    const ReadBack read_back = Exchange(box, request, previous);
    if (offset != 0 && read_back != ReadBack::kMatches)
      all_matched = false;
    silent_records = read_back == ReadBack::kMissing ? silent_records + 1 : 0;
    previous = record;
    if (offset % kBytesPerDot == 0)
      console.Print(".");
    if (record_sent)
      record_sent(offset + kRecordSize);
    if (silent_records == kSilentRecordsOfAGoneBox) {
      console.Print("]\n");
      return false;
    }
  }

  request[box::kCommandByte] = box::kFetch;
  if (Exchange(box, request, previous) != ReadBack::kMatches)
    all_matched = false;
  console.Print("]\n");
  return all_matched;
}

}  // namespace updater
