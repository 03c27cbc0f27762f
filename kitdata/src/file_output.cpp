/*
 * Reads and writes whole files for the generator; the byte-vector overload of WriteWholeFile
 * passes its bytes to the text one, which creates the parent folders first.
 */
#include "file_output.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include "toolio/replacing_file.h"

namespace kitdata {

bool WriteWholeFile(const std::filesystem::path& path, std::string_view content,
                    std::string& error) {
  std::error_code code;
  if (path.has_parent_path())
    std::filesystem::create_directories(path.parent_path(), code);
  // The status of create_directories is not looked at; a folder that could not be made shows up as
  // the write's error.
  error = toolio::WriteWholeFile(path.string(), content);
  return error.empty();
}

bool WriteWholeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& content,
                    std::string& error) {
  return WriteWholeFile(
      path, std::string_view(reinterpret_cast<const char*>(content.data()), content.size()), error);
}

bool ReadWholeFile(const std::filesystem::path& path, std::string& content, std::string& error) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  if (file)
    text << file.rdbuf();
  // An empty file counts as read and gives empty content: inserting nothing marks text as failed,
  // not file.
  if (!file || file.bad()) {
    error = "cannot read " + path.string();
    return false;
  }
  content = text.str();
  return true;
}

}  // namespace kitdata
