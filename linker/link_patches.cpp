// SetParm@, InfoDup@, RomCopy@ and CheckSum@: changes to the images once their content is in.
#include <algorithm>
#include <climits>

#include "cipher/cipher.h"
#include "image/image_format.h"
#include "link_state.h"
#include "link_values.h"

namespace linker {
namespace {

// False when the byte could not be written (a full disk).
bool PatchByte(std::FILE* file, std::int64_t offset, std::uint8_t byte) {
  if (file == nullptr)
    return true;
  long end = std::ftell(file);
  bool written = std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0 &&
                 std::fputc(byte, file) != EOF && std::fflush(file) == 0;
  std::fseek(file, end, SEEK_SET);
  return written;
}

// Copies bytes stored at offset + s..e to offset + d..f; false on a short read.
bool CopyBytes(std::FILE* file, std::int64_t offset, const CopyRanges& ranges) {
  if (file == nullptr)
    return true;
  std::uint8_t bytes[kMaxCopySpan + 1];
  std::size_t count = ranges.source_end - ranges.source_start + 1;
  long remembered = std::ftell(file);
  bool copied = std::fseek(file, static_cast<long>(offset + ranges.source_start), SEEK_SET) == 0 &&
                std::fread(bytes, 1, count, file) == count &&
                std::fseek(file, static_cast<long>(offset + ranges.target_start), SEEK_SET) == 0 &&
                std::fwrite(bytes, 1, count, file) == count && std::fflush(file) == 0;
  std::fseek(file, remembered, SEEK_SET);
  return copied;
}

bool CopyInImages(LinkState& state, std::string_view value, std::int64_t offset) {
  std::optional<CopyRanges> ranges = ParseCopyRanges(value);
  if (!ranges || !CopyRangesAcceptable(*ranges))
    return false;
  if (!CopyBytes(state.output_file, offset, *ranges))
    return false;
  if (!CopyBytes(state.duplicate_file, offset, *ranges))
    return false;
  state.out.Print("Information Duplication    [%X:%X] -> [%X:%X] with header offset %xh.\n",
                  ranges->source_start, ranges->source_end, ranges->target_start,
                  ranges->target_end, static_cast<unsigned>(offset));
  return true;
}

long FileEnd(std::FILE* file) {
  std::fseek(file, 0, SEEK_END);
  return std::ftell(file);
}

std::int32_t ClampToInt32(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

bool StoreAndReturn(std::FILE* file, const image::ImageHeader& header,
                    const image::SysInfoSummary& summary) {
  if (file == nullptr)
    return true;
  long end = FileEnd(file);
  bool stored = image::StoreChecksum(file, header, summary.length, summary.checksum);
  std::fseek(file, end, SEEK_SET);
  return stored;
}

}  // namespace

bool LinkSetParameter(LinkState& state, std::string_view value) {
  if (value.size() < 3 || value.substr(0, 3) != "=\"[")
    return false;
  std::size_t assign = value.find("]=", 3);
  if (assign == std::string_view::npos)
    return false;
  std::optional<std::uint32_t> address = ParseRomAddress(value.substr(3));
  if (!address)
    return false;
  std::uint8_t byte = static_cast<std::uint8_t>(ParseHex(value.substr(assign + 2)));
  state.out.Print("SetParameter               [%06x] = %02x with header offset %xh.\n", *address,
                  byte, static_cast<unsigned>(state.header_base));
  std::int64_t offset = static_cast<std::int64_t>(state.header_base) + *address;
  if (!PatchByte(state.output_file, offset, byte) ||
      !PatchByte(state.duplicate_file, offset, byte)) {
    state.out.Print("Err: write output file     <%s>.\n", state.output_path.c_str());
    return false;
  }
  return true;
}

bool LinkInfoCopy(LinkState& state, std::string_view value) {
  return CopyInImages(state, value, 0);
}

bool LinkRomCopy(LinkState& state, std::string_view value) {
  return CopyInImages(state, value, state.header_base);
}

bool LinkChecksum(LinkState& state, std::string_view value) {
  if (!EqualsIgnoringCase(value, "=\"Generate\""))
    return false;
  std::FILE* examined = state.output_file != nullptr ? state.output_file : state.duplicate_file;
  if (examined == nullptr)
    return false;
  long end = FileEnd(examined);
  image::ImageHeader header;
  if (!image::ReadImageHeader(examined, header)) {
    state.out.Print("Error Velmora OTP file !!\n\n");
    std::fseek(examined, end, SEEK_SET);
    return false;
  }
  std::string key_error;
  cipher::CipherContext context;
  if (!cipher::LoadCipherContext(std::string(), context, key_error)) {
    state.out.Print("Err: %s.\n", key_error.c_str());
    return false;
  }
  std::int64_t rom_size = state.rom_size <= 0x1000000
                              ? static_cast<std::int64_t>(state.rom_size) - header.image_base
                              : static_cast<std::int64_t>(end) - header.image_base;
  image::SysInfoSummary summary = image::ExamineImage(
      context, examined, header, ClampToInt32(rom_size), image::FirstReadAfterLength::kWhole);
  if (summary.freq_defined) {
    int tenths = summary.freq_hz / 100000;
    state.out.PrintConsole("System Information Level II define frequency Adj to %d.%d MHz.\n",
                           tenths / 10, tenths % 10);
  }
  state.out.Print("System Information CheckSum     = %4X (Hex).\n", summary.checksum);
  bool stored = StoreAndReturn(state.output_file, header, summary) &&
                StoreAndReturn(state.duplicate_file, header, summary);
  if (!stored) {
    state.out.Print("Err: write output file     <%s>.\n", state.output_path.c_str());
    return false;
  }
  return true;
}

}  // namespace linker
