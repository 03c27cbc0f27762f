/*
 * Holds the voice project's rules for texts, chip sizes, item ids and group editing, and works out
 * the memory gauge. Groups refer to items by id rather than by list position, so deleting an item
 * leaves the entries of the others valid. The editing methods check their indices first and do
 * nothing when one is out of range. MemoryUsage adds up the sizes stored in the items, and
 * EvaluateMemory turns that sum into the gauge's percentage and compile permission.
 */
#include "core/voice_project.h"

#include <algorithm>

#include "core/text_util.h"
#include "kitformat/compiled_section_layout.h"

namespace workbench {

std::string_view CompressionFormatText(int format_index) {
  return format_index == 1 ? kFormatULaw : kFormatAdpcm;
}

std::string_view AttributeText(EdgeMode mode) { return mode == EdgeMode::kEdge ? "Edge" : "Level"; }

std::string_view AttributeText(HoldMode mode) {
  return mode == HoldMode::kHoldable ? "Holdable" : "UnHoldable";
}

std::string_view AttributeText(RetriggerMode mode) {
  return mode == RetriggerMode::kRetrigger ? "Retrigger" : "Non-Retrigger";
}

std::string_view AdpcmEncoderText(int encoder_index) {
  return encoder_index == 1 ? kEncoderBestQuality : kEncoderStandard;
}

// Whole blocks of eight samples are counted before multiplying, and the constant term covers a
// partial last block. 8000 samples take 8000 / 8 * 4 + 4 = 4004 bytes as ADPCM. As u-Law they give
// 5005, which is not a multiple of nine, so the result is 5014; 64 samples give 45 and stay at 45.
int64_t VoiceSizeFor(VoiceKind kind, int compression_index, uint32_t data_size) {
  const int64_t samples = data_size;
  if (kind == VoiceKind::kMute)
    return 0;
  if (kind == VoiceKind::kRaw)
    return samples;
  if (compression_index != 1)
    return samples / 8 * 4 + 4;
  const int64_t size = samples / 8 * 5 + 5;
  // Nine is added once, not rounded up: the chip's EQ01 frames rely on it.
  return size % 9 == 0 ? size : size + 9;
}

std::string_view VoiceProject::TypeText(VoiceKind kind) const {
  switch (kind) {
    case VoiceKind::kRaw:
      return kTypeRaw;
    case VoiceKind::kCompressed:
      return CompressionText();
    case VoiceKind::kMute:
      return kTypeMute;
  }
  // Reached only by a value outside the enumerators; the result is then an empty text.
  return {};
}

std::string ItemIdText(ItemId id) { return "I" + ZeroPadded(id, 4); }

std::optional<ItemId> ItemIdOfText(std::string_view text) {
  if (text.size() != 5 || text[0] != 'I')
    return std::nullopt;
  ItemId id = 0;
  for (const char c : text.substr(1)) {
    if (c < '0' || c > '9')
      return std::nullopt;
    // Four digits reach at most 9999, so the 16-bit id cannot overflow: "I0042" runs through 0, 0,
    // 4, 42.
    id = static_cast<ItemId>(id * 10 + (c - '0'));
  }
  return id;
}

std::optional<size_t> VoiceProject::IndexOfId(ItemId id) const {
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].id == id)
      return i;
  }
  return std::nullopt;
}

namespace {

// The empty test must come before front(), which is undefined on an empty view.
bool IsLanguageWord(std::string_view word, bool voice) {
  return !word.empty() && word.size() <= 32 && word.front() != '-' &&
         std::all_of(word.begin(), word.end(), [voice](char c) {
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '_' || c == '-' || (voice && c == '+');
         });
}

}  // namespace

bool IsLanguageCode(std::string_view code) { return IsLanguageWord(code, false); }
bool IsSynthesizerVoice(std::string_view voice) { return IsLanguageWord(voice, true); }

// The pointer refers into the language list and dangles once that list is resized or reassigned.
const ProjectLanguage* VoiceProject::LanguageOf(std::string_view code) const {
  for (const ProjectLanguage& language : languages_)
    if (language.code == code)
      return &language;
  return nullptr;
}

// Relies on ids ascending through the list, which appending keeps true. Gaps are not refilled:
// after removing 2 from 1, 2, 3 the next id is 4. Removing the last item does free its number.
std::optional<ItemId> VoiceProject::NextItemId() const {
  const ItemId last = items_.empty() ? ItemId{0} : items_.back().id;
  if (last >= kLastItemId)
    return std::nullopt;
  return static_cast<ItemId>(last + 1);
}

std::optional<size_t> VoiceProject::AddItem(VoiceItem item) {
  std::optional<ItemId> id = NextItemId();
  if (!id)
    return std::nullopt;
  // Overwrites whatever id the caller's item carried.
  item.id = *id;
  items_.push_back(std::move(item));
  return items_.size() - 1;
}

void VoiceProject::RemoveItem(size_t index) {
  if (index >= items_.size() || items_[index].id == 0)
    return;
  // Copied before the erase, which shifts later items into this slot. Clearing the group entries
  // also matters because a removed last id is given out again.
  const ItemId id = items_[index].id;
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
  for (VoiceGroup& group : groups_) {
    std::erase_if(group.entries, [&](const GroupEntry& entry) { return entry.id == id; });
  }
}

void VoiceProject::SetGroupCount(int count) {
  groups_.resize(static_cast<size_t>(std::clamp(count, 1, kMaxGroups)));
}

int VoiceProject::HighestUsedGroup() const {
  // Counts down with g one above the index, so the unsigned counter never wraps below zero.
  for (size_t g = groups_.size(); g > 0; --g) {
    if (!groups_[g - 1].entries.empty())
      return static_cast<int>(g);
  }
  return 0;
}

void VoiceProject::AppendToGroup(size_t group, size_t item_index) {
  if (group >= groups_.size() || item_index >= items_.size())
    return;
  if (!JoinsGroups(items_[item_index]))
    return;
  const VoiceItem& item = items_[item_index];
  // The same item may be appended repeatedly; each entry has its own busy flag.
  groups_[group].entries.push_back({item.id, true});
}

void VoiceProject::RemoveEntry(size_t group, size_t entry) {
  if (group >= groups_.size())
    return;
  std::vector<GroupEntry>& entries = groups_[group].entries;
  if (entry >= entries.size())
    return;
  entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(entry));
}

void VoiceProject::MoveEntryUp(size_t group, size_t entry) {
  // Without this test entry - 1 would wrap, and the bounds check in MoveEntryDown would wrap back
  // to 0 and let it pass.
  if (entry == 0)
    return;
  MoveEntryDown(group, entry - 1);
}

void VoiceProject::MoveEntryDown(size_t group, size_t entry) {
  if (group >= groups_.size())
    return;
  std::vector<GroupEntry>& entries = groups_[group].entries;
  if (entry + 1 >= entries.size())
    return;
  std::swap(entries[entry], entries[entry + 1]);
}

void VoiceProject::ToggleBusy(size_t group, size_t entry) {
  if (group >= groups_.size())
    return;
  std::vector<GroupEntry>& entries = groups_[group].entries;
  if (entry >= entries.size())
    return;
  entries[entry].busy = !entries[entry].busy;
}

// With no Offset, one 4004-byte item and two groups holding three entries and none: 1536 + 48 +
// 4004 + 2 * 4 + (3 + 1) * 8 = 5628.
int64_t MemoryUsage(const VoiceProject& project, std::string_view offset_text) {
  // Chip addresses are 32-bit; a longer Offset text must not overflow the sum.
  int64_t offset = std::min<int64_t>(ParseHex(offset_text).value_or(0x600), 0xFFFFFFFF);
  int64_t usage = offset + kitformat::kSectionHeaderSize;
  for (const VoiceItem& item : project.Items()) {
    usage += item.size;
  }
  usage += kitformat::kSectionRecordSize * int64_t{project.GroupCount()};
  // The workbench's scripts keep the default address width. Sizes are at most 2^32 each, so the
  // sum stays far below the int64 range.
  constexpr int64_t kEntrySize = kitformat::GroupEntrySize(kitformat::kDefaultAddressWidth);
  for (const VoiceGroup& group : project.Groups()) {
    usage += kEntrySize * std::max<int64_t>(1, static_cast<int64_t>(group.entries.size()));
  }
  return usage;
}

// The percentage is truncated and may exceed 100. Compiling depends on the byte counts instead,
// since a usage one byte over a large chip still shows 100%. A size of zero or less leaves 0% and
// compiling disabled.
MemoryGaugeState EvaluateMemory(int64_t usage, int64_t device_size) {
  MemoryGaugeState state;
  state.usage = usage;
  state.maximum = std::max<int64_t>(0, device_size);
  if (device_size > 0) {
    state.percent = static_cast<int>(usage * 100 / device_size);
    state.compile_enabled = kitformat::FitsChip(usage, device_size);
  }
  state.label = "Memory Usage: " + std::to_string(state.percent) + "%";
  return state;
}

}  // namespace workbench
