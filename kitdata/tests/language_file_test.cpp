/*
 * Checks the language file that setup.ini names against a table of expected texts, and checks its
 * line ends. LanguageFile builds the path from the kit folder and the Language entry, and both
 * tests go through it, so a wrong setup.ini makes both fail. The first test reads the file through
 * IniFile and compares parsed values; the second reads raw bytes, because parsed values no longer
 * show how lines ended. A text changed in the shipped file has to be changed in the table too, and
 * an added or removed entry also changes the expected counts.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "kitfiles/ini_file.h"

namespace kitdata {
namespace {

// One expected text, looked up by section and entry name.
struct CatalogueEntry {
  const char* section;
  const char* entry;
  // Compared byte for byte with what the reader returns. Msg001 has two blanks in a row and Msg023
  // ends in one, so trimming or tidying either side breaks the match; the ohm signs in Msg029 make
  // the file's encoding count as well.
  const char* text;
};

// The workbench's built-in English texts: the shipped file must hold every one of them,
// blanks, quotation marks and spellings included.
constexpr CatalogueEntry kEntries[] = {
    {"Message", "Msg001", "Mute time must be a number  between 1 to 60,000!"},
    {"Message", "Msg002", "Same mute has been added! Remove this one?"},
    {"Message", "Msg003", "Same wave file has been added:"},
    {"Message", "Msg004", "is not a 8-bit mono wave file!"},
    {"Message", "Msg005", "No file has been assigned to any voice group!"},
    {"Message", "Msg006", "File"},
    {"Message", "Msg007", "already exist. Do you want to replace it?"},
    {"Message", "Msg008", "Compile failed!"},
    {"Message", "Msg009", "DAT file not loaded!!!"},
    {"Message", "Msg010", "Please click the \"Load File\" button to load DAT file!"},
    {"Message", "Msg011", "Unmatch Device!!!"},
    {"Message", "Msg012", "The loaded DAT file does not match with the selected Device."},
    {"Message", "Msg013", "Loaded DAT file:"},
    {"Message", "Msg014", "Selected Device:"},
    {"Message", "Msg015", "Please re-select Device."},
    {"Message", "Msg016", "Incorrect writer firmware detected.  Update firmware now?"},
    {"Message", "Msg017", "DO NOT disconnect USB cable during firmware update!"},
    {"Message", "Msg018", "Please click \"OK\" to start update."},
    {"Message", "Msg021", "This file is not a correct DAT file!"},
    {"Message", "Msg023", "This loaded DAT file is for: "},
    {"Message", "Msg024", "DAT file Check Sum: "},
    {"Message", "Msg025", "Check Sum Failed!"},
    {"Message", "Msg026", "DAT file load error!"},
    {"Message", "Msg027",
     "Using this volume level means large speaker current, please follow the precaustions "
     "below to avoid system hang-up: "},
    {"Message", "Msg028",
     "* The 0.1uF power decoupling capacitor must be connected directly to the VDD and VSS "
     "pins."},
    {"Message", "Msg029",
     "* Use 16\u03A9 speaker, or add a 10\u03A9 resistor in series to a 8\u03A9 speaker."},
    {"Message", "Msg030",
     "* The two 0.1uF power decoupling capacitors connected between VDD to VSS and VDDA to "
     "VSSA must be directly to the chip pins."},
    {"Status", "Tip001", "Select Device"},
    {"Status", "Tip002", "Select Voice Output Type"},
    {"Status", "Tip003", "Select Trigger Mode"},
    {"Status", "Tip004", "Open Application Note of the current setting (PDF)"},
    {"Status", "Tip005", "Select Device"},
    {"Status", "Tip006", "Select Compression Method"},
    {"Status", "Tip007", "Double click the File Name to add sound to Group. "},
    {"Status", "Tip008", "Fill in Mute section (1 to 60000ms) and click OK."},
    {"Status", "Tip009", "Add Sound File or Mute section"},
    {"Status", "Tip010", "Change Sound Compression Method or Mute time duration"},
    {"Status", "Tip011", "Playback the selected sound"},
    {"Status", "Tip012", "Remove Sound File or Mute"},
    {"Status", "Tip014", "Doble Click or Right Click to select Trigger Mode for Voice Group"},
    {"Status", "Tip015", "Save Settings"},
    {"Status", "Tip016", "Cancle"},
    {"Status", "Tip017",
     "Double click to Enable/Disable Busy output, right click to change order or remove sound"},
    {"Status", "Tip019", "Transform the above setting into DAT file for programming"},
    {"Status", "Tip020", "Load DAT file"},
    {"Status", "Tip021", "Blank check the device"},
    {"Status", "Tip022", "Program the loaded DAT file into device"},
    {"Status", "Tip023", "Compare the device contents with the loaded DAT file"},
};

std::filesystem::path LanguageFile() {
  const std::optional<kitfiles::IniFile> setup = kitfiles::IniFile::Load(KIT_DIR "/setup.ini");
  // The empty path is no regular file, so the first test stops at its path check, and the second
  // reads no bytes and stops at its empty check.
  if (!setup)
    return {};
  return std::filesystem::path(KIT_DIR) / "Language" / setup->ReadString("System", "Language", "");
}

TEST(LanguageFile, SetupNamesAnEnglishFileWithEveryEntryAsBuiltIn) {
  const std::filesystem::path path = LanguageFile();
  ASSERT_TRUE(std::filesystem::is_regular_file(path)) << path;
  const std::optional<kitfiles::IniFile> language = kitfiles::IniFile::Load(path.string());
  ASSERT_TRUE(language);
  for (const CatalogueEntry& entry : kEntries) {
    // An optional is compared so that an absent entry differs from one with an empty text. EXPECT
    // lets the loop go on, so one run reports each differing entry.
    EXPECT_EQ(language->Find(entry.section, entry.entry), std::optional<std::string>(entry.text))
        << entry.entry;
  }
  // The loop can't notice entries the table lacks; these counts do. They equal the table's own
  // rows, 27 for Message and 21 for Status, and must move with it.
  EXPECT_EQ(language->FindSection("Message")->entries.size(), 27u);
  EXPECT_EQ(language->FindSection("Status")->entries.size(), 21u);
}

TEST(LanguageFile, UsesCrLfLineEnds) {
  // Binary mode keeps the stream from translating line ends on platforms that do so, which would
  // hide the bytes under test.
  std::ifstream file(LanguageFile(), std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  const std::string bytes = text.str();
  // A file that can't be opened also reads as empty, and the loop below would then pass without
  // checking anything.
  ASSERT_FALSE(bytes.empty());
  // Visits each line feed and looks one byte back. In "a\r\nb\n" the one at index 2 passes and the
  // one at index 4 fails, since b precedes it; at > 0 keeps a line feed at the very start from
  // reading before the string.
  for (size_t at = bytes.find('\n'); at != std::string::npos; at = bytes.find('\n', at + 1)) {
    ASSERT_TRUE(at > 0 && bytes[at - 1] == '\r') << "bare line feed at " << at;
  }
}

}  // namespace
}  // namespace kitdata
