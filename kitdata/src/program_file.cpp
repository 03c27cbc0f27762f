#include "program_file.h"

#include <algorithm>

namespace kitdata {
namespace {

constexpr int kParameterBytes = 32;

void PutLe16(std::vector<std::uint8_t>& bytes, size_t at, std::uint32_t value) {
  bytes[at] = static_cast<std::uint8_t>(value);
  bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void PutLe32(std::vector<std::uint8_t>& bytes, size_t at, std::uint32_t value) {
  PutLe16(bytes, at, value & 0xFFFF);
  PutLe16(bytes, at + 2, value >> 16);
}

std::string HeaderText(const Device& device, const DeviceFolder& folder, const Codec& codec) {
  std::string text = device.family + " " + device.symbol + " " + folder.mode->entry + " " +
                     codec.name + " device program V1.0";
  if (text.size() % 2 != 0) text += ' ';  // the text is read in byte pairs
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

std::string ProgramFileName(const Device& device, const DeviceFolder& folder,
                            const Codec& codec) {
  return std::string("Z") + device.digit + codec.code +
         std::to_string(folder.mode->pack_number) + ".pgm";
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

  const char magic[] = {'_', 'N', 'z', 'z'};
  std::copy(std::begin(magic), std::end(magic), file.begin());
  PutLe16(file, 4, 0);
  PutLe16(file, 6, base);
  PutLe32(file, 8, cipher_start);
  PutLe32(file, 12, cipher_end);
  const std::string text = HeaderText(device, folder, codec);
  std::copy_n(text.begin(), std::min(text.size(), base - 32), file.begin() + 32);

  // System-information block: length word, then what the chip's boot reads (pack number,
  // compression code, Offset), the level II frequency adjustment, and a zero checksum word.
  std::uint8_t* rom = file.data() + base;
  std::fill(rom, rom + block_length, 0x00);
  rom[0] = static_cast<std::uint8_t>(block_length / 2);
  rom[2] = static_cast<std::uint8_t>(folder.mode->pack_number);
  rom[3] = static_cast<std::uint8_t>(codec.code - '0');
  rom[4] = static_cast<std::uint8_t>(folder.offset);
  rom[5] = static_cast<std::uint8_t>(folder.offset >> 8);
  if (device.level == 2) {
    rom[block_length - 14] = 0xF0;
    rom[block_length - 13] = static_cast<std::uint8_t>(device.freq_adjust);
    rom[block_length - 12] = static_cast<std::uint8_t>(~device.freq_adjust);
  }
  std::fill(rom + block_length, rom + cipher_start, 0xFF);

  const std::vector<std::uint8_t> program =
      DeviceProgram(device, folder, codec, cipher_end - cipher_start);
  for (std::uint32_t at = cipher_start; at < cipher_end; at += 8) {
    encipher(program.data() + (at - cipher_start), rom + at, static_cast<std::int32_t>(at + 8));
  }
  return file;
}

}  // namespace kitdata
