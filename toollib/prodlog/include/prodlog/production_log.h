// The production log: one CSV line per chip operation (Blank Check, Program, Verify on one box),
// appended by the workbench's Writer page and by `voxwriter --production-log FILE`, so a
// production run can be traced chip by chip; and the day's counts read back from it.
//
// Columns: start time of the operation on this chip (UTC, ISO 8601 to the millisecond), its
// duration in milliseconds, the kit's version, the host, the operator (the user name), the box's
// serial and firmware release as the run found them, the chip voxwriter found in the socket and
// its detection byte, the loaded DAT file's device and checksum, the function ("Blank Check",
// "Program", "Verify"), the result (below), the reason of a failure, and the DAT file's path.
//
// Results: "passed", "completed" (a chip cut off before, finished), "already programmed" (it
// held the image: verified, not written), "failed", "wrong chip" (not the family named, or no
// chip the kit knows); and two that are no chip at all: "no box", "empty socket".
//
// The workbench keeps one file a month (MonthlyLogName) in the user's data folder; lines never
// hold a line break (control characters are written escaped), so the log can be read from its
// end line by line.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace prodlog {

struct ProductionRecord {
  std::chrono::system_clock::time_point time;  // when the operation on this chip started
  int64_t duration_ms = 0;
  std::string kit_version;
  std::string host;
  std::string operator_name;
  std::string box_serial;  // as the run opened it; empty when not told
  std::string box_firmware;
  std::string chip;            // the chip found in the socket, empty when not known
  std::string detection_byte;  // two hex digits, empty when no chip answered
  std::string dat_device;      // the device the DAT file is for
  std::string checksum;
  std::string operation;  // "Blank Check", "Program", "Verify"
  std::string result;
  std::string reason;  // why it failed; empty for a pass
  std::string dat_file;
};

inline constexpr const char* kProductionLogHeader =
    "start time,duration ms,kit version,host,operator,box serial,box firmware,chip in socket,"
    "detection byte,DAT device,checksum,function,result,reason,DAT file";

inline constexpr char kResultWrongChip[] = "wrong chip";
inline constexpr char kResultNoBox[] = "no box";
inline constexpr char kResultEmptySocket[] = "empty socket";

// The log file of the local month of `time`: "production-2027-01.csv".
std::string MonthlyLogName(std::chrono::system_clock::time_point time);

// The field as written: quoted (inner quotes doubled) when it holds a comma, a quote or a line
// break, as it is otherwise.
std::string CsvField(const std::string& text);

// The rows of CSV text, each a list of fields (quoted fields may hold commas, quotes and line
// breaks). A quote left open runs to the end of the text.
std::vector<std::vector<std::string>> CsvRows(const std::string& text);

// UTC, to the millisecond: 2026-12-16T19:05:47.123Z.
std::string IsoTime(std::chrono::system_clock::time_point time);

// One line without its line end. Control characters in the fields are written escaped
// (toolio::PrintableText), so no field breaks the line.
std::string ProductionLogLine(const ProductionRecord& record);

// The result column for a voxwriter run: from its exit code, the chip it told ("none": an empty
// socket) and the result it told.
std::string ResultOfRun(int exit_code, std::string_view chip, std::string_view told_result);

// Appends the record as one whole line on a line of its own, with the header line first when
// the file is new or empty; creates the folder. A file that begins with another header (an
// older layout) is moved aside first, to the path with ".old" (".old.2" ...) appended, so its
// lines are kept as they were. The file is one of the user's own (toolio/user_file.h): a link,
// a pipe or another user's folder is refused. Empty when written, else one line saying why
// (the operation's outcome stands regardless).
std::string AppendProductionRecord(const std::string& path, const ProductionRecord& record);

// The Program runs of a span, by result.
struct ChipCounts {
  int passed = 0;
  int completed = 0;
  int failed = 0;      // wrong chips too: a chip that was refused
  int same_image = 0;  // already programmed: verified, not written, no new chip
  int no_chip = 0;     // no box, an empty socket: no chip at all
  // The chips that hold the image because of this span's runs.
  int Programmed() const { return passed + completed; }
  // Counts one run of `result` (a word of the log's result column); others count nothing.
  void Add(std::string_view result);
  bool operator==(const ChipCounts&) const = default;
};

// The Program lines of the log at `path` whose start time falls on the local day of `now`,
// read from the end of the file back to the lines of the day before (a year of lines costs no
// more than the day's). Lines that do not have the log's shape are skipped; a missing file, or
// one of another header, counts nothing.
ChipCounts CountProgramsOfDay(const std::string& path, std::chrono::system_clock::time_point now);

// The local calendar day of `time` as a number (year * 10000 + month * 100 + day).
int LocalDay(std::chrono::system_clock::time_point time);

// The facts of the station a line is written on.
std::string KitVersion();
std::string HostName();      // empty when not known
std::string OperatorName();  // the user's login name, empty when not known

}  // namespace prodlog
