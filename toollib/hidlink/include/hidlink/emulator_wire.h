// What travels over the box emulator's socket (Unix domain, SOCK_SEQPACKET, one message per
// report), shared by the link's emulator backend and `voxbox`.
//
// - On connect the emulator sends one hello message: kHelloMagic (8 bytes), vendor ID and product
//   ID (16 bits each, least significant byte first), a flag byte (1: every input-buffer count is
//   refused), the number n of refused counts (one byte), then n refused counts of 16 bits each.
//   A connection closed before the hello is a box that cannot be opened.
// - The host sends reports of kReportSize bytes (report ID 0 first); the emulator answers each
//   with one report of the same size (none under a fault) and sends nothing else, so a host that
//   has read the reply to every report it sent knows that nothing more can come.
// - After consuming a reply the host sends the one-byte message kReplyTaken, so the emulator
//   knows how many replies are in flight (its ordering queue is bounded).
#pragma once

#include <cstddef>
#include <cstdint>

namespace hidlink::wire {

inline constexpr char kHelloMagic[8] = {'V', 'O', 'X', 'B', 'O', 'X', '1', '\0'};
inline constexpr std::size_t kHelloFixedSize = 14;
inline constexpr std::size_t kMaxRefusedCounts = 32;
inline constexpr std::size_t kMaxSerialLength = 64;
inline constexpr std::size_t kMaxHelloSize =
    kHelloFixedSize + 2 * kMaxRefusedCounts + 1 + kMaxSerialLength;
inline constexpr std::uint8_t kReplyTaken = 'A';

}  // namespace hidlink::wire
