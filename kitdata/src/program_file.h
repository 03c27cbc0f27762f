// Device program files (bin/<n>x<p>/Z<n><c><p>.pgm): the first part of every image the
// workbench builds. Layout, all of it little-endian:
//   offset 0   ImageHeader: "_Nzz", 2 reserved bytes, image_base, cipher_start, cipher_end,
//              16 reserved bytes (0xFF)
//   offset 32  header text up to image_base: the chip family code first, then free text, in
//              byte pairs; 0xFF 0xFF pairs fill the rest
//   ROM 0      system-information block: level I (16 bytes) or level II (44 bytes, frequency
//              adjustment marker 0xF0, F, ~F at L-14..L-12); checksum word left 0 for the linker
//   ROM start  the device program, enciphered block by block from cipher_start (the block
//              length rounded up to 8) to cipher_end
//   ...        0xFF up to Offset, the 32 parameter bytes below Offset among them
// The file is exactly image_base + Offset bytes long.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "block_cipher.h"
#include "device_table.h"

namespace kitdata {

inline constexpr std::int16_t kProgramImageBase = 0x80;

// The two builds of each device program: the compression code of the file name and its name.
struct Codec {
  char code;  // '2' or '7'
  const char* name;
};
inline constexpr Codec kCodecs[] = {{'2', "4-bit ADPCM"}, {'7', "5-bit u-Law"}};

// "Z" + digit + compression code + pack number + ".pgm", e.g. "Z121.pgm".
std::string ProgramFileName(const Device& device, const DeviceFolder& folder, const Codec& codec);

// Block length L of the device's system-information level.
int SysInfoLength(const Device& device);

std::vector<std::uint8_t> BuildProgramFile(const Device& device, const DeviceFolder& folder,
                                           const Codec& codec, const BlockEncipher& encipher);

}  // namespace kitdata
