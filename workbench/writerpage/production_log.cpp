/*
 * Builds CSV lines from production records and appends them to the log file.
 * AppendProductionRecord writes the header if needed and then the text of ProductionLogLine, which
 * formats the time with IsoTime and passes the other fields through CsvField. An empty path from
 * ProductionLogPath makes the append return false.
 */
#include "writerpage/production_log.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "userfolders/user_folders.h"

namespace workbench {

std::string ProductionLogPath() {
  const std::string folder = UserFolder(UserFolderKind::kData);
  return folder.empty() ? std::string() : folder + "/production.csv";
}

// The text a"b,c is written as "a""b,c".
std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos)
    return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"')
      quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::string IsoTime(std::chrono::system_clock::time_point time) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

std::string ProductionLogLine(const ProductionRecord& record) {
  std::string line = IsoTime(record.time);
  // The order must match the columns of kProductionLogHeader. The time needs no quoting, as its
  // format holds no comma, quote or line break.
  for (const std::string* field : {&record.box_serial, &record.dat_file, &record.checksum,
                                   &record.chip, &record.operation, &record.result}) {
    line += ',';
    line += CsvField(*field);
  }
  return line;
}

bool AppendProductionRecord(const std::string& path, const ProductionRecord& record) {
  if (path.empty())
    return false;
  std::error_code error;
  const std::filesystem::path file(path);
  if (file.has_parent_path())
    std::filesystem::create_directories(file.parent_path(), error);
  // Must be asked before the stream is opened, since opening for append creates a missing file.
  const bool is_new =
      !std::filesystem::exists(file, error) || std::filesystem::file_size(file, error) == 0;
  std::ofstream out(file, std::ios::binary | std::ios::app);
  if (!out)
    return false;
  if (is_new)
    out << kProductionLogHeader << '\n';
  out << ProductionLogLine(record) << '\n';
  // Pushes the buffered text out first, so that a failed write shows in the returned state.
  out.flush();
  return static_cast<bool>(out);
}

}  // namespace workbench
