#include <chrono>
#include <cstring>
#include <thread>

#include "protocol/box_commands.h"

namespace box {

Payload MakeRequest(std::uint8_t command, std::uint8_t length) {
  Payload request{};
  request[kCommandByte] = command;
  request[kLengthByte] = length;
  return request;
}

void PutBootAddress(Payload& request, std::uint32_t address) {
  request[kBootAddressByte] = static_cast<std::uint8_t>(address);
  request[kBootAddressByte + 1] = static_cast<std::uint8_t>(address >> 8);
  request[kBootAddressByte + 2] = static_cast<std::uint8_t>(address >> 16);
}

std::uint32_t GetLittleEndian32(const std::uint8_t* payload, int offset) {
  return static_cast<std::uint32_t>(payload[offset]) |
         static_cast<std::uint32_t>(payload[offset + 1]) << 8 |
         static_cast<std::uint32_t>(payload[offset + 2]) << 16 |
         static_cast<std::uint32_t>(payload[offset + 3]) << 24;
}

void PutLittleEndian32(Payload& request, int offset, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    request[static_cast<std::size_t>(offset) + static_cast<std::size_t>(i)] =
        static_cast<std::uint8_t>(value >> (8 * i));
}

bool Exchange(hidlink::WriterLink& link, const Payload& request, int reply_timeout_ms, int pause_ms,
              Payload* reply) {
  // A request that was not sent gets no reply of its own; the read still takes whatever comes
  // within the time-out, so no late reply is left for the next exchange.
  const bool sent = link.WriteReport(request.data());
  std::uint8_t buffer[hidlink::kReportSize + 1];
  int received = link.ReadReport(buffer, reply_timeout_ms);
  if (reply != nullptr) {
    reply->fill(0);
    std::memcpy(reply->data(), buffer, static_cast<std::size_t>(received));
  }
  if (pause_ms > 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
  return sent && received > 0;
}

}  // namespace box
