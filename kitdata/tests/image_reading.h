// Test helpers that read the kit's files, device program files the way the kit's readers do.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kitdata::testing {

inline std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

inline std::uint32_t Le16(const std::vector<std::uint8_t>& bytes, size_t at) {
  return bytes[at] | bytes[at + 1] << 8;
}

inline std::int32_t Le32(const std::vector<std::uint8_t>& bytes, size_t at) {
  return static_cast<std::int32_t>(Le16(bytes, at) | Le16(bytes, at + 2) << 16);
}

// The header text's character pairs (pairs holding 0xFF are filler).
inline std::string HeaderTextPairs(const std::vector<std::uint8_t>& file) {
  std::string text;
  const size_t base = Le16(file, 6);
  for (size_t at = 32; at + 1 < base && at + 1 < file.size(); at += 2) {
    if (file[at] == 0xFF || file[at + 1] == 0xFF)
      continue;
    text += static_cast<char>(file[at]);
    text += static_cast<char>(file[at + 1]);
  }
  return text;
}

// The device section the workbench finds for a DAT header: text up to 512 bytes from offset
// 32 ending at the first zero byte, the first "_Nzz" in it, six then seven characters compared.
inline std::string SectionOfHeader(const std::vector<std::uint8_t>& file) {
  std::string text;
  for (size_t at = 32; at < file.size() && at < 32 + 512 && file[at] != 0; ++at) {
    text += static_cast<char>(file[at]);
  }
  const size_t code = text.find("_Nzz");
  if (code == std::string::npos)
    return {};
  const std::string six = text.substr(code, 6);
  if (six == "_Nzz10")
    return "Z1";
  if (six == "_Nzz21")
    return "Z2";
  if (six == "_Nzz42")
    return "Z3";
  if (six == "_Nzz85")
    return "Z4";
  return text.substr(code, 7) == "_Nzz341" ? "Z6" : "";
}

}  // namespace kitdata::testing
