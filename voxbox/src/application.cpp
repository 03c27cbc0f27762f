// The application's chip commands: select, power, access, address and the data chunks.
#include <algorithm>

#include "box.h"
#include "protocol/box_commands.h"

namespace voxbox {
namespace {

// A chunk length from byte 1; anything outside 1..48 moves no data.
int ChunkLength(const Payload& request) {
  int length = request[box::kLengthByte];
  return length >= 1 && length <= box::kMaxChunk ? length : 0;
}

}  // namespace

// Reached only for requests that Common left unhandled. Power, access and the address counter
// persist in the Box between requests, so a data chunk depends on the select, power and access
// start before it.
Outcome Box::ExecuteApplication(const Payload& request) {
  Outcome outcome;
  std::uint8_t command = request[box::kCommandByte];
  switch (command) {
    case box::kSelectChip:
      outcome.result = SelectChip(request);
      break;
    case box::kPowerChip:
      outcome.result = PowerChip(request);
      break;
    case box::kAccessStart:
      access_ = true;
      // A new access starts at address 0 unless a set-address command follows; stopping an access
      // leaves the counter alone.
      address_counter_ = 0;
      break;
    case box::kAccessStop:
      access_ = false;
      break;
    case box::kSetAddress:
      address_counter_ = box::GetLittleEndian32(request.data(), box::kDataByte);
      break;
    case box::kReadData:
      outcome.result = ReadData(request);
      break;
    case box::kWriteData:
      outcome.result = WriteData(request);
      break;
    default:
      break;  // FETCH, WRITE_END and unknown commands only carry their code back.
  }
  // Stamped after the switch, because a handler's returned payload replaces the whole result,
  // command byte included.
  outcome.result[box::kCommandByte] = command;
  return outcome;
}

// Selecting a chip, even the same one again, ends its power and access, so it must be powered
// before data moves.
Payload Box::SelectChip(const Payload& request) {
  selected_chip_ = request[box::kChipIdByte];
  powered_ = false;
  access_ = false;
  return Payload{};
}

Payload Box::PowerChip(const Payload& request) {
  Payload result{};
  std::uint8_t chip_id = request[box::kChipIdByte];
  const ChipKind* kind = socket_.Kind();
  powered_ = kind != nullptr && chip_id == selected_chip_ && IsChipCommandId(chip_id);
  if (!powered_)
    return result;
  result[box::kLengthByte] = 4;
  result[box::kChipIdByte] = box::kChipAnswerFirst;
  result[box::kForcedByte] = box::kChipAnswerSecond;
  result[box::kDetectionByte] = socket_.DetectionByte();
  result[box::kSecondIdentificationByte] = kind->second_identification_byte;
  return result;
}

// Without a powered chip in an open access nothing drives the data lines: they read 0.
Payload Box::ReadData(const Payload& request) {
  Payload result{};
  int length = ChunkLength(request);
  result[box::kLengthByte] = static_cast<std::uint8_t>(length);
  if (powered_ && access_)
    socket_.Read(address_counter_, result.data() + box::kDataByte, length);
  // The counter advances even when no chip answered. From address 96, a length of 48 leads to 144,
  // while a length of 49 counts as 0 and stays at 96.
  address_counter_ += static_cast<std::uint32_t>(length);
  return result;
}

Payload Box::WriteData(const Payload& request) {
  int length = ChunkLength(request);
  if (powered_ && access_)
    socket_.Program(address_counter_, request.data() + box::kDataByte, length);
  address_counter_ += static_cast<std::uint32_t>(length);
  return Payload{};
}

}  // namespace voxbox
