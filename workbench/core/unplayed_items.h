// Items that no group plays: the chip holds their voices, yet no trigger ever plays them. The
// Compiler page says how many bytes they take and offers to remove them; the fit gives them
// their cheapest choice.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/voice_project.h"

namespace workbench {

struct UnplayedItems {
  std::vector<ItemId> items;  // in list order
  int64_t bytes = 0;          // what the memory gauge counts for them
};

// The items (voices and mutes that can join groups) whose code is in no group.
UnplayedItems FindUnplayedItems(const VoiceProject& project);

// "3 items are in no group: 17,556 bytes" ("1 item is ...").
std::string UnplayedItemsText(const UnplayedItems& unplayed);

// Removes the items of `ids` (their group codes are none); the number removed.
size_t RemoveItems(VoiceProject& project, const std::vector<ItemId>& ids);

}  // namespace workbench
