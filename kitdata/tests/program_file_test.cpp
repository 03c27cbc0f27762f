/*
 * Builds device program files in memory from the shipped devices.ini and checks their bytes
 * against the image layout. ShippedTable supplies the devices, and RecordingCipher stands in for
 * the real cipher: it notes the position of each block and changes the bytes in a reversible way.
 * The layout test can thus compare the enciphered region given in the header with the blocks the
 * builder really enciphered.
 */
#include "program_file.h"

#include <gtest/gtest.h>

#include <map>

#include "image_reading.h"

namespace kitdata {
namespace {

using testing::Le16;
using testing::Le32;

DeviceTable ShippedTable() {
  DeviceTable table;
  std::string error;
  const std::optional<kitfiles::IniFile> ini =
      kitfiles::IniFile::Load(TEST_SOURCE_DIR "/../devices.ini");
  // ASSERT macros can't be used in a function that returns a value, so the failure is recorded
  // here and the caller still gets a table, possibly an empty one.
  if (!ini || !LoadDeviceTable(*ini, table, error))
    ADD_FAILURE() << "devices.ini: " << error;
  return table;
}

// Records every block the builder enciphers and marks it, so the test sees the region exactly.
struct RecordingCipher {
  std::map<std::int32_t, int> positions;
  BlockEncipher Function() {
    // The lambda holds a pointer to this object, which must outlive the returned function.
    return [this](const std::uint8_t* plain, std::uint8_t* out, std::int32_t position) {
      ++positions[position];
      for (int i = 0; i < 8; ++i)
        out[i] = static_cast<std::uint8_t>(plain[i] ^ 0x5A);
    };
  }
};

// One check per layout rule of the image format a device program file must keep; each would
// catch a generator change that makes voxgen, voxchk or the workbench misread the file.
TEST(ProgramFile, EveryShippedBuildKeepsTheImageLayout) {
  const DeviceTable table = ShippedTable();
  for (const Device& device : table.devices) {
    for (const DeviceFolder& folder : device.folders) {
      for (const Codec& codec : kCodecs) {
        SCOPED_TRACE(ProgramFileName(device, folder, codec));
        // A new recorder for each build, or positions of earlier builds would spoil the counts
        // below.
        RecordingCipher cipher;
        const std::vector<std::uint8_t> file =
            BuildProgramFile(device, folder, codec, cipher.Function());
        const size_t base = Le16(file, 6);
        ASSERT_EQ(file.size(), base + folder.offset);
        EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "_Nzz");
        const std::int32_t start = Le32(file, 8);
        const std::int32_t end = Le32(file, 12);
        EXPECT_EQ((end - start) % 8, 0);

        EXPECT_EQ(testing::SectionOfHeader(file), device.section);
        EXPECT_EQ(testing::HeaderTextPairs(file).rfind(device.family + " ", 0), 0u);

        const std::uint8_t* rom = file.data() + base;
        // The low 14 bits count 16-bit words: 22 words make 44 bytes, 8 make 16.
        const int length = 2 * ((rom[0] | rom[1] << 8) & 0x3FFF);
        EXPECT_EQ(length, device.level == 2 ? 44 : 16);
        if (device.level == 2) {
          EXPECT_EQ(rom[30], 0xF0);
          EXPECT_EQ(rom[31], device.freq_adjust);
          // The complement of the byte before it: 120 is 0x78, so 0x87 follows. The cast undoes
          // the promotion to int.
          EXPECT_EQ(rom[32], static_cast<std::uint8_t>(~device.freq_adjust));
        }
        // The length is rounded up to a whole block, so 44 requires a start of at least 48.
        EXPECT_GE(start, (length + 7) / 8 * 8);
        EXPECT_LE(end, static_cast<std::int32_t>(folder.offset) - 32);
        for (std::uint32_t at = folder.offset - 32; at < folder.offset; ++at) {
          ASSERT_EQ(rom[at], 0xFF) << "parameter byte " << at;
        }

        // A block's position is the offset of its end: a region from 48 to 64 gives 56 and 64, two
        // entries.
        ASSERT_EQ(cipher.positions.size(), static_cast<size_t>((end - start) / 8));
        EXPECT_EQ(cipher.positions.begin()->first, start + 8);
        EXPECT_EQ(cipher.positions.rbegin()->first, end);
        EXPECT_EQ(rom[start] ^ 0x5A, 'V');  // the program's descriptor, enciphered
      }
    }
  }
}

TEST(ProgramFile, CodecBuildsDifferAndNamesFollowTheFolder) {
  const DeviceTable table = ShippedTable();
  const Device& device = table.devices.front();
  const DeviceFolder& folder = device.folders.front();
  RecordingCipher cipher;
  // The expected names rely on Z1 with its mode 1 folder coming first in devices.ini.
  EXPECT_EQ(ProgramFileName(device, folder, kCodecs[0]), "Z121.pgm");
  EXPECT_EQ(ProgramFileName(device, folder, kCodecs[1]), "Z171.pgm");
  EXPECT_NE(BuildProgramFile(device, folder, kCodecs[0], cipher.Function()),
            BuildProgramFile(device, folder, kCodecs[1], cipher.Function()));
}

}  // namespace
}  // namespace kitdata
