#include "writerpage/production_log.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>

#include "toolio/printable_text.h"
#include "toolio/user_file.h"
#include "userfolders/user_folders.h"

namespace workbench {

namespace {

// A log longer than this is not read back for the day's counts.
constexpr std::size_t kLongestLogRead = 64 * 1024 * 1024;

enum Column : size_t {
  kStartTime,
  kDuration,
  kSerial,
  kChip,
  kDevice,
  kChecksum,
  kFunction,
  kResult,
  kReason,
  kDatFile,
  kColumns
};

std::string FirstLine(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  if (!line.empty() && line.back() == '\r')
    line.pop_back();
  return line;
}

// Moves a log of an older layout aside; the reason when it has to stay and cannot.
std::string KeepOlderLayoutAside(const std::string& path) {
  // Only the first line is looked at: a header is far shorter than this.
  constexpr std::size_t kHeaderBytes = 4096;
  const std::optional<std::string> start = toolio::ReadUserFileStart(path, kHeaderBytes);
  if (!start || start->empty() || FirstLine(*start) == kProductionLogHeader)
    return {};
  return toolio::MoveUserFileAside(path);
}

// "2026-12-16T19:05:47Z" as a time; false for any other text.
bool ParseIsoTime(const std::string& text, std::time_t& time) {
  std::tm utc{};
  char zone = 0;
  if (text.size() != 20 ||
      std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &utc.tm_year, &utc.tm_mon,
                  &utc.tm_mday, &utc.tm_hour, &utc.tm_min, &utc.tm_sec, &zone) != 7 ||
      zone != 'Z')
    return false;
  utc.tm_year -= 1900;
  utc.tm_mon -= 1;
  time = timegm(&utc);
  return time != static_cast<std::time_t>(-1);
}

}  // namespace

std::string ProductionLogPath() {
  const std::string folder = UserFolder(UserFolderKind::kData);
  return folder.empty() ? std::string() : folder + "/production.csv";
}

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

std::vector<std::vector<std::string>> CsvRows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string field;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c != '"')
        field += c;
      else if (i + 1 < text.size() && text[i + 1] == '"')
        field += text[++i];
      else
        quoted = false;
      continue;
    }
    if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      row.push_back(std::move(field));
      field.clear();
    } else if (c == '\n') {
      if (!field.empty() && field.back() == '\r')
        field.pop_back();
      row.push_back(std::move(field));
      field.clear();
      rows.push_back(std::move(row));
      row.clear();
    } else {
      field += c;
    }
  }
  if (!field.empty() || !row.empty()) {
    row.push_back(std::move(field));
    rows.push_back(std::move(row));
  }
  return rows;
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
  std::string line = IsoTime(record.time) + "," + std::to_string(record.duration_ms);
  for (const std::string* field :
       {&record.box_serial, &record.chip, &record.dat_device, &record.checksum, &record.operation,
        &record.result, &record.reason, &record.dat_file}) {
    line += ',';
    // A name from outside (a DAT file's, a box's) never breaks the line or acts on a terminal.
    line += CsvField(toolio::PrintableText(*field));
  }
  return line;
}

std::string AppendProductionRecord(const std::string& path, const ProductionRecord& record) {
  if (path.empty())
    return "the production log has no folder (neither XDG_DATA_HOME nor HOME is set)";
  if (std::string error = KeepOlderLayoutAside(path); !error.empty())
    return error;
  return toolio::AppendUserLine(path, kProductionLogHeader, ProductionLogLine(record));
}

int LocalDay(std::chrono::system_clock::time_point time) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm local{};
  localtime_r(&seconds, &local);
  return (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
}

ProgramCounts CountProgramsOfDay(const std::string& path,
                                 std::chrono::system_clock::time_point now) {
  ProgramCounts counts;
  const std::optional<std::string> text =
      path.empty() ? std::nullopt : toolio::ReadUserFile(path, kLongestLogRead);
  if (!text || FirstLine(*text) != kProductionLogHeader)
    return counts;
  const int today = LocalDay(now);
  for (const std::vector<std::string>& row : CsvRows(*text)) {
    std::time_t started = 0;
    if (row.size() != kColumns || row[kFunction] != "Program" ||
        !ParseIsoTime(row[kStartTime], started) ||
        LocalDay(std::chrono::system_clock::from_time_t(started)) != today)
      continue;
    if (row[kResult] == "passed")
      ++counts.passed;
    else if (row[kResult] == "failed")
      ++counts.failed;
  }
  return counts;
}

}  // namespace workbench
