#include "chipdecode/chip_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "cipher/cipher.h"
#include "image/image_format.h"

namespace chipdecode {
namespace {

constexpr std::size_t kReadChunk = 1 << 16;
// Even, so the pairs of HeaderText fill it exactly: the limit is tested before a pair is added,
// and 254 characters plus 2 make 256.
constexpr std::size_t kMaxHeaderText = 256;
// Each look-alike header costs a walk of its tables; a hostile image full of them is given up
// on after this many instead of taking quadratic time.
constexpr int kMaxSectionCandidates = 16;

// The size comes from seeking to the end, so the file must be seekable. An empty file succeeds
// with no bytes and is refused later for lacking the 48-byte header.
bool ReadWholeFile(std::FILE* file, std::vector<std::uint8_t>& bytes, std::string& error) {
  if (std::fseek(file, 0, SEEK_END) != 0) {
    error = "cannot be read";
    return false;
  }
  const long size = std::ftell(file);
  if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0) {
    error = "cannot be read";
    return false;
  }
  // Tested before the resize, so the limit also bounds the memory taken; a file of exactly that
  // size passes.
  if (size > kMaxChipFileSize) {
    error = "is larger than " + std::to_string(kMaxChipFileSize >> 20) +
            " MiB, more than any chip holds";
    return false;
  }
  bytes.resize(static_cast<std::size_t>(size));
  if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
    error = "cannot be read";
    return false;
  }
  return true;
}

bool StartsWithImageMagic(const std::vector<std::uint8_t>& bytes) {
  return bytes.size() >= image::kImageMagic.size() &&
         std::equal(image::kImageMagic.begin(), image::kImageMagic.end(), bytes.begin());
}

// The header text's character pairs (a pair holding 0xFF is filler); other bytes shown as '.'.
std::string HeaderText(const std::vector<std::uint8_t>& bytes, std::int16_t image_base) {
  std::string text;
  const std::size_t end = std::min<std::size_t>(bytes.size(), static_cast<std::size_t>(image_base));
  for (std::size_t i = image::kImageHeaderSize; i + 1 < end && text.size() < kMaxHeaderText;
       i += 2) {
    // Pairs are counted from the end of the fixed header, and one 0xFF drops its neighbour too: 41
    // 42 FF 43 gives "AB".
    if (bytes[i] == 0xFF || bytes[i + 1] == 0xFF)
      continue;
    for (std::uint8_t c : {bytes[i], bytes[i + 1]})
      text += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '.';
  }
  return text;
}

// ROM address 0 up to the end of the file, deciphered where the region says.
std::vector<std::uint8_t> ReadRom(const cipher::CipherContext& context, std::FILE* file,
                                  const image::ImageHeader& header) {
  std::vector<std::uint8_t> rom;
  if (std::fseek(file, header.image_base, SEEK_SET) != 0)
    return rom;
  std::vector<std::uint8_t> chunk(kReadChunk);
  for (;;) {
    const std::size_t delivered =
        cipher::read_image_bytes(context, chunk.data(), chunk.size(), file, header.image_base,
                                 header.cipher_start, header.cipher_end);
    if (delivered == 0)
      return rom;
    rom.insert(rom.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(delivered));
  }
}

// Tries every byte position, since no alignment of the header is assumed. rom[0] is ROM address 0,
// so a position is also the offset the section is parsed with. The first candidate that parses in
// full wins.
bool FindSection(const std::vector<std::uint8_t>& rom, CompiledSection& section,
                 std::string& error) {
  std::string first_reason;
  std::size_t first_at = 0;
  int candidates = 0;
  for (std::size_t position = 0; position + kSectionHeaderSize <= rom.size(); ++position) {
    if (!LooksLikeSectionHeader(rom, position, 0))
      continue;
    // Counted before parsing: the 16th candidate is still tried, the 17th ends the search.
    if (++candidates > kMaxSectionCandidates)
      break;
    std::string reason;
    if (ParseCompiledSection(std::span<const std::uint8_t>(rom).subspan(position),
                             static_cast<std::uint32_t>(position), section, reason))
      return true;
    if (first_reason.empty()) {
      first_reason = reason;
      first_at = position;
    }
  }
  error =
      "holds no compiled section (no section header whose section table address is its own "
      "ROM address + 48)";
  if (!first_reason.empty()) {
    char where[64];
    std::snprintf(where, sizeof where, "; the one at ROM address 0x%06zX: ", first_at);
    error += where + first_reason;
  }
  return false;
}

bool ReadImage(std::FILE* file, const std::vector<std::uint8_t>& bytes, ChipFile& chip,
               std::string& error, const cipher::CipherContext* given) {
  image::ImageHeader header;
  if (!image::ReadImageHeader(file, header)) {
    error =
        "is not a valid DAT image (short header, negative image base, or an enciphered "
        "region that is not a whole number of 8-byte blocks)";
    return false;
  }
  cipher::CipherContext kit_context;
  if (given == nullptr) {
    std::string reason;
    if (!cipher::LoadCipherContext("", kit_context, reason)) {
      error = "cannot be deciphered: " + reason;
      return false;
    }
  }
  const cipher::CipherContext& context = given != nullptr ? *given : kit_context;
  ImageSummary& summary = chip.image;
  summary.image_base = header.image_base;
  summary.cipher_start = header.cipher_start;
  summary.cipher_end = header.cipher_end;
  summary.header_text = HeaderText(bytes, header.image_base);
  const std::vector<std::uint8_t> rom = ReadRom(context, file, header);
  summary.rom_bytes = static_cast<std::uint32_t>(rom.size());
  const image::SysInfoSummary info =
      image::ExamineImage(context, file, header, static_cast<std::int32_t>(rom.size()),
                          image::FirstReadAfterLength::kWhole);
  summary.level = info.level;
  summary.sys_info_length = info.length;
  summary.frequency_defined = info.freq_defined != 0;
  summary.frequency_hz = info.freq_hz;
  chip.is_image = true;
  return FindSection(rom, chip.section, error);
}

bool ReadSectionFile(const std::vector<std::uint8_t>& bytes, ChipFile& chip, std::string& error) {
  std::uint32_t offset = 0;
  // The file's ROM address is worked out from its own section table address: 0x001030 puts the
  // header at 0x001000.
  if (!SectionFileOffset(bytes, offset)) {
    error = bytes.size() < kSectionHeaderSize
                ? "is neither a DAT image nor a compiled-section file: " +
                      std::to_string(bytes.size()) + " bytes are fewer than the 48-byte header"
                : "is neither a DAT image nor a compiled-section file: its section table "
                  "address is below 48";
    return false;
  }
  std::string reason;
  if (!ParseCompiledSection(bytes, offset, chip.section, reason)) {
    error = "is not a valid compiled-section file: " + reason;
    return false;
  }
  chip.is_image = false;
  return true;
}

}  // namespace

bool ReadChipFile(std::FILE* file, ChipFile& chip, std::string& error,
                  const cipher::CipherContext* context) {
  chip = ChipFile{};
  std::vector<std::uint8_t> bytes;
  if (!ReadWholeFile(file, bytes, error))
    return false;
  if (StartsWithImageMagic(bytes))
    return ReadImage(file, bytes, chip, error, context);
  return ReadSectionFile(bytes, chip, error);
}

bool ReadChipFile(const std::string& path, ChipFile& chip, std::string& error,
                  const cipher::CipherContext* context) {
  std::error_code status;
  if (!std::filesystem::is_regular_file(path, status)) {
    error = path + ": " +
            (std::filesystem::exists(path, status) ? "is not a regular file" : "no such file");
    return false;
  }
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    error = path + ": cannot be opened: " + std::strerror(errno);
    return false;
  }
  std::string reason;
  const bool read = ReadChipFile(file, chip, reason, context);
  std::fclose(file);
  if (!read)
    error = path + ": " + reason;
  return read;
}

}  // namespace chipdecode
