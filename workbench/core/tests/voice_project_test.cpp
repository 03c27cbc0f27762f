/*
 * Checks the numbering, sizes, groups and memory estimate of the voice project without touching a
 * file: items are built in memory and the data-size reader is a lambda with a fixed answer. A new
 * project has no groups, so the tests call SetGroupCount before they append entries. Chip sizes
 * and gauge states run from tables of cases, while ids and group entries are compared as texts,
 * which shows a wrong number and a wrong busy flag alike.
 */
#include "core/voice_project.h"

#include <gtest/gtest.h>

#include "core/item_texts.h"

namespace workbench {
namespace {

// The id stays 0 because AddItem assigns it. The name must not be empty, or AppendToGroup would
// skip the item. The size is taken as given, since AddItem does not work it out from the file.
VoiceItem Raw(const std::string& path, int64_t size) {
  VoiceItem item;
  item.kind = VoiceKind::kRaw;
  item.name = path;
  item.sample_rate = 8000;
  item.size = size;
  item.path = path;
  return item;
}

std::vector<std::string> Ids(const VoiceProject& project) {
  std::vector<std::string> ids;
  for (const VoiceItem& item : project.Items())
    ids.push_back(ItemIdText(item.id));
  return ids;
}

// Catches ids reused in the middle of the list or not reused at its end.
TEST(VoiceProjectTest, IdsFollowTheLastItem) {
  VoiceProject project;
  for (const char* name : {"a", "b", "c"})
    project.AddItem(Raw(name, 1));
  EXPECT_EQ(Ids(project), (std::vector<std::string>{"I0001", "I0002", "I0003"}));

  // Index 2 holds I0003. Once it is gone the list ends with I0002, so the next item is numbered 3
  // again.
  project.RemoveItem(2);
  project.AddItem(Raw("d", 1));
  EXPECT_EQ(ItemIdText(project.Items().back().id), "I0003");

  // Index 1 holds I0002. The list still ends with I0003, so the new item becomes 4 and the gap at
  // 2 stays.
  project.RemoveItem(1);
  project.AddItem(Raw("e", 1));
  EXPECT_EQ(Ids(project), (std::vector<std::string>{"I0001", "I0003", "I0004"}));
}

// Catches a five-digit id, which would corrupt the six-character item codes.
TEST(VoiceProjectTest, RefusesItemsBeyondI9999) {
  VoiceProject project;
  project.AddItem(Raw("a", 1));
  // One item with the highest id stands in for a full list, because NextItemId looks at the last
  // item alone.
  project.MutableItem(0).id = kLastItemId;
  EXPECT_FALSE(project.AddItem(Raw("b", 1)).has_value());
  EXPECT_EQ(project.Items().size(), 1u);
}

// Catches an id text read loosely: a code of the project file or the grids must be "I" and
// exactly four digits.
TEST(VoiceProjectTest, ItemIdTextsReadBackExactly) {
  EXPECT_EQ(ItemIdText(1), "I0001");
  EXPECT_EQ(ItemIdText(kLastItemId), "I9999");
  EXPECT_EQ(ItemIdOfText("I0001"), ItemId{1});
  EXPECT_EQ(ItemIdOfText("I9999"), kLastItemId);
  EXPECT_EQ(ItemIdOfText("I0000"), ItemId{0});
  // One digit too few, one too many, a lower-case letter, a letter among the digits, a sign, no
  // text at all and a wrong first letter.
  for (const char* bad : {"I001", "I00001", "i0001", "I00a1", "I-001", "", "X0001"})
    EXPECT_EQ(ItemIdOfText(bad), std::nullopt) << bad;
}

struct SizeCase {
  VoiceKind kind;
  int compression_index;
  uint32_t data_size;
  int64_t expected;
};
// GoogleTest finds this overload through the namespace of SizeCase and prints a failing row with
// it. The kind is cast because a scoped enum has no stream output of its own.
void PrintTo(const SizeCase& row, std::ostream* out) {
  *out << static_cast<int>(row.kind) << "/" << row.compression_index << " " << row.data_size;
}

class VoiceSizeTest : public ::testing::TestWithParam<SizeCase> {};

// Catches a rounded-up u-Law size or integer-division slips.
TEST_P(VoiceSizeTest, MatchesChipFormat) {
  const SizeCase& row = GetParam();
  EXPECT_EQ(VoiceSizeFor(row.kind, row.compression_index, row.data_size), row.expected);
}

// For 16000 samples ADPCM gives 2000 * 4 + 4 = 8004, and u-Law gives 2000 * 5 + 5 = 10005, which 9
// does not divide, so 10014. With 7192 samples u-Law gives 899 * 5 + 5 = 4500, a multiple of 9
// that stays. Seven samples fill no group of eight and leave only the 4 extra bytes. The largest
// 32-bit count must come back unchanged as a 64-bit size.
INSTANTIATE_TEST_SUITE_P(Formats, VoiceSizeTest,
                         ::testing::Values(SizeCase{VoiceKind::kRaw, 1, 16000, 16000},
                                           SizeCase{VoiceKind::kCompressed, 0, 16000, 8004},
                                           SizeCase{VoiceKind::kCompressed, 1, 16000, 10014},
                                           SizeCase{VoiceKind::kCompressed, 1, 7192, 4500},
                                           SizeCase{VoiceKind::kCompressed, 0, 7, 4},
                                           SizeCase{VoiceKind::kRaw, 0, 4294967295u, 4294967295},
                                           SizeCase{VoiceKind::kMute, 1, 100, 0}));

TEST(VoiceProjectTest, CompressionChangeTouchesOnlyCompressedItems) {
  VoiceProject project;
  project.AddItem(Raw("raw.wav", 16000));
  // 8004 is the ADPCM size of 16000 samples, matching the format index 0 a new project starts
  // with.
  VoiceItem compressed = Raw("packed.wav", 8004);
  compressed.kind = VoiceKind::kCompressed;
  project.AddItem(compressed);
  VoiceItem mute;
  mute.kind = VoiceKind::kMute;
  project.AddItem(mute);

  // The reader reports 16000 samples for whatever path it gets, so the compressed item must go
  // from 8004 to 10014 bytes.
  project.SetCompression(1, [](const std::string&) { return 16000u; });
  EXPECT_EQ(ItemTypeText(project, project.Item(0)), kTypeRaw);
  EXPECT_EQ(ItemSizeText(project.Item(0)), "16000");
  EXPECT_EQ(ItemTypeText(project, project.Item(1)), kFormatULaw);
  EXPECT_EQ(ItemSizeText(project.Item(1)), "10014");
  EXPECT_EQ(ItemTypeText(project, project.Item(2)), kTypeMute);
}

TEST(VoiceProjectTest, GroupCountKeepsRemainingGroupsAndResetsNewOnes) {
  VoiceProject project;
  project.AddItem(Raw("a", 1));
  project.SetGroupCount(8);
  // An entry and a non-default edge in all eight groups make both a lost group and a group that
  // was not reset visible later.
  for (size_t g = 0; g < 8; ++g) {
    project.AppendToGroup(g, 0);
    project.MutableGroup(g).edge = EdgeMode::kEdge;
  }
  project.SetGroupCount(4);
  EXPECT_EQ(project.GroupCount(), 4);
  EXPECT_EQ(project.Groups()[3].edge, EdgeMode::kEdge);
  EXPECT_EQ(ItemListText(project.Groups()[3]), "I00011");
  // Groups 5 to 8 were destroyed by the shrink, so growing again must build them new rather than
  // bring back their edge and entry.
  project.SetGroupCount(8);
  EXPECT_EQ(project.Groups()[4].edge, EdgeMode::kLevel);
  EXPECT_EQ(project.Groups()[4].hold, HoldMode::kUnHoldable);
  EXPECT_EQ(project.Groups()[4].retrigger, RetriggerMode::kNonRetrigger);
  EXPECT_EQ(ItemListText(project.Groups()[4]), "");
  // Counts outside the range are clamped, not refused: 0 becomes 1 and two thousand million
  // becomes 999.
  project.SetGroupCount(0);
  EXPECT_EQ(project.GroupCount(), 1);
  project.SetGroupCount(2000000000);
  EXPECT_EQ(project.GroupCount(), VoiceProject::kMaxGroups);
}

// Catches the loss of the last entry when the table holds exactly 12 entries.
TEST(VoiceProjectTest, TwelveEntriesSurviveMovesTogglesAndRemoval) {
  VoiceProject project;
  project.SetGroupCount(1);
  for (int i = 0; i < 12; ++i) {
    project.AddItem(Raw("f" + std::to_string(i), 1));
    project.AppendToGroup(0, static_cast<size_t>(i));
  }
  // Items 1 to 12 sit at entries 0 to 11. This swap puts id 12 at entry 10 and id 11 at entry 11,
  // and the two calls after it must change nothing.
  project.MoveEntryDown(0, 10);
  project.MoveEntryDown(0, 11);  // the last entry has nothing below it
  project.MoveEntryUp(0, 0);
  // The busy flag starts as true, so one toggle at the last entry must leave it false.
  project.ToggleBusy(0, 11);
  ASSERT_EQ(project.Groups()[0].entries.size(), 12u);
  auto entries = project.Groups()[0].entries;
  EXPECT_EQ(entries[10].id, 12);
  EXPECT_EQ(entries[11].id, 11);
  EXPECT_FALSE(entries[11].busy);
  project.RemoveEntry(0, 0);
  EXPECT_EQ(project.Groups()[0].entries.size(), 11u);
}

TEST(VoiceProjectTest, RemovingAnItemRemovesEveryCodeOfIt) {
  VoiceProject project;
  project.AddItem(Raw("a", 1));
  project.AddItem(Raw("b", 1));
  project.SetGroupCount(2);
  project.AppendToGroup(0, 0);
  project.AppendToGroup(0, 1);
  // A group may hold the same item more than once. Toggling this second entry gives it a different
  // code, so the removal has to match by id and not by the whole code.
  project.AppendToGroup(0, 0);
  project.ToggleBusy(0, 2);
  project.AppendToGroup(1, 0);
  project.RemoveItem(0);
  EXPECT_EQ(ItemListText(project.Groups()[0]), "I00021");
  EXPECT_EQ(ItemListText(project.Groups()[1]), "");
  // Group 2 held only the removed item and is empty now, but it still exists, so the highest used
  // group drops to 1.
  EXPECT_EQ(project.HighestUsedGroup(), 1);
}

// Offset + 48 + the item sizes + 4 per group + 8 per entry (8 for an empty group).
TEST(VoiceProjectTest, MemoryUsageCountsOffsetHeaderSizesGroupsAndEntries) {
  VoiceProject project;
  project.AddItem(Raw("a", 1000));
  project.AddItem(Raw("b", 0));
  project.SetGroupCount(2);
  project.AppendToGroup(0, 0);
  project.AppendToGroup(0, 1);
  // 600h is 1536. Adding 48, the sizes 1000 and 0, 2 * 4 for the groups, 2 * 8 for the entries of
  // the first group and 8 for the empty second one gives 2616.
  EXPECT_EQ(MemoryUsage(project, "600"), 2616);
  // A missing or non-hexadecimal Offset counts as 600h as well.
  EXPECT_EQ(MemoryUsage(project, ""), 2616);
  EXPECT_EQ(MemoryUsage(project, "60G"), 2616);
  // Only the offset share of the sum changes, from 1536 to 2560, which gives 3640.
  EXPECT_EQ(MemoryUsage(project, "A00"), 2616 - 0x600 + 0xA00);
}

struct GaugeCase {
  int64_t usage;
  int64_t size;
  int percent;
  bool compile_enabled;
};
void PrintTo(const GaugeCase& row, std::ostream* out) { *out << row.usage << " of " << row.size; }

class MemoryGaugeTest : public ::testing::TestWithParam<GaugeCase> {};

// Catches an off-by-one at the 16-byte margin and a division by a zero size.
TEST_P(MemoryGaugeTest, LabelAndCompileState) {
  MemoryGaugeState state = EvaluateMemory(GetParam().usage, GetParam().size);
  EXPECT_EQ(state.percent, GetParam().percent);
  EXPECT_EQ(state.compile_enabled, GetParam().compile_enabled);
  EXPECT_EQ(state.label, "Memory Usage: " + std::to_string(GetParam().percent) + "%");
}

// 32751 + 16 is 32767, still below 32768, while 32752 + 16 reaches it and turns compiling off,
// although both show 99 percent because the division cuts off the fraction. Usage above the size
// may pass 100 percent. A zero or negative size gives 0 percent and no compiling.
INSTANTIATE_TEST_SUITE_P(
    Bounds, MemoryGaugeTest,
    ::testing::Values(GaugeCase{2616, 32768, 7, true}, GaugeCase{32751, 32768, 99, true},
                      GaugeCase{32752, 32768, 99, false}, GaugeCase{40000, 32768, 122, false},
                      GaugeCase{2616, 0, 0, false}, GaugeCase{2616, -1, 0, false}));

}  // namespace
}  // namespace workbench
