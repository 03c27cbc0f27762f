#include <filesystem>
#include <optional>

#include "core/device_catalogue.h"
#include "core/message_catalogue.h"
#include "pipeline/compile_pipeline.h"
#include "pipeline/text_file.h"
#include "toolio/replacing_file.h"

namespace workbench {

namespace {

const std::string kEqualsLine(80, '=');
constexpr const char* kTitleLine =
    "=            Velmora Zared Ivavudov Setup File Ver: 1.0.0                      =";

}  // namespace

std::string SetupLogPath(const std::string& dat_path) {
  return std::filesystem::path(dat_path).replace_extension(".log").string();
}

int32_t CompilePipeline::WriteSetupLog(const std::string& device_symbol,
                                       const std::string& dat_path, std::string* checksum) {
  const std::string log_path = SetupLogPath(dat_path);
  // A DAT file named *.log would be overwritten by its own setup log.
  if (log_path == dat_path)
    return -1;
  // The log replaces the path only once it is whole: a failed check or a full disk leaves the
  // path as it was.
  toolio::ReplacingFile log;
  if (!log.Open(log_path, false, toolio::OtherFileTypes::kRefuse))
    return -1;
  const std::optional<std::string> table = ReadWholeFile(TempPath("Table.txt"));
  if (!table)
    return -2;

  const std::string head = kEqualsLine + kLineEnd + kTitleLine + kLineEnd + kEqualsLine + kLineEnd +
                           "Device      : " + device_symbol + kLineEnd +
                           "Output File : " + dat_path + kLineEnd + "Check Sum   : ";
  if (!log.Write(head))
    return -1;

  const int32_t size = devices_.DeviceSizeOf(SectionOfFamily(ReadImageFamily(dat_path)));
  const std::string rom_size = size < 0 ? "NULL" : UpperHex(static_cast<uint32_t>(size), 6);
  const ImageCheck check = CheckImage(dat_path, rom_size);
  if (!check.ok)
    return -3;

  if (!log.Write(check.text + kLineEnd) || !log.Write(*table) || !log.Commit())
    return -1;
  if (checksum)
    *checksum = check.text;
  return 0;
}

}  // namespace workbench
