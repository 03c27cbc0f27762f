// What travels over the box emulator's socket (Unix domain, SOCK_SEQPACKET, one message per
// report), shared by the link's emulator backend and `voxbox`.
//
// - On connect the emulator sends one hello message: kHelloMagic (8 bytes), vendor ID and product
//   ID (16 bits each, least significant byte first), a flag byte (1: every input-buffer count is
//   refused), the number n of refused counts (one byte), then n refused counts of 16 bits each,
//   then optionally the serial number (a length byte, then 1 to kMaxSerialLength bytes).
//   A connection closed before the hello is a box that cannot be opened.
// - One host at a time holds the box. A connection becomes the host by sending kClaim after the
//   hello; the emulator answers kClaimGranted, or refuses as below. A connection that only reads
//   the hello (to learn the serial number) and closes disturbs nobody.
// - While the box is held (by its host, or kept for the host's process while the box switches
//   between application and boot code), a new connection or a claim is refused with one busy
//   message, and the connection is closed: kBusyMagic, the holder's process ID (32 bits, least
//   significant byte first, 0 when not known), then the hello's bytes after its magic.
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
inline constexpr std::uint8_t kClaim = 'C';
inline constexpr std::uint8_t kClaimGranted = 'G';
inline constexpr char kBusyMagic[8] = {'V', 'O', 'X', 'B', 'U', 'S', 'Y', '\0'};
inline constexpr std::size_t kHolderPidSize = 4;
inline constexpr std::size_t kMaxGreetingSize = kMaxHelloSize + kHolderPidSize;

}  // namespace hidlink::wire
