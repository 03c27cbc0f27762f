// What the build left in the program folder, read the way the workbench and tools read it.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "check_list.h"
#include "cipher/cipher.h"
#include "device_table.h"
#include "image/image_format.h"
#include "image_reading.h"
#include "kitfiles/file_sum.h"
#include "kitfiles/ini_file.h"

namespace kitdata {
namespace {

namespace fs = std::filesystem;

// The shipped key, loaded once by the suite.
cipher::CipherContext& KitContext() {
  static cipher::CipherContext context;
  return context;
}

// Reads a device program file as voxgen does: a valid header, a known system-information
// level, and an enciphered region that deciphers with the shipped key to the program, whose
// descriptor names the compression build.
void ExpectReadableProgram(const fs::path& path, std::int32_t offset, char codec) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  image::ImageHeader header;
  ASSERT_TRUE(image::ReadImageHeader(file, header));
  const image::SysInfoSummary summary = image::ExamineImage(
      KitContext(), file, header, offset, image::FirstReadAfterLength::kAlignToBlock);
  EXPECT_NE(summary.level, -1);
  EXPECT_EQ(summary.freq_defined, summary.level == 2 ? 1 : 0);
  EXPECT_GE(header.cipher_start, (summary.length + 7) / 8 * 8);
  EXPECT_LE(header.cipher_end, offset - 32);
  std::uint8_t program[16] = {};
  std::fseek(file, header.image_base + header.cipher_start, SEEK_SET);
  EXPECT_EQ(cipher::read_image_bytes(KitContext(), program, sizeof program, file, header.image_base,
                                     header.cipher_start, header.cipher_end),
            sizeof program);
  std::fclose(file);
  EXPECT_EQ(std::string(program, program + 6), "VOXPGM");
  EXPECT_EQ(program[9], codec);
}

class KitFolder : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setup = kitfiles::IniFile::Load(KIT_DIR "/setup.ini");
    ASSERT_TRUE(setup) << "no setup.ini in " << KIT_DIR;
    std::string error;
    ASSERT_TRUE(cipher::LoadCipherContext(KIT_BIN_DIR "/cipher.key", KitContext(), error)) << error;
  }
  static inline std::optional<kitfiles::IniFile> setup;
  const fs::path kit_ = KIT_DIR;
};

TEST_F(KitFolder, SystemSectionHoldsWhatTheWorkbenchReads) {
  EXPECT_TRUE(fs::is_regular_file(kit_ / "Language" / setup->ReadString("System", "Language", "")));
  EXPECT_FALSE(setup->ReadString("System", "SwVer", "").empty());
  EXPECT_EQ(setup->Find("System", "DbgMode"), std::optional<std::string>("0"));
  EXPECT_EQ(setup->Find("System", "SysChk"), std::optional<std::string>("1"));
  EXPECT_EQ(setup->Find("System", "PrtSysFail"), std::optional<std::string>("0"));
  EXPECT_EQ(setup->Find("System", "FwVer"), std::optional<std::string>(KIT_FW_VER));
  EXPECT_TRUE(fs::is_directory(kit_ / "temp"));
  std::set<std::string> names;
  for (const char* entry : {"Pack01", "Pack02", "Pack05", "Pack08"}) {
    names.insert(setup->ReadString("PackName", entry, ""));
  }
  EXPECT_EQ(names.size(), 4u);  // the mode list is matched by text, so names must differ
  EXPECT_FALSE(names.contains(""));
}

// Sizes from the chip table; Z4 and Z6 must offer every voice output the parameter table names.
TEST_F(KitFolder, DeviceSectionsMatchTheChipFamilies) {
  struct Expected {
    const char* section;
    long long size;
    int min_vout;
  };
  for (const Expected& row :
       {Expected{"Z1", 32768, 1}, Expected{"Z2", 65536, 1}, Expected{"Z3", 131072, 1},
        Expected{"Z4", 262144, 3}, Expected{"Z6", 1048576, 6}}) {
    SCOPED_TRACE(row.section);
    EXPECT_FALSE(setup->ReadString(row.section, "Symbol", "").empty());
    EXPECT_EQ(setup->ReadInteger(row.section, "Size", 0), row.size);
    EXPECT_GE(setup->ReadInteger(row.section, "Vout", 0), row.min_vout);
    EXPECT_EQ(setup->ReadInteger(row.section, "Cout", 0), 1);
    EXPECT_NE(setup->ReadInteger(row.section, "Pack", 0) & 0x93, 0);
  }
}

// Every offered pair of device and trigger mode has its folder with description file,
// application note and both device program files, and each program file is an image of the
// right family that ends exactly at the folder's Offset.
TEST_F(KitFolder, EveryDeviceFolderIsComplete) {
  int folders = 0;
  for (char digit = '0'; digit <= '9'; ++digit) {
    const std::string section = std::string("Z") + digit;
    if (setup->ReadString(section, "Symbol", "").empty())
      continue;
    for (const TriggerModeSlot& mode : kTriggerModeSlots) {
      if ((setup->ReadInteger(section, "Pack", 0) & mode.bit) == 0)
        continue;
      const std::string pack = std::to_string(mode.pack_number);
      const std::string name = std::string(1, digit) + "x" + pack;
      SCOPED_TRACE(name);
      ++folders;
      const fs::path folder = kit_ / "bin" / name;
      const std::optional<kitfiles::IniFile> description =
          kitfiles::IniFile::Load((folder / (name + ".ini")).string());
      ASSERT_TRUE(description);
      const std::string offset_text = description->ReadString("Global", "Offset", "");
      const std::optional<long long> offset = kitfiles::ParseHexDigits(offset_text);
      ASSERT_TRUE(offset);
      // The voice script carries it as "<Offset>h": a leading letter would make it a name.
      EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(offset_text[0]))) << offset_text;
      EXPECT_GE(description->ReadInteger("Global", "MaxSec", 0), 1);
      EXPECT_EQ(description->FindSection("Line0")->entries.size(), 11u);
      EXPECT_EQ(description->FindSection("Line1")->entries.size(), 11u);

      const std::vector<std::uint8_t> pdf = testing::ReadFileBytes(folder / ("Z" + name + ".pdf"));
      ASSERT_GT(pdf.size(), 1000u);
      EXPECT_EQ(std::string(pdf.begin(), pdf.begin() + 5), "%PDF-");
      EXPECT_NE(std::string(pdf.end() - 16, pdf.end()).find("%%EOF"), std::string::npos);

      for (char codec : {'2', '7'}) {
        const fs::path path = folder / (std::string("Z") + digit + codec + pack + ".pgm");
        SCOPED_TRACE(path.filename().string());
        const std::vector<std::uint8_t> program = testing::ReadFileBytes(path);
        ASSERT_GE(program.size(), 32u);
        EXPECT_EQ(program.size(), testing::Le16(program, 6) + *offset);
        EXPECT_EQ(testing::SectionOfHeader(program), section);
        ExpectReadableProgram(path, static_cast<std::int32_t>(*offset), codec);
      }
    }
  }
  EXPECT_GE(folders, 5);
}

// The start-up check passes only with more than five entries whose sums match the files.
TEST_F(KitFolder, CheckListMatchesTheBuiltFiles) {
  const std::optional<kitfiles::IniFile> list = kitfiles::IniFile::Load(KIT_BIN_DIR "/ChkList.ini");
  ASSERT_TRUE(list);
  const long long count = list->ReadInteger("Info", "FileNo", 0);
  EXPECT_GT(count, 5);
  std::set<std::string> listed;
  for (long long i = 1; i <= count; ++i) {
    const std::string section = "File." + std::to_string(i);
    const std::string path = list->ReadString(section, "FilePath", "");
    ASSERT_EQ(path.rfind('/', 0), 0u) << section;
    const std::optional<std::uint32_t> sum = kitfiles::FileSum24(KIT_DIR "/bin" + path);
    ASSERT_TRUE(sum) << path;
    EXPECT_EQ(list->ReadInteger(section, "ChkCode", 0), static_cast<long long>(*sum)) << path;
    EXPECT_GT(*sum, 0u);
    listed.insert(path);
  }
  EXPECT_EQ(listed.size(), static_cast<size_t>(count));
  for (const char* tool : {"/qv7gen", "/voxgen", "/voxchk", "/voxdump", "/voxconv", "/voxwriter",
                           // The updater's name carries the firmware release.
                           "/Update" KIT_FW_VER,  // NOLINT(bugprone-suspicious-missing-comma)
                           "/../Velmora_Sound_Compiler"}) {
    if (fs::exists(KIT_DIR "/bin" + std::string(tool))) {
      EXPECT_TRUE(listed.contains(tool)) << tool << " is built but not checked";
    }
  }
  EXPECT_TRUE(listed.contains("/Play.wav"));
}

}  // namespace
}  // namespace kitdata
