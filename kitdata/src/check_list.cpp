/*
 * Sums the system files and renders the sums as the INI text of the check list.
 * CollectCheckedFiles fills the list in the order of files, and CheckListText numbers it from 1 in
 * that order.
 */
#include "check_list.h"

#include "kitfiles/file_sum.h"

namespace kitdata {

bool CollectCheckedFiles(const std::filesystem::path& bin_dir,
                         const std::vector<std::filesystem::path>& files,
                         std::vector<CheckedFile>& checked, std::string& error) {
  checked.clear();
  for (const std::filesystem::path& file : files) {
    const std::optional<std::uint32_t> sum = kitfiles::FileSum24(file);
    if (!sum) {
      error = "cannot read " + file.string();
      return false;
    }
    if (*sum == 0) {
      error = file.string() + " sums to 0, which the start-up check rejects";
      return false;
    }
    // Both sides are made absolute so that they can be compared as text: bin_dir "kit/bin" and
    // file "kit/bin/voxgen" give "voxgen", stored as "/voxgen". Symbolic links are not resolved.
    const std::filesystem::path relative =
        std::filesystem::absolute(file).lexically_relative(std::filesystem::absolute(bin_dir));
    checked.push_back({"/" + relative.generic_string(), *sum});
  }
  return true;
}

std::string CheckListText(const std::vector<CheckedFile>& checked) {
  std::string text = "[Info]\r\nFileNo=" + std::to_string(checked.size()) + "\r\n";
  for (size_t i = 0; i < checked.size(); ++i) {
    text += "\r\n[File." + std::to_string(i + 1) + "]\r\nFilePath=" + checked[i].file_path +
            "\r\nChkCode=" + std::to_string(checked[i].sum) + "\r\n";
  }
  return text;
}

}  // namespace kitdata
