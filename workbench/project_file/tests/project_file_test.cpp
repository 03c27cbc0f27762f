/*
 * Exercises the project file from both ends: projects built through the page's editing operations
 * are saved, opened and compared, and hand-written texts are fed to the parser and the catalogue
 * checks to see which line gets the blame. The round-trip fixture writes a kit folder and sound
 * files, builds one project from them, and runs each of its tests once per compression format.
 * Most of those tests go through its save and restore helpers and then compare either the two
 * projects or the saved bytes. The remaining tests cover path resolving, failed saves and
 * unreadable files.
 */
#include "project_file/project_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/converted_voice.h"
#include "core/item_texts.h"
#include "core/project_editing.h"
#include "core/wave_header.h"
#include "core/workbench_settings.h"
#include "sound_files.h"
#include "testing/test_support.h"

namespace workbench {
namespace {

using testing::ReadText;
using testing::ScratchFolder;
using testing::ScriptedPrompts;
using testing::WriteProgramFolder;
using testing::WriteText;
using testing::WriteWave;

const std::string kHeader =
    "Velmora voice project 1\r\ndevice = VX10\r\ntrigger mode = Key Trigger\r\n"
    "voice output = VOUT[PWM] - Level 2\r\ncompression = 4-bit ADPCM\r\n";
// The first line without its line end is 23 characters long, so the substring starts at the CR LF
// and only the format number differs.
const std::string kHeader2 = "Velmora voice project 2" + kHeader.substr(23);
const std::string kItem2 = kHeader2 + "item I0002 pcm a.flac\r\n";
// Two language lines bring this header to seven, so the first appended line is 8, and 9 after the
// prompt of kPrompt3.
const std::string kHeader3 = "Velmora voice project 3" + kHeader.substr(23) +
                             "language en voice en speed 175\r\n"
                             "language de voice de speed 160\r\n";
const std::string kPrompt3 = kHeader3 + "prompt I0001 pcm hello\r\n";

// Compares items through the texts the grid shows, plus ids, conversions, the compression choices
// and the groups. Languages, prompt texts and group names are not looked at; the prompt test
// checks those itself.
void ExpectSameProject(const VoiceProject& expected, const VoiceProject& actual) {
  // A fatal check, because the loop indexes both lists by the same position. It leaves only this
  // function, and the calling test carries on.
  ASSERT_EQ(expected.Items().size(), actual.Items().size());
  for (size_t i = 0; i < expected.Items().size(); ++i) {
    const VoiceItem& a = expected.Items()[i];
    const VoiceItem& b = actual.Items()[i];
    SCOPED_TRACE("item " + ItemIdText(a.id));
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(ItemNameText(a), ItemNameText(b));
    EXPECT_EQ(ItemRateText(a), ItemRateText(b));
    EXPECT_EQ(ItemSizeText(a), ItemSizeText(b));
    // Each item's type text is asked of its own project, so a project restored with another
    // compression format can show up here too.
    EXPECT_EQ(ItemTypeText(expected, a), ItemTypeText(actual, b));
    EXPECT_EQ(ItemPathText(a), ItemPathText(b));
    // Guards the dereferences below: past this line either both items have settings or neither
    // does.
    ASSERT_EQ(a.conversion.has_value(), b.conversion.has_value());
    if (a.conversion) {
      EXPECT_EQ(a.conversion->rate_hz, b.conversion->rate_hz);
      EXPECT_EQ(a.conversion->trim_db, b.conversion->trim_db);
      EXPECT_EQ(a.conversion->normalisation, b.conversion->normalisation);
      EXPECT_EQ(a.conversion->target_db, b.conversion->target_db);
    }
  }
  EXPECT_EQ(expected.CompressionIndex(), actual.CompressionIndex());
  EXPECT_EQ(expected.AdpcmEncoderIndex(), actual.AdpcmEncoderIndex());
  // The group loop indexes both projects, so unequal counts have to stop here.
  ASSERT_EQ(expected.GroupCount(), actual.GroupCount());
  for (size_t g = 0; g < expected.Groups().size(); ++g) {
    SCOPED_TRACE("group " + std::to_string(g + 1));
    EXPECT_EQ(expected.Groups()[g].edge, actual.Groups()[g].edge);
    EXPECT_EQ(expected.Groups()[g].hold, actual.Groups()[g].hold);
    EXPECT_EQ(expected.Groups()[g].retrigger, actual.Groups()[g].retrigger);
    EXPECT_EQ(ItemListText(expected.Groups()[g]), ItemListText(actual.Groups()[g]));
  }
}

// A kit folder, a project folder with voices below it, and a project of every
// item type built through the page's own editing operations.
class ProjectFileTest : public ::testing::TestWithParam<int> {
 protected:
  // The kit must be written before its settings are loaded, and the sound files before
  // BuildProject adds them. beep.wav lies outside the project folder on purpose, so the project
  // holds both a path stored relative and one stored absolute.
  void SetUp() override {
    WriteProgramFolder(kit_.Path());
    settings_ = WorkbenchSettings::Load(kit_.Path());
    project_folder_ = work_.File("song");
    WriteWave(project_folder_ + "/voices/hello.wav", 8000, 16000);
    WriteWave(project_folder_ + "/voices/bye.wav", 16000, 7192);
    WriteWave(work_.File("shared/beep.wav"), 12000, 900);
    BuildProject(GetParam());
  }

  // Leaves five items at positions 0 to 4, with ids I0001 to I0005: hello.wav, bye.wav, a mute,
  // beep.wav and a second mute. Tests refer to them by these positions and expect the next item
  // added to be I0006.
  void BuildProject(int compression) {
    ScriptedPrompts prompts;
    project_.SetGroupCount(8);
    project_.SetCompression(compression,
                            [](const std::string& path) { return ReadWaveInfo(path).data_size; });
    AddWaveFiles(project_,
                 {project_folder_ + "/voices/hello.wav", project_folder_ + "/voices/bye.wav"},
                 settings_.catalogue, prompts);
    EditItem(project_, 1);  // bye.wav compressed
    const size_t mute = *AddMute(project_);
    // The leading zero is deliberate: the time has to come back as typed. A failed check here
    // leaves BuildProject only, not the test.
    ASSERT_EQ(ApplyMuteTime(project_, mute, "0500", settings_.catalogue, prompts),
              MuteTimeOutcome::kAccepted);
    AddWaveFiles(project_, {work_.File("shared/beep.wav")}, settings_.catalogue, prompts);
    AddMute(project_);  // a mute whose box was never confirmed
    // Group 0 names the same item twice with another between, so both the order and the repetition
    // have to survive. One of its entries gets a changed busy flag.
    project_.AppendToGroup(0, 0);
    project_.AppendToGroup(0, 2);
    project_.AppendToGroup(0, 0);
    project_.ToggleBusy(0, 1);
    project_.AppendToGroup(2, 1);
    project_.AppendToGroup(2, 3);
    // Position 7 is the last of the eight groups, which is written as group 8 and sits right on
    // the limit RestoreProject checks.
    project_.AppendToGroup(7, 2);
    // Each attribute differs from the default in at least one group; otherwise a restore that lost
    // them would still compare equal.
    project_.MutableGroup(2).edge = EdgeMode::kEdge;
    project_.MutableGroup(2).hold = HoldMode::kHoldable;
    project_.MutableGroup(7).retrigger = RetriggerMode::kRetrigger;
    // The editing operations asked or reported nothing, so the project was built the way the calls
    // above read.
    ASSERT_TRUE(prompts.shown.empty());
  }

  // Takes the project folder from the path of the file, as a moved project needs. A parse failure
  // is reported here and gives an empty result, on which the callers' own check of `restored` then
  // stops.
  RestoreResult Restore(const std::string& path) {
    const ParsedProject parsed = ReadProjectFile(path);
    // Not a fatal check, since those can only be used in functions returning void; hence the
    // separate return below.
    EXPECT_TRUE(parsed.document) << parsed.error.Text();
    if (!parsed.document)
      return {};
    return RestoreProject(*parsed.document, settings_.devices, settings_.setup, kit_.Path(),
                          std::filesystem::path(path).parent_path().string());
  }

  // Writes to the same path each time, so a second call in one test replaces the first file.
  std::string Save() {
    const std::string path = project_folder_ + "/song.vvp";
    const ProjectDocument document = DocumentOfProject(project_, selection_, project_folder_);
    EXPECT_EQ(WriteProjectFile(path, document), "");
    return path;
  }

  ScratchFolder kit_;
  ScratchFolder work_;
  WorkbenchSettings settings_;
  std::string project_folder_;
  VoiceProject project_;
  // The same three choices as in kHeader.
  ProjectSelection selection_{"VX10", "Key Trigger", "VOUT[PWM] - Level 2"};
};

TEST_P(ProjectFileTest, SavedProjectOpensWithEveryGridCellAndIdAsItWas) {
  const RestoreResult result = Restore(Save());
  ASSERT_TRUE(result.restored) << result.error.Text();
  EXPECT_TRUE(result.restored->missing_paths.empty());
  EXPECT_EQ(result.restored->selection.device, "VX10");
  EXPECT_EQ(result.restored->selection.trigger_mode, "Key Trigger");
  EXPECT_EQ(result.restored->selection.voice_output, "VOUT[PWM] - Level 2");
  // Not stored in the file: RestoreProject looks the number up from the trigger mode.
  EXPECT_EQ(result.restored->pack_number, "1");
  ExpectSameProject(project_, result.restored->project);
}

TEST_P(ProjectFileTest, BestQualityEncoderSurvivesSaveAndOpen) {
  // Runs for both compression formats, so the encoder choice must also be kept by a project whose
  // compression does not name ADPCM.
  project_.SetAdpcmEncoder(1);
  const RestoreResult result = Restore(Save());
  ASSERT_TRUE(result.restored) << result.error.Text();
  ExpectSameProject(project_, result.restored->project);
}

TEST_P(ProjectFileTest, IdsWithGapsSurviveAndTheNextItemContinuesAfterTheLast) {
  // After this the ids are I0001, I0003, I0004 and I0005. A restore that numbered items by
  // position would give the second one I0002, and the group entries would then point at the wrong
  // items.
  project_.RemoveItem(1);  // I0002 goes; I0001, I0003.. stay
  const RestoreResult result = Restore(Save());
  ASSERT_TRUE(result.restored) << result.error.Text();
  ExpectSameProject(project_, result.restored->project);
  // Compared with the original project, so a new item gets the same id whether or not the project
  // was saved and opened in between.
  EXPECT_EQ(result.restored->project.NextItemId(), project_.NextItemId());
}

// Catches a first line or a line of the first format that changes when a project without
// converted items is opened and saved again.
TEST_P(ProjectFileTest, ProjectWithoutConvertedItemsSavesByteIdenticalInTheFirstFormat) {
  const std::string path = Save();
  const std::string text = ReadText(path);
  // Searching backwards from position 0 can only match at the very start, which makes this a test
  // for a prefix.
  EXPECT_EQ(text.rfind("Velmora voice project 1\r\n", 0), 0u);
  const RestoreResult result = Restore(path);
  ASSERT_TRUE(result.restored) << result.error.Text();
  EXPECT_EQ(SerializeProject(DocumentOfProject(result.restored->project, result.restored->selection,
                                               project_folder_)),
            text);
}

// Catches conversion settings lost or changed on the way through the file, and a project that
// stays in the second format after its last converted item is gone.
TEST_P(ProjectFileTest, ConvertedItemsSaveUnderTheSecondFormatAndComeBack) {
  using audioconv_testing::Tone;
  using audioconv_testing::WriteSound;
  // Neither file is the 8-bit mono WAV that is taken as it is: one is stereo FLAC at 44100 Hz, the
  // other 16-bit at 48000 Hz. Both therefore have to become converted items.
  const std::string song = project_folder_ + "/voices/song.flac";
  const std::string speech = project_folder_ + "/voices/speech.wav";
  ASSERT_TRUE(WriteSound(song, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, Tone(44100, 2, 0.5)));
  ASSERT_TRUE(WriteSound(speech, SF_FORMAT_WAV | SF_FORMAT_PCM_16, Tone(48000, 1, 0.5)));
  ScriptedPrompts prompts;
  // The call gives the position of the last file added. With five items already there that is 6,
  // so `first` is 5, the item with id I0006.
  const size_t first = *AddWaveFiles(project_, {song, speech}, settings_.catalogue, prompts) - 1;
  ASSERT_TRUE(prompts.shown.empty());
  audioconv::Settings settings;
  settings.rate_hz = 11025;
  // This level, like -1 and -23.25 below, has an exact binary form, so it can be compared for
  // equality after the trip through text.
  settings.trim_db = -45.5;
  settings.normalisation = audioconv::Normalisation::kPeak;
  settings.target_db = -1.0;
  ASSERT_EQ(SetItemConversion(project_, first, settings), "");
  // Starts again from the defaults, so the second item has no trim and its line must not mention
  // one.
  settings = {};
  settings.normalisation = audioconv::Normalisation::kLoudness;
  settings.target_db = -23.25;
  ASSERT_EQ(SetItemConversion(project_, first + 1, settings), "");
  // Switches the second item to compressed, as the expected text shows; the type and the
  // conversion have to be kept independently of each other.
  EditItem(project_, first + 1);
  project_.AppendToGroup(0, first + 1);

  const std::string path = Save();
  const std::string text = ReadText(path);
  EXPECT_EQ(text.rfind("Velmora voice project 2\r\n", 0), 0u);
  // Pins the layout: each "convert" line directly follows its item, a level is written without
  // needless decimals (-1.0 as "-1"), and a trim that is not set is left out while the default
  // rate is still written.
  EXPECT_NE(text.find("item I0006 pcm voices/song.flac\r\n"
                      "convert I0006 rate 11025 trim -45.5 peak -1\r\n"
                      "item I0007 compressed voices/speech.wav\r\n"
                      "convert I0007 rate 8000 loudness -23.25\r\n"),
            std::string::npos)
      << text;
  const RestoreResult result = Restore(path);
  ASSERT_TRUE(result.restored) << result.error.Text();
  EXPECT_TRUE(result.restored->missing_paths.empty());
  ExpectSameProject(project_, result.restored->project);
  // Saving what was opened must give the same bytes, which also covers parts of the file that
  // ExpectSameProject does not compare.
  EXPECT_EQ(SerializeProject(DocumentOfProject(result.restored->project, result.restored->selection,
                                               project_folder_)),
            text);

  // The later item goes first; removing `first` beforehand would shift the other one down and make
  // its position wrong.
  project_.RemoveItem(first + 1);
  project_.RemoveItem(first);
  EXPECT_EQ(ReadText(Save()).rfind("Velmora voice project 1\r\n", 0), 0u);
}

TEST_P(ProjectFileTest, OnlyPathsBelowTheProjectAreRelativeSoAMoveToAnotherDepthOpens) {
  const std::string path = Save();
  const std::string text = ReadText(path);
  // One file below the folder and one outside it: the first is stored relative, the second whole,
  // and no path climbs.
  EXPECT_NE(text.find("pcm voices/hello.wav\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("pcm " + work_.File("shared/beep.wav") + "\r\n"), std::string::npos) << text;
  EXPECT_EQ(text.find(".."), std::string::npos) << text;
  EXPECT_NE(text.find("mute 0500\r\n"), std::string::npos) << text;

  // Only the project folder moves, three levels deeper; beep.wav stays where it was. A stored
  // "../shared/beep.wav" would now lead to a/b/c/shared and find nothing.
  const std::string moved = work_.File("a/b/c");
  std::filesystem::create_directories(moved);
  std::filesystem::rename(project_folder_, moved + "/song");
  const RestoreResult result = Restore(moved + "/song/song.vvp");
  ASSERT_TRUE(result.restored) << result.error.Text();
  EXPECT_TRUE(result.restored->missing_paths.empty());
  // The relative path follows the project to its new place, while the absolute one below still
  // names the old location.
  EXPECT_EQ(result.restored->project.Item(0).path, moved + "/song/voices/hello.wav");
  EXPECT_EQ(ItemRateText(result.restored->project.Item(0)), "8000");
  EXPECT_EQ(result.restored->project.Item(3).path, work_.File("shared/beep.wav"));
}

TEST(ProjectPathTest, ClimbingPathsOfOlderSavesFindFilesThatDidNotMove) {
  ScratchFolder work;
  const std::string wave = work.File("usr/share/beep.wav");
  WriteWave(wave, 8000, 100);
  // The path without its leading root, so that a climb put in front of it looks like what an older
  // save wrote.
  const std::string from_root = std::filesystem::path(wave).relative_path().generic_string();
  struct Case {
    const char* name;
    std::string stored;
    std::string folder;
    std::string expected;
  };
  const std::string deeper = work.File("x/y/z/song");
  // In the first case two steps up from "/p/q" reach the root, and the path beside the project is
  // already right. In the third, twelve steps from "/p" go further than there are folders, and
  // normalising stops them at the root as well. Only "moved deeper" needs the second attempt: two
  // steps up from x/y/z/song end in x/y, where the file is missing. The folders "/p" and "/p/q"
  // need not exist, since the joining is done on text.
  const Case cases[] = {
      {"where it was saved", "../../" + from_root, "/p/q", wave},
      {"moved deeper", "../../" + from_root, deeper, wave},
      {"moved shallower", "../../../../../../../../../../../../" + from_root, "/p", wave},
      {"missing everywhere stays beside the project", "../gone.wav", deeper,
       work.File("x/y/z/gone.wav")},
      {"below the folder is never re-anchored", "voices/a.wav", "/p", "/p/voices/a.wav"},
      {"absolute", wave, deeper, wave},
  };
  // The case name is printed with a failure, as the paths alone would not tell which row it was.
  for (const Case& c : cases)
    EXPECT_EQ(ResolveWavePath(c.stored, c.folder), c.expected) << c.name;
  // Saving again stores where the file is, not the climb.
  EXPECT_EQ(StoredWavePath(wave, deeper), wave);
  // The counterpart of the line above: below the folder the stored path is relative.
  EXPECT_EQ(StoredWavePath(deeper + "/v/a.wav", deeper), "v/a.wav");
}

TEST_P(ProjectFileTest, MissingWaveIsMarkedAndNothingElseIsLost) {
  const std::string path = Save();
  // Removed after the save, so the file on disk still names it.
  std::filesystem::remove(project_folder_ + "/voices/bye.wav");
  const RestoreResult result = Restore(path);
  ASSERT_TRUE(result.restored) << result.error.Text();
  const RestoredProject& restored = *result.restored;
  ASSERT_EQ(restored.missing_paths, std::vector<std::string>{project_folder_ + "/voices/bye.wav"});
  const VoiceItem& marked = restored.project.Item(1);
  EXPECT_EQ(ItemNameText(marked), "[missing] bye.wav");
  EXPECT_EQ(ItemIdText(marked.id), "I0002");
  // The type has to come from the project file here, since there is no sound file left to look at.
  EXPECT_EQ(ItemTypeText(restored.project, marked), ItemTypeText(project_, project_.Item(1)));
  EXPECT_EQ(ItemPathText(marked), ItemPathText(project_.Item(1)));
  EXPECT_NE(MissingFilesMessage(restored.missing_paths).find(project_folder_ + "/voices/bye.wav"),
            std::string::npos);
  // Saving the opened project again keeps the item and its group entries.
  VoiceProject expected = project_;
  // Takes the marked item over into a copy of the original, so the comparison lets this one item
  // differ and demands that everything else is equal.
  expected.MutableItem(1) = marked;
  ExpectSameProject(expected, restored.project);
  // The mark is part of the shown name only. The saved text is made from the path, so it stays
  // byte for byte the same and a later open can find the file again.
  EXPECT_EQ(
      SerializeProject(DocumentOfProject(restored.project, restored.selection, project_folder_)),
      ReadText(path));
}

// Catches a cut-off source opened as if whole: the missing-files box must give the decoder's
// reason, and the item must not count the length its header promises.
TEST_P(ProjectFileTest, CutOffSourceIsUndecodableWithItsReason) {
  // Written by hand rather than through Save, because the project has to name a source that is
  // already damaged when it is opened.
  const std::string flac = project_folder_ + "/voices/speech.flac";
  ASSERT_TRUE(audioconv_testing::WriteCutSound(flac, SF_FORMAT_FLAC | SF_FORMAT_PCM_16,
                                               audioconv_testing::Tone(44100, 1, 2.0), 0.5));
  WriteText(project_folder_ + "/song.vvp",
            kHeader2 + "item I0001 pcm voices/speech.flac\r\nconvert I0001 rate 8000\r\n");
  const RestoreResult result = Restore(project_folder_ + "/song.vvp");
  ASSERT_TRUE(result.restored) << result.error.Text();
  // The source exists, yet it is listed here as well as among the undecodable ones; the message
  // then names it once, with its reason.
  EXPECT_EQ(result.restored->missing_paths, std::vector<std::string>{flac});
  EXPECT_EQ(ItemSizeText(result.restored->project.Item(0)), "0");
  const std::string text = UnusableFilesMessage(*result.restored);
  EXPECT_NE(text.find("A sound file cannot be decoded: " + flac + " is cut off or damaged"),
            std::string::npos)
      << text;
}

TEST_P(ProjectFileTest, FifoInPlaceOfAWaveIsMissingAndDoesNotBlock) {
  const std::string path = Save();
  // Opening a pipe that nobody writes to waits for a writer, so a reader that does not look at the
  // file type first would hang this test rather than fail it.
  std::filesystem::remove(project_folder_ + "/voices/hello.wav");
  ASSERT_EQ(::mkfifo((project_folder_ + "/voices/hello.wav").c_str(), 0600), 0);
  const RestoreResult result = Restore(path);
  ASSERT_TRUE(result.restored) << result.error.Text();
  // hello.wav stands twice in a group but is one item, and the list has one entry per item.
  EXPECT_EQ(result.restored->missing_paths.size(), 1u);
}

// Catches languages, texts, recordings or group names lost on the way through the file, a
// recording stored absolute below the project, and a project of prompts saved in an older
// format (which would drop its languages).
TEST_P(ProjectFileTest, PromptsWithLanguagesSaveUnderTheThirdFormatAndComeBack) {
  // The values are chosen to be awkward for a line format: a comma and blanks in the prompt's
  // name, double quotes and non-ASCII text in the prompts. One language has no recording.
  project_.MutableLanguages() = {{"en", "en-gb", 175}, {"zh", "cmn", 140}};
  VoiceItem prompt;
  prompt.kind = VoiceKind::kCompressed;
  prompt.prompt = "greeting, first";
  prompt.variants["en"] = {"Hello, \"friend\"", project_folder_ + "/voices/hello.wav"};
  prompt.variants["zh"] = {"\xE4\xBD\xA0\xE5\xA5\xBD", ""};
  audioconv::Settings settings;
  // Only the rate is set, so the expected "convert" line ends after it.
  settings.rate_hz = 11025;
  prompt.conversion = settings;
  // The sixth item, hence I0006 in the text below; group position 1 is written as group 2.
  const size_t index = *project_.AddItem(prompt);
  project_.AppendToGroup(1, index);
  project_.MutableGroup(1).name = "Greeting";

  const std::string path = Save();
  const std::string text = ReadText(path);
  EXPECT_EQ(text.rfind("Velmora voice project 3\r\n", 0), 0u);
  EXPECT_NE(text.find("language en voice en-gb speed 175\r\nlanguage zh voice cmn speed 140\r\n"),
            std::string::npos)
      << text;
  // Pins the order of the lines: the prompt, then text and recording language by language, then
  // the conversion. The language without a recording gets no "recording" line at all, and the
  // recording below the folder is stored relative.
  EXPECT_NE(text.find("prompt I0006 compressed greeting, first\r\n"
                      "text I0006 en Hello, \"friend\"\r\n"
                      "recording I0006 en voices/hello.wav\r\n"
                      "text I0006 zh \xE4\xBD\xA0\xE5\xA5\xBD\r\n"
                      "convert I0006 rate 11025\r\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("group-name 2 Greeting\r\n"), std::string::npos) << text;

  const RestoreResult result = Restore(path);
  ASSERT_TRUE(result.restored) << result.error.Text();
  EXPECT_TRUE(result.restored->missing_paths.empty()) << "a prompt is never missing";
  const VoiceProject& restored = result.restored->project;
  EXPECT_EQ(restored.Languages(), project_.Languages());
  const VoiceItem& back = restored.Item(index);
  EXPECT_EQ(back.prompt, prompt.prompt);
  // The recording was given as an absolute path and stored relative, so equality here also shows
  // that it was resolved back to the same file.
  EXPECT_EQ(back.variants, prompt.variants);
  EXPECT_EQ(back.conversion, prompt.conversion);
  EXPECT_EQ(back.kind, VoiceKind::kCompressed);
  EXPECT_EQ(restored.Groups()[1].name, "Greeting");
  EXPECT_EQ(ItemListText(restored.Groups()[1]), ItemListText(project_.Groups()[1]));
  EXPECT_EQ(
      SerializeProject(DocumentOfProject(restored, result.restored->selection, project_folder_)),
      text);

  // A group name alone asks for the third format too.
  project_.RemoveItem(index);
  project_.MutableLanguages().clear();
  EXPECT_EQ(ReadText(Save()).rfind("Velmora voice project 3\r\n", 0), 0u);
  project_.MutableGroup(1).name.clear();
  EXPECT_EQ(ReadText(Save()).rfind("Velmora voice project 1\r\n", 0), 0u);
}

// The values are compression indexes: 0 for 4-bit ADPCM, 1 for 5-bit u-Law. The names end up in
// the test names, so a failure shows which format it belongs to.
INSTANTIATE_TEST_SUITE_P(BothCompressionFormats, ProjectFileTest, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 0 ? "Adpcm" : "ULaw"; });

// One refused text with the line that must be blamed, 0 for the file as a whole, and a fragment of
// the message. The fragment is kept short so that rewording the rest does not break the case.
struct BadText {
  const char* name;
  std::string text;
  size_t line;
  std::string message_part;
};

// Found by GoogleTest when it prints a parameter; it keeps the texts, some with control
// characters, out of the output.
void PrintTo(const BadText& bad, std::ostream* out) { *out << bad.name; }

class ProjectParseErrorTest : public ::testing::TestWithParam<BadText> {};

// Checks the line as well as the wording: a refusal for the right reason at the wrong line would
// send the user to the wrong place.
TEST_P(ProjectParseErrorTest, HostileTextIsRefusedNamingTheLine) {
  const ParsedProject parsed = ParseProjectText(GetParam().text);
  ASSERT_FALSE(parsed.document);
  EXPECT_EQ(parsed.error.line, GetParam().line) << parsed.error.Text();
  EXPECT_NE(parsed.error.Text().find(GetParam().message_part), std::string::npos)
      << parsed.error.Text();
}

// Line numbers follow from the headers: 6 comes after kHeader or kHeader2, 7 after kItem2, 8 after
// kHeader3 and 9 after kPrompt3. "Truncated" keeps 60 characters, which end inside the trigger
// mode line, so the voice output is missing and no single line is at fault. "NulByte" passes its
// length of 21, since the string would otherwise end at the zero byte. Limits are tried just
// outside the range, such as 3999 and 32001 for the rate. A new case needs a name of its own,
// because it becomes part of the test name.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProjectParseErrorTest,
    ::testing::Values(
        BadText{"Empty", "", 1, "not a voice project file"},
        BadText{"OtherMagic", "Velmora voice project 4\r\n", 1, "not a voice project file"},
        BadText{"NoDevice", "Velmora voice project 1\ntrigger mode = a\nvoice output = b\n", 0,
                "no device"},
        BadText{"Truncated", kHeader.substr(0, 60), 0, "no voice output"},
        BadText{"UnknownLine", kHeader + "play everything\r\n", 6, "unknown line"},
        BadText{"UnknownSetting", kHeader + "speed = 3\r\n", 6, "unknown setting"},
        BadText{"SettingTwice", kHeader + "device = VX85\r\n", 6, "given twice"},
        BadText{"BadCompression", "Velmora voice project 1\r\ncompression = 3-bit\r\n", 2,
                "compression"},
        BadText{"BadAdpcmEncoder", kHeader + "adpcm encoder = best\r\n", 6,
                "unknown ADPCM encoder \"best\""},
        BadText{"AdpcmEncoderTwice",
                kHeader + "adpcm encoder = Best quality\r\nadpcm encoder = Standard\r\n", 7,
                "given twice"},
        BadText{"ControlCharacter", kHeader + "item I0001 pcm a\x01.wav\r\n", 6,
                "control character"},
        BadText{"NulByte", kHeader + std::string("item I0001 pcm a\0.wav", 21), 6,
                "control character"},
        BadText{"QuoteInPath", kHeader + "item I0001 pcm a\".wav\r\n", 6, "double quote"},
        BadText{"NoPath", kHeader + "item I0001 pcm\r\n", 6, "no file path"},
        BadText{"BadId", kHeader + "item I001 pcm a.wav\r\n", 6, "bad item id"},
        BadText{"IdZero", kHeader + "item I0000 pcm a.wav\r\n", 6, "bad item id"},
        BadText{"FallingIds", kHeader + "item I0002 mute 5\r\nitem I0001 mute 6\r\n", 7, "rise"},
        BadText{"UnknownType", kHeader + "item I0001 wave a.wav\r\n", 6, "unknown item type"},
        BadText{"MuteZero", kHeader + "item I0001 mute 0\r\n", 6, "mute time"},
        BadText{"MuteTooLong", kHeader + "item I0001 mute 60001\r\n", 6, "mute time"},
        BadText{"MuteNotNumber", kHeader + "item I0001 mute abc\r\n", 6, "mute time"},
        BadText{"GroupShort", kHeader + "group 1 Level UnHoldable\r\n", 6, "three attributes"},
        BadText{"GroupNumber", kHeader + "group 0 Level UnHoldable Non-Retrigger\r\n", 6,
                "group number"},
        BadText{"GroupHuge",
                kHeader + "group 99999999999999999999 Level UnHoldable Non-Retrigger\r\n", 6,
                "group number"},
        BadText{"GroupTwice",
                kHeader + "group 2 Level UnHoldable Non-Retrigger\r\n"
                          "group 2 Level UnHoldable Non-Retrigger\r\n",
                7, "rise"},
        BadText{"Attribute", kHeader + "group 1 Level Sticky Non-Retrigger\r\n", 6, "neither"},
        BadText{"CodeFlag",
                kHeader + "item I0001 mute 5\r\ngroup 1 Level UnHoldable Non-Retrigger I00012\r\n",
                7, "bad item code"},
        // The conversion lines of the second format.
        BadText{"ConvertInFirstFormat",
                kHeader + "item I0002 pcm a.flac\r\nconvert I0002 rate 8000\r\n", 7,
                "unknown line"},
        BadText{"ConvertOfAnotherItem",
                kItem2 + "item I0003 pcm b.flac\r\nconvert I0002 rate 8000\r\n", 8,
                "does not follow the line of its item"},
        BadText{"ConvertFirst", kHeader2 + "convert I0002 rate 8000\r\n", 6, "does not follow"},
        BadText{"ConvertMute", kHeader2 + "item I0002 mute 5\r\nconvert I0002 rate 8000\r\n", 7,
                "a mute is not converted"},
        BadText{"ConvertTwice", kItem2 + "convert I0002 rate 8000\r\nconvert I0002 rate 8000\r\n",
                8, "converted twice"},
        BadText{"ConvertNoRate", kItem2 + "convert I0002 trim -40\r\n", 7, "names no rate"},
        BadText{"RateLow", kItem2 + "convert I0002 rate 3999\r\n", 7, "not from 4000 to 32000"},
        BadText{"RateHigh", kItem2 + "convert I0002 rate 32001\r\n", 7, "not from 4000"},
        BadText{"RateHuge", kItem2 + "convert I0002 rate 99999999999999999999999\r\n", 7,
                "not from 4000"},
        BadText{"RateTwice", kItem2 + "convert I0002 rate 8000 rate 9000\r\n", 7,
                "unexpected \"rate\""},
        BadText{"RateMissingValue", kItem2 + "convert I0002 rate\r\n", 7, "not from 4000"},
        BadText{"TrimZero", kItem2 + "convert I0002 rate 8000 trim 0\r\n", 7, "trim level"},
        BadText{"TrimNan", kItem2 + "convert I0002 rate 8000 trim nan\r\n", 7, "needs a level"},
        BadText{"TrimInfinite", kItem2 + "convert I0002 rate 8000 trim -inf\r\n", 7,
                "needs a level"},
        BadText{"TrimJunk", kItem2 + "convert I0002 rate 8000 trim -40dB\r\n", 7, "needs a level"},
        BadText{"PeakAboveZero", kItem2 + "convert I0002 rate 8000 peak 0.5\r\n", 7, "peak level"},
        BadText{"LoudnessTooLow", kItem2 + "convert I0002 rate 8000 loudness -61\r\n", 7,
                "loudness"},
        BadText{"PeakAndLoudness", kItem2 + "convert I0002 rate 8000 peak -1 loudness -23\r\n", 7,
                "unexpected \"loudness\""},
        BadText{"UnknownWord", kItem2 + "convert I0002 rate 8000 gain 6\r\n", 7,
                "unexpected \"gain\""},
        BadText{"DoubleBlank", kItem2 + "convert I0002  rate 8000\r\n", 7, "unexpected"},
        // The languages, prompts and group names of the third format.
        BadText{"PromptInSecondFormat", kHeader2 + "prompt I0001 pcm hello\r\n", 6, "unknown line"},
        BadText{"LanguageBadCode", kHeader3 + "language ../x voice en speed 175\r\n", 8,
                "bad language code"},
        BadText{"LanguageNoVoice", kHeader3 + "language fr speed 175\r\n", 8,
                "language CODE voice VOICE speed WPM"},
        BadText{"LanguageVoicePath", kHeader3 + "language fr voice ../../x speed 175\r\n", 8,
                "language CODE voice"},
        BadText{"LanguageSlow", kHeader3 + "language fr voice fr speed 79\r\n", 8,
                "not from 80 to 450"},
        BadText{"LanguageTwice", kHeader3 + "language en voice en speed 200\r\n", 8,
                "language en given twice"},
        BadText{"LanguageAfterPrompt", kPrompt3 + "language fr voice fr speed 175\r\n", 9,
                "before the first prompt"},
        BadText{"PromptMute", kHeader3 + "prompt I0001 mute hello\r\n", 8, "not a mute"},
        BadText{"PromptNoName", kHeader3 + "prompt I0001 pcm\r\n", 8, "has no name"},
        BadText{"PromptNameTwice", kPrompt3 + "prompt I0002 pcm hello\r\n", 9, "given twice"},
        BadText{"TextOfAnotherItem", kPrompt3 + "item I0002 mute 5\r\ntext I0001 en Hi\r\n", 10,
                "does not follow the line of its prompt"},
        BadText{"TextUnknownLanguage", kPrompt3 + "text I0001 fr Salut\r\n", 9,
                "\"fr\" has no language line"},
        BadText{"TextEmpty", kPrompt3 + "text I0001 en\r\n", 9, "has no value"},
        BadText{"TextTwice", kPrompt3 + "text I0001 en Hi\r\ntext I0001 en Ho\r\n", 10,
                "given twice"},
        BadText{"RecordingQuote", kPrompt3 + "recording I0001 de a\".wav\r\n", 9, "double quote"},
        BadText{"GroupNameFirst", kHeader3 + "group-name 1 Greeting\r\n", 8,
                "does not follow the line of its group"},
        BadText{"GroupNameOtherGroup",
                kHeader3 + "group 1 Level UnHoldable Non-Retrigger\r\ngroup-name 2 G\r\n", 9,
                "does not follow"},
        BadText{"GroupNameEmpty",
                kHeader3 + "group 1 Level UnHoldable Non-Retrigger\r\ngroup-name 1\r\n", 9,
                "no name"},
        BadText{"CodeOfNoItem",
                kHeader + "item I0001 mute 5\r\ngroup 1 Edge Holdable Retrigger I00011 I00031\r\n",
                7, "I0003 names no item"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProjectParseTest, AcceptsLfAndCrLineEndsCommentsAndAByteOrderMark) {
  // Mixes all three line ends in one text and leaves the last line without any. It also has a
  // comment, an empty line, extra blanks around values and before the item code, and an id that
  // does not start at 1.
  const std::string text =
      "\xEF\xBB\xBFVelmora voice project 1\rdevice = VX10\n# note\r\n\r\n"
      "trigger mode =  Key Trigger \nvoice output = COUT[DAC]\n"
      "item I0007 mute 12\ngroup 2 Edge Holdable Retrigger  I00070 ";
  const ParsedProject parsed = ParseProjectText(text);
  ASSERT_TRUE(parsed.document) << parsed.error.Text();
  EXPECT_EQ(parsed.document->trigger_mode, "Key Trigger");
  // There is no compression line in the text, so this is the default.
  EXPECT_EQ(parsed.document->compression_index, 0);
  ASSERT_EQ(parsed.document->groups.size(), 1u);
  EXPECT_EQ(parsed.document->groups[0].number, 2);
  EXPECT_EQ(parsed.document->groups[0].item_list, "I00070");
}

// A project of the first format (no encoder line) opens as "Standard" and saves byte for byte
// as it was; only "Best quality" adds its line, and it comes back.
TEST(ProjectParseTest, EncoderLineOnlyForBestQualitySoOlderProjectsStayByteIdentical) {
  // Ends its lines with CR LF as a save does, which allows the comparison byte for byte.
  const std::string older =
      kHeader + "item I0001 mute 12\r\ngroup 1 Level UnHoldable Non-Retrigger I00010\r\n";
  ParsedProject parsed = ParseProjectText(older);
  ASSERT_TRUE(parsed.document) << parsed.error.Text();
  EXPECT_EQ(parsed.document->adpcm_encoder_index, 0);
  EXPECT_EQ(SerializeProject(*parsed.document), older);

  parsed.document->adpcm_encoder_index = 1;
  const std::string best = SerializeProject(*parsed.document);
  // The new line goes directly behind the five header lines, and all that follows is unchanged.
  EXPECT_EQ(best, kHeader + "adpcm encoder = Best quality\r\n" + older.substr(kHeader.size()));
  const ParsedProject again = ParseProjectText(best);
  ASSERT_TRUE(again.document) << again.error.Text();
  EXPECT_EQ(again.document->adpcm_encoder_index, 1);
  // The word is accepted when written out, although a save leaves the line away for this choice.
  EXPECT_EQ(
      ParseProjectText(kHeader + "adpcm encoder = Standard\r\n").document->adpcm_encoder_index, 0);
}

TEST(ProjectParseTest, TooManyGroupEntriesAreRefusedNotStored) {
  std::string text = kHeader + "item I0001 mute 5\r\ngroup 1 Level UnHoldable Non-Retrigger";
  // Runs up to and including the limit, which makes 4097 entries, one too many. Each names the
  // listed item I0001, so nothing but their number can be the reason for the refusal.
  for (size_t i = 0; i <= kMaxGroupEntries; ++i)
    text += " I00011";
  const ParsedProject parsed = ParseProjectText(text);
  ASSERT_FALSE(parsed.document);
  EXPECT_EQ(parsed.error.line, 7u);
}

// Catalogue checks name the line of the offending choice or group.
class ProjectRestoreErrorTest : public ::testing::Test {
 protected:
  // A fresh kit for each test, since what may be chosen comes from its files.
  void SetUp() override {
    WriteProgramFolder(kit_.Path());
    settings_ = WorkbenchSettings::Load(kit_.Path());
  }
  ProjectError RestoreError(const std::string& text) {
    const ParsedProject parsed = ParseProjectText(text);
    EXPECT_TRUE(parsed.document) << parsed.error.Text();
    if (!parsed.document)
      return {};
    const RestoreResult result = RestoreProject(*parsed.document, settings_.devices,
                                                settings_.setup, kit_.Path(), kit_.Path());
    EXPECT_FALSE(result.restored);
    return result.error;
  }
  ScratchFolder kit_;
  WorkbenchSettings settings_;
};

TEST_F(ProjectRestoreErrorTest, ChoicesTheKitDoesNotOfferAreRefusedAtTheirLine) {
  EXPECT_EQ(
      RestoreError("Velmora voice project 1\r\ndevice = VX99\r\ntrigger mode = Key Trigger\r\n"
                   "voice output = COUT[DAC]\r\n")
          .Text(),
      "line 2: no device \"VX99\" in this kit");
  EXPECT_EQ(
      RestoreError("Velmora voice project 1\r\ndevice = VX85\r\ntrigger mode = Busy Output\r\n"
                   "voice output = COUT[DAC]\r\n")
          .line,
      3u);
  // Cuts kHeader before its voice output and puts another level there. The compression line is
  // lost with it, which is allowed.
  EXPECT_EQ(RestoreError(kHeader.substr(0, kHeader.find("voice output")) +
                         "voice output = VOUT[PWM] - Level 4\r\n")
                .line,
            4u);
  EXPECT_EQ(RestoreError(kHeader + "group 9 Level UnHoldable Non-Retrigger\r\n").Text(),
            "line 6: group 9 is beyond the 8 groups of this device");
}

// Catches a save that writes into a pipe, fails without naming the file, or leaves a temporary
// file or changes another file of the folder.
TEST(ProjectFileWriteTest, FailedSaveNamesTheFileAndLeavesNoTemporary) {
  ScratchFolder folder;
  // A bystander in the same folder, whose content and name must be untouched after the failed
  // saves.
  const std::string path = folder.File("old.vvp");
  WriteText(path, "old");
  // A project file that is a pipe is refused before anything is written.
  const std::string pipe = folder.File("pipe.vvp");
  // Opening a pipe for writing can wait for a reader, so the refusal has to come before that, or
  // the test would hang.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  ProjectDocument document;
  document.device = "VX10";
  EXPECT_EQ(WriteProjectFile(pipe, document), "cannot write " + pipe + ": not a regular file");
  // Only the beginning is compared, as the reason behind the colon comes from the system and may
  // differ.
  EXPECT_EQ(WriteProjectFile(folder.File("no such folder/new.vvp"), document)
                .rfind("cannot write " + folder.File("no such folder/new.vvp") + ": ", 0),
            0u);
  EXPECT_EQ(ReadText(path), "old");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
    names.push_back(entry.path().filename().string());
  // A directory is listed in no particular order, so the names are sorted before they are
  // compared. Comparing the whole list catches a leftover file under any name.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"old.vvp", "pipe.vvp"})) << "no temporary is left";
}

TEST(ProjectFileWriteTest, UnreadableOrHugeFilesAreLineZeroErrors) {
  ScratchFolder folder;
  EXPECT_EQ(ReadProjectFile(folder.File("none.vvp")).error.line, 0u);
  // A folder in place of a file: it exists, but gives no document.
  EXPECT_FALSE(ReadProjectFile(folder.Path()).document);
  const std::string huge = folder.File("huge.vvp");
  // The comma expression creates the empty file first, because resizing needs one that exists. It
  // is then grown to one byte above the limit without writing eight megabytes by hand.
  std::filesystem::resize_file((WriteText(huge, ""), huge), kMaxProjectFileBytes + 1);
  // The wording matters here: had the content been parsed, the complaint would be that it is not a
  // project file.
  EXPECT_NE(ReadProjectFile(huge).error.message.find("too large"), std::string::npos);
}

}  // namespace
}  // namespace workbench
