// Prompt lists, spoken placeholders per language and the assignment of recordings.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/wave_header.h"
#include "core/workbench_settings.h"
#include "prompts/firmware_header.h"
#include "prompts/language_summary.h"
#include "prompts/language_variants.h"
#include "prompts/prompt_list.h"
#include "sound_files.h"
#include "testing/test_support.h"

namespace workbench {
namespace {

using testing::ScratchFolder;
using testing::WriteText;
using testing::WriteWave;

const std::string kList =
    "\xEF\xBB\xBFname,group,en,de\r\n"
    "hello,1,\"Hello, friend\",Hallo\r\n"
    "\"bye \"\"now\"\"\",Farewell|2,\"Good\r\nbye\",\r\n"
    "\r\n"
    "beep,Farewell;3,Beep,Piep\n";

// Fails the test with the parser's message but still returns an empty list instead of throwing, so
// a caller that indexes the rows has to assert their number first.
PromptList Parsed(const std::string& text) {
  const PromptListResult result = ParsePromptList(text, "list.csv");
  EXPECT_TRUE(result.list) << result.error;
  return result.list.value_or(PromptList{});
}

TEST(PromptListTest, QuotedFieldsCommasQuotesAndLineBreaksAndEmptyRows) {
  const PromptList list = Parsed(kList);
  EXPECT_EQ(list.languages, (std::vector<std::string>{"en", "de"}));
  ASSERT_EQ(list.rows.size(), 3u);
  EXPECT_EQ(list.rows[0].texts.at("en"), "Hello, friend");
  EXPECT_EQ(list.rows[1].name, "bye \"now\"");
  EXPECT_EQ(list.rows[1].groups, (std::vector<std::string>{"Farewell", "2"}));
  EXPECT_EQ(list.rows[1].texts.at("en"), "Good bye") << "a line break in a text is a blank";
  // The lookup throws on an absent key, so this also shows that an empty cell still makes an entry
  // for its language.
  EXPECT_EQ(list.rows[1].texts.at("de"), "");
  EXPECT_EQ(list.rows[2].line, 6u) << "lines count the break inside the quotes";
  EXPECT_EQ(list.rows[2].groups, (std::vector<std::string>{"Farewell", "3"}));
}

// The error is a part to look for, not the whole message. The name becomes the suffix of the
// test's name, so it must be unique and made of letters, digits or underscores.
struct BadList {
  const char* name;
  std::string text;
  std::string error;
};

class PromptListErrorTest : public ::testing::TestWithParam<BadList> {};

TEST_P(PromptListErrorTest, NamesTheFileTheLineAndWhatWasExpected) {
  const PromptListResult result = ParsePromptList(GetParam().text, "list.csv");
  ASSERT_FALSE(result.list);
  EXPECT_NE(result.error.find(GetParam().error), std::string::npos) << result.error;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PromptListErrorTest,
    ::testing::Values(
        BadList{"Empty", "", "list.csv:1: no header row"},
        BadList{"NoName", "group,en\n1,Hi\n", "list.csv:1: no name column"},
        BadList{"UnknownColumn", "name,en,text\n", "list.csv:1: column 3: unknown column \"text\""},
        BadList{"LanguageTwice", "name,en,en\n", "language en given twice"},
        BadList{"DuplicateName", "name,en\na,1\nb,2\na,3\n", "list.csv:4: duplicate name \"a\""},
        BadList{"BadGroup", "name,group\na,1;;2\n", "list.csv:2: bad group \"1;;2\""},
        BadList{"Unclosed", "name,en\na,\"Hi\nthere\n", "list.csv:2: a quoted field is not closed"},
        BadList{"AfterQuote", "name,en\na,\"Hi\"x\n", "list.csv:2: expected a comma"},
        BadList{"TooManyFields", "name,en\na,b,c\n", "list.csv:2: 3 fields, the header names 2"},
        BadList{"NoNameInRow", "name,en\n,Hi\n", "list.csv:2: no name"},
        BadList{"ZeroByte", std::string("name,en\na,\0\n", 12), "not a text file"}),
    [](const auto& info) { return std::string(info.param.name); });

// A second import of a changed list keeps what the designer did since (recordings, groups,
// type, conversion) and adds the new prompts at the end.
TEST(PromptImportTest, ImportingAgainUpdatesTextsAndAddsPromptsWithoutLosingWork) {
  // Four groups are just enough: the list numbers three of them, which leaves one to take the name
  // Farewell.
  VoiceProject project;
  project.SetGroupCount(4);
  ImportReport report;
  ASSERT_EQ(ImportPromptList(project, Parsed(kList), report), "");
  EXPECT_EQ(report.added, 3u);
  EXPECT_EQ(report.new_languages, (std::vector<std::string>{"en", "de"}));
  ASSERT_EQ(project.Items().size(), 3u);
  EXPECT_EQ(project.Item(0).prompt, "hello");
  EXPECT_EQ(project.Item(0).name, "hello");
  EXPECT_EQ(project.Groups()[0].entries.size(), 1u);
  // "Farewell" names the lowest free group: 4 (1 to 3 are numbered by the list).
  EXPECT_EQ(project.Groups()[3].name, "Farewell");
  // The row of bye gives the group its name and the row of beep then finds it by that name, so
  // both end up in it.
  EXPECT_EQ(project.Groups()[3].entries.size(), 2u);
  EXPECT_EQ(project.Groups()[1].entries.size(), 1u);

  // Stands for work done between two imports: a recording, another kind, a group's edge mode and
  // an entry taken out of group 2. The import only carries the path along, so no such file is
  // needed.
  project.MutableItem(0).variants["en"].recording = "/rec/en/hello.wav";
  project.MutableItem(0).kind = VoiceKind::kCompressed;
  project.MutableGroup(0).edge = EdgeMode::kEdge;
  project.RemoveEntry(1, 0);
  // Taken after the edits, so group 2 is compared in its emptied state.
  const VoiceProject before = project;

  // The row of hello asks for group 2, which was just emptied, so placing the prompt again would
  // show. Its languages cover the three cases: en is updated, fr is new, and de is not in the
  // list.
  ASSERT_EQ(
      ImportPromptList(
          project, Parsed("name,group,en,fr\nhello,2,Hi there,Salut\nnew,1,New,Neuf\n"), report),
      "");
  EXPECT_EQ(report.added, 1u);
  EXPECT_EQ(report.updated, 1u);
  ASSERT_EQ(project.Items().size(), 4u);
  const VoiceItem& hello = project.Item(0);
  EXPECT_EQ(hello.variants.at("en").text, "Hi there");
  EXPECT_EQ(hello.variants.at("en").recording, "/rec/en/hello.wav");
  EXPECT_EQ(hello.variants.at("de").text, "Hallo") << "a language the list lacks keeps its text";
  EXPECT_EQ(hello.variants.at("fr").text, "Salut");
  EXPECT_EQ(hello.kind, VoiceKind::kCompressed);
  EXPECT_EQ(project.Groups()[1].entries, before.Groups()[1].entries)
      << "an existing prompt is not placed again";
  EXPECT_EQ(project.Groups()[0].edge, EdgeMode::kEdge);
  EXPECT_EQ(project.Item(3).prompt, "new");
  // Entries refer to items by id, so the last entry is compared with the new item's id, not with
  // its position 3.
  EXPECT_EQ(project.Groups()[0].entries.back().id, project.Item(3).id);
  ASSERT_EQ(project.Languages().size(), 3u);
  EXPECT_EQ(project.Languages()[2].code, "fr");

  // A failed import changes nothing.
  const VoiceProject kept = project;
  // The row is refused when its group is looked up. Comparing whole projects afterwards would
  // reveal a stray item, language or group name.
  EXPECT_EQ(ImportPromptList(project, Parsed("name,group\nx,9\n"), report),
            "list.csv:2: bad group 9 (the device has groups 1 to 4)");
  EXPECT_EQ(project, kept);
}

// Counts the calls, so tests see what the cache spares.
class CountingSynthesizer : public SpeechSynthesizer {
 public:
  // Passes the work on to the real synthesizer, so the cached files hold speech and their sizes
  // can be compared.
  SpokenText Speak(const std::string& text, const std::string& voice, int wpm) override {
    ++calls;
    return espeak.Speak(text, voice, wpm);
  }
  // The identity is part of the cache key, so the wrapper reports that of the synthesizer it
  // wraps.
  std::string Identity() const override { return espeak.Identity(); }
  EspeakSynthesizer espeak;
  int calls = 0;
};

class PlaceholderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    project_.SetGroupCount(2);
    ImportReport report;
    // The row of thanks ends in an empty zh cell, which gives the tests a prompt with neither a
    // recording nor a text in one language.
    ASSERT_EQ(ImportPromptList(project_,
                               Parsed("name,group,en,de,zh\n"
                                      "hello,1,Hello,Guten Tag,\xE4\xBD\xA0\xE5\xA5\xBD\n"
                                      "thanks,2,Thank you very much,Danke,\n"),
                               report),
              "");
  }
  // The order of these members matters: voices_ is built from the path of cache_ and keeps a
  // reference to speaker_, so both must be declared before it and outlive it.
  ScratchFolder cache_;
  CountingSynthesizer speaker_;
  PlaceholderVoices voices_{cache_.File("placeholders"), speaker_};
  VoiceProject project_;
};

// Catches placeholders spoken in the wrong language, not marked, not cached, or kept after
// their text changed.
TEST_F(PlaceholderTest, EachLanguageSpeaksItsOwnTextOnceAndAgainWhenItChanges) {
  const LanguageProject en = ProjectForLanguage(project_, "en", voices_);
  const LanguageProject de = ProjectForLanguage(project_, "de", voices_);
  ASSERT_EQ(en.error, "");
  ASSERT_EQ(de.error, "");
  // Two prompts in two languages, with nothing in the cache yet.
  EXPECT_EQ(speaker_.calls, 4);
  EXPECT_EQ(en.placeholders, (std::vector<std::string>{"hello", "thanks"}));
  const VoiceItem& hello_en = en.project.Item(0);
  EXPECT_TRUE(hello_en.placeholder);
  EXPECT_EQ(hello_en.name, "[placeholder] hello");
  EXPECT_EQ(hello_en.sample_rate, 8000u);
  EXPECT_TRUE(ReadWaveInfo(hello_en.path).Acceptable());
  EXPECT_NE(hello_en.path, de.project.Item(0).path);
  EXPECT_GT(hello_en.size, 1000);
  // A longer text speaks longer.
  EXPECT_GT(en.project.Item(1).size, hello_en.size);
  EXPECT_TRUE(en.project.Languages().empty());
  EXPECT_EQ(StatusOf(project_.Item(0), "en"), PromptStatus::kPlaceholder);

  // The third pass over the project has to return the same file without a call, which shows that
  // the key does not change between runs.
  EXPECT_EQ(ProjectForLanguage(project_, "en", voices_).project.Item(0).path, hello_en.path);
  EXPECT_EQ(speaker_.calls, 4) << "unchanged texts come from the cache";
  project_.MutableItem(0).variants["en"].text = "Hello again";
  const LanguageProject changed = ProjectForLanguage(project_, "en", voices_);
  // Only the text of hello changed, so one call is added while thanks still comes from the cache.
  EXPECT_EQ(speaker_.calls, 5);
  EXPECT_NE(changed.project.Item(0).path, hello_en.path);

  // A prompt without a text in a language cannot be spoken: named, not compiled silently.
  const LanguageProject zh = ProjectForLanguage(project_, "zh", voices_);
  EXPECT_EQ(zh.error, "\"thanks\" has neither a recording nor a text in zh");
  EXPECT_EQ(StatusOf(project_.Item(1), "zh"), PromptStatus::kMissing);
}

TEST_F(PlaceholderTest, AssignedRecordingsReplacePlaceholdersByNameAndTheRestIsListed) {
  ScratchFolder recordings;
  using audioconv_testing::Tone;
  using audioconv_testing::WriteSound;
  // The file differs from the prompt hello in letter case and precedes hello.wav in name order, so
  // it gets the prompt and the WAV file is left over.
  ASSERT_TRUE(WriteSound(recordings.File("Hello.flac"), SF_FORMAT_FLAC | SF_FORMAT_PCM_16,
                         Tone(22050, 1, 0.5)));
  WriteWave(recordings.File("hello.wav"), 8000, 1200);  // a second file of one prompt
  WriteWave(recordings.File("other.wav"), 8000, 1200);
  // Has a sound file's extension but text inside, so it must be reported with a reason instead of
  // being assigned; thanks therefore stays a placeholder.
  WriteText(recordings.File("thanks.mp3"), "not a sound");
  AssignedRecordings assigned;
  ASSERT_EQ(AssignRecordings(project_, "de", recordings.Path(), assigned), "");
  ASSERT_EQ(assigned.matched.size(), 1u);
  EXPECT_EQ(assigned.matched[0].first, "hello");
  EXPECT_EQ(assigned.matched[0].second, recordings.File("Hello.flac"));
  EXPECT_EQ(assigned.unmatched,
            (std::vector<std::string>{recordings.File("hello.wav"), recordings.File("other.wav")}));
  ASSERT_EQ(assigned.unreadable.size(), 1u);
  EXPECT_NE(assigned.unreadable[0].find("thanks.mp3"), std::string::npos);
  EXPECT_EQ(assigned.placeholders, std::vector<std::string>{"thanks"});
  EXPECT_EQ(StatusOf(project_.Item(0), "de"), PromptStatus::kRecorded);
  // Assigning touches the one language it is given, so hello still has only its text in en.
  EXPECT_EQ(StatusOf(project_.Item(0), "en"), PromptStatus::kPlaceholder);

  const LanguageProject de = ProjectForLanguage(project_, "de", voices_);
  ASSERT_EQ(de.error, "");
  EXPECT_EQ(de.placeholders, std::vector<std::string>{"thanks"});
  const VoiceItem& hello = de.project.Item(0);
  EXPECT_FALSE(hello.placeholder);
  EXPECT_EQ(hello.name, "hello");
  EXPECT_EQ(hello.path, recordings.File("Hello.flac"));
  EXPECT_EQ(hello.converted_samples, 4000u) << "half a second converted to 8000 Hz";

  // The item keeps its text "Guten Tag", so speaking it would be possible; the test asks for an
  // error instead.
  std::filesystem::remove(recordings.File("Hello.flac"));
  EXPECT_NE(ProjectForLanguage(project_, "de", voices_).error.find("is missing"), std::string::npos)
      << "a lost recording is never replaced by a placeholder silently";
  // The project has en, de and zh, so an unknown code is refused rather than added as a language.
  EXPECT_NE(AssignRecordings(project_, "xx", recordings.Path(), assigned), "");
}

// Catches a summary that counts another project's bytes or names a chip too small for the
// language, or one that does not offer the trigger mode (VX85 has no "Busy Output").
TEST(LanguageSummaryTest, SmallestChipHoldsTheLanguageAndOffersItsChoices) {
  ScratchFolder kit;
  testing::WriteProgramFolder(kit.Path());
  const WorkbenchSettings settings = WorkbenchSettings::Load(kit.Path());
  ScratchFolder voices;
  LanguageProject language;
  // A reference into language, so voices added later are seen by the next summary without copying
  // anything back.
  VoiceProject& project = language.project;
  project.SetGroupCount(4);
  // Size and rate are filled in by hand to agree with the file written, and each voice goes into
  // the first group.
  const auto add = [&](const std::string& name, uint32_t bytes) {
    WriteWave(voices.File(name), 8000, bytes);
    VoiceItem item;
    item.path = voices.File(name);
    item.name = name;
    item.sample_rate = 8000;
    item.size = bytes;
    project.AppendToGroup(0, *project.AddItem(item));
  };
  add("short.wav", 4000);
  // Listed by hand while the item itself is not marked, so the expected count of 1 can only come
  // from this list.
  language.placeholders = {"short"};
  LanguageSummary summary =
      SummarizeLanguage("de", language, "VX85", "Key Trigger", "COUT[DAC]", settings);
  // The expected size is taken from MemoryUsage for the same project, so this checks whose bytes
  // are counted and not how they are computed.
  EXPECT_EQ(summary.bytes, MemoryUsage(project, "600"));
  EXPECT_EQ(summary.smallest_device, "VX10");
  EXPECT_EQ(summary.placeholders, 1u);
  ASSERT_TRUE(summary.smallest_q);
  // Searching backwards from position 0 can match only at the very start, so a result of 0 means
  // the line begins with this text.
  EXPECT_EQ(
      SummaryLine(summary).rfind(
          "summary de: device VX85, " + std::to_string(summary.bytes) + " bytes, smallest Q ", 0),
      0u)
      << SummaryLine(summary);

  // The second voice brings the sum to 44000 bytes of sound, too much for VX10, so the answer must
  // move to VX85.
  add("long.wav", 40000);
  summary = SummarizeLanguage("de", language, "VX85", "Key Trigger", "COUT[DAC]", settings);
  EXPECT_EQ(summary.smallest_device, "VX85");
  // The size asks for VX85 and the trigger mode for VX10, so no chip meets both and the answer is
  // an empty name.
  EXPECT_EQ(SmallestDeviceFor(project, "Busy Output", "COUT[DAC]", settings), "")
      << "only VX10 offers Busy Output, and the project is too large for it";
  EXPECT_NE(SummaryLine(summary).find("smallest chip VX85"), std::string::npos);
}

TEST(FirmwareHeaderTest, MacroNamesAreCIdentifiers) {
  // Letters become upper case and the blank an underscore, while the final "!" leaves no
  // underscore at the end.
  EXPECT_EQ(VoiceMacroName("Good night!"), "VOICE_GOOD_NIGHT");
  // A C identifier cannot start with a digit; the prefix makes this one valid.
  EXPECT_EQ(VoiceMacroName("3 beeps"), "VOICE_3_BEEPS");
  // A name without ASCII letters or digits leaves nothing to build a macro from, so a fixed
  // fallback is expected.
  EXPECT_EQ(VoiceMacroName("\xE4\xBD\xA0"), "VOICE_GROUP");
}

}  // namespace
}  // namespace workbench
