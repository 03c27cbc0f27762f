#include "pipeline/CompilePipeline.h"

#include "TextFile.h"
#include "toolrunner/ToolRunner.h"

#include <cctype>
#include <cstdlib>
#include <fstream>

namespace kit {

namespace {

bool IsHexDigits(const std::string& text) {
  for (char c : text)
    if (!std::isxdigit(static_cast<unsigned char>(c)))
      return false;
  return true;
}

}  // namespace

std::string ReadImageFamily(const std::string& datPath) {
  std::ifstream image(datPath, std::ios::binary);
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
