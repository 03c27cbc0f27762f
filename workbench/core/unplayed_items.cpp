/*
 * Compares the items' ids with those the group entries refer to, adds up the sizes of the items
 * left over, and removes items by id.
 */
#include "core/unplayed_items.h"

#include <algorithm>
#include <set>

#include "core/size_texts.h"

namespace workbench {

UnplayedItems FindUnplayedItems(const VoiceProject& project) {
  std::set<ItemId> grouped;
  for (const VoiceGroup& group : project.Groups())
    for (const GroupEntry& entry : group.entries)
      grouped.insert(entry.id);
  UnplayedItems unplayed;
  for (const VoiceItem& item : project.Items()) {
    // Items with id 0 and those that cannot join a group, such as a mute without its time, are not
    // reported.
    if (item.id == 0 || !JoinsGroups(item) || grouped.contains(item.id))
      continue;
    unplayed.items.push_back(item.id);
    unplayed.bytes += item.size;
  }
  return unplayed;
}

std::string UnplayedItemsText(const UnplayedItems& unplayed) {
  const std::size_t count = unplayed.items.size();
  return std::to_string(count) + (count == 1 ? " item is" : " items are") +
         " in no group: " + GroupedNumber(unplayed.bytes) + " bytes";
}

size_t RemoveItems(VoiceProject& project, const std::vector<ItemId>& ids) {
  size_t removed = 0;
  for (const ItemId id : ids) {
    // The position is looked up anew for each id because a removal shifts the later items; an id
    // that is not found is skipped and not counted.
    if (const std::optional<size_t> index = project.IndexOfId(id)) {
      project.RemoveItem(*index);
      ++removed;
    }
  }
  return removed;
}

}  // namespace workbench
