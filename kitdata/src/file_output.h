// Writing generated files: whole content or nothing, so an interrupted build never leaves a
// half-written file that a later build would take as up to date.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kitdata {

bool WriteWholeFile(const std::filesystem::path& path, std::string_view content,
                    std::string& error);
bool WriteWholeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& content,
                    std::string& error);
bool ReadWholeFile(const std::filesystem::path& path, std::string& content, std::string& error);

}  // namespace kitdata
