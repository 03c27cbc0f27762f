// Commands about the link and the box's firmware: link test, version, boot code switches.
#include <cstdio>
#include <cstring>

#include "protocol/box_commands.h"

namespace box {
namespace {

constexpr char kLinkTestText[] = "  [10] Synchronization Test [01234356789abcdef0123456789ABCDEF].";
// LinkTest copies a full payload from the text, so it must hold exactly that many characters
// without the terminator.
static_assert(sizeof kLinkTestText - 1 == hidlink::kPayloadSize);
constexpr int kLinkTestLength = 62;
constexpr int kLinkTestRounds = 5;

}  // namespace

bool LinkTest(hidlink::WriterLink& link) {
  Payload request{};
  std::memcpy(request.data(), kLinkTestText, request.size());
  request[kCommandByte] = kEcho;
  request[kLengthByte] = kLinkTestLength;
  Exchange(link, request, kReplyTimeoutMs);

  bool passed = true;
  std::uint8_t reply[hidlink::kReportSize + 1];
  for (int i = 0; i < kLinkTestRounds; ++i) {
    // The reply answers the previous request. In round 0 that is the opening text with '1' and '0'
    // in bytes 3 and 4: the box returns '2' and '0', which match this request's '2' and its '1'
    // less one.
    request[kEchoHighByte] = static_cast<std::uint8_t>('2' + i);
    request[kEchoLowByte] = static_cast<std::uint8_t>('1' + i);
    if (!link.WriteReport(request.data()))
      std::printf("Fail to write the usb report\n");
    // The time-out is tested first because reply holds nothing valid then. A failed round does not
    // end the loop.
    if (link.ReadReport(reply, kReplyTimeoutMs) == 0 ||
        reply[kEchoHighByte] != request[kEchoHighByte] ||
        reply[kEchoLowByte] != static_cast<std::uint8_t>(request[kEchoLowByte] - 1))
      passed = false;
  }
  // Draws out the last ECHO's result, which is not compared.
  Exchange(link, MakeRequest(kNop, 0), kReplyTimeoutMs);
  return passed;
}

FirmwareVersion GetVersion(hidlink::WriterLink& link) {
  Payload request = MakeRequest(kGetVersion);
  std::memcpy(request.data() + kDataByte, "abcd", 4);
  // This reply still belongs to the request before it; only the second one carries the version.
  Exchange(link, request, kReplyTimeoutMs);
  Payload reply{};
  if (!Exchange(link, request, kReplyTimeoutMs, 0, &reply) || reply[kCommandByte] != kGetVersion)
    return FirmwareVersion{};
  return FirmwareVersion{reply[kMajorByte], reply[kMinorByte]};
}

void RunApplication(hidlink::WriterLink& link, int reply_timeout_ms) {
  // The reply read here answers an earlier request, so it does not tell whether the switch
  // happened.
  Exchange(link, MakeRequest(kRunApplication), reply_timeout_ms);
}

void EnterBoot(hidlink::WriterLink& link) {
  Exchange(link, MakeRequest(kEnterBoot), kBootReplyTimeoutMs);
}

}  // namespace box
