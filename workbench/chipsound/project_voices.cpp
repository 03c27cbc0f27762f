/*
 * Turns a project's item into the values the chip renderer takes. The item's kind decides first,
 * and the project's format and encoder choice count only for compressed items. The functions keep
 * no state, so they can be called in any order.
 */
#include "chipsound/project_voices.h"

#include <limits>
#include <optional>

#include "core/project_editing.h"
#include "core/script_writer.h"
#include "core/text_util.h"

namespace workbench {
namespace {

// `.Define FS = 8000` of every workbench script, and the rate of a mute's entries.
constexpr std::int64_t kScriptFs = 8000;

}  // namespace

std::optional<ChipEncoding> ChipEncodingOf(const VoiceProject& project, const VoiceItem& item) {
  if (item.kind == VoiceKind::kRaw)
    return ChipEncoding{ChipCompression::kPcm, 0};
  if (item.kind != VoiceKind::kCompressed)
    return std::nullopt;
  if (project.CompressionIndex() == 1)
    return ChipEncoding{ChipCompression::kEq01, 0};
  const int states = project.AdpcmEncoderIndex() == 1 ? kBestQualitySearchStates : 0;
  return ChipEncoding{ChipCompression::kAdpcm, states};
}

std::int32_t ChipEntryRateHz(const VoiceItem& item) {
  if (item.IsMute())
    return static_cast<std::int32_t>(kScriptFs);
  // Checked before the cast, which would make such a rate negative; a negative rate can still
  // yield a divider, as -8000 yields 131, while 0 yields none.
  if (item.sample_rate > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()))
    return 0;
  return static_cast<std::int32_t>(item.sample_rate);
}

std::int64_t ChipSilenceLength(const VoiceItem& item) {
  return MuteMilliseconds(item) * kScriptFs / 1000;
}

}  // namespace workbench
