#include "device_table.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

namespace kitdata {
namespace {

constexpr const char* kModes =
    "[Mode01]\nName=Keys\nBit=1\nFixed=1\nLine0=a|b|c|d|e|f|g|h|i|j|k\nLine1=|||||||||x|\n"
    "[Mode02]\nName=Busy\nBit=2\nFixed=0\nLine0=a|b|c|d|e|f|g|h|i|j|k\nLine1=a|b|c|d|e|f|g|h|i|j|"
    "k\n"
    "[Mode05]\nName=Serial\nBit=16\nFixed=1\nLine0=a|b|c|d|e|f|g|h|i|j|k\nLine1=a|b|c|d|e|f|g|h|i|"
    "j|k\n"
    "[Mode08]\nName=Parallel\nBit=128\nFixed=1\nLine0=a|b|c|d|e|f|g|h|i|j|k\nLine1=a|b|c|d|e|f|g|h|"
    "i|j|k\n";
constexpr const char* kDevice =
    "[Z4]\nSymbol=eVOX85\nVout=3\nCout=1\nPack=17\nFamily=_Nzz85\nLevel=2\nFreqAdj=120\n"
    "[4x1]\nOffset=800\nMaxSec=6\n[4x5]\nOffset=0A00\nMaxSec=64\n";

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  // Only the first match changes, so MaxSec=6 hits [4x1] and leaves MaxSec=64 alone. A search
  // string that no longer matches leaves the text valid, and its row then fails at EXPECT_FALSE
  // instead of passing unnoticed.
  if (at != std::string::npos)
    text.replace(at, from.size(), to);
  return text;
}

TEST(DeviceTable, ReadsDevicesFoldersAndModes) {
  DeviceTable table;
  std::string error;
  ASSERT_TRUE(
      LoadDeviceTable(kitfiles::IniFile::FromText(std::string(kModes) + kDevice), table, error))
      << error;
  ASSERT_EQ(table.devices.size(), 1u);
  const Device& device = table.devices[0];
  EXPECT_EQ(device.section, "Z4");
  EXPECT_EQ(device.family, "_Nzz85");
  ASSERT_EQ(device.folders.size(), 2u);
  EXPECT_EQ(device.folders[0].name, "4x1");
  EXPECT_EQ(device.folders[1].name, "4x5");
  EXPECT_EQ(device.folders[1].offset, 0xA00u);
  EXPECT_EQ(device.folders[1].mode->entry, "Pack05");
  EXPECT_EQ(table.modes[0].line1[9], "x");  // empty cells keep their column
  // Vout=3 yields the three PWM levels and Cout=1 the DAC entry after them.
  EXPECT_EQ(VoiceOutputs(device),
            (std::vector<std::string>{"VOUT[PWM] - Level 1", "VOUT[PWM] - Level 2",
                                      "VOUT[PWM] - Level 3", "COUT[DAC]"}));
}

// Each row breaks one value the generated files depend on; the build must stop with a message
// naming the section instead of writing a kit that the workbench misreads.
struct BrokenTable {
  const char* what;
  const char* from;
  const char* to;
  const char* section;
};

// GoogleTest finds this by argument-dependent lookup; without it a failing row would be printed as
// raw bytes.
void PrintTo(const BrokenTable& row, std::ostream* out) { *out << row.what; }

class BrokenDeviceTable : public ::testing::TestWithParam<BrokenTable> {};

TEST_P(BrokenDeviceTable, IsRefusedNamingTheSection) {
  const BrokenTable& row = GetParam();
  DeviceTable table;
  std::string error;
  const std::string text = Replace(std::string(kModes) + kDevice, row.from, row.to);
  EXPECT_FALSE(LoadDeviceTable(kitfiles::IniFile::FromText(text), table, error)) << row.what;
  EXPECT_NE(error.find(row.section), std::string::npos) << row.what << ": " << error;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, BrokenDeviceTable,
    ::testing::Values(
        BrokenTable{"offset not hex", "Offset=800", "Offset=0x800", "[4x1]"},
        BrokenTable{"offset off the block grid", "Offset=800", "Offset=804", "[4x1]"},
        BrokenTable{"offset read as a name by the compiler", "Offset=800", "Offset=A00", "[4x1]"},
        BrokenTable{"folder missing", "[4x5]", "[4x6]", "[4x5]"},
        BrokenTable{"no groups", "MaxSec=6", "MaxSec=0", "[4x1]"},
        BrokenTable{"unknown family", "_Nzz85", "_Nzz99", "[Z4]"},
        BrokenTable{"level II without frequency", "FreqAdj=120", "FreqAdj=0", "[Z4]"},
        BrokenTable{"level III", "Level=2", "Level=3", "[Z4]"},
        BrokenTable{"no symbol", "Symbol=eVOX85", "Symbol=", "[Z4]"},
        BrokenTable{"renamed after the chip table was made", "Symbol=eVOX85", "Symbol=eVOX86",
                    "[Z4]"},
        BrokenTable{"no trigger mode", "Pack=17", "Pack=256", "[Z4]"},
        BrokenTable{"pin row too short", "Line0=a|b|c|d|e|f|g|h|i|j|k\nLine1=|",
                    "Line0=a|b\nLine1=|", "[Mode01]"},
        BrokenTable{"pin row too long", "Line1=|||||||||x|", "Line1=||||||||||x|", "[Mode01]"},
        BrokenTable{"mode bit differs", "Bit=16", "Bit=4", "[Mode05]"}),
    [](const ::testing::TestParamInfo<BrokenTable>& info) {
      std::string name = info.param.what;
      for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)))
          c = '_';
      }
      return name;
    });

TEST(DeviceTable, ShippedCatalogueLoads) {
  const std::optional<kitfiles::IniFile> ini =
      kitfiles::IniFile::Load(TEST_SOURCE_DIR "/../devices.ini");
  ASSERT_TRUE(ini);
  DeviceTable table;
  std::string error;
  ASSERT_TRUE(LoadDeviceTable(*ini, table, error)) << error;
  EXPECT_EQ(table.devices.size(), 5u);
}

}  // namespace
}  // namespace kitdata
