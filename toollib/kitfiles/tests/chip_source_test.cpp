#include "chip_source.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kitfiles/chip_table.h"

namespace kitfiles {
namespace {

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos)
    text.replace(at, from.size(), to);
  return text;
}

// The programs are built with kChips; the kit ships devices.ini. A table edited by hand, or a
// build that missed a change of the catalogue, shows here.
TEST(ChipSource, TheBuiltTableIsTheShippedCatalogue) {
  const std::optional<IniFile> catalogue = IniFile::Load(KIT_DEVICE_CATALOGUE);
  ASSERT_TRUE(catalogue);
  std::vector<ChipSource> chips;
  std::string error;
  ASSERT_TRUE(ReadChipSource(*catalogue, chips, error)) << error;
  ASSERT_EQ(chips.size(), kChips.size());
  for (size_t i = 0; i < chips.size(); ++i) {
    const ChipSource& source = chips[i];
    const Chip& built = kChips[i];
    EXPECT_EQ(source.part_code, built.part_code);
    EXPECT_EQ(source.command_id, built.command_id) << source.part_code;
    EXPECT_EQ(source.size, built.Size()) << source.part_code;
    EXPECT_EQ(source.label, built.label) << source.part_code;
    EXPECT_EQ(source.detection_byte, built.detection_byte) << source.part_code;
    EXPECT_EQ(source.second_identification_byte, built.second_identification_byte);
    EXPECT_EQ(source.family_code, built.family_code) << source.part_code;
    EXPECT_EQ(source.section, built.section) << source.part_code;
    EXPECT_EQ(source.device_name, built.device_name) << source.part_code;
  }
}

constexpr const char* kTwoChips =
    "[Chip1]\nPartCode=EVX0001\nCommandId=0x80\nSize=4096\nLabel=\"  A  \"\nDetection=\n"
    "SecondId=0x00\nFamily=_Nzz10\n"
    "[Chip2]\nPartCode=EVX0002\nCommandId=0x81\nSize=8192\nLabel=\"  B  \"\nDetection=0x18\n"
    "SecondId=0x21\nFamily=_Nzz21\n"
    "[Z2]\nSymbol=eVOX21\nFamily=_Nzz21\n";

TEST(ChipSource, ReadsChipsInOrderWithTheirDevices) {
  std::vector<ChipSource> chips;
  std::string error;
  ASSERT_TRUE(ReadChipSource(IniFile::FromText(kTwoChips), chips, error)) << error;
  ASSERT_EQ(chips.size(), 2u);
  EXPECT_EQ(chips[0].label, "  A  ") << "the quotes keep the blanks";
  EXPECT_FALSE(chips[0].detection_byte);
  EXPECT_EQ(chips[0].section, "");
  EXPECT_EQ(chips[1].detection_byte, 0x18);
  EXPECT_EQ(chips[1].section, "Z2");
  EXPECT_EQ(chips[1].device_name, "eVOX21");
  const std::string header = ChipRowsHeader(chips);
  EXPECT_NE(header.find("{\"EVX0002\", 0x81, 0x1FFF, \"  B  \", 0x18, 0x21, \"_Nzz21\", \"Z2\", "
                        "\"eVOX21\"}"),
            std::string::npos)
      << header;
  EXPECT_NE(header.find("kDefaultChip = kChips[1]"), std::string::npos) << "the largest";
}

TEST(ChipSource, RefusesASourceThatMakesALookUpAmbiguousNamingTheSection) {
  struct Broken {
    const char* what;
    const char* from;
    const char* to;
    const char* section;
  };
  const Broken rows[] = {
      {"part code twice", "EVX0002", "EVX0001", "[Chip2]"},
      {"part code too short", "EVX0002", "EVX02", "[Chip2]"},
      {"detection byte twice", "Detection=\n", "Detection=0x18\n", "[Chip2]"},
      {"family code begins another", "Family=_Nzz21\n[Z2]", "Family=_Nzz101\n[Z2]", "[Chip1]"},
      {"command id beyond a byte", "CommandId=0x81", "CommandId=0x181", "[Chip2]"},
      {"no size", "Size=8192\n", "", "[Chip2]"},
      {"device of no chip", "Symbol=eVOX21\nFamily=_Nzz21", "Symbol=eVOX21\nFamily=_Nzz42", "[Z2]"},
      {"two devices of one chip", "[Z2]", "[Z1]\nSymbol=eVOX10\nFamily=_Nzz21\n[Z2]", "[Z2]"},
      {"quote in a label", "\"  B  \"", "\"  \"B  \"", "[Chip2]"},
  };
  for (const Broken& row : rows) {
    std::vector<ChipSource> chips;
    std::string error;
    EXPECT_FALSE(
        ReadChipSource(IniFile::FromText(Replace(kTwoChips, row.from, row.to)), chips, error))
        << row.what;
    EXPECT_NE(error.find(row.section), std::string::npos) << row.what << ": " << error;
  }
}

// A device renamed in the catalogue reaches every program through the generated table: the
// writer's chip names and notes, the emulator and the workbench all read kChips.
TEST(ChipSource, ARenamedDeviceIsWhatTheGeneratorWrites) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("chipgen_test_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::filesystem::path catalogue = folder / "devices.ini";
  const std::filesystem::path header = folder / "chip_rows.h";
  std::ofstream(catalogue, std::ios::binary)
      << Replace(ReadText(KIT_DEVICE_CATALOGUE), "Symbol=eVOX21", "Symbol=eVOX22");
  const std::string command =
      std::string(CHIPGEN) + " '" + catalogue.string() + "' '" + header.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const std::string rows = ReadText(header);
  std::filesystem::remove_all(folder);
  EXPECT_NE(rows.find("\"_Nzz21\", \"Z2\", \"eVOX22\"}"), std::string::npos) << rows;
  EXPECT_EQ(rows.find("eVOX21"), std::string::npos) << rows;
}

TEST(ChipSource, GeneratorRefusesABrokenCatalogueAndWritesNothing) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("chipgen_bad_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::filesystem::path catalogue = folder / "devices.ini";
  const std::filesystem::path header = folder / "chip_rows.h";
  std::ofstream(catalogue, std::ios::binary)
      << Replace(ReadText(KIT_DEVICE_CATALOGUE), "PartCode=EVX2104", "PartCode=EVX1004");
  const std::string command =
      std::string(CHIPGEN) + " '" + catalogue.string() + "' '" + header.string() + "' 2>/dev/null";
  EXPECT_NE(std::system(command.c_str()), 0);
  EXPECT_FALSE(std::filesystem::exists(header));
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace kitfiles
