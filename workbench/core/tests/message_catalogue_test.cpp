/*
 * Checks the built-in message and tip texts and how a language file overrides them. Names produces
 * runs of numbered entry names, which the first two tests use to count the built-in texts and to
 * compare every lookup with them. The last test writes a small language file and checks entries
 * that are filled, empty and absent.
 */
#include "core/message_catalogue.h"

#include <gtest/gtest.h>

#include "testing/test_support.h"

namespace workbench {
namespace {

// Numbers start at 1 and are padded to three digits, so Names("Msg", 30) runs from Msg001 to
// Msg030.
std::vector<std::string> Names(const char* prefix, int last) {
  std::vector<std::string> names;
  for (int i = 1; i <= last; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "%s%03d", prefix, i);
    names.push_back(name);
  }
  return names;
}

// Catches a missing or retyped built-in text: 27 messages and 21 tips exist.
TEST(MessageCatalogueTest, BuiltInTextsCoverEveryUsedEntry) {
  int messages = 0;
  // The range goes past the 27 texts on purpose: a number without a text gives an empty string and
  // is not counted, so the numbering may have gaps.
  for (const std::string& name : Names("Msg", 30))
    messages += !BuiltInMessage(name).empty();
  int tips = 0;
  for (const std::string& name : Names("Tip", 23))
    tips += !BuiltInTip(name).empty();
  EXPECT_EQ(messages, 27);
  EXPECT_EQ(tips, 21);
  EXPECT_EQ(BuiltInMessage("Msg001"), "Mute time must be a number  between 1 to 60,000!");
  EXPECT_EQ(BuiltInMessage("Msg010"), "Please click the \"Load File\" button to load DAT file!");
  EXPECT_EQ(BuiltInMessage("Msg016"), "Incorrect writer firmware detected.  Update firmware now?");
  // The bytes CE A9 are the UTF-8 form of the ohm sign, written as escapes so that the source
  // file's encoding cannot change them.
  EXPECT_EQ(
      BuiltInMessage("Msg029"),
      "* Use 16\xCE\xA9 speaker, or add a 10\xCE\xA9 resistor in series to a 8\xCE\xA9 speaker.");
  EXPECT_EQ(BuiltInTip("Tip007"), "Double click the File Name to add sound to Group. ");
  EXPECT_EQ(BuiltInTip("Tip016"), "Cancle");
}

TEST(MessageCatalogueTest, WithoutLanguageFileEveryLookupIsBuiltIn) {
  testing::ScratchFolder folder;
  // An empty Language entry makes the path name the folder itself.
  MessageCatalogue catalogue(folder.Path() + "/");
  for (const std::string& name : Names("Msg", 30)) {
    EXPECT_EQ(catalogue.MessageText(name), BuiltInMessage(name)) << name;
  }
  for (const std::string& name : Names("Tip", 23)) {
    EXPECT_EQ(catalogue.StatusTip(name), BuiltInTip(name)) << name;
  }
}

// Catches a catalogue that falls back to English for a present but empty entry.
TEST(MessageCatalogueTest, LanguageFileOverridesAndEmptyEntryStaysEmpty) {
  testing::ScratchFolder folder;
  testing::WriteText(folder.File("lang.ini"),
                     "[Message]\r\nMsg008=\r\nMsg006=Datei\r\n[Status]\r\nTip001=Gerät\r\n");
  MessageCatalogue catalogue(folder.File("lang.ini"));
  EXPECT_EQ(catalogue.MessageText("Msg008"), "");
  EXPECT_EQ(catalogue.MessageText("Msg006"), "Datei");
  // Msg005 is absent from the file, unlike the empty Msg008, so it alone of the three messages
  // falls back to the built-in text.
  EXPECT_EQ(catalogue.MessageText("Msg005"), BuiltInMessage("Msg005"));
  EXPECT_EQ(catalogue.StatusTip("Tip001"), "Gerät");
  EXPECT_EQ(catalogue.StatusTip("Tip002"), "Select Voice Output Type");
}

}  // namespace
}  // namespace workbench
