#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "core/message_catalogue.h"
#include "image/image_format.h"
#include "kitfiles/chip_table.h"
#include "pipeline/compile_pipeline.h"
#include "pipeline/text_file.h"
#include "toolrunner/blocking_tool_runner.h"

namespace workbench {

namespace {

// How much of the header text is searched for the family code.
constexpr size_t kFamilyTextLimit = 512;

bool IsHexDigits(const std::string& text) {
  for (char c : text)
    if (!std::isxdigit(static_cast<unsigned char>(c)))
      return false;
  return true;
}

}  // namespace

std::string ReadImageFamily(const std::string& dat_path) {
  std::FILE* image = std::fopen(dat_path.c_str(), "rb");
  if (image == nullptr)
    return "";
  // The family code leads the header text, which may begin with other words; a header that
  // fails validation still names its family.
  const std::string text = image::ReadHeaderText(image, kFamilyTextLimit);
  std::fclose(image);

  size_t start = text.find("_Nzz");
  if (start == std::string::npos)
    start = 0;
  const kitfiles::Chip* family = kitfiles::FamilyAtStartOf(std::string_view(text).substr(start));
  return family ? std::string(family->family_code) : std::string();
}

std::optional<ToolCommand> ImageCheckCommand(const std::string& program_folder,
                                             const std::string& report_path,
                                             const std::string& dat_path,
                                             const std::string& rom_size) {
  if (rom_size == "NULL")
    return std::nullopt;
  std::ofstream(report_path, std::ios::binary | std::ios::trunc).close();
  ToolCommand command;
  command.AddQuotedPath(ToolProgramPath(program_folder, "voxchk"));
  command.AddQuotedPath(dat_path);
  command.AddWord(rom_size, true);
  command.AddQuotedPath(report_path);
  command.SetTimeLimit(CompileToolTimeLimit(std::strtoll(rom_size.c_str(), nullptr, 16)));
  return command;
}

ImageCheck ImageCheckAnswer(const MessageCatalogue& messages, const std::string& report_path,
                            int32_t result) {
  const ImageCheck load_error{false, messages.MessageText("Msg026")};
  if (result != 0)
    return {false, messages.MessageText("Msg025")};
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

ImageCheck CompilePipeline::CheckImage(const std::string& dat_path, const std::string& rom_size) {
  const std::string report_path = TempPath("temp.csm");
  std::optional<ToolCommand> command =
      ImageCheckCommand(program_folder_, report_path, dat_path, rom_size);
  if (!command)
    return {false, messages_.MessageText("Msg025")};
  command->SetCancelFlag(cancel_);
  return ImageCheckAnswer(messages_, report_path, runner_.RunAndWait(*command));
}

}  // namespace workbench
