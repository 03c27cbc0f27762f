#include "pipeline/CompilePipeline.h"

#include "TextFile.h"
#include "image/image_format.h"
#include "kitfiles/chip_families.h"
#include "toolrunner/ToolRunner.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace kit {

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

std::string ReadImageFamily(const std::string& datPath) {
  std::FILE* image = std::fopen(datPath.c_str(), "rb");
  if (image == nullptr)
    return "";
  // The family code leads the header text, which may begin with other words; a header that
  // fails validation still names its family.
  const std::string text = image::read_header_text(image, kFamilyTextLimit);
  std::fclose(image);

  size_t start = text.find("_Nzz");
  if (start == std::string::npos)
    start = 0;
  const kitfiles::ChipFamily* family = kitfiles::FamilyAtStartOf(std::string_view(text).substr(start));
  return family ? std::string(family->code) : std::string();
}

ImageCheck CompilePipeline::CheckImage(const std::string& datPath, const std::string& romSize) {
  const ImageCheck checkSumFailed{false, catalogue_.MessageText("Msg025")};
  const ImageCheck loadError{false, catalogue_.MessageText("Msg026")};
  if (romSize == "NULL")
    return checkSumFailed;

  const std::string reportPath = TempPath("temp.csm");
  std::ofstream(reportPath, std::ios::binary | std::ios::trunc).close();

  ToolCommand command;
  command.AddQuotedPath(ToolPath("voxchk"));
  command.AddQuotedPath(datPath);
  command.AddWord(romSize, true);
  command.AddQuotedPath(reportPath);
  command.SetTimeLimit(CompileToolTimeLimit(std::strtoll(romSize.c_str(), nullptr, 16)));
  if (runner_.RunAndWait(command) != 0)
    return checkSumFailed;

  const std::optional<std::string> report = ReadWholeFile(reportPath);
  if (!report)
    return loadError;
  // "Check Sum: [" is followed by the four checksum digits.
  const size_t match = report->find("Check Sum:");
  if (match == std::string::npos)
    return loadError;
  const std::string digits = report->substr(std::min(match + 12, report->size()), 4);
  if (digits.size() != 4 || !IsHexDigits(digits))
    return loadError;
  return {true, digits};
}

}  // namespace kit
