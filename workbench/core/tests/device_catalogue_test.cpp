/*
 * Checks how the device list, trigger modes, voice outputs, chip families, parameter bytes and
 * file names are derived from short setup texts and a few numbers. Most tests parse a setup text
 * held in memory or fill a DeviceEntry by hand, then compare the derived texts exactly. Those that
 * read a device description or the whole workbench settings use a scratch folder, either filled by
 * the test support or left empty to show the defaults. Expected texts are literal, so a changed
 * separator, blank or letter case fails.
 */
#include "core/device_catalogue.h"

#include <gtest/gtest.h>

#include "testing/test_support.h"

namespace workbench {
namespace {

IniFile SetupIni(const std::string& text) {
  IniFile file;
  file.Parse(text);
  return file;
}

// Catches gaps in the entry table and lookups that do not compare exactly.
TEST(DeviceCatalogueTest, FillsEntriesInSectionOrderWithoutGaps) {
  DeviceCatalogue catalogue;
  // The sections are given out of order, and Z0 has an empty Symbol. Entries must come out as Z1,
  // Z3, Z9, with no slot for Z0 or for the numbers between them, and Z10 must not be listed at
  // all.
  catalogue.Load(
      SetupIni("[Z0]\nSymbol=\n[Z3]\nSymbol=VX42\nSize=65536\n[Z1]\nSymbol=VX10\nSize=32768\n"
               "[Z9]\nSymbol=VX99\n[Z10]\nSymbol=Never\n"));
  ASSERT_EQ(catalogue.Entries().size(), 3u);
  EXPECT_EQ(catalogue.Entries()[0].section, "Z1");
  EXPECT_EQ(catalogue.Entries()[1].section, "Z3");
  // The index is the position in Entries(), not the section digit: Z3 stands second, so it gives
  // 1. An unknown symbol gives -1, and so does a known one in another letter case.
  EXPECT_EQ(catalogue.DeviceIndexOf("VX42"), 1);
  EXPECT_EQ(catalogue.DeviceIndexOf("vx42"), -1);
  EXPECT_EQ(catalogue.DeviceSectionOf("VX10"), "Z1");
  EXPECT_EQ(catalogue.DeviceSectionOf("none"), "");
  EXPECT_EQ(catalogue.DeviceSymbolOf("Z9"), "VX99");
  EXPECT_EQ(catalogue.DeviceSymbolOf("Z2"), "");
  EXPECT_EQ(catalogue.DeviceSizeOf("Z3"), 65536);
  // A section that was never loaded reports -1 as its size, while the text lookups report an empty
  // string.
  EXPECT_EQ(catalogue.DeviceSizeOf("Z2"), -1);
  EXPECT_EQ(catalogue.SupportedList(), "VX10/ VX42/ VX99");
}

TEST(DeviceCatalogueTest, TriggerModesFollowPackBitsInFixedOrder) {
  IniFile setup = SetupIni("[PackName]\nPack01=Key\nPack05=Serial\n");
  DeviceEntry entry;
  // 147 is 128 + 16 + 2 + 1, so bits 0, 1, 4 and 7 select Pack01, Pack02, Pack05 and Pack08.
  // Pack01 and Pack05 have names in the setup; the other two fall back to their key names.
  entry.pack = 147;
  EXPECT_EQ(TriggerModesOf(entry, setup),
            (std::vector<std::string>{"Key", "Pack02", "Serial", "Pack08"}));
  // 256 sets only bit 8, which lies beyond the eight packs, so no mode comes out.
  entry.pack = 256;
  EXPECT_TRUE(TriggerModesOf(entry, setup).empty());
  // The number is found backwards from the name: Serial is the value of Pack05, and the leading
  // zero is dropped.
  EXPECT_EQ(PackNumber(setup, "Serial"), "5");
  // A mode shown by its default name has no PackName value, so no number.
  EXPECT_EQ(PackNumber(setup, "Pack02"), "");
}

// Catches a device change that drops a trigger mode the new device offers too (named in another
// case), keeps one it does not offer, or keeps the old device's voice output.
TEST(DeviceCatalogueTest, DeviceChangeKeepsAnOfferedModeAndStartsAtTheFirstOutput) {
  const IniFile setup = SetupIni("[PackName]\nPack01=Key\nPack05=Serial\n");
  DeviceEntry entry;
  entry.pack = 0x11;  // Key and Serial
  entry.vout = 2;
  const struct {
    const char* before;
    const char* mode;
  } cases[] = {{"Serial", "Serial"}, {"SERIAL", "Serial"}, {"Pack08", "Key"}, {"", "Key"}};
  // "SERIAL" matches without regard to case, but the result takes the setup's spelling. Pack08
  // needs bit 7, which 0x11 does not have, so the first offered mode, Key, replaces it, as it does
  // for an empty text.
  for (const auto& c : cases) {
    const DeviceChangeSetting setting = SettingAfterDeviceChange(entry, setup, c.before);
    EXPECT_EQ(setting.trigger_mode, c.mode) << c.before;
    EXPECT_EQ(setting.voice_output, "VOUT[PWM] - Level 1") << c.before;
  }
  // With no pack bit set there is no first mode to fall back on, so even a mode named in the setup
  // gives an empty text.
  entry.pack = 0;
  entry.vout = 0;
  EXPECT_EQ(SettingAfterDeviceChange(entry, setup, "Key").trigger_mode, "");
}

TEST(DeviceCatalogueTest, VoiceOutputsListLevelsThenDac) {
  DeviceEntry entry;
  // vout is a count of PWM levels, so 3 lists levels 1 to 3; cout adds the DAC as one more line
  // after them.
  entry.vout = 3;
  entry.cout = true;
  EXPECT_EQ(VoiceOutputsOf(entry),
            (std::vector<std::string>{"VOUT[PWM] - Level 1", "VOUT[PWM] - Level 2",
                                      "VOUT[PWM] - Level 3", "COUT[DAC]"}));
}

TEST(DeviceCatalogueTest, FamilyCodesMapBothWays) {
  EXPECT_EQ(FamilyOfSection("Z6"), "_Nzz341");
  EXPECT_EQ(FamilyOfSection("Z5"), "");
  // Only the start of the text has to match a family code, so what follows "_Nzz341" is ignored. A
  // text shorter than the code, such as "_Nzz34", matches nothing.
  EXPECT_EQ(SectionOfFamily("_Nzz3411 chip image"), "Z6");
  EXPECT_EQ(SectionOfFamily("_Nzz10"), "Z1");
  EXPECT_EQ(SectionOfFamily("_Nzz85xyz"), "Z4");
  EXPECT_EQ(SectionOfFamily("_Nzz34"), "");
  EXPECT_EQ(SectionOfFamily("_Nzz"), "");
  EXPECT_EQ(SectionOfFamily(""), "");
}

struct ParameterCase {
  const char* section;
  const char* output;
  uint8_t first;
  uint8_t second;
};
void PrintTo(const ParameterCase& row, std::ostream* out) {
  *out << row.section << " " << row.output;
}

class ParameterTableTest : public ::testing::TestWithParam<ParameterCase> {};

// Catches a wrong byte for a chip/output pair or a stray byte beyond entry 1.
TEST_P(ParameterTableTest, SetsOnlyFirstTwoEntries) {
  // The output text goes through VoiceOutputOfText first, so each row tests the reading of the
  // text together with the byte chosen for it.
  auto table = FillParameterTable(GetParam().section, VoiceOutputOfText(GetParam().output));
  EXPECT_EQ(table[0], GetParam().first);
  EXPECT_EQ(table[1], GetParam().second);
  for (size_t i = 2; i < table.size(); ++i)
    EXPECT_EQ(table[i], 0xFF) << i;
}

// The Z6 rows set both bytes, while the first two Z4 rows leave the second at 0xFF. The last two
// rows are pairs without a value, which must leave both entries at 0xFF instead of failing.
INSTANTIATE_TEST_SUITE_P(Chips, ParameterTableTest,
                         ::testing::Values(ParameterCase{"Z6", "VOUT[PWM] - Level 4", 8, 61},
                                           ParameterCase{"Z4", "COUT[DAC]", 0xCC, 0xFF},
                                           ParameterCase{"Z4", "VOUT[PWM] - Level 2", 0x2C, 0xFF},
                                           ParameterCase{"Z6", "COUT[DAC]", 0x0C, 0x4C},
                                           ParameterCase{"Z4", "VOUT[PWM] - Level 4", 0xFF, 0xFF},
                                           ParameterCase{"Z1", "COUT[DAC]", 0xFF, 0xFF}));

// The output texts are derived from the choice and read back whole: a text that only looks
// like one (a level with a leading zero, a blank too many) names no output, so it can key
// nothing.
TEST(DeviceCatalogueTest, VoiceOutputTextsNameOneChoiceEach) {
  using Kind = VoiceOutput::Kind;
  struct Case {
    const char* text;
    std::optional<VoiceOutput> output;
  };
  const Case cases[] = {
      {"VOUT[PWM] - Level 1", VoiceOutput{Kind::kPwm, 1}},
      {"VOUT[PWM] - Level 12", VoiceOutput{Kind::kPwm, 12}},
      {"COUT[DAC]", VoiceOutput{Kind::kDac, 0}},
      {"VOUT[PWM] - Level 02", std::nullopt},
      {"VOUT[PWM] - Level 0", std::nullopt},
      {"VOUT[PWM] - Level ", std::nullopt},
      {"VOUT[PWM]", std::nullopt},
      {"COUT[DAC] ", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VoiceOutputOfText(c.text), c.output) << c.text;
    // Only texts that name an output are turned back into text; the others hold no value that
    // could be dereferenced.
    if (c.output) {
      EXPECT_EQ(VoiceOutputText(*c.output), c.text);
    }
  }
}

TEST(DeviceCatalogueTest, DeviceFilesAreNamedFromSectionDigitAndPack) {
  EXPECT_EQ(DeviceFolder("Z1", "1"), "bin/1x1/");
  EXPECT_EQ(DescriptionFileName("Z1", "1"), "1x1.ini");
  EXPECT_EQ(ApplicationNoteName("Z1", "1"), "Z1x1.pdf");
  // The name is the section, then the middle digit, then the pack: Z1, 2 and 1 give Z121. The
  // script tests expect the same code in the table's Mode line, with 7 as the middle digit for
  // u-Law.
  EXPECT_EQ(ProgramFileName("Z1", "2", "1"), "Z121.pgm");
  EXPECT_EQ(ProgramFileName("Z1", "7", "1"), "Z171.pgm");
}

TEST(DeviceCatalogueTest, DescriptionFileGivesPinsGroupsAndOffset) {
  testing::ScratchFolder folder;
  testing::WriteProgramFolder(folder.Path());
  DeviceDescription description = ReadDeviceDescription(folder.Path(), "Z1", "1");
  EXPECT_EQ(description.offset_text, "600");
  EXPECT_EQ(description.group_count, 8);
  EXPECT_EQ(description.pins[0][10], "PA10");
  EXPECT_EQ(description.pins[1][0], "S1");
  // No description exists for pack 8, and reading it must still give usable values: an empty
  // offset, one group and one fixed row.
  DeviceDescription missing = ReadDeviceDescription(folder.Path(), "Z1", "8");
  EXPECT_EQ(missing.offset_text, "");
  EXPECT_EQ(missing.group_count, 1);
  EXPECT_EQ(missing.fixed_rows, 1);
}

}  // namespace
}  // namespace workbench

#include "core/workbench_settings.h"

namespace workbench {
namespace {

TEST(WorkbenchSettingsTest, ReadsVersionCatalogueAndLanguage) {
  testing::ScratchFolder folder;
  testing::WriteProgramFolder(folder.Path());
  WorkbenchSettings settings = WorkbenchSettings::Load(folder.Path());
  EXPECT_EQ(settings.WindowCaption(), "Velmora Zared Ivavudov - V1.2.3");
  EXPECT_EQ(settings.devices.SupportedList(), "VX10/ VX85");
  EXPECT_EQ(settings.OffsetText("Z1", "1"), "600");
  // An empty pack selects no description, so the offset text is empty too.
  EXPECT_EQ(settings.OffsetText("Z1", ""), "");
}

TEST(WorkbenchSettingsTest, MissingSetupGivesUnknownVersionAndNoDevices) {
  testing::ScratchFolder folder;
  // Nothing was written to the folder. Load must still return settings whose message texts work,
  // so Msg008 has to come from built-in defaults.
  WorkbenchSettings settings = WorkbenchSettings::Load(folder.Path());
  EXPECT_EQ(settings.WindowCaption(), "Velmora Zared Ivavudov - Unknow Version");
  EXPECT_TRUE(settings.devices.Entries().empty());
  EXPECT_FALSE(settings.debug_mode);
  EXPECT_EQ(settings.catalogue.MessageText("Msg008"), "Compile failed!");
}

}  // namespace
}  // namespace workbench
