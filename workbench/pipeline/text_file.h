// Small file helpers of the pipeline. Internal.
#pragma once

#include <optional>
#include <string>

namespace workbench {

inline constexpr const char* kLineEnd = "\r\n";

// The whole file as bytes, or nothing when it cannot be opened.
std::optional<std::string> ReadWholeFile(const std::string& path);

// Upper-case hexadecimal with at least `digits` digits.
std::string UpperHex(uint32_t value, int digits);

// Whether `text` holds a character below 0x20, which no path on a script line may carry.
bool HasControlCharacter(const std::string& text);

}  // namespace workbench
