#include "checker/voxchk.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "cipher/cipher.h"
#include "header_dump.h"
#include "image/image_format.h"
#include "toolio/file_identity.h"
#include "toolio/hex_text.h"
#include "toolio/printable_text.h"
#include "toolio/tool_output.h"

namespace checker {
namespace {

// The ROM size argument: hexadecimal digits up to the first other character, none giving 0.
std::int32_t ParseRomSize(const char* text) {
  return static_cast<std::int32_t>(toolio::ParseHex(text));
}

// A name from the command line as the console may show it.
std::string Shown(const char* name) { return toolio::PrintableText(name); }

int ReportBadImage(toolio::ToolOutput& out, const char* path, int exit_code) {
  out.Print("[CheckSum:xxxx] Error Velmora OTP file <%s> !!\n\n", Shown(path).c_str());
  return exit_code;
}

// ROM bytes the file holds beyond the ROM size: a chip of that size cannot take the image.
std::int64_t BytesBeyondRom(std::FILE* image_file, const image::ImageHeader& header,
                            std::int32_t rom_size) {
  const long position = std::ftell(image_file);
  if (std::fseek(image_file, 0, SEEK_END) != 0)
    return 0;
  const std::int64_t rom_bytes = std::ftell(image_file) - std::int64_t{header.image_base};
  std::fseek(image_file, position, SEEK_SET);
  return rom_bytes - std::max<std::int64_t>(rom_size, 0);
}

int VerifyChecksum(toolio::ToolOutput& out, const cipher::CipherContext& context,
                   std::FILE* image_file, const char* path, std::int32_t rom_size) {
  image::ImageHeader header;
  if (!image::ReadImageHeader(image_file, header))
    return ReportBadImage(out, path, kCheckInvalidImage);
  image::SysInfoSummary summary = image::ExamineImage(context, image_file, header, rom_size,
                                                      image::FirstReadAfterLength::kAlignToBlock);
  std::uint16_t stored = image::ReadStoredChecksum(image_file, header, summary.length);
  if (summary.checksum != stored) {
    out.Print("Check Sum: [%04X] unmatched with[%04X]\n", summary.checksum, stored);
    return kCheckMismatch;
  }
  if (BytesBeyondRom(image_file, header, rom_size) > 0) {
    out.Print("Err: image longer than the ROM size %X (Hex).\n", static_cast<unsigned>(rom_size));
    return ReportBadImage(out, path, kCheckInvalidImage);
  }
  out.Print("Check Sum: [%04X] Verify OK.\n", summary.checksum);
  if (summary.freq_defined)
    out.PrintConsole("Check OPT: Frequency Adj to %d.%d MHz.\n", summary.freq_hz / 1000000,
                     (summary.freq_hz % 1000000) / 100000);
  return kCheckOk;
}

// Everything after the command line; the report is open when one was named and could be made.
int CheckImage(toolio::ToolOutput& out, const char* path, std::int32_t rom_size) {
  out.Print("\n");
  std::string key_error;
  cipher::CipherContext context;
  if (!cipher::LoadCipherContext(std::string(), context, key_error)) {
    out.Print("Err: %s.\n", key_error.c_str());
    return kCheckCannotOpen;
  }
  // Only read: a DAT file the user may not write is checked all the same.
  std::FILE* image_file = std::fopen(path, "rb");
  if (image_file == nullptr)
    return ReportBadImage(out, path, kCheckCannotOpen);
  out.Print("OTP input: <%s>\n", Shown(path).c_str());
  DumpHeaderText(out, image_file);
  int result = VerifyChecksum(out, context, image_file, path, rom_size);
  std::fclose(image_file);
  return result;
}

}  // namespace

int RunVoxchk(int argc, const char* const* argv, std::FILE* console) {
  if (argc < 3 || argc > 4) {
    std::fprintf(console, "Usage: %s Velmora OTP-file romsize(hex) [log-fname]\n\n",
                 argc > 0 ? Shown(argv[0]).c_str() : "voxchk");
    return kCheckUsage;
  }
  // Appending the report to the image would change the image it checks.
  if (argc == 4 && toolio::InputAtOutput(argv[3], {argv[1]}) != nullptr) {
    std::fprintf(console, "Err: report file <%s> is the OTP file <%s>.\n\n", Shown(argv[3]).c_str(),
                 Shown(argv[1]).c_str());
    return kCheckCannotOpen;
  }
  toolio::ToolOutput out(console);
  // The report replaces the file only when all of it is written: an exit 0 promises the
  // "Check Sum:" line to whoever reads it.
  if (argc == 4)
    out.OpenReplacingLog(argv[3]);
  int result = CheckImage(out, argv[1], ParseRomSize(argv[2]));
  if (!out.CloseLog()) {
    out.PrintConsole("Err: write report file     <%s>.\n", Shown(argv[3]).c_str());
    if (result == kCheckOk)
      result = kCheckCannotOpen;
  }
  return result;
}

}  // namespace checker
