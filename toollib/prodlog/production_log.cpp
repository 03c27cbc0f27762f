/*
 * Appends production records as CSV lines and counts a local day's Program runs from them. An
 * append first moves a file with another header aside, then hands the header and the finished line
 * to toolio. A count checks the same header, walks the file backwards in pieces, joins the lines
 * that a piece cuts in two, and splits only lines whose start time falls on the day. Times are
 * stored in UTC, while days and months are local. Writer, header and reader share one column
 * order, so a change to one needs the others.
 */
#include "prodlog/production_log.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "kitformat/progress_words.h"
#include "kitformat/tool_exit_codes.h"
#include "toolio/printable_text.h"
#include "toolio/user_file.h"

namespace prodlog {

namespace {

// Positions in a split line, in the order of the header and of ProductionLogLine. kColumns comes
// out as 15, the number of fields a line must have to be counted.
enum Column : size_t {
  kStartTime,
  kDuration,
  kKitVersion,
  kHost,
  kOperator,
  kSerial,
  kFirmware,
  kChip,
  kDetection,
  kDevice,
  kChecksum,
  kFunction,
  kResult,
  kReason,
  kDatFile,
  kColumns
};

// Only the first line is looked at: a header is far shorter than this.
constexpr std::size_t kHeaderBytes = 4096;
// The log is read back from its end in pieces of this size.
constexpr std::size_t kChunkBytes = 1 << 20;
// A line is appended when its run ends, so a run that started before midnight may stand after
// lines of today; no run takes this long (the longest chip's bound is about two hours).
constexpr int64_t kLongestRunSeconds = 12 * 3600;

// Text without a line feed is taken whole. Dropping the carriage return lets a header ended by CR
// LF compare equal.
std::string FirstLine(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  if (!line.empty() && line.back() == '\r')
    line.pop_back();
  return line;
}

// Moves a log of an older layout aside; the reason when it has to stay and cannot.
std::string KeepOlderLayoutAside(const std::string& path) {
  const std::optional<std::string> start = toolio::ReadUserFileStart(path, kHeaderBytes);
  if (!start || start->empty() || FirstLine(*start) == kProductionLogHeader)
    return {};
  return toolio::MoveUserFileAside(path);
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day) {
  // Years are counted from March, so the leap day falls at a year's end and January and February
  // belong to the year before.
  year -= month <= 2 ? 1 : 0;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto year_of_era = static_cast<unsigned>(year - era * 400);
  const unsigned day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const unsigned day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  // 1 March 2000 gives era 5 and day_of_era 0, so 5 * 146097 - 719468 = 11017 days.
  return era * 146097 + static_cast<int64_t>(day_of_era) - 719468;
}

// Does not check the length of `text`: the caller must know that at + count lies within it.
bool Digits(std::string_view text, size_t at, size_t count, unsigned& value) {
  value = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9')
      return false;
    value = value * 10 + static_cast<unsigned>(text[i] - '0');
  }
  return true;
}

// "2026-12-16T19:05:47.123Z" as seconds since the epoch; false for any other text.
bool ParseIsoTime(std::string_view text, int64_t& seconds) {
  unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, milli = 0;
  // The size test comes first because the indexes after it reach up to 23. Second 60, a leap
  // second, is let through.
  if (text.size() != 24 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':' || text[19] != '.' || text[23] != 'Z' || !Digits(text, 0, 4, year) ||
      !Digits(text, 5, 2, month) || !Digits(text, 8, 2, day) || !Digits(text, 11, 2, hour) ||
      !Digits(text, 14, 2, minute) || !Digits(text, 17, 2, second) || !Digits(text, 20, 3, milli) ||
      month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
    return false;
  // The milliseconds are checked but dropped. The example above gives day 20803 and 68747 seconds
  // into it, so 1797447947.
  seconds = DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
  return true;
}

// The fields of one line (no line break in it), into `fields`, reused between lines.
void SplitLine(std::string_view line, std::vector<std::string>& fields) {
  fields.clear();
  std::string field;
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c != '"')
        field += c;
      else if (i + 1 < line.size() && line[i + 1] == '"')
        field += line[++i];
      else
        quoted = false;
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      // A moved-from string has no guaranteed content, so it is cleared before the next field.
      fields.push_back(std::move(field));
      field.clear();
    } else {
      field += c;
    }
  }
  // The last field has no comma after it. An empty line therefore yields one empty field, not
  // none.
  fields.push_back(std::move(field));
}

// The UTC seconds of the start of the local day of `now` and of the next.
std::pair<int64_t, int64_t> LocalDaySpan(std::chrono::system_clock::time_point now) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  local.tm_hour = 0;
  local.tm_min = 0;
  local.tm_sec = 0;
  // Midnight may lie on the other side of a clock change from `now`; -1 makes mktime work out
  // summer time for each instant itself.
  local.tm_isdst = -1;
  std::tm next = local;
  // mktime carries an overflow, so day 32 of December becomes 1 January. The span may be 23 or 25
  // hours long, which adding 86400 seconds would miss.
  ++next.tm_mday;
  return {static_cast<int64_t>(std::mktime(&local)), static_cast<int64_t>(std::mktime(&next))};
}

}  // namespace

std::string MonthlyLogName(std::chrono::system_clock::time_point time) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm local{};
  localtime_r(&seconds, &local);
  char name[48];
  std::snprintf(name, sizeof name, "production-%04d-%02d.csv", local.tm_year + 1900,
                local.tm_mon + 1);
  return name;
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
      // Inside quotes, commas and line breaks are data and must not reach the tests below.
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
  // Keeps a last row that has no line feed; text that ends in one gets no extra empty row.
  if (!field.empty() || !row.empty()) {
    row.push_back(std::move(field));
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string IsoTime(std::chrono::system_clock::time_point time) {
  const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch());
  // Whole seconds rounded down, so a time before the epoch keeps a millisecond part of 0..999.
  const int64_t milli = ((since.count() % 1000) + 1000) % 1000;
  // One millisecond before the epoch has milli 999 and seconds (-1 - 999) / 1000 = -1, written as
  // 23:59:59.999 of 31 December 1969.
  const std::time_t seconds = static_cast<std::time_t>((since.count() - milli) / 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                static_cast<int>(milli));
  return text;
}

std::string ProductionLogLine(const ProductionRecord& record) {
  std::string line = IsoTime(record.time) + "," + std::to_string(record.duration_ms);
  for (const std::string* field :
       {&record.kit_version, &record.host, &record.operator_name, &record.box_serial,
        &record.box_firmware, &record.chip, &record.detection_byte, &record.dat_device,
        &record.checksum, &record.operation, &record.result, &record.reason, &record.dat_file}) {
    line += ',';
    // A name from outside (a DAT file's, a box's) never breaks the line or acts on a terminal.
    line += CsvField(toolio::PrintableText(*field));
  }
  return line;
}

std::string AppendProductionRecord(const std::string& path, const ProductionRecord& record) {
  if (path.empty())
    return "the production log has no folder (neither XDG_DATA_HOME nor HOME is set)";
  // Must run before the append, or a new line would land under another layout's header. If the
  // move fails, nothing is appended.
  if (std::string error = KeepOlderLayoutAside(path); !error.empty())
    return error;
  return toolio::AppendUserLine(path, kProductionLogHeader, ProductionLogLine(record));
}

std::string ResultOfRun(int exit_code, std::string_view chip, std::string_view told_result) {
  if (exit_code == writer::kExitSuccess) {
    // Only these two words refine a success; anything else told, or nothing, is logged as passed.
    if (told_result == kitformat::kResultAlreadyProgrammed ||
        told_result == kitformat::kResultCompleted)
      return std::string(told_result);
    return kitformat::kResultPassed;
  }
  if (exit_code == writer::kExitConnectionError)
    return kResultNoBox;
  if (exit_code == writer::kExitChipError)
    return chip == "none" ? kResultEmptySocket : kResultWrongChip;
  // Also reached by parameter and image file errors, not only by a chip that failed.
  return kitformat::kResultFailed;
}

void ChipCounts::Add(std::string_view result) {
  if (result == kitformat::kResultPassed)
    ++passed;
  else if (result == kitformat::kResultCompleted)
    ++completed;
  else if (result == kitformat::kResultAlreadyProgrammed)
    ++same_image;
  else if (result == kitformat::kResultFailed || result == kResultWrongChip)
    ++failed;
  else if (result == kResultNoBox || result == kResultEmptySocket)
    ++no_chip;
}

int LocalDay(std::chrono::system_clock::time_point time) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm local{};
  localtime_r(&seconds, &local);
  return (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
}

ChipCounts CountProgramsOfDay(const std::string& path, std::chrono::system_clock::time_point now) {
  ChipCounts counts;
  if (path.empty())
    return counts;
  const std::optional<std::string> start = toolio::ReadUserFileStart(path, kHeaderBytes);
  if (!start || FirstLine(*start) != kProductionLogHeader)
    return counts;
  const auto [day_start, day_end] = LocalDaySpan(now);
  uint64_t size = 0;
  // A read of no bytes, made for the size. It is taken once, so lines appended during the count
  // are not looked at.
  if (!toolio::ReadUserFileRange(path, 0, 0, &size))
    return counts;
  // Reading back stops here, so the header is never taken for a line. A header without a line feed
  // leaves nothing to read.
  const uint64_t first_line_end =
      start->find('\n') == std::string::npos ? size : start->find('\n') + 1;
  std::vector<std::string> fields;
  // Lines from the end back; `tail` is the start of a line whose beginning is in the piece
  // before.
  std::string tail;
  uint64_t position = size;
  while (position > first_line_end) {
    const uint64_t take = std::min<uint64_t>(kChunkBytes, position - first_line_end);
    position -= take;
    std::optional<std::string> piece =
        toolio::ReadUserFileRange(path, position, static_cast<std::size_t>(take));
    // A file cut shorter meanwhile: what was read stands.
    if (!piece || piece->size() != take)
      break;
    // The carried start of a line belongs behind this piece, which lies just before it in the
    // file.
    piece->append(tail);
    // Whole lines only: the first one of a piece goes on with the piece before.
    size_t lines_begin = 0;
    if (position > first_line_end) {
      const size_t first_end = piece->find('\n');
      // The piece lies wholly within one line, so all of it is carried to the next read.
      if (first_end == std::string::npos) {
        tail = std::move(*piece);
        continue;
      }
      lines_begin = first_end + 1;
    }
    // The part up to the first line feed is copied, as `piece` ends with this pass. From
    // "ssed\nA\nB\n" the tail is "ssed\n", and A and B are read now, B first.
    tail = piece->substr(0, lines_begin);
    const std::string_view text(piece->data() + lines_begin, piece->size() - lines_begin);
    for (size_t end = text.size(); end > 0;) {
      size_t line_end = end;
      if (text[line_end - 1] == '\n')
        --line_end;
      // At line_end 0 the subtraction would wrap round and rfind would search the whole text,
      // finding a later break.
      const size_t break_before =
          line_end == 0 ? std::string_view::npos : text.rfind('\n', line_end - 1);
      const size_t begin = break_before == std::string_view::npos ? 0 : break_before + 1;
      std::string_view line = text.substr(begin, line_end - begin);
      // Set before the `continue` statements below, so a skipped line still moves the loop on.
      end = begin;
      if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
      int64_t started = 0;
      // The start time is the first column and is never quoted, so it can be judged without
      // splitting the line. Text that is no time is skipped.
      if (!ParseIsoTime(line.substr(0, std::min<size_t>(line.size(), 24)), started))
        continue;
      // Ends the whole count, not just this piece: lines further back were appended earlier still.
      // Lines up to 12 hours before the day are passed over, as lines of today may stand before
      // them.
      if (started < day_start - kLongestRunSeconds)
        return counts;
      if (started < day_start || started >= day_end)
        continue;
      SplitLine(line, fields);
      if (fields.size() == kColumns && fields[kFunction] == "Program")
        counts.Add(fields[kResult]);
    }
  }
  return counts;
}

std::string KitVersion() { return KIT_VERSION; }

std::string HostName() {
  std::array<char, 256> name{};
  // The last byte is held back and stays zero, because a name cut short may come without a
  // terminator.
  if (::gethostname(name.data(), name.size() - 1) != 0)
    return {};
  return name.data();
}

std::string OperatorName() {
  std::array<char, 4096> buffer{};
  passwd entry{};
  passwd* found = nullptr;
  // A return of 0 with `found` null means the user has no entry. That case and a failed lookup
  // both fall back to USER.
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
      found != nullptr && found->pw_name != nullptr)
    return found->pw_name;
  const char* user = std::getenv("USER");
  return user != nullptr ? user : "";
}

}  // namespace prodlog
