/*
 * Writes temp/result.lns, the script that names the files, ROM size and parameter bytes the image
 * linker works from. The selection is resolved through the device catalogue and the device
 * folder's description file, and each check on it returns its own negative code before the script
 * is opened, so a refused selection leaves an earlier script untouched. The lines are gathered in
 * memory first and then written in one pass.
 */
#include <cstdio>
#include <fstream>
#include <optional>
#include <vector>

#include "core/device_catalogue.h"
#include "pipeline/compile_pipeline.h"
#include "pipeline/text_file.h"

namespace workbench {

namespace {

// The parameter bytes lie in the 32 bytes below Offset.
constexpr uint32_t kParameterCount = 32;

// The digit becomes part of the device program file's name. An index other than 0 or 1 gives
// nullopt, which the caller turns into -2.
std::optional<std::string> CompressionCode(int compression_index) {
  if (compression_index == 0)
    return "2";
  if (compression_index == 1)
    return "7";
  return std::nullopt;
}

// Offset as a whole hexadecimal number; anything else (empty, other characters, too large) is 0.
uint32_t HexOffset(const std::string& text) {
  // Eight hex digits are the most that fit 32 bits, so the loop cannot overflow. "600" gives 1536,
  // "A00h" gives 0 because of the h.
  if (text.empty() || text.size() > 8)
    return 0;
  uint32_t value = 0;
  for (char c : text) {
    int digit = 0;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return 0;
    value = value * 16 + static_cast<uint32_t>(digit);
  }
  return value;
}

// Address 0x5E0 with value 0x0C gives %SetParm@="[0005e0]=0C".
std::string ParameterLine(uint32_t address, uint8_t value) {
  char text[64];
  std::snprintf(text, sizeof text, "%%SetParm@=\"[%06x]=%02X\"", address, value);
  return text;
}

std::string ValueLine(const std::string& keyword, const std::string& value) {
  return "%" + keyword + "@=\"" + value + "\"";
}

}  // namespace

int32_t CompilePipeline::WriteLinkScript(const CompileSelection& selection,
                                         const std::string& dat_path) {
  const std::string section = devices_.DeviceSectionOf(selection.device_symbol);
  if (section.size() != 2)
    return -1;
  const std::optional<std::string> compression = CompressionCode(selection.compression_index);
  if (!compression)
    return -2;
  const std::string& pack = selection.pack_number;
  if (pack.empty())
    return -3;

  // Unreadable text arrives as 0 and so fails the same check as a number that is too small. "600"
  // puts the parameter bytes at 0x5E0 to 0x5FF.
  const uint32_t offset =
      HexOffset(ReadDeviceDescription(program_folder_, section, pack).offset_text);
  // An Offset below the parameter table would put the parameter bytes before the image.
  if (offset < kParameterCount)
    return -7;
  const uint32_t base = offset - kParameterCount;
  const std::array<uint8_t, 32> parameters =
      FillParameterTable(section, VoiceOutputOfText(selection.voice_output));

  const int32_t size = devices_.DeviceSizeOf(section);
  if (size < 0)
    return -6;
  if (HasControlCharacter(program_folder_) || HasControlCharacter(work_folder_) ||
      HasControlCharacter(dat_path))
    return -8;

  std::vector<std::string> lines = {
      ValueLine("DupFile", TempPath("shadow.dat")),
      ValueLine("OutFile", dat_path),
      ValueLine("RomSize", UpperHex(static_cast<uint32_t>(size), 6)),
      ValueLine("AddFile", program_folder_ + workbench::DeviceFolder(section, pack) +
                               workbench::ProgramFileName(section, *compression, pack)),
      ValueLine("AddFile", TempPath("Script.qv7")),
  };
  for (uint32_t i = 0; i < kParameterCount; ++i)
    lines.push_back(ParameterLine(base + i, parameters[i]));
  lines.push_back(ValueLine("CheckSum", "Generate"));

  std::ofstream script(TempPath("result.lns"), std::ios::binary | std::ios::trunc);
  if (!script)
    return -5;
  for (const std::string& line : lines)
    script << line << kLineEnd;
  // Closing flushes the buffer, so a write that fails only here, as on a full disk, still returns
  // -5.
  script.close();
  return script ? 0 : -5;
}

}  // namespace workbench
