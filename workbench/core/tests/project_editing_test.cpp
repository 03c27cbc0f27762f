/*
 * Tests the editing steps on a VoiceProject: adding wave files and mutes, switching items between
 * raw and compressed, and setting mute times. Each test works on real files in a scratch folder
 * and calls the editing functions on the fixture's project. The functions report through
 * ScriptedPrompts, which records each box in shown and replies from answers, so a test can check
 * both the project and what the user was told. Item texts such as type, size and name serve as the
 * view of the result.
 */
#include "core/project_editing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "core/item_texts.h"
#include "testing/test_support.h"

namespace workbench {
namespace {

// GoogleTest builds a new fixture for every test, so each starts with an empty project, no
// recorded boxes and its own folder.
class ProjectEditingTest : public ::testing::Test {
 public:  // the test bodies' own data
  testing::ScratchFolder folder;
  testing::ScriptedPrompts prompts;
  MessageCatalogue catalogue;
  VoiceProject project;
};

TEST_F(ProjectEditingTest, AddsFilesWithRateSizeAndRawType) {
  testing::WriteWave(folder.File("hello.wav"), 8000, 1000);
  testing::WriteWave(folder.File("bye.wav"), 16000, 16000);
  auto last =
      AddWaveFiles(project, {folder.File("hello.wav"), folder.File("bye.wav")}, catalogue, prompts);
  // The result is the index of the last item added, counted from 0, while ids count from 1: index
  // 1 is shown as I0002.
  ASSERT_EQ(last, 1u);
  EXPECT_TRUE(prompts.shown.empty());
  const VoiceItem& item = project.Item(1);
  EXPECT_EQ(ItemNameText(item), "bye.wav");
  EXPECT_EQ(ItemRateText(item), "16000");
  EXPECT_EQ(ItemSizeText(item), "16000");
  EXPECT_EQ(ItemTypeText(project, item), "8-bit PCM");
  EXPECT_EQ(ItemPathText(item), folder.File("bye.wav"));
  EXPECT_EQ(ItemIdText(item.id), "I0002");
}

// Catches blanks added around the quoted name, or a wrong caption or icon. (Readable sound
// files of other kinds become converted items: core/tests/converted_voice_test.cpp.)
TEST_F(ProjectEditingTest, RefusesFilesThatAreNeitherEightBitMonoNorSound) {
  testing::WriteText(folder.File("short.wav"), "RIFF");
  testing::WriteText(folder.File("notes.wav"), "RIFF....WAVEfmt not really a sound file at all");
  // Opening a named pipe for reading normally waits until something opens it for writing, so code
  // that simply opened this path would hang the test instead of refusing the file.
  ASSERT_EQ(mkfifo(folder.File("pipe.wav").c_str(), 0600), 0);
  AddWaveFiles(project,
               {folder.File("short.wav"), folder.File("notes.wav"), folder.File("absent.wav"),
                folder.File("pipe.wav"), folder.Path()},
               catalogue, prompts);
  EXPECT_TRUE(project.Items().empty());
  // One box for the five, each file's line as its own box would read.
  ASSERT_EQ(prompts.shown.size(), 1u);
  // A find result of 0 means the box text starts with these lines, which also fixes their order as
  // the order of the choice.
  EXPECT_EQ(prompts.shown[0].text.find("File\"short.wav\"is not a 8-bit mono wave file!\n\n"
                                       "File\"notes.wav\"is not a 8-bit mono wave file!"),
            0u)
      << prompts.shown[0].text;
  EXPECT_NE(prompts.shown[0].text.find("\n\nFile\"absent.wav\"is not a 8-bit mono wave file!\n\n"),
            std::string::npos);
  EXPECT_EQ(prompts.shown[0].caption, "Add File Error!");
  EXPECT_EQ(prompts.shown[0].icon, PromptIcon::kError);
}

// Catches one box per file again, and good files of the same batch lost to a refused one.
TEST_F(ProjectEditingTest, OneBoxListsEveryRefusedFileOfABatch) {
  testing::WriteWave(folder.File("good.wav"), 8000, 10);
  testing::WriteText(folder.File("short.wav"), "RIFF");
  AddWaveFiles(project, {folder.File("good.wav")}, catalogue, prompts);
  // good.wav is already in the project from the call before, so this batch holds one duplicate and
  // one unusable file, and neither may add an item.
  AddWaveFiles(project, {folder.File("good.wav"), folder.File("short.wav")}, catalogue, prompts);
  EXPECT_EQ(project.Items().size(), 1u);
  ASSERT_EQ(prompts.shown.size(), 1u);
  EXPECT_EQ(prompts.shown[0].text, "Same wave file has been added:\n" + folder.File("good.wav") +
                                       "\n\nFile\"short.wav\"is not a 8-bit mono wave file!");
  // A batch with an unusable file takes this caption even when it also holds a duplicate;
  // duplicates alone give the caption Error, as RefusesTheSamePathTwiceEvenInOneChoice shows.
  EXPECT_EQ(prompts.shown[0].caption, "Add File Error!");
}

// Catches a name accepted at Add that the voice script cannot carry, so that
// the compile fails later without a reason.
TEST_F(ProjectEditingTest, RefusesANameThatCannotGoIntoAVoiceScript) {
  for (const char* name : {"say \"hi\".wav", "two\nlines.wav"}) {
    testing::WriteWave(folder.File(name), 8000, 10);
    // Boxes from the round before would otherwise still be counted by the size check below.
    prompts.shown.clear();
    AddWaveFiles(project, {folder.File(name)}, catalogue, prompts);
    EXPECT_TRUE(project.Items().empty()) << name;
    ASSERT_EQ(prompts.shown.size(), 1u);
    // This message names the full path, whereas the one for a file that is not 8-bit mono names
    // only the file.
    EXPECT_EQ(prompts.shown[0].text.find("File\"" + folder.File(name) +
                                         "\" cannot go into a voice script"),
              0u)
        << prompts.shown[0].text;
    EXPECT_EQ(prompts.shown[0].caption, "Add File Error!");
  }
}

// Catches a compile that starts although a file is gone, was damaged or was put
// into a project file by hand with a name the script cannot carry.
TEST_F(ProjectEditingTest, VoiceFileProblemsNameEachUnusableFile) {
  testing::WriteWave(folder.File("good.wav"), 8000, 10);
  testing::WriteWave(folder.File("gone.wav"), 8000, 10);
  testing::WriteWave(folder.File("q\"uote.wav"), 8000, 10);
  AddWaveFiles(project, {folder.File("good.wav"), folder.File("gone.wav")}, catalogue, prompts);
  AddMute(project);
  // Copying an accepted item and changing its path gets the bad name in through AddItem, past the
  // check that AddWaveFiles makes.
  VoiceItem quoted = project.Item(0);
  quoted.path = folder.File("q\"uote.wav");
  project.AddItem(quoted);
  // Comparing the whole text also proves that the two good files and the mute, which has no file,
  // add no line of their own.
  EXPECT_EQ(VoiceFileProblems(project), "File \"" + folder.File("q\"uote.wav") +
                                            "\" cannot go into a voice script: its name holds a "
                                            "double quote or a control character.");
  std::filesystem::remove(folder.File("gone.wav"));
  // Problems come in item order: gone.wav was added before the quoted copy, so its line now stands
  // first.
  EXPECT_EQ(VoiceFileProblems(project).find("File \"" + folder.File("gone.wav") +
                                            "\" is missing or not an 8-bit mono wave file.\n"),
            0u);
}

TEST_F(ProjectEditingTest, RefusesTheSamePathTwiceEvenInOneChoice) {
  testing::WriteWave(folder.File("a.wav"), 8000, 10);
  // The second path must be compared with the item the same call has just added, not only with
  // those present before it.
  AddWaveFiles(project, {folder.File("a.wav"), folder.File("a.wav")}, catalogue, prompts);
  EXPECT_EQ(project.Items().size(), 1u);
  ASSERT_EQ(prompts.shown.size(), 1u);
  EXPECT_EQ(prompts.shown[0].text, "Same wave file has been added:\n" + folder.File("a.wav"));
  EXPECT_EQ(prompts.shown[0].caption, "Error");
  EXPECT_EQ(prompts.shown[0].icon, PromptIcon::kInformation);
}

TEST_F(ProjectEditingTest, EditSwitchesBetweenRawAndProjectFormat) {
  testing::WriteWave(folder.File("a.wav"), 8000, 16000);
  AddWaveFiles(project, {folder.File("a.wav")}, catalogue, prompts);
  project.SetCompression(1, [](const std::string&) { return 0u; });
  // Each edit of a voice file flips its type, and the size text follows: 16000 as raw, 10014 as
  // 5-bit u-Law (five eighths, 10000, plus 14), then 16000 again.
  EXPECT_EQ(EditItem(project, 0), EditOutcome::kRetyped);
  EXPECT_EQ(ItemTypeText(project, project.Item(0)), "5-bit u-Law");
  EXPECT_EQ(ItemSizeText(project.Item(0)), "10014");
  EXPECT_EQ(EditItem(project, 0), EditOutcome::kRetyped);
  EXPECT_EQ(ItemTypeText(project, project.Item(0)), "8-bit PCM");
  EXPECT_EQ(ItemSizeText(project.Item(0)), "16000");
  // The project has a single item, so index 5 is out of range and must be ignored.
  EXPECT_EQ(EditItem(project, 5), EditOutcome::kNothing);
}

// Several selected items: a, b (compressed), c and a mute, with d left out of the selection.
class RetypeItemsTest : public ProjectEditingTest {
 protected:
  void SetUp() override {
    // Only the first pair names its type; the list's element type is deduced from it, which lets
    // the others be plain braces. The resulting indexes are a 0, b 1, c 2, d 3, and the mute added
    // below is 4.
    for (const auto& [name, size] :
         {std::pair{"a.wav", 1600u}, {"b.wav", 3200u}, {"c.wav", 800u}, {"d.wav", 2400u}}) {
      testing::WriteWave(folder.File(name), 8000, size);
      AddWaveFiles(project, {folder.File(name)}, catalogue, prompts);
    }
    AddMute(project);
    // Editing flips b from raw to compressed, which makes the starting selection a mixed one.
    EditItem(project, 1);
  }
  // Puts the type and size of every item in one string, so a single comparison also catches a
  // change to an item that should have stayed as it was.
  std::string Types() const {
    std::string types;
    for (const VoiceItem& item : project.Items())
      types += std::string(ItemTypeText(project, item)) + " " + ItemSizeText(item) + "; ";
    return types;
  }
};

// Catches a mixed selection flipped item by item (raw and compressed swapping places), a mute
// or an unselected item touched, and a size not following the new type.
TEST_F(RetypeItemsTest, MixedSelectionIsCompressedAllCompressedBecomesRaw) {
  // Index 4 is the mute and 9 is past the last item; both must be skipped without affecting the
  // count.
  const std::vector<size_t> selected = {0, 1, 2, 4, 9};
  EXPECT_TRUE(AnyVoiceFile(project, selected));
  // The count covers changed items only: a and c become compressed, b already is. An ADPCM size is
  // half the raw one plus 4, so 1600 gives 804.
  EXPECT_EQ(RetypeItems(project, selected), 2u);
  EXPECT_EQ(Types(),
            "4-bit ADPCM 804; 4-bit ADPCM 1604; 4-bit ADPCM 404; 8-bit PCM 2400; Mute 0; ");
  // With a, b and c all compressed now, the same selection turns them back to raw, and d, which is
  // not selected, keeps its 2400.
  EXPECT_EQ(RetypeItems(project, selected), 3u);
  EXPECT_EQ(Types(), "8-bit PCM 1600; 8-bit PCM 3200; 8-bit PCM 800; 8-bit PCM 2400; Mute 0; ");
}

TEST_F(RetypeItemsTest, SelectionWithoutVoiceFileChangesNothing) {
  const std::string before = Types();
  // The three selections are the mute alone, the mute with an index out of range, and nothing at
  // all.
  for (const std::vector<size_t>& selected : {std::vector<size_t>{4}, {4, 7}, {}}) {
    EXPECT_FALSE(AnyVoiceFile(project, selected));
    EXPECT_EQ(RetypeItems(project, selected), 0u);
  }
  EXPECT_EQ(Types(), before);
}

// Catches compressing an item not named, or switching a compressed one back to raw.
TEST_F(RetypeItemsTest, CompressItemsCompressesOnlyTheNamedRawItems) {
  // This call takes item ids, not indexes. b is already compressed and 77 belongs to no item, so
  // only c is changed and counted.
  EXPECT_EQ(CompressItems(project, {project.Item(1).id, project.Item(2).id, 77}), 1u);
  EXPECT_EQ(Types(), "8-bit PCM 1600; 4-bit ADPCM 1604; 4-bit ADPCM 404; 8-bit PCM 2400; Mute 0; ");
}

TEST_F(ProjectEditingTest, NewMuteOpensTheBoxWithOne) {
  auto index = AddMute(project);
  ASSERT_EQ(index, 0u);
  EXPECT_EQ(ItemRateText(project.Item(0)), "--");
  EXPECT_EQ(ItemSizeText(project.Item(0)), "0");
  // A mute has no format to switch, so editing it asks for the time box instead, which starts at 1
  // while no time has been entered.
  EXPECT_EQ(EditItem(project, 0), EditOutcome::kOpenMuteBox);
  EXPECT_EQ(MuteTimeText(project.Item(0)), "1");
}

struct MuteTimeCase {
  const char* text;
  bool accepted;
};
void PrintTo(const MuteTimeCase& row, std::ostream* out) { *out << '"' << row.text << '"'; }

// WithParamInterface adds only the parameter; TestWithParam would bring in a second
// ::testing::Test base beside the one from ProjectEditingTest.
class MuteTimeRangeTest : public ProjectEditingTest,
                          public ::testing::WithParamInterface<MuteTimeCase> {};

// Catches accepting 0, negatives, text or values above 60000.
TEST_P(MuteTimeRangeTest, AcceptsOneTo60000) {
  AddMute(project);
  auto [text, accepted] = GetParam();
  MuteTimeOutcome outcome = ApplyMuteTime(project, 0, text, catalogue, prompts);
  EXPECT_EQ(outcome == MuteTimeOutcome::kAccepted, accepted);
  if (accepted) {
    // Name and path keep the time exactly as typed, so 0500 gives Mute: 0500 mS and *Mute0500.
    EXPECT_EQ(ItemNameText(project.Item(0)), std::string("Mute: ") + text + " mS");
    EXPECT_EQ(ItemPathText(project.Item(0)), std::string("*Mute") + text);
    return;
  }
  ASSERT_EQ(prompts.shown.size(), 1u);
  EXPECT_EQ(prompts.shown[0].text, "Mute time must be a number  between 1 to 60,000!");
  EXPECT_EQ(prompts.shown[0].caption, "Warning!");
  // A refused time must leave the new mute unnamed rather than store part of the input.
  EXPECT_EQ(ItemNameText(project.Item(0)), "");
}

// 0 and 60001 lie just outside the range, 1 and 60000 on its ends; a leading zero is allowed.
INSTANTIATE_TEST_SUITE_P(Times, MuteTimeRangeTest,
                         ::testing::Values(MuteTimeCase{"0", false}, MuteTimeCase{"-5", false},
                                           MuteTimeCase{"60001", false}, MuteTimeCase{"abc", false},
                                           MuteTimeCase{"", false}, MuteTimeCase{"60000", true},
                                           MuteTimeCase{"0500", true}, MuteTimeCase{"1", true}));

TEST_F(ProjectEditingTest, DuplicateMuteCancelKeepsNameAndOkRemovesEditedOne) {
  AddMute(project);
  ApplyMuteTime(project, 0, "500", catalogue, prompts);
  AddMute(project);
  // ScriptedPrompts needs its answer before the call that opens the box. Cancel means do not
  // remove, so the duplicate time is stored and both mutes stay.
  prompts.answers = {PromptAnswer::kCancel};
  EXPECT_EQ(ApplyMuteTime(project, 1, "500", catalogue, prompts), MuteTimeOutcome::kDuplicateKept);
  EXPECT_EQ(ItemNameText(project.Item(1)), "Mute: 500 mS");
  EXPECT_EQ(prompts.shown.back().text, "Same mute has been added! Remove this one?");
  EXPECT_EQ(prompts.shown.back().caption, "Error!");
  EXPECT_EQ(prompts.shown.back().buttons, PromptButtons::kOkCancel);

  prompts.answers = {PromptAnswer::kOk};
  // Item 1 already has the time 500 here; entering it again still finds item 0 as the duplicate,
  // and OK removes the item being edited, not the earlier one.
  EXPECT_EQ(ApplyMuteTime(project, 1, "500", catalogue, prompts),
            MuteTimeOutcome::kDuplicateRemoved);
  ASSERT_EQ(project.Items().size(), 1u);
  EXPECT_EQ(ItemIdText(project.Item(0).id), "I0001");
}

TEST_F(ProjectEditingTest, MuteMillisecondsReadsTheTypedTime) {
  VoiceItem mute;
  mute.kind = VoiceKind::kMute;
  // Setting the field directly bypasses the check in ApplyMuteTime, which is how text that is no
  // number can get here; such text reads as 1. The typed form 0500 is kept for display while its
  // value is 500.
  mute.mute_time = "0500";
  EXPECT_EQ(MuteMilliseconds(mute), 500);
  EXPECT_EQ(MuteTimeText(mute), "0500");
  mute.mute_time = "x";
  EXPECT_EQ(MuteMilliseconds(mute), 1);
  mute.mute_time = "odd";
  EXPECT_EQ(MuteMilliseconds(mute), 1);
}

}  // namespace
}  // namespace workbench
