#include "pipeline/compile_pipeline.h"

#include "pipeline/text_file.h"
#include "core/device_catalogue.h"
#include "core/message_catalogue.h"

#include <fstream>

namespace workbench {

namespace {

const std::string kEqualsLine(80, '=');
constexpr const char* kTitleLine =
    "=            Velmora Zared Ivavudov Setup File Ver: 1.0.0                      =";

}  // namespace

std::string SetupLogPath(const std::string& dat_path) {
  const size_t keep = dat_path.size() >= 4 ? dat_path.size() - 4 : 0;
  return dat_path.substr(0, keep) + ".log";
}

int32_t CompilePipeline::WriteSetupLog(const std::string& device_symbol,
                                       const std::string& dat_path) {
  const std::string log_path = SetupLogPath(dat_path);
  // A DAT file named *.log would be overwritten by its own setup log.
  if (log_path == dat_path)
    return -1;
  std::ofstream log(log_path, std::ios::binary | std::ios::trunc);
  if (!log)
    return -1;
  std::ifstream table(TempPath("Table.txt"), std::ios::binary);
  if (!table)
    return -2;

  log << kEqualsLine << kLineEnd << kTitleLine << kLineEnd << kEqualsLine << kLineEnd
      << "Device      : " << device_symbol << kLineEnd << "Output File : " << dat_path << kLineEnd
      << "Check Sum   : ";
  log.flush();

  const int32_t size = devices_.DeviceSizeOf(SectionOfFamily(ReadImageFamily(dat_path)));
  const std::string rom_size = size < 0 ? "NULL" : UpperHex(static_cast<uint32_t>(size), 6);
  const ImageCheck check = CheckImage(dat_path, rom_size);
  if (!check.ok)
    return -3;

  log << check.text << kLineEnd;
  // Streaming an empty buffer would mark the log as failed.
  if (table.peek() != std::ifstream::traits_type::eof())
    log << table.rdbuf();
  log.close();
  return log ? 0 : -1;
}

}  // namespace workbench
