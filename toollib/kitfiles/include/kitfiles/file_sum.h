// The 24-bit file sum bin/ChkList.ini records and the start-up check compares.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace kitfiles {

// Sum of all bytes of the file (unsigned) modulo 2^24; nullopt when it cannot be opened or read.
std::optional<std::uint32_t> FileSum24(const std::filesystem::path& path);

}  // namespace kitfiles
