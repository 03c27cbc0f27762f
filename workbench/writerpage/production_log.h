// The production log: one CSV line per chip operation (Blank Check, Program, Verify on one box),
// appended to a file in the user's data folder so a production run can be traced chip by chip,
// and the counts of programmed chips read back from it.
//
// Columns: start time (UTC, ISO 8601 to the second), duration in milliseconds, box serial, the
// chip voxwriter found in the socket, the loaded DAT file's device, its checksum, the function
// ("Blank Check", "Program", "Verify"), the result ("passed", "failed", "already programmed"),
// the reason of a failure, and the DAT file's path.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace workbench {

struct ProductionRecord {
  std::chrono::system_clock::time_point time;  // when the operation started
  int64_t duration_ms = 0;
  std::string box_serial;  // empty when the box was not addressed by serial
  std::string chip;        // the chip found in the socket, empty when not known
  std::string dat_device;  // the device the loaded DAT file is for
  std::string checksum;
  std::string operation;  // "Blank Check", "Program", "Verify"
  std::string result;     // "passed", "failed", "already programmed"
  std::string reason;     // why it failed; empty for a pass
  std::string dat_file;
};

inline constexpr const char* kProductionLogHeader =
    "start time,duration ms,box serial,chip in socket,DAT device,checksum,function,result,reason,"
    "DAT file";

// ${XDG_DATA_HOME}/velmora-kit/production.csv, or ~/.local/share/... when XDG_DATA_HOME is unset,
// empty or not an absolute path. Empty when neither it nor HOME gives a folder.
std::string ProductionLogPath();

// The field as written: quoted (inner quotes doubled) when it holds a comma, a quote or a line
// break, as it is otherwise.
std::string CsvField(const std::string& text);

// The rows of CSV text, each a list of fields (quoted fields may hold commas, quotes and line
// breaks). A quote left open runs to the end of the text.
std::vector<std::vector<std::string>> CsvRows(const std::string& text);

// UTC, to the second: 2026-12-16T19:05:47Z.
std::string IsoTime(std::chrono::system_clock::time_point time);

// One line without its line end. Control characters in the fields are written escaped
// (toolio::PrintableText), so no field breaks the line.
std::string ProductionLogLine(const ProductionRecord& record);

// Appends the record as one whole line on a line of its own, with the header line first when
// the file is new or empty; creates the folder. A file that begins with another header (an
// older layout) is moved aside first, to the path with ".old" (".old.2" ...) appended, so its
// lines are kept as they were. The file is one of the user's own (toolio/user_file.h): a link,
// a pipe or another user's folder is refused. Empty when written, else one line saying why
// (the operation's outcome stands regardless).
std::string AppendProductionRecord(const std::string& path, const ProductionRecord& record);

struct ProgramCounts {
  int passed = 0;
  int failed = 0;  // "already programmed" counts as neither
};

// The Program lines of the log at `path` whose start time falls on the local day of `now`.
// Lines that do not have the log's shape are skipped; a missing file counts nothing.
ProgramCounts CountProgramsOfDay(const std::string& path,
                                 std::chrono::system_clock::time_point now);

// The local calendar day of `time` as a number (year * 10000 + month * 100 + day).
int LocalDay(std::chrono::system_clock::time_point time);

}  // namespace workbench
