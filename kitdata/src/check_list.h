// bin/ChkList.ini: the system files the start-up check sums, with their 24-bit byte sums.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kitdata {

struct CheckedFile {
  std::string file_path;  // relative to bin, beginning with '/', e.g. "/voxgen"
  std::uint32_t sum = 0;
};

// Sums each file and names it relative to bin_dir. Returns false with a message when a file
// cannot be read or its sum is 0 (an entry the start-up check would always reject).
bool CollectCheckedFiles(const std::filesystem::path& bin_dir,
                         const std::vector<std::filesystem::path>& files,
                         std::vector<CheckedFile>& checked, std::string& error);

// The INI text: [Info] FileNo, then [File.1] ... with FilePath and ChkCode, CR LF line ends.
std::string CheckListText(const std::vector<CheckedFile>& checked);

}  // namespace kitdata
