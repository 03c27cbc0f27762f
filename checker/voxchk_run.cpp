#include "checker/voxchk.h"

#include <string>

#include "cipher/cipher.h"
#include "header_dump.h"
#include "image/image_format.h"
#include "toolio/hex_text.h"
#include "toolio/tool_output.h"

namespace checker {
namespace {

// The ROM size argument: hexadecimal digits up to the first other character, none giving 0.
std::int32_t parse_rom_size(const char* text) {
  return static_cast<std::int32_t>(toolio::parse_hex(text));
}

int report_bad_image(toolio::ToolOutput& out, const char* path, int exit_code) {
  out.print("[CheckSum:xxxx] Error Velmora OTP file <%s> !!\n\n", path);
  return exit_code;
}

int verify_checksum(toolio::ToolOutput& out, std::FILE* image_file, const char* path,
                    std::int32_t rom_size) {
  image::ImageHeader header;
  if (!image::read_image_header(image_file, header))
    return report_bad_image(out, path, kCheckInvalidImage);
  image::SysInfoSummary summary =
      image::examine_image(image_file, header, rom_size, image::FirstReadAfterLength::AlignToBlock);
  std::uint16_t stored = image::read_stored_checksum(image_file, header, summary.length);
  if (summary.checksum != stored) {
    out.print("Check Sum: [%04X] unmatched with[%04X]\n", summary.checksum, stored);
    return kCheckMismatch;
  }
  out.print("Check Sum: [%04X] Verify OK.\n", summary.checksum);
  if (summary.freq_defined)
    out.print_console("Check OPT: Frequency Adj to %d.%d MHz.\n", summary.freq_hz / 1000000,
                      (summary.freq_hz % 1000000) / 100000);
  return kCheckOk;
}

// Everything after the command line; the report is open when one was named and could be made.
int check_image(toolio::ToolOutput& out, const char* path, std::int32_t rom_size) {
  out.print("\n");
  std::string key_error;
  if (!cipher::load_cipher_key(std::string(), key_error)) {
    out.print("Err: %s.\n", key_error.c_str());
    return kCheckCannotOpen;
  }
  // Opened for update although only read: a read-only image counts as one that cannot be opened.
  std::FILE* image_file = std::fopen(path, "r+b");
  if (image_file == nullptr)
    return report_bad_image(out, path, kCheckCannotOpen);
  out.print("OTP input: <%s>\n", path);
  dump_header_text(out, image_file);
  int result = verify_checksum(out, image_file, path, rom_size);
  std::fclose(image_file);
  return result;
}

}  // namespace

int run_voxchk(int argc, const char* const* argv, std::FILE* console) {
  if (argc < 3 || argc > 4) {
    std::fprintf(console, "Usage: %s Velmora OTP-file romsize(hex) [log-fname]\n\n",
                 argc > 0 ? argv[0] : "voxchk");
    return kCheckUsage;
  }
  toolio::ToolOutput out(console);
  // The report replaces the file only when all of it is written: an exit 0 promises the
  // "Check Sum:" line to whoever reads it.
  if (argc == 4)
    out.open_replacing_log(argv[3]);
  int result = check_image(out, argv[1], parse_rom_size(argv[2]));
  if (!out.close_log()) {
    out.print_console("Err: write report file     <%s>.\n", argv[3]);
    if (result == kCheckOk)
      result = kCheckCannotOpen;
  }
  return result;
}

}  // namespace checker
