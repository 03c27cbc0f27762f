// Commands about the chip in the socket: identification, check, access and address, release.
#include <cstdio>

#include "protocol/box_commands.h"

namespace box {
namespace {

// SELECT_CHIP, POWER_CHIP and the FETCH that draws POWER_CHIP's result out; the FETCH reply.
Payload SelectAndPower(hidlink::WriterLink& link, std::uint8_t chip_command_id, bool forced,
                       int pause_ms = kChipPauseMs) {
  // Each reply belongs to the request before it, so the replies to SELECT_CHIP and POWER_CHIP are
  // read but not kept; the one after FETCH holds the chip's answer.
  Payload select = MakeRequest(kSelectChip);
  select[kChipIdByte] = chip_command_id;
  Exchange(link, select, kReplyTimeoutMs, pause_ms);
  Payload power = MakeRequest(kPowerChip);
  power[kChipIdByte] = chip_command_id;
  power[kForcedByte] = forced ? 1 : 0;
  Exchange(link, power, kChipReplyTimeoutMs, pause_ms);
  // Exchange zeroes this before copying, so a missing reply leaves bytes 5 and 6 at 0, which
  // ChipAnswered takes as no answer.
  Payload answer{};
  Exchange(link, MakeRequest(kFetch), kChipReplyTimeoutMs, pause_ms, &answer);
  return answer;
}

// Bytes 5 and 6 carry the chip id and forced flag in the request, but the two answer marks in the
// reply.
bool ChipAnswered(const Payload& reply) {
  return reply[kChipIdByte] == kChipAnswerFirst && reply[kForcedByte] == kChipAnswerSecond;
}

}  // namespace

std::optional<std::uint8_t> IdentifyChip(hidlink::WriterLink& link, std::uint8_t chip_command_id,
                                         int pause_ms) {
  // The chip stays selected and powered on both outcomes; ReleaseChip is what deselects it.
  Payload answer = SelectAndPower(link, chip_command_id, false, pause_ms);
  if (!ChipAnswered(answer))
    return std::nullopt;
  return answer[kDetectionByte];
}

bool CheckChip(hidlink::WriterLink& link, std::uint8_t chip_command_id, std::uint32_t start,
               bool forced, std::optional<std::uint8_t>* detected) {
  Payload answer = SelectAndPower(link, chip_command_id, forced);
  // Filled in before the failure return, so the caller gets it on every path; a forced check can
  // return true with nothing here.
  if (detected != nullptr)
    *detected =
        ChipAnswered(answer) ? std::optional<std::uint8_t>(answer[kDetectionByte]) : std::nullopt;
  if (!ChipAnswered(answer) && !forced) {
    std::printf("IC Test Fail\n");
    return false;
  }
  // The order matters: SetAddress counts from 0 and sends nothing for a start of 0, so the counter
  // has to be reset first.
  RestartAccess(link);
  SetAddress(link, start);
  return true;
}

void RestartAccess(hidlink::WriterLink& link) {
  Exchange(link, MakeRequest(kAccessStop), kReplyTimeoutMs, kShortPauseMs);
  Exchange(link, MakeRequest(kAccessStart), kReplyTimeoutMs, kShortPauseMs);
}

int SetAddressTimeoutMs(std::uint32_t address) {
  // Whole division: address 1,000,000 gives 1000 + 2000 = 3000 ms, and anything below 500 adds
  // nothing.
  return kReplyTimeoutMs + static_cast<int>(address / 500);
}

void SetAddress(hidlink::WriterLink& link, std::uint32_t address) {
  if (address == 0)
    return;
  Payload request = MakeRequest(kSetAddress);
  PutLittleEndian32(request, kDataByte, address);
  Exchange(link, request, SetAddressTimeoutMs(address), kShortPauseMs);
}

// Neither exchange's result is checked, so the deselect is sent even when ACCESS_STOP got no
// reply.
void ReleaseChip(hidlink::WriterLink& link, bool paced) {
  Payload stop = MakeRequest(kAccessStop);
  stop[kDataByte] = 0;
  Exchange(link, stop, kReplyTimeoutMs, paced ? kShortPauseMs : 0);
  Payload deselect = MakeRequest(kSelectChip);
  deselect[kChipIdByte] = kNoChip;
  Exchange(link, deselect, kReplyTimeoutMs, paced ? kChipPauseMs : 0);
}

}  // namespace box
