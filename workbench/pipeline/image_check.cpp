#include "pipeline/compile_pipeline.h"

#include "pipeline/text_file.h"
#include "core/device_catalogue.h"
#include "core/message_catalogue.h"
#include "toolrunner/tool_runner.h"

#include <cctype>
#include <fstream>

namespace workbench {

namespace {

bool IsHexDigits(const std::string& text) {
  for (char c : text)
    if (!std::isxdigit(static_cast<unsigned char>(c)))
      return false;
  return true;
}

}  // namespace

std::string ReadImageFamily(const std::string& dat_path) {
  std::ifstream image(dat_path, std::ios::binary);
  if (!image)
    return "";
  image.seekg(32);
  char bytes[512];
  image.read(bytes, sizeof bytes);
  const std::string block(bytes, static_cast<size_t>(image.gcount()));
  const std::string text = block.substr(0, block.find('\0'));

  size_t start = text.find("_Nzz");
  if (start == std::string::npos)
    start = 0;
  const std::string six = text.substr(start, 6);
  if (six == "_Nzz10" || six == "_Nzz21" || six == "_Nzz42" || six == "_Nzz85")
    return six;
  if (text.substr(start, 7) == "_Nzz341")
    return "_Nzz341";
  return "";
}

ImageCheck CompilePipeline::CheckImage(const std::string& dat_path, const std::string& rom_size) {
  const ImageCheck check_sum_failed{false, messages_.MessageText("Msg025")};
  const ImageCheck load_error{false, messages_.MessageText("Msg026")};
  if (rom_size == "NULL")
    return check_sum_failed;

  const std::string report_path = TempPath("temp.csm");
  std::ofstream(report_path, std::ios::binary | std::ios::trunc).close();

  ToolCommand command;
  command.AddQuotedPath(ToolPath("voxchk"));
  command.AddQuotedPath(dat_path);
  command.AddWord(rom_size, true);
  command.AddQuotedPath(report_path);
  if (runner_.RunAndWait(command) != 0)
    return check_sum_failed;

  const std::optional<std::string> report = ReadWholeFile(report_path);
  if (!report)
    return load_error;
  // "Check Sum: [" is followed by the four checksum digits.
  const size_t match = report->find("Check Sum:");
  if (match == std::string::npos)
    return load_error;
  const std::string digits = report->substr(std::min(match + 12, report->size()), 4);
  if (digits.size() != 4 || !IsHexDigits(digits))
    return load_error;
  return {true, digits};
}

}  // namespace workbench
