// Items in no group: which ones, the bytes the gauge counts for them, the line that says so, and
// their removal together with nothing else.
#include "core/unplayed_items.h"

#include <gtest/gtest.h>

namespace workbench {
namespace {

// Items of these sizes (0: a mute); `grouped` lists the indices a group plays.
VoiceProject ProjectOf(const std::vector<int64_t>& sizes, const std::vector<size_t>& grouped) {
  VoiceProject project;
  project.SetGroupCount(2);
  for (const int64_t size : sizes) {
    VoiceItem item;
    item.kind = size == 0 ? VoiceKind::kMute : VoiceKind::kRaw;
    item.path = size == 0 ? "" : "voice.wav";
    item.name = item.path;
    item.mute_time = size == 0 ? "10" : "";
    item.size = size;
    project.AddItem(item);
  }
  for (const size_t index : grouped)
    project.AppendToGroup(index % 2, index);
  return project;
}

TEST(UnplayedItemsTest, FindsItemsInNoGroupWithTheirBytes) {
  struct Case {
    std::vector<int64_t> sizes;
    std::vector<size_t> grouped;
    std::vector<ItemId> items;
    int64_t bytes;
    const char* text;
  };
  const Case cases[] = {
      {{}, {}, {}, 0, "0 items are in no group: 0 bytes"},
      {{100, 200}, {0, 1}, {}, 0, "0 items are in no group: 0 bytes"},
      {{100, 5000, 0}, {0}, {2, 3}, 5000, "2 items are in no group: 5,000 bytes"},
      {{7000, 10556, 0, 300}, {2, 3}, {1, 2}, 17556, "2 items are in no group: 17,556 bytes"},
      {{4000, 300}, {1}, {1}, 4000, "1 item is in no group: 4,000 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const UnplayedItems unplayed = FindUnplayedItems(ProjectOf(c.sizes, c.grouped));
    EXPECT_EQ(unplayed.items, c.items);
    EXPECT_EQ(unplayed.bytes, c.bytes);
    EXPECT_EQ(UnplayedItemsText(unplayed), c.text);
  }
}

// An item played by a second group only is played; removing the others keeps it and its code.
TEST(UnplayedItemsTest, RemovesThoseItemsAndKeepsTheRest) {
  VoiceProject project = ProjectOf({100, 200, 300, 400}, {3});
  project.AppendToGroup(1, 1);
  const UnplayedItems unplayed = FindUnplayedItems(project);
  EXPECT_EQ(unplayed.items, (std::vector<ItemId>{1, 3}));
  EXPECT_EQ(RemoveItems(project, unplayed.items), 2u);
  ASSERT_EQ(project.Items().size(), 2u);
  EXPECT_EQ(project.Item(0).id, 2);
  EXPECT_EQ(project.Item(1).id, 4);
  EXPECT_TRUE(FindUnplayedItems(project).items.empty());
  EXPECT_EQ(RemoveItems(project, {9}), 0u) << "an id no longer there";
  VoiceItem pending;
  pending.kind = VoiceKind::kMute;
  project.AddItem(pending);
  EXPECT_TRUE(FindUnplayedItems(project).items.empty()) << "a mute without its time joins nothing";
}

}  // namespace
}  // namespace workbench
