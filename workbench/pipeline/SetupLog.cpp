#include "pipeline/CompilePipeline.h"

#include "TextFile.h"
#include "replacing_file.h"

#include <optional>

namespace kit {

namespace {

const std::string kEqualsLine(80, '=');
constexpr const char* kTitleLine =
    "=            Velmora Zared Ivavudov Setup File Ver: 1.0.0                      =";

}  // namespace

std::string SetupLogPath(const std::string& datPath) {
  const size_t keep = datPath.size() >= 4 ? datPath.size() - 4 : 0;
  return datPath.substr(0, keep) + ".log";
}

int32_t CompilePipeline::WriteSetupLog(const std::string& deviceSymbol,
                                       const std::string& datPath) {
  const std::string logPath = SetupLogPath(datPath);
  // A DAT file named *.log would be overwritten by its own setup log.
  if (logPath == datPath)
    return -1;
  // The log replaces the path only once it is whole: a failed check or a full disk leaves the
  // path as it was.
  workbench::ReplacingFile log(logPath);
  if (!log.IsOpen())
    return -1;
  const std::optional<std::string> table = ReadWholeFile(TempPath("Table.txt"));
  if (!table)
    return -2;

  const std::string head = kEqualsLine + kLineEnd + kTitleLine + kLineEnd + kEqualsLine + kLineEnd +
                           "Device      : " + deviceSymbol + kLineEnd + "Output File : " + datPath +
                           kLineEnd + "Check Sum   : ";
  if (!log.Write(head))
    return -1;

  const int32_t size = catalogue_.DeviceSizeOf(catalogue_.SectionOfFamily(ReadImageFamily(datPath)));
  const std::string romSize = size < 0 ? "NULL" : UpperHex(static_cast<uint32_t>(size), 6);
  const ImageCheck check = CheckImage(datPath, romSize);
  if (!check.ok)
    return -3;

  if (!log.Write(check.text + kLineEnd) || !log.Write(*table) || !log.Commit())
    return -1;
  return 0;
}

}  // namespace kit
