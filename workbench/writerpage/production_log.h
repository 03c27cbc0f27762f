// The production log: one CSV line per chip operation (Blank Check, Program, Verify on one box),
// appended to a file in the user's data folder so a production run can be traced chip by chip.
#pragma once

#include <chrono>
#include <string>

namespace workbench {

struct ProductionRecord {
  std::chrono::system_clock::time_point time;
  std::string box_serial;  // empty when the box was not addressed by serial
  std::string dat_file;
  std::string checksum;
  std::string chip;
  std::string operation;  // "Blank Check", "Program", "Verify"
  std::string result;     // "Passed", "Failed" or what went wrong
};

inline constexpr const char* kProductionLogHeader =
    "time,box serial,DAT file,checksum,chip,operation,result";

// ${XDG_DATA_HOME}/velmora-kit/production.csv, or ~/.local/share/... when XDG_DATA_HOME is unset,
// empty or not an absolute path. Empty when neither it nor HOME gives a folder.
std::string ProductionLogPath();

// The field as written: quoted (inner quotes doubled) when it holds a comma, a quote or a line
// break, as it is otherwise.
std::string CsvField(const std::string& text);

// UTC, to the second: 2026-12-16T19:05:47Z.
std::string IsoTime(std::chrono::system_clock::time_point time);

// One line without its line end.
std::string ProductionLogLine(const ProductionRecord& record);

// Appends the record, with the header line first when the file is new or empty; creates the
// folder. False when the file cannot be written (the operation's outcome stands regardless).
bool AppendProductionRecord(const std::string& path, const ProductionRecord& record);

}  // namespace workbench
