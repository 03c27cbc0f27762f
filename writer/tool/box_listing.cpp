/*
 * Asks each writer box about itself and prints its line before turning to the next. The serial
 * numbers come from enumeration or, when one is requested, from the box choice; each goes through
 * open, link test, version and finally chip identification. A box that fails on the way gets a
 * text saying so instead of ending the listing, so the exit code is success even then.
 */
#include "tool/box_listing.h"

#include <cstdio>
#include <vector>

#include "chips/chip_table.h"
#include "hidlink/attached_boxes.h"
#include "hidlink/writer_link.h"
#include "protocol/box_commands.h"
#include "tool/writer_run.h"

namespace writer {
namespace {

std::string_view Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  // Text of blanks alone must stop here: npos as a start position would make substr throw.
  if (first == std::string_view::npos)
    return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// What one box says about itself, as the rest of its line.
std::string DescribeBox(const std::string& serial) {
  hidlink::WriterLink link;
  link.SelectBox(serial);
  if (!link.OpenWriterLinkWithFallback(hidlink::kBoxVendorId, hidlink::kBoxProductId,
                                       hidlink::kWantedInputBuffers, 0))
    return "cannot be opened";
  link.DrainInput();
  if (!box::LinkTest(link))
    return "does not answer";
  link.DrainInput();
  const box::FirmwareVersion version = box::GetVersion(link);
  char text[96];
  // Boot code and other firmware releases both return before the chip is asked, so the
  // identification command goes only to firmware of the major release this tool works with.
  if (version.IsBootCode()) {
    std::snprintf(text, sizeof text, "boot code %02X.%02X  chip not asked", version.major,
                  version.minor);
    return text;
  }
  if (version.major != kFirmwareMajor) {
    std::snprintf(text, sizeof text, "firmware %02X.%02X  chip not asked", version.major,
                  version.minor);
    return text;
  }
  const auto detected = box::IdentifyChip(link, static_cast<uint8_t>(DefaultChip().command_id));
  // Released before the answer is looked at, so the path without a chip releases it too.
  box::ReleaseChip(link);
  int length =
      std::snprintf(text, sizeof text, "firmware %02X.%02X  chip ", version.major, version.minor);
  // Copied out now because the buffer is reused below for the detection byte.
  std::string line(text, static_cast<size_t>(length));
  if (!detected)
    return line + "none";
  std::snprintf(text, sizeof text, "%02X ", *detected);
  // A byte that matches no chip record is still printed, followed by "unknown", which keeps it
  // apart from "none" for no answer.
  const ChipRecord* chip = ChipForDetectionByte(*detected);
  return line + text +
         (chip == nullptr ? std::string("unknown") : std::string(Trimmed(chip->label)));
}

}  // namespace

int ListBoxes(const std::string& requested_serial) {
  std::vector<std::string> serials;
  if (requested_serial.empty()) {
    serials = hidlink::ListBoxSerials(hidlink::kBoxVendorId, hidlink::kBoxProductId);
  } else {
    const hidlink::BoxChoice choice =
        hidlink::ChooseBox(requested_serial, hidlink::kBoxVendorId, hidlink::kBoxProductId);
    if (!choice.chosen) {
      std::fputs("[01] _NzzWriter   connect Fail.\n", stdout);
      std::printf("     %s\n", choice.reason.c_str());
      return kExitConnectionError;
    }
    serials.push_back(choice.serial);
  }
  if (serials.empty())
    std::fputs("No writer box attached.\n", stdout);
  for (const std::string& serial : serials) {
    // A box without serial number can be told from others only when it is alone.
    const std::string description = serial.empty() && serials.size() > 1
                                        ? std::string("cannot be addressed without serial number")
                                        : DescribeBox(serial);
    std::printf("Box %s  %s\n", serial.empty() ? "(no serial number)" : serial.c_str(),
                description.c_str());
    // Flushed per box, so a program reading through a pipe sees this line while the next box is
    // still being asked.
    std::fflush(stdout);
  }
  return kExitSuccess;
}

}  // namespace writer
