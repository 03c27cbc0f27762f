// Reading a compiled section from a file: from a DAT image (through the cipher reader, at
// whatever Offset the device uses) or from a compiled-section file, and the errors, each naming
// the file.
#include "chipdecode/chip_file.h"

#include <gtest/gtest.h>

#include <string>

#include "image_test_files.h"
#include "section_bytes.h"
#include "test_key.h"

namespace chipdecode {
namespace {

using chipdecode_testing::Bytes;
using chipdecode_testing::SectionLayout;

SectionLayout SmallLayout(std::uint32_t offset) {
  SectionLayout layout;
  layout.offset = offset;
  layout.eq01 = 1;
  layout.decode_table = chipdecode_testing::StandardEq01Table();
  layout.sections = {
      {1, {{VoiceKind::kPcm, true, 125, 0, 4}, {VoiceKind::kEq01, false, 62, 4, 8}}}};
  layout.voice_data = {1, 2, 3, 4, 0xBA, 0xF0, 0x78, 0x18, 0x3E};
  return layout;
}

// A level II image: device program enciphered from ROM 48 to 0x400, the section at offset.
// A decoy at ROM 0x200 looks like a section header but its tables are wrong.
Bytes DatWithSection(std::uint32_t offset) {
  image_testing::ImageLayout image;
  image.rom = image_testing::LevelTwoRom(offset);
  image.cipher_start = 48;
  image.cipher_end = 0x400;
  const Bytes decoy = chipdecode_testing::SectionBytes(SmallLayout(0x200));
  std::copy(decoy.begin(), decoy.begin() + 48, image.rom.begin() + 0x200);
  const Bytes section = chipdecode_testing::SectionBytes(SmallLayout(offset));
  image.rom.insert(image.rom.end(), section.begin(), section.end());
  return image_testing::ImageBytes(image);
}

class ChipFileTest : public testing::Test {
 protected:
  void SetUp() override { image_testing::UseContext(TestCipherContext()); }
  image_testing::TempDir folder_;
};

class DatOffsets : public ChipFileTest, public testing::WithParamInterface<std::uint32_t> {};

// The image does not store Offset: the section is found wherever the device put it, past the
// enciphered program and the decoy.
TEST_P(DatOffsets, FindsTheSectionAtTheDevicesOffset) {
  const std::string path = folder_.File("voices.dat");
  image_testing::WriteBytes(path, DatWithSection(GetParam()));
  ChipFile chip;
  std::string error;
  ASSERT_TRUE(ReadChipFile(path, chip, error, &TestCipherContext())) << error;
  EXPECT_TRUE(chip.is_image);
  EXPECT_EQ(chip.image.level, 2);
  EXPECT_EQ(chip.image.header_text, "_Nzz42");
  EXPECT_EQ(chip.section.offset, GetParam());
  ASSERT_EQ(chip.section.sections.size(), 1u);
  std::vector<std::uint8_t> samples;
  ASSERT_TRUE(DecodeEntry(chip.section, chip.section.sections[0].entries[1], samples, error))
      << error;
  EXPECT_EQ(samples, (Bytes{0, 255, 128, 127, 129, 54, 199, 99}));
}

INSTANTIATE_TEST_SUITE_P(Offsets, DatOffsets, testing::Values(0x600u, 0x800u, 0xA00u, 0xC00u));

TEST_F(ChipFileTest, ReadsACompiledSectionFileAtItsOwnAddress) {
  const std::string path = folder_.File("Script.qv7");
  image_testing::WriteBytes(path, chipdecode_testing::SectionBytes(SmallLayout(0x800)));
  ChipFile chip;
  std::string error;
  ASSERT_TRUE(ReadChipFile(path, chip, error, &TestCipherContext())) << error;
  EXPECT_FALSE(chip.is_image);
  EXPECT_EQ(chip.section.offset, 0x800u);
  EXPECT_EQ(chip.section.sections[0].entries[0].sample_count, 4u);
}

struct BadFile {
  const char* name;
  Bytes (*make)();  // null: nothing is written at the path; called once the test key is in use
  const char* error;
};

class BadFiles : public ChipFileTest, public testing::WithParamInterface<BadFile> {};

TEST_P(BadFiles, AreRefusedWithTheFileAndTheReason) {
  const std::string path = folder_.File(GetParam().name);
  if (GetParam().make != nullptr)
    image_testing::WriteBytes(path, GetParam().make());
  ChipFile chip;
  std::string error;
  EXPECT_FALSE(ReadChipFile(path, chip, error, &TestCipherContext()));
  EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
  EXPECT_NE(error.find(GetParam().error), std::string::npos) << error;
}

Bytes DatWithoutSection() {
  Bytes bytes = DatWithSection(0x600);
  bytes.resize(bytes.size() - 100);
  return bytes;
}

Bytes ImageWithBadRegion() {
  Bytes bytes = DatWithSection(0x600);
  bytes[12] = 0x03;  // cipher_end - cipher_start no longer a multiple of 8
  return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadFiles,
    testing::Values(
        BadFile{"missing.dat", nullptr, "no such file"},
        BadFile{"short.qv7", [] { return Bytes(47, 0xFF); },
                "47 bytes are fewer than the 48-byte header"},
        BadFile{"garbage.qv7", [] { return Bytes(200, 0x11); },
                "is not a valid compiled-section file: header byte 3"},
        BadFile{"cut.dat", DatWithoutSection,
                "holds no compiled section (no section header whose section table address is its "
                "own ROM address + 48); the one at ROM address 0x000200: "},
        BadFile{"region.dat", ImageWithBadRegion, "is not a valid DAT image"}),
    [](const testing::TestParamInfo<BadFile>& info) {
      std::string name = info.param.name;
      return name.substr(0, name.find('.'));
    });

TEST_F(ChipFileTest, RefusesAFolder) {
  ChipFile chip;
  std::string error;
  EXPECT_FALSE(ReadChipFile(folder_.File(""), chip, error, &TestCipherContext()));
  EXPECT_NE(error.find("is not a regular file"), std::string::npos) << error;
}

}  // namespace
}  // namespace chipdecode
