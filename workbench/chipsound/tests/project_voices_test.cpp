// The project's items as the chip sees them must agree with the voice script the workbench
// writes: each item's statement (and `$Search`), its group entry's rate and a mute's length.
#include "chipsound/project_voices.h"

#include <gtest/gtest.h>

#include <regex>

#include "core/script_writer.h"
#include "test_voices.h"
#include "testing/voice_items.h"

namespace workbench {
namespace {

// One pair of project-wide settings; the indexes go straight to SetCompression and
// SetAdpcmEncoder, and the name only labels a failure.
struct ProjectCase {
  const char* name;
  int compression_index;
  int encoder_index;
};

// The statement the script gives an item id (".PCM", ".ADPCM", ".EQ01", ".Silence"), or "".
std::string StatementOf(const std::string& script, const std::string& id) {
  std::smatch match;
  // The white space required after the id keeps an id such as V1 from matching the start of V10.
  // The id enters the pattern unescaped, so it must hold no regex metacharacters.
  const std::regex line("(\\.[A-Za-z0-9]+)\\s+" + id + "\\s");
  return std::regex_search(script, match, line) ? match[1].str() : std::string();
}

std::string EntryRateOf(const std::string& script, const std::string& id) {
  std::smatch match;
  // The id has to follow "$Groups =" directly, white space apart; the captured text is the number
  // in the brackets, minus sign included.
  const std::regex line("\\$Groups =\\s+" + id + "\\s*\\((-?[0-9]+)\\)");
  return std::regex_search(script, match, line) ? match[1].str() : std::string();
}

TEST(ProjectVoices, AgreeWithTheVoiceScript) {
  const ProjectCase cases[] = {{"AdpcmStandard", 0, 0}, {"AdpcmBestQuality", 0, 1}, {"Eq01", 1, 0}};
  for (const ProjectCase& c : cases) {
    SCOPED_TRACE(c.name);
    VoiceProject project;
    project.SetGroupCount(1);
    project.AddItem(testing::VoiceFileItem(VoiceKind::kRaw, "/v/raw.wav", 8000));
    project.AddItem(testing::VoiceFileItem(VoiceKind::kCompressed, "/v/adpcm.wav", 16000));
    project.AddItem(testing::VoiceFileItem(VoiceKind::kCompressed, "/v/ulaw.wav", 11025));
    project.AddItem(testing::MuteItem("250"));
    project.SetCompression(c.compression_index, [](const std::string&) { return 0u; });
    project.SetAdpcmEncoder(c.encoder_index);
    // Every item joins group 0, because the rate check at the end of the loop needs a group entry
    // for each one.
    for (std::size_t i = 0; i < project.Items().size(); ++i)
      project.AppendToGroup(0, i);
    const ScriptTexts texts =
        ComposeScriptTexts(project, {"Z1", "1", "600", "COUT[DAC]", "Level", "Level"});
    ASSERT_EQ(texts.result, kScriptWritten);
    const std::string& script = texts.script;
    // Taken from the script rather than from the case, so the search checks below follow what the
    // writer really produced.
    const bool searching = script.find("$Search = ") != std::string::npos;

    for (const VoiceItem& item : project.Items()) {
      SCOPED_TRACE(item.path);
      const std::string statement = StatementOf(script, ItemIdText(item.id));
      const std::optional<ChipEncoding> encoding = ChipEncodingOf(project, item);
      // The script's statement picks the branch and the chip's side is held against it. A missing
      // encoding ends the test here, before it is dereferenced.
      if (statement == ".PCM") {
        ASSERT_TRUE(encoding.has_value());
        EXPECT_EQ(encoding->compression, ChipCompression::kPcm);
      } else if (statement == ".ADPCM") {
        ASSERT_TRUE(encoding.has_value());
        EXPECT_EQ(encoding->compression, ChipCompression::kAdpcm);
        // Holds in both directions: search states without "$Search" fail as much as the reverse.
        // The line end in the text below stops 8 from matching "$Search = 80".
        EXPECT_EQ(encoding->search_states > 0, searching);
        if (searching) {
          EXPECT_NE(script.find("$Search = " + std::to_string(encoding->search_states) + "\r\n"),
                    std::string::npos);
        }
      } else if (statement == ".EQ01") {
        ASSERT_TRUE(encoding.has_value());
        EXPECT_EQ(encoding->compression, ChipCompression::kEq01);
        EXPECT_NE(script.find("$Encoder    = 5 \"EQ01\" 26"), std::string::npos);
      } else {
        // Reached for ".Silence" and for an id with no statement at all; neither may have an
        // encoding.
        EXPECT_FALSE(encoding.has_value()) << "statement " << statement;
      }
      if (statement == ".Silence") {
        EXPECT_NE(script.find(ItemIdText(item.id) + "\t\t= ((250 * FS)/1000)"), std::string::npos);
        // 250 ms at 8000 Hz is 2000 samples, the script's formula with FS at 8000.
        EXPECT_EQ(ChipSilenceLength(item), 250 * 8000 / 1000);
      }
      // Compared as text, so an entry missing from the script gives "" and fails instead of
      // passing as 0.
      EXPECT_EQ(std::to_string(ChipEntryRateHz(item)), EntryRateOf(script, ItemIdText(item.id)));
    }
  }
}

TEST(ProjectVoices, EntryRateOfRatesTheChipCannotUse) {
  // Zero, the first value past the signed 32-bit range and the largest uint32_t.
  for (uint32_t rate : {0u, 2147483648u, 4294967295u})
    EXPECT_EQ(ChipEntryRateHz(testing::VoiceFileItem(VoiceKind::kRaw, "/v/a.wav", rate)), 0)
        << rate;
}

}  // namespace
}  // namespace workbench
