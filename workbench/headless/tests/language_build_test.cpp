// A prompt list made into a project of three languages and built headlessly into one DAT file
// per language: each verifies, plays its own language's voices, and the C header agrees with
// the DAT files' groups.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>

#include "core/wave_header.h"
#include "headless/headless_build.h"
#include "headless/language_builds.h"
#include "project_file/project_file.h"
#include "prompts/firmware_header.h"
#include "prompts/language_variants.h"
#include "sound_files.h"
#include "testing/real_tools_fixture.h"
#include "testing/test_support.h"

namespace workbench {
namespace {

namespace fs = std::filesystem;
using testing::ReadText;
using testing::WriteText;

// Paths go into shell command lines; the single quotes keep spaces and characters such as $
// literal, which holds as long as the path has no single quote of its own.
std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// Runs a kit tool; its standard output, or nullopt on a non-zero exit.
std::optional<std::string> RunTool(const std::string& command, const fs::path& scratch) {
  // Each call overwrites this one file, so the text is read back before the next tool runs.
  const fs::path listing = scratch / "tool-output.txt";
  // Error output goes into the same file, so the returned text holds both streams in the order
  // written.
  if (std::system((command + " > " + Quoted(listing) + " 2>&1").c_str()) != 0)
    return std::nullopt;
  return ReadText(listing.string());
}

// Samples per section as voxdump lists them.
std::map<int, std::vector<int64_t>> SectionSamples(const std::string& listing) {
  std::map<int, std::vector<int64_t>> sections;
  const std::regex section_line("^Section ([0-9]+):");
  // Seven columns are matched and the last is captured: a row "  1 PCM 0 1 16000 0x1A2 4000 "
  // yields 4000. The space after the number is part of the pattern, so a row ending right at the
  // digits is not counted.
  const std::regex entry_line(
      "^ +[0-9]+ +[A-Za-z]+ +[01] +[0-9]+ +[0-9.]+ +0x[0-9A-F]+ +([0-9]+) ");
  // Section numbers start at 1; zero means no section line has been seen yet, and rows before the
  // first one are ignored.
  int section = 0;
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    // The bare subscript makes an empty list for the section, so a section without entries still
    // appears in the map.
    if (std::regex_search(line, match, section_line))
      sections[section = std::stoi(match[1])];
    else if (section > 0 && std::regex_search(line, match, entry_line))
      sections[section].push_back(std::stoll(match[1]));
  }
  return sections;
}

class LanguageBuildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = scratch_.Path();
    folder_ = root_ / "kit";
    ASSERT_TRUE(MakeRealProgramFolder(root_, folder_)) << "the kit's tools and data are not built";
    // The German text for "thanks" is quoted because it holds a comma itself. The group column
    // mixes a name and a number.
    WriteText((root_ / "list.csv").string(),
              "name,group,en,de,fr\n"
              "hello,Greeting,Hello there,Guten Tag,Bonjour\n"
              "thanks,2,Thank you,\"Danke, vielen Dank\",Merci beaucoup\n");
  }

  // A set prompt_list selects the import, otherwise the project is built. The output is replaced
  // on each call, never appended, with the error text after the normal text.
  int Run(HeadlessOptions options, std::string* output = nullptr) {
    std::ostringstream out, err;
    const int code = options.prompt_list.empty()
                         ? RunHeadlessBuild(options, folder_.string(), out, err)
                         : RunImportPrompts(options, folder_.string(), out, err);
    if (output != nullptr)
      *output = out.str() + err.str();
    return code;
  }

  // The target is the same toy.vvp each time, so a second call imports into the project the first
  // one wrote.
  std::string Import() {
    HeadlessOptions options;
    options.prompt_list = (root_ / "list.csv").string();
    options.out_path = (root_ / "toy.vvp").string();
    options.device = "eVOX42";
    std::string output;
    EXPECT_EQ(Run(options, &output), kBuildSucceeded) << output;
    return options.out_path;
  }

  testing::ScratchFolder scratch_;
  testing::ScratchFolder cache_;
  // Must stay declared after cache_, whose path it takes: members are initialised in declaration
  // order and destroyed in reverse.
  testing::ScopedEnvironment cache_home_{"XDG_CACHE_HOME", cache_.Path().c_str()};
  fs::path root_;
  fs::path folder_;
};

TEST_F(LanguageBuildTest, ThreeLanguagesGiveThreeDatFilesEachWithItsOwnVoices) {
  const std::string project_path = Import();
  // German gets a recording of "hello"; the rest stay placeholders.
  fs::create_directories(root_ / "de");
  // The file carries the prompt's name, "hello", and sits in a folder given for "de"; the single
  // match asserted below is this one.
  ASSERT_TRUE(audioconv_testing::WriteSound((root_ / "de/hello.wav").string(),
                                            SF_FORMAT_WAV | SF_FORMAT_PCM_16,
                                            audioconv_testing::Tone(16000, 1, 0.25)));
  const WorkbenchSettings settings = WorkbenchSettings::Load(folder_.string());
  ParsedProject parsed = ReadProjectFile(project_path);
  ASSERT_TRUE(parsed.document) << parsed.error.Text();
  RestoreResult restored = RestoreProject(*parsed.document, settings.devices, settings.setup,
                                          folder_.string(), root_.string());
  ASSERT_TRUE(restored.restored) << restored.error.Text();
  AssignedRecordings assigned;
  ASSERT_EQ(AssignRecordings(restored.restored->project, "de", (root_ / "de").string(), assigned),
            "");
  ASSERT_EQ(assigned.matched.size(), 1u);
  // The assignment exists only in memory until it is written back; the build reads the project
  // from disk. The restored project is kept to work out the expected voices later.
  ASSERT_EQ(WriteProjectFile(project_path,
                             DocumentOfProject(restored.restored->project,
                                               restored.restored->selection, root_.string())),
            "");

  HeadlessOptions options;
  options.project_path = project_path;
  options.out_path = (root_ / "out").string();
  options.language = "all";
  options.header_path = (root_ / "out/toy_voices.h").string();
  std::string output;
  ASSERT_EQ(Run(options, &output), kBuildSucceeded) << output;
  EXPECT_NE(output.find("summary en: device eVOX42, "), std::string::npos) << output;
  // Two prompts and one German recording leave two placeholders in English and French, and one,
  // "thanks", in German.
  EXPECT_NE(output.find("2 placeholders left, smallest chip "), std::string::npos) << output;
  EXPECT_NE(output.find("summary de: device eVOX42, "), std::string::npos) << output;
  EXPECT_NE(output.find("de: 1 placeholders left: thanks"), std::string::npos) << output;

  // What each language's voices should be: the same project read for that language.
  EspeakSynthesizer speaker;
  PlaceholderVoices placeholders(DefaultPlaceholderFolder(), speaker);
  std::map<std::string, std::string> first_voices;
  const std::string header = ReadText(options.header_path);
  for (const std::string code : {"en", "de", "fr"}) {
    SCOPED_TRACE(code);
    const fs::path dat = root_ / "out" / ("toy-" + code + ".dat");
    const std::string log = ReadText(SetupLogPath(dat.string()));
    // The label with its padding and trailing space is 14 characters long, so the four characters
    // after it are the checksum. The same four must turn up in the header and in voxchk's report.
    const std::string checksum = log.substr(log.find("Check Sum   : ") + 14, 4);
    EXPECT_NE(header.find("toy-" + code + ".dat: checksum " + checksum), std::string::npos)
        << header;
    EXPECT_NE(log.find(code == "de" ? "Placeholders left: 1" : "Placeholders left: 2"),
              std::string::npos);
    ASSERT_TRUE(RunTool(Quoted(fs::path(KIT_BIN_DIR) / "voxchk") + " " + Quoted(dat) + " 020000 " +
                            Quoted(root_ / "check.csm"),
                        root_))
        << "the image does not verify";
    EXPECT_NE(ReadText((root_ / "check.csm").string()).find("[" + checksum + "] Verify OK"),
              std::string::npos);

    // A folder for each language keeps the extracted files apart, since their names repeat from
    // one DAT file to the next.
    const fs::path extracted = root_ / ("voices-" + code);
    const std::optional<std::string> listing =
        RunTool(Quoted(fs::path(KIT_BIN_DIR) / "voxdump") + " " + Quoted(dat) + " --extract " +
                    Quoted(extracted),
                root_);
    ASSERT_TRUE(listing);
    const LanguageProject expected =
        ProjectForLanguage(restored.restored->project, code, placeholders);
    ASSERT_EQ(expected.error, "");
    const std::map<int, std::vector<int64_t>> sections = SectionSamples(*listing);
    // Groups are indexed from 0 but sections and header numbers from 1, so Groups()[0] is compared
    // with section 1. An empty group is skipped without shifting the numbers of those after it.
    for (size_t g = 0; g < expected.project.Groups().size(); ++g) {
      const VoiceGroup& group = expected.project.Groups()[g];
      if (group.entries.empty())
        continue;
      SCOPED_TRACE("group " + std::to_string(g + 1));
      const VoiceItem& item =
          expected.project.Item(*expected.project.IndexOfId(group.entries[0].id));
      // An unconverted item is measured by its wave data size in bytes, which equals the sample
      // count at one byte per sample.
      const int64_t samples =
          item.conversion ? item.converted_samples : ReadWaveInfo(item.path).data_size;
      // The list gives each prompt a group of its own, so one entry is expected. A section missing
      // from the listing makes at() throw, which also fails the test.
      ASSERT_EQ(sections.at(static_cast<int>(g + 1)).size(), 1u);
      EXPECT_EQ(sections.at(static_cast<int>(g + 1))[0], samples) << *listing;
      // The header names the group and its number; its time is at least this language's.
      const std::string name = VoiceMacroName(group.name.empty() ? item.prompt : group.name);
      // The match holds iterators into header, which therefore has to outlive it; the temporary
      // regex does not.
      const std::smatch match = [&] {
        std::smatch m;
        std::regex_search(
            header, m,
            std::regex("#define " + name + " ([0-9]+)\n#define " + name + "_MS ([0-9]+)\n"));
        return m;
      }();
      ASSERT_FALSE(match.empty()) << header;
      EXPECT_EQ(std::stoul(match[1]), g + 1);
      // Whole milliseconds, rounded down: 4000 samples at 16000 Hz give 250. One header serves
      // three DAT files, so its figure may come from a longer voice in another language.
      EXPECT_GE(std::stoll(match[2]), samples * 1000 / item.sample_rate);
    }
    first_voices[code] = ReadText((extracted / "section0001-entry001.wav").string());
  }
  // Comparing all three pairs catches a build that puts one language's voice into another's file.
  EXPECT_NE(first_voices["en"], first_voices["de"]);
  EXPECT_NE(first_voices["de"], first_voices["fr"]);
  EXPECT_NE(first_voices["en"], first_voices["fr"]);
  EXPECT_NE(header.find("#define VOICE_DEVICE \"eVOX42\""), std::string::npos);
}

TEST_F(LanguageBuildTest, ImportingAgainKeepsTheRecordingsAndALanguageMustBeNamed) {
  const std::string project_path = Import();
  std::string text = ReadText(project_path);
  const std::string marker = "text I0001 en Hello there\r\n";
  ASSERT_NE(text.find(marker), std::string::npos) << text;
  // The recording line is planted by hand right after its text line, and rec/hello.wav is never
  // created; the last build below depends on that.
  text.insert(text.find(marker) + marker.size(), "recording I0001 en rec/hello.wav\r\n");
  WriteText(project_path, text);
  // The second list changes "hello", drops French and "thanks", and adds "later", so one import
  // shows what is replaced, kept and appended.
  WriteText((root_ / "list.csv").string(), "name,en,de\nhello,Hi,Hallo\nlater,See you,Bis bald\n");
  Import();
  text = ReadText(project_path);
  EXPECT_NE(text.find("text I0001 en Hi\r\nrecording I0001 en rec/hello.wav\r\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("text I0001 fr Bonjour\r\n"), std::string::npos) << text;
  // The new prompt is numbered I0003 although it is second in its list: numbering continues after
  // the prompts already in the project.
  EXPECT_NE(text.find("prompt I0003 pcm later\r\n"), std::string::npos) << text;

  HeadlessOptions options;
  options.project_path = project_path;
  options.out_path = (root_ / "out").string();
  std::string output;
  // With several languages and none chosen the build must refuse and list them, not pick one.
  EXPECT_EQ(Run(options, &output), kBuildUsageError);
  EXPECT_NE(output.find("holds the languages en, de, fr: name one with --language"),
            std::string::npos)
      << output;
  // A language the project does not hold is a usage error as well, while a missing recording in a
  // valid language is a project error.
  options.language = "it";
  EXPECT_EQ(Run(options, &output), kBuildUsageError);
  options.language = "en";
  EXPECT_EQ(Run(options, &output), kBuildProjectError) << "the English recording is missing";
  EXPECT_NE(output.find("the recording of \"hello\" in en is missing"), std::string::npos)
      << output;
  // The refused build must not leave an image behind.
  EXPECT_FALSE(fs::exists(root_ / "out/toy-en.dat"));
}

}  // namespace
}  // namespace workbench
