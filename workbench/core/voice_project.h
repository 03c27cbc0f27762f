// The voice project: an ordered list of voice items (WAV files and mutes), one
// project-wide compression format, and numbered voice groups whose entries name
// an item and its busy flag. Items hold values, not texts: the grids, the voice
// script and the project file format them (core/item_texts.h).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "audioconv/audio_conversion.h"

namespace workbench {

inline constexpr std::string_view kTypeRaw = "8-bit PCM";
inline constexpr std::string_view kTypeMute = "Mute";
inline constexpr std::string_view kFormatAdpcm = "4-bit ADPCM";
inline constexpr std::string_view kFormatULaw = "5-bit u-Law";

// The three trigger attributes of a voice group; the first value of each is a new group's.
enum class EdgeMode : uint8_t { kLevel, kEdge };
enum class HoldMode : uint8_t { kUnHoldable, kHoldable };
enum class RetriggerMode : uint8_t { kNonRetrigger, kRetrigger };
// The grids' and the project file's words: "Level"/"Edge", "UnHoldable"/"Holdable",
// "Non-Retrigger"/"Retrigger".
std::string_view AttributeText(EdgeMode mode);
std::string_view AttributeText(HoldMode mode);
std::string_view AttributeText(RetriggerMode mode);
// The value whose word is `text` (exact case); nullopt for any other text.
template <typename Mode>
std::optional<Mode> AttributeOfText(std::string_view text) {
  for (const Mode mode : {Mode{0}, Mode{1}}) {
    if (AttributeText(mode) == text)
      return mode;
  }
  return std::nullopt;
}

// Compression format list: index 0 "4-bit ADPCM", index 1 "5-bit u-Law".
std::string_view CompressionFormatText(int format_index);
// ADPCM encoder list: index 0 "Standard", index 1 "Best quality" (qv7gen's search encoder:
// the same data, decoded closer to the source, compiled more slowly).
inline constexpr std::string_view kEncoderStandard = "Standard";
inline constexpr std::string_view kEncoderBestQuality = "Best quality";
std::string_view AdpcmEncoderText(int encoder_index);

// An item's id as a number: 1 for "I0001" up to 9999; 0 is no item (a row without one).
using ItemId = uint16_t;
inline constexpr ItemId kLastItemId = 9999;
// "I" + four digits: "I0001".
std::string ItemIdText(ItemId id);
// The number of an id text of exactly "I" + four digits ("I0000" gives 0); nullopt otherwise.
std::optional<ItemId> ItemIdOfText(std::string_view text);

// A raw item is played as 8-bit PCM, a compressed one in the project's compression format.
// The one item kind of the workbench: the grids, the script writer and the project file use it.
enum class VoiceKind : uint8_t { kRaw, kCompressed, kMute };
// Bytes a voice of `data_size` samples takes in the chip: raw, or compressed in the format of
// `compression_index` (0 "4-bit ADPCM", 1 "5-bit u-Law"); 0 for a mute.
int64_t VoiceSizeFor(VoiceKind kind, int compression_index, uint32_t data_size);

// A language code: letters, digits, '_' and '-' (not first), at most 32 characters.
bool IsLanguageCode(std::string_view code);
// A synthesizer voice name: as a code, and '+' for a variant ("en+f3"); neither can name a path.
bool IsSynthesizerVoice(std::string_view voice);
inline constexpr int kMinWordsPerMinute = 80;
inline constexpr int kMaxWordsPerMinute = 450;
inline constexpr int kDefaultWordsPerMinute = 175;

// A language of a project made from a prompt list: its code as the list's header names it
// ("en", "de", "zh"), and the synthesizer voice and speed its spoken placeholders use.
struct ProjectLanguage {
  std::string code;
  std::string voice;  // espeak-ng voice name ("en", "de", "cmn"); empty: the code
  int words_per_minute = kDefaultWordsPerMinute;
  bool operator==(const ProjectLanguage&) const = default;
};

// A prompt in one language: its text, and the recording once there is one (any sound file the
// kit reads). Without a recording a placeholder spoken from the text stands in.
struct PromptVariant {
  std::string text;
  std::string recording;  // full path; empty: none yet
  bool operator==(const PromptVariant&) const = default;
};

// One row of the file list.
struct VoiceItem {
  VoiceKind kind = VoiceKind::kRaw;
  std::string name;          // WAV file: the name listed (marked when the file is unusable)
  std::string path;          // WAV file: full path; empty for a mute
  std::string mute_time;     // mute: the time as the user typed it; empty until accepted
  uint32_t sample_rate = 0;  // WAV file; 0 when unreadable
  int64_t size = 0;          // bytes in the chip; 0 for a mute
  ItemId id = 0;             // 1..9999, shown as "I0001".."I9999"
  // A source that is not an 8-bit mono WAV file: how it becomes one for the chip (rate, size
  // and the compile follow the converted voice). Unset: the file is used as it is.
  std::optional<audioconv::Settings> conversion;
  uint32_t converted_samples = 0;  // the converted voice's samples; 0 when unusable
  // A prompt of a prompt list: its name and its variant per language code. Its path, rate and
  // size are those of one language's voice, filled in for that language (prompts/).
  std::string prompt;
  std::map<std::string, PromptVariant> variants;
  bool placeholder = false;  // the voice of `path` is spoken from the text, not recorded

  bool IsPrompt() const { return !prompt.empty(); }
  bool IsMute() const { return kind == VoiceKind::kMute; }
  bool operator==(const VoiceItem&) const = default;
};

// Whether "Play" can preview the item: a voice file whose header was read (a mute, a row
// without a path and a missing or unreadable file, rate 0, have nothing to play).
inline bool Playable(const VoiceItem& item) {
  return !item.IsMute() && !item.path.empty() && item.sample_rate != 0;
}

// Whether the item can be a group's entry: a row without a name (a mute before its time is
// accepted) joins no group.
inline bool JoinsGroups(const VoiceItem& item) {
  return item.IsMute() ? !item.mute_time.empty() : !item.name.empty();
}

struct GroupEntry {
  ItemId id = 0;
  bool busy = true;
  // The six-character item code: id text + busy flag "1"/"0".
  std::string Code() const { return ItemIdText(id) + (busy ? "1" : "0"); }
  bool operator==(const GroupEntry&) const = default;
};

struct VoiceGroup {
  std::string name;  // optional: what the firmware calls the group
  EdgeMode edge = EdgeMode::kLevel;
  HoldMode hold = HoldMode::kUnHoldable;
  RetriggerMode retrigger = RetriggerMode::kNonRetrigger;
  std::vector<GroupEntry> entries;
  bool operator==(const VoiceGroup&) const = default;
};

class VoiceProject {
 public:
  // Group numbers are shown in three digits.
  static constexpr int kMaxGroups = 999;

  const std::vector<VoiceItem>& Items() const { return items_; }
  const VoiceItem& Item(size_t index) const { return items_.at(index); }
  VoiceItem& MutableItem(size_t index) { return items_.at(index); }
  std::optional<size_t> IndexOfId(ItemId id) const;

  // Id the next added item gets: the last item's number plus one ("I0001" for
  // an empty list); nullopt once "I9999" is in use, since a longer id would
  // break the six-character item codes.
  std::optional<ItemId> NextItemId() const;
  // Appends `item` with the next id; returns its index, or nullopt when ids
  // are exhausted (nothing is added then).
  std::optional<size_t> AddItem(VoiceItem item);
  // Deletes the item and every code of it from every group.
  void RemoveItem(size_t index);

  int CompressionIndex() const { return compression_index_; }
  std::string_view CompressionText() const { return CompressionFormatText(compression_index_); }
  // "8-bit PCM", the compression format's text or "Mute".
  std::string_view TypeText(VoiceKind kind) const;
  // Bytes a voice of `data_size` samples of that kind takes in the chip.
  int64_t SizeInChip(VoiceKind kind, uint32_t data_size) const {
    return VoiceSizeFor(kind, compression_index_, data_size);
  }
  // Re-sizes every compressed item for the new format, reading each file's
  // data size again through `data_size_of`.
  template <typename DataSizeReader>
  void SetCompression(int format_index, DataSizeReader data_size_of);

  int AdpcmEncoderIndex() const { return adpcm_encoder_index_; }
  void SetAdpcmEncoder(int encoder_index) { adpcm_encoder_index_ = encoder_index == 1 ? 1 : 0; }

  const std::vector<VoiceGroup>& Groups() const { return groups_; }
  VoiceGroup& MutableGroup(size_t index) { return groups_.at(index); }
  int GroupCount() const { return static_cast<int>(groups_.size()); }
  // Keeps groups 1..count with their attributes and entries, drops the rest,
  // adds new "Level"/"UnHoldable"/"Non-Retrigger" groups; count is clamped to
  // 1..kMaxGroups.
  void SetGroupCount(int count);
  // Highest group number (1-based) with an entry, 0 when all are empty.
  int HighestUsedGroup() const;

  // Group entry editing; indices out of range are ignored.
  void AppendToGroup(size_t group, size_t item_index);
  void RemoveEntry(size_t group, size_t entry);
  void MoveEntryUp(size_t group, size_t entry);
  void MoveEntryDown(size_t group, size_t entry);
  void ToggleBusy(size_t group, size_t entry);

  // The project's languages, in the prompt list's order; empty for a project of one sound.
  const std::vector<ProjectLanguage>& Languages() const { return languages_; }
  std::vector<ProjectLanguage>& MutableLanguages() { return languages_; }
  const ProjectLanguage* LanguageOf(std::string_view code) const;

  bool operator==(const VoiceProject&) const = default;

 private:
  std::vector<ProjectLanguage> languages_;
  std::vector<VoiceItem> items_;
  std::vector<VoiceGroup> groups_;
  int compression_index_ = 0;
  int adpcm_encoder_index_ = 0;
};

// Memory estimate in bytes: Offset + 48 + sizes + 4 per group + 8 per entry
// (8 for an empty group). A missing or non-hexadecimal Offset counts as 600h.
int64_t MemoryUsage(const VoiceProject& project, std::string_view offset_text);

struct MemoryGaugeState {
  int64_t usage = 0;
  int64_t maximum = 0;
  int percent = 0;               // usage * 100 / size; 0 without a size
  bool compile_enabled = false;  // the usage fits the size (kitformat::FitsChip)
  std::string label;             // "Memory Usage: <percent>%"
};
MemoryGaugeState EvaluateMemory(int64_t usage, int64_t device_size);

template <typename DataSizeReader>
void VoiceProject::SetCompression(int format_index, DataSizeReader data_size_of) {
  compression_index_ = format_index == 1 ? 1 : 0;
  for (VoiceItem& item : items_) {
    if (item.kind != VoiceKind::kCompressed)
      continue;
    item.size =
        SizeInChip(item.kind, item.conversion ? item.converted_samples : data_size_of(item.path));
  }
}

}  // namespace workbench
