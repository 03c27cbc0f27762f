// The boot code's commands: erase and program the application's firmware area, read it back.
#include <algorithm>

#include "box.h"
#include "protocol/box_commands.h"

namespace voxbox {
namespace {

constexpr std::uint32_t kEraseUnit = 1024;

// The address takes three bytes, lowest first: 0x00, 0x08, 0x01 give 0x010800.
std::uint32_t BootAddress(const Payload& request) {
  return request[box::kBootAddressByte] | request[box::kBootAddressByte + 1] << 8 |
         request[box::kBootAddressByte + 2] << 16;
}

}  // namespace

Outcome Box::ExecuteBootCode(const Payload& request) {
  Outcome outcome;
  switch (request[box::kCommandByte]) {
    case box::kEraseBlocks:
      outcome.result = EraseBlocks(request);
      break;
    case box::kProgramRecord:
      outcome.result = ProgramRecord(request, true);
      break;
    case box::kFetch:
      outcome.result = ProgramRecord(request, false);
      break;
    default:
      // Any other command gets its code back in an otherwise zero result.
      outcome.result[box::kCommandByte] = request[box::kCommandByte];
      break;
  }
  return outcome;
}

Payload Box::EraseBlocks(const Payload& request) {
  // The length byte counts erase units here, not bytes: 2 erases 2048 bytes.
  firmware_.Erase(BootAddress(request), request[box::kLengthByte] * kEraseUnit);
  Payload result{};
  result[box::kCommandByte] = box::kEraseBlocks;
  return result;
}

// PROGRAM_RECORD stores the record; both it and FETCH answer with the record's read-back.
Payload Box::ProgramRecord(const Payload& request, bool program) {
  std::uint32_t address = BootAddress(request);
  // A length above the chunk limit is cut down to it, whereas the application's data commands
  // treat it as 0.
  int length = std::min<int>(request[box::kLengthByte], box::kMaxChunk);
  if (program) {
    // The fault spoils a copy, so only the stored bytes differ. The read-back below then shows the
    // host a first byte with its lowest bit flipped.
    Payload record = request;
    bool corrupt = std::find(options_.faults.bad_records.begin(), options_.faults.bad_records.end(),
                             address) != options_.faults.bad_records.end();
    if (corrupt && length > 0)
      record[box::kDataByte] ^= 0x01;
    firmware_.Program(address, record.data() + box::kDataByte, length);
  }
  // Starting from the request returns its command, address and length byte as sent; only the data
  // bytes covered by the clamped length are replaced.
  Payload result = request;
  firmware_.Read(address, result.data() + box::kDataByte, length);
  return result;
}

}  // namespace voxbox
