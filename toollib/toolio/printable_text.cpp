/*
 * Copies text for display, keeping printable ASCII and well-formed UTF-8 and writing every other
 * byte as \x with two uppercase hex digits. At each position the loop asks for the length of a
 * sequence it may keep; 0 sends one byte to the escape.
 */
#include "toolio/printable_text.h"

#include <cstddef>
#include <cstdint>

namespace toolio {
namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the valid UTF-8 sequence at `at` that is no control character, or 0.
std::size_t PrintableSequence(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead >= 0x20 && lead < 0x7F)
    return 1;
  std::size_t length = 0;
  std::uint32_t code = 0;
  // C0 and C1 could only begin two-byte forms of codes below 0x80, so starting at C2 spares the
  // overlong test a two-byte case.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() - at < length)
    return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[at + i]);
    if (!IsContinuation(byte))
      return 0;
    code = code << 6 | (byte & 0x3F);
  }
  const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  // C2 9B has valid lead and continuation bytes but decodes to 0x9B, so only this test refuses it.
  const bool c1_control = code >= 0x80 && code <= 0x9F;
  if (overlong || surrogate || c1_control || code > 0x10FFFF)
    return 0;
  return length;
}

}  // namespace

std::string PrintableText(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    if (const std::size_t length = PrintableSequence(text, at); length > 0) {
      shown.append(text.substr(at, length));
      at += length;
      continue;
    }
    // Only one byte is consumed, so the next is judged afresh: E2 followed by 'A' gives \xE2A.
    const auto byte = static_cast<unsigned char>(text[at++]);
    shown += "\\x";
    shown += kHex[byte >> 4];
    shown += kHex[byte & 15];
  }
  return shown;
}

}  // namespace toolio
