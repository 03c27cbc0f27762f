#include "program_file.h"

#include <algorithm>

#include "image/image_format.h"

namespace kitdata {
namespace {

constexpr int kParameterBytes = 32;

std::string HeaderText(const Device& device, const DeviceFolder& folder, const Codec& codec) {
  std::string text = device.family + " " + device.symbol + " " + folder.mode->entry + " " +
                     codec.name + " device program V1.0";
  if (text.size() % 2 != 0)
    text += ' ';  // the text is read in byte pairs
  return text;
}

// A deterministic stand-in for the chip's mask program: a descriptor and a byte stream from a
// small xorshift generator seeded by device, mode and codec, so each file differs.
std::vector<std::uint8_t> DeviceProgram(const Device& device, const DeviceFolder& folder,
                                        const Codec& codec, size_t length) {
  std::vector<std::uint8_t> program(length, 0);
  const std::string descriptor = "VOXPGM" + folder.name + codec.code;
  std::copy_n(descriptor.begin(), std::min(descriptor.size(), length), program.begin());
  std::uint32_t state = 0x9E3779B9u ^ (static_cast<std::uint32_t>(device.digit) << 16) ^
                        (static_cast<std::uint32_t>(folder.mode->pack_number) << 8) ^
                        static_cast<std::uint32_t>(codec.code);
  for (size_t i = descriptor.size(); i < length; ++i) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    program[i] = static_cast<std::uint8_t>(state >> 11);
  }
  return program;
}

}  // namespace

std::string ProgramFileName(const Device& device, const DeviceFolder& folder, const Codec& codec) {
  return std::string("Z") + device.digit + codec.code + std::to_string(folder.mode->pack_number) +
         ".pgm";
}

int SysInfoLength(const Device& device) { return device.level == 2 ? 44 : 16; }

std::vector<std::uint8_t> BuildProgramFile(const Device& device, const DeviceFolder& folder,
                                           const Codec& codec, const BlockEncipher& encipher) {
  const size_t base = static_cast<size_t>(kProgramImageBase);
  const int block_length = SysInfoLength(device);
  const std::uint32_t cipher_start = static_cast<std::uint32_t>((block_length + 7) / 8 * 8);
  // The program ends a little below the parameter bytes, on a block boundary.
  const std::uint32_t cipher_end = (folder.offset - kParameterBytes - 32) / 8 * 8;
  std::vector<std::uint8_t> file(base + folder.offset, 0xFF);

  image::ImageHeader header;
  header.image_base = kProgramImageBase;
  header.cipher_start = static_cast<std::int32_t>(cipher_start);
  header.cipher_end = static_cast<std::int32_t>(cipher_end);
  header.reserved_tail.fill(0xFF);
  const auto header_bytes = image::EncodeImageHeader(header);
  std::copy(header_bytes.begin(), header_bytes.end(), file.begin());
  const std::string text = HeaderText(device, folder, codec);
  std::copy_n(text.begin(), std::min(text.size(), base - 32), file.begin() + 32);

  // System-information block: length word, the level II frequency adjustment and a zero
  // checksum word, plus what the chip's start-up code reads (pack number, compression code,
  // Offset) in bytes 2 to 5.
  std::uint8_t* rom = file.data() + base;
  const std::vector<std::uint8_t> block = image::BuildSysInfoBlock(
      static_cast<std::uint16_t>(block_length), device.level == 2 ? device.freq_adjust : -1);
  std::copy(block.begin(), block.end(), rom);
  rom[2] = static_cast<std::uint8_t>(folder.mode->pack_number);
  rom[3] = static_cast<std::uint8_t>(codec.code - '0');
  rom[4] = static_cast<std::uint8_t>(folder.offset);
  rom[5] = static_cast<std::uint8_t>(folder.offset >> 8);
  // The test area and the slave marker (L-10 to L-7) stay erased: the writer's write test and
  // "Slave" turn bits of them, and "Verify" accepts only 0x5A or 0xFF at L-8.
  if (block_length >= 10)
    std::fill(rom + block_length - 10, rom + block_length - 6, 0xFF);
  std::fill(rom + block_length, rom + cipher_start, 0xFF);

  const std::vector<std::uint8_t> program =
      DeviceProgram(device, folder, codec, cipher_end - cipher_start);
  for (std::uint32_t at = cipher_start; at < cipher_end; at += 8) {
    encipher(program.data() + (at - cipher_start), rom + at, static_cast<std::int32_t>(at + 8));
  }
  return file;
}

}  // namespace kitdata
