// Reading the values of link-script lines: `="text"`, hexadecimal numbers and ranges.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "toolio/hex_text.h"

namespace linker {

// Removes trailing characters below 0x20 or at or above 0x80 (line ends, stray bytes).
std::string_view TrimLineEnd(std::string_view line);

// The text of a value `="text"` whose final quote is the last character. Empty text is
// accepted only when allow_empty.
std::optional<std::string> QuotedText(std::string_view value, bool allow_empty);

// Numbers in values are hexadecimal without prefix, read up to the first other character.
using toolio::ParseHex;

// ROM addresses of the chip family are 24-bit: a script address beyond this is refused
// rather than stretching an image over gigabytes.
inline constexpr std::uint32_t kLargestRomAddress = 0xFFFFFF;

// An address read as parse_hex reads it, or nothing when its value lies beyond
// kLargestRomAddress (however many digits it takes, so no wrapping brings it back).
std::optional<std::uint32_t> ParseRomAddress(std::string_view text);

bool EqualsIgnoringCase(std::string_view a, std::string_view b);
bool EndsWithIgnoringCase(std::string_view text, std::string_view suffix);

// Two bracketed ranges "[s:e]...[d:f]" of InfoDup@ and RomCopy@; nothing when a mark is
// missing or an address lies beyond kLargestRomAddress.
struct CopyRanges {
  std::uint32_t source_start, source_end, target_start, target_end;
};
std::optional<CopyRanges> ParseCopyRanges(std::string_view value);

// The largest copy: e - s may be at most this, so 1025 bytes move.
inline constexpr std::uint32_t kMaxCopySpan = 1024;
bool CopyRangesAcceptable(const CopyRanges& ranges);

}  // namespace linker
