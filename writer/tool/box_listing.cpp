/*
 * Lists the attached boxes, or one requested box, with firmware and seated chip, as text lines or
 * as one JSON array. ListBoxes collects the serial numbers and calls AskBox for each addressable
 * one; AskBox opens its own link and stops at the first obstacle. The resulting BoxFacts go to
 * DescribeBox for text or to JsonObject for JSON. The state strings connect these steps, so a
 * changed wording must be changed wherever it is compared, and JSON readers see it too.
 */
#include "tool/box_listing.h"

#include <cstdio>
#include <vector>

#include "chips/chip_identification.h"
#include "hidlink/attached_boxes.h"
#include "hidlink/writer_link.h"
#include "protocol/box_commands.h"
#include "tool/writer_run.h"
#include "toolio/printable_text.h"

namespace writer {
namespace {

// What one box says about itself.
struct BoxFacts {
  std::string state;      // as the JSON form names it
  std::string firmware;   // "01.10", or empty when not asked
  std::string chip;       // the device name, "none", "unknown", or empty when not asked
  std::string detection;  // the detection byte, two hexadecimal digits, or empty
  std::string holder;     // of a busy box
};

std::string TwoDigits(unsigned major, unsigned minor) {
  char text[16];
  std::snprintf(text, sizeof text, "%02X.%02X", major, minor);
  return text;
}

// The checks run from the most basic up, and each early return leaves the fields it could not
// learn empty.
BoxFacts AskBox(const std::string& serial) {
  hidlink::WriterLink link;
  link.SelectBox(serial);
  if (!link.OpenWriterLinkWithFallback(hidlink::kBoxVendorId, hidlink::kBoxProductId,
                                       hidlink::kWantedInputBuffers, 0))
    // A box another run is working is left alone.
    return link.BusyHolder().empty() ? BoxFacts{"cannot be opened", "", "", "", ""}
                                     : BoxFacts{"busy", "", "", "", link.BusyHolder()};
  link.DrainInput();
  if (!box::LinkTest(link))
    return {"does not answer", "", "", "", ""};
  link.DrainInput();
  const box::FirmwareVersion version = box::GetVersion(link);
  const std::string release = TwoDigits(version.major, version.minor);
  // Tested before the major number so that a box in boot code is named as such. Unlike ConnectBox,
  // the listing reports this state and does not switch the box to its application.
  if (version.IsBootCode())
    return {"boot code", release, "", "", ""};
  // The chip is not asked on a release this tool does not work with.
  if (version.major != kFirmwareMajor)
    return {"firmware not supported", release, "", "", ""};
  const auto detected = box::IdentifyChip(link, static_cast<uint8_t>(DefaultChip().command_id));
  // Released before the result is looked at, so the chip is let go whether or not one was
  // identified.
  box::ReleaseChip(link);
  if (!detected)
    return {"ready", release, "none", "", ""};
  char byte[4];
  std::snprintf(byte, sizeof byte, "%02X", *detected);
  // A detection byte without a chip record still counts as a seated chip: it is listed as
  // "unknown" together with its byte, whereas "none" carries no byte.
  const ChipRecord* chip = ChipForDetectionByte(*detected);
  return {"ready", release, chip == nullptr ? std::string("unknown") : ChipNameOf(*detected), byte,
          ""};
}

// The rest of the box's line in the text form.
std::string DescribeBox(const BoxFacts& facts) {
  if (facts.state == "busy")
    return "busy, in use by " + facts.holder;
  if (facts.state == "boot code")
    return "boot code " + facts.firmware + "  chip not asked";
  if (facts.state == "firmware not supported")
    return "firmware " + facts.firmware + "  chip not asked";
  // States such as "cannot be opened" and "does not answer" already read as text and are passed
  // through unchanged.
  if (facts.state != "ready")
    return facts.state;
  const std::string line = "firmware " + facts.firmware + "  chip ";
  // An unknown chip with detection byte 0x5A ends the line with "chip 5A unknown"; an empty socket
  // ends it with "chip none".
  return facts.detection.empty() ? line + facts.chip : line + facts.detection + " " + facts.chip;
}

std::string JsonString(const std::string& text) {
  std::string quoted = "\"";
  for (const char c : text) {
    // Where char is signed, bytes from 0x80 up would be negative and fall under the 0x20 test, so
    // the comparison uses the unsigned value. Such bytes are copied as they are.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (byte < 0x20) {
      // The escape is six characters plus the terminator, so it fits in eight; a line feed, 0x0A,
      // ends in 000a.
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      quoted += escape;
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

// All six keys are present in every object, and a fact that was not learned is an empty string.
std::string JsonObject(const std::string& serial, const BoxFacts& facts) {
  return "{\"serial\":" + JsonString(serial) + ",\"state\":" + JsonString(facts.state) +
         ",\"firmware\":" + JsonString(facts.firmware) + ",\"chip\":" + JsonString(facts.chip) +
         ",\"detection\":" + JsonString(facts.detection) +
         ",\"holder\":" + JsonString(facts.holder) + "}";
}

}  // namespace

int ListBoxes(const std::string& requested_serial, ListingForm form) {
  const bool json = form == ListingForm::kJson;
  std::vector<std::string> serials;
  if (requested_serial.empty()) {
    serials = hidlink::ListBoxSerials(hidlink::kBoxVendorId, hidlink::kBoxProductId);
  } else {
    const hidlink::BoxChoice choice =
        hidlink::ChooseBox(requested_serial, hidlink::kBoxVendorId, hidlink::kBoxProductId);
    if (!choice.chosen) {
      // A refused request still prints a valid, empty array in the JSON form; the reason is given
      // only in the text form.
      if (json) {
        std::fputs("[]\n", stdout);
        return kExitConnectionError;
      }
      std::fputs("[01] _NzzWriter   connect Fail.\n", stdout);
      std::printf("     %s\n", toolio::PrintableText(choice.reason).c_str());
      return kExitConnectionError;
    }
    serials.push_back(choice.serial);
  }
  if (serials.empty() && !json)
    std::fputs("No writer box attached.\n", stdout);
  if (json)
    std::fputs("[", stdout);
  for (size_t i = 0; i < serials.size(); ++i) {
    const std::string& serial = serials[i];
    // A box without serial number can be told from others only when it is alone.
    const BoxFacts facts = serial.empty() && serials.size() > 1
                               ? BoxFacts{"not addressable", "", "", "", ""}
                               : AskBox(serial);
    if (json) {
      // The comma goes before every object but the first, so the array has no trailing comma
      // however many boxes there are.
      std::printf("%s%s", i == 0 ? "" : ",", JsonObject(serial, facts).c_str());
      continue;
    }
    const std::string description = facts.state == "not addressable"
                                        ? std::string("cannot be addressed without serial number")
                                        : DescribeBox(facts);
    std::printf("Box %s  %s\n",
                serial.empty() ? "(no serial number)" : toolio::PrintableText(serial).c_str(),
                toolio::PrintableText(description).c_str());
    // Asking a box takes time, so each text line is pushed out before the next box is asked.
    std::fflush(stdout);
  }
  if (json) {
    std::fputs("]\n", stdout);
    std::fflush(stdout);
  }
  // No box is the connect failure, as for every other function.
  return serials.empty() ? kExitConnectionError : kExitSuccess;
}

}  // namespace writer
