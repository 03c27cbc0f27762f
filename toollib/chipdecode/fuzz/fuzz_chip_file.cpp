// Fuzzes the chip file reader: raw bytes as a compiled-section file or a DAT image, and sections
// built from the input with a few bytes then overwritten, so most runs get past the header into
// the tables and the voice data. Every voice found is decoded.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "chipdecode/chip_file.h"
#include "image/image_format.h"
#include "kitformat/compiled_section_layout.h"
#include "test_key.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t Next() { return position_ < size_ ? data_[position_++] : 0; }
  Bytes Rest() { return Bytes(data_ + position_, data_ + size_); }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t position_ = 0;
};

void PutLe(Bytes& bytes, std::size_t position, std::uint64_t value, int width) {
  for (int i = 0; i < width; ++i)
    bytes[position + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A section laid out from the input: its counts, widths, flags and lengths, then the rest of the
// input as voice data, then up to four single-byte changes anywhere.
Bytes BuiltSection(Input& input, std::uint32_t offset) {
  const int width = 1 + input.Next() % 4;
  const auto entry_size = static_cast<std::size_t>(kitformat::GroupEntrySize(width));
  const std::size_t sections = input.Next() % 6;
  std::vector<std::size_t> counts;
  std::size_t entries = 0;
  for (std::size_t s = 0; s < sections; ++s) {
    counts.push_back(input.Next() % 4);
    entries += counts.back();
  }
  const std::uint32_t section_table = offset + 48;
  const auto group_tables = static_cast<std::uint32_t>(section_table + 4 * sections);
  const auto voice_data = static_cast<std::uint32_t>(group_tables + entries * entry_size);
  Bytes bytes(voice_data - offset, 0);
  bytes[0] = input.Next() & 0x80;
  bytes[3] = bytes[8] = bytes[12] = 0xFF;
  bytes[4] = input.Next() & 1;
  PutLe(bytes, 5, section_table, 3);
  PutLe(bytes, 9, group_tables, 3);
  PutLe(bytes, 13, voice_data, 3);
  for (std::size_t i = 16; i < 48; ++i)
    bytes[i] = input.Next();
  std::uint32_t table = group_tables;
  for (std::size_t s = 0; s < sections; ++s) {
    bytes[48 + 4 * s] = input.Next() & 7;
    PutLe(bytes, 49 + 4 * s, table, 3);
    for (std::size_t e = 0; e < counts[s]; ++e) {
      const std::size_t position = table - offset + e * entry_size;
      static constexpr std::uint8_t kKinds[] = {0, 1, 2, 4};
      const std::uint8_t choice = input.Next();
      bytes[position] = static_cast<std::uint8_t>(kKinds[choice % 4] | (choice & 0x40) |
                                                  (e + 1 == counts[s] ? 0x80 : 0));
      bytes[position + 1] = input.Next();
      PutLe(bytes, position + 2, voice_data + input.Next(), width);
      PutLe(bytes, position + 2 + static_cast<std::size_t>(width),
            (std::uint64_t{1} << (8 * width)) - input.Next() * 3u, width);
    }
    table += static_cast<std::uint32_t>(counts[s] * entry_size);
  }
  const int changes = input.Next() % 5;
  std::vector<std::pair<std::size_t, std::uint8_t>> edits;
  edits.reserve(static_cast<std::size_t>(changes));
  for (int i = 0; i < changes; ++i)
    edits.emplace_back(input.Next() | input.Next() << 8, input.Next());
  const Bytes data = input.Rest();
  bytes.insert(bytes.end(), data.begin(), data.end());
  for (const auto& [position, value] : edits)
    if (position < bytes.size())
      bytes[position] = value;
  return bytes;
}

// A plain DAT image (no enciphered region unless the input asks for one) holding rom.
Bytes ImageAround(const Bytes& rom, std::uint8_t region) {
  image::ImageHeader header;
  header.image_base = 48;
  header.cipher_start = 16;
  header.cipher_end = 16 + 8 * (region % 4);
  const auto head = image::EncodeImageHeader(header);
  Bytes bytes(head.begin(), head.end());
  const char text[] = "_Nzz42 fuzz image";
  bytes.insert(bytes.end(), text, text + 16);
  bytes.insert(bytes.end(), rom.begin(), rom.end());
  return bytes;
}

void ReadAndDecode(const Bytes& bytes) {
  if (bytes.empty())
    return;
  std::FILE* file = fmemopen(const_cast<std::uint8_t*>(bytes.data()), bytes.size(), "rb");
  if (file == nullptr)
    return;
  chipdecode::ChipFile chip;
  std::string error;
  if (chipdecode::ReadChipFile(file, chip, error, &TestCipherContext())) {
    std::vector<std::uint8_t> samples;
    for (const chipdecode::Section& section : chip.section.sections)
      for (const chipdecode::GroupEntry& entry : section.entries)
        if (entry.sample_count <= (1u << 20))
          chipdecode::DecodeEntry(chip.section, entry, samples, error);
  }
  std::fclose(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input input(data, size);
  const std::uint8_t mode = input.Next();
  switch (mode % 4) {
    case 0:
      ReadAndDecode(input.Rest());
      break;
    case 1:
      ReadAndDecode(ImageAround(input.Rest(), mode >> 2));
      break;
    case 2:
      ReadAndDecode(BuiltSection(input, 0x600));
      break;
    default: {
      // A section at a ROM address inside the image, after some device program bytes.
      const std::uint32_t offset = 64 + 8u * (mode >> 2);
      Bytes rom(offset, 0x5A);
      const Bytes section = BuiltSection(input, offset);
      rom.insert(rom.end(), section.begin(), section.end());
      ReadAndDecode(ImageAround(rom, mode >> 4));
      break;
    }
  }
  return 0;
}
