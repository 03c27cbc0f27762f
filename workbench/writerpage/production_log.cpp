#include "writerpage/production_log.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "userfolders/user_folders.h"

namespace workbench {

namespace {

// A log longer than this is not read back for the day's counts.
constexpr std::uintmax_t kLongestLogRead = 64 * 1024 * 1024;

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

std::string FirstLine(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string line;
  std::getline(in, line);
  if (!line.empty() && line.back() == '\r')
    line.pop_back();
  return line;
}

// Moves a log of an older layout aside; false when it has to stay and cannot.
bool KeepOlderLayoutAside(const std::filesystem::path& file) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error) ||
      std::filesystem::file_size(file, error) == 0)
    return true;
  if (FirstLine(file) == kProductionLogHeader)
    return true;
  std::string aside = file.string() + ".old";
  for (int n = 2; std::filesystem::exists(aside, error); ++n)
    aside = file.string() + ".old." + std::to_string(n);
  std::filesystem::rename(file, aside, error);
  return !error;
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
  if (!KeepOlderLayoutAside(file))
    return false;
  const bool is_new =
      !std::filesystem::exists(file, error) || std::filesystem::file_size(file, error) == 0;
  std::ofstream out(file, std::ios::binary | std::ios::app);
  if (!out)
    return false;
  if (is_new)
    out << kProductionLogHeader << '\n';
  out << ProductionLogLine(record) << '\n';
  out.flush();
  return static_cast<bool>(out);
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
  std::error_code error;
  if (path.empty() || !std::filesystem::is_regular_file(path, error) ||
      std::filesystem::file_size(path, error) > kLongestLogRead ||
      FirstLine(path) != kProductionLogHeader)
    return counts;
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const int today = LocalDay(now);
  for (const std::vector<std::string>& row : CsvRows(text)) {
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
