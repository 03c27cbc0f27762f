#include "pipeline/CompilePipeline.h"

#include "TextFile.h"

#include <fstream>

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
  std::ofstream log(logPath, std::ios::binary | std::ios::trunc);
  if (!log)
    return -1;
  std::ifstream table(TempPath("Table.txt"), std::ios::binary);
  if (!table)
    return -2;

  log << kEqualsLine << kLineEnd << kTitleLine << kLineEnd << kEqualsLine << kLineEnd
      << "Device      : " << deviceSymbol << kLineEnd << "Output File : " << datPath << kLineEnd
      << "Check Sum   : ";
  log.flush();

  const int32_t size = catalogue_.DeviceSizeOf(catalogue_.SectionOfFamily(ReadImageFamily(datPath)));
  const std::string romSize = size < 0 ? "NULL" : UpperHex(static_cast<uint32_t>(size), 6);
  const ImageCheck check = CheckImage(datPath, romSize);
  if (!check.ok)
    return -3;

  log << check.text << kLineEnd;
  // Streaming an empty buffer would mark the log as failed.
  if (table.peek() != std::ifstream::traits_type::eof())
    log << table.rdbuf();
  log.close();
  return log ? 0 : -1;
}

}  // namespace kit
