// The memory gauge's hint for an over-full project: which of its 8-bit PCM items, compressed in
// the project's compression format, would bring it into the chip, and what they would save. Sizes
// are the gauge's own (VoiceSizeFor), read from the items as they are; nothing reads a file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/voice_project.h"

namespace workbench {

struct CompressionPlan {
  // The raw voice items to compress, in list order.
  std::vector<ItemId> items;
  int64_t saved = 0;  // bytes the gauge would show less once they are compressed
  bool fits = false;  // the gauge would then enable "Compile"
};

// nullopt when there is nothing to say: the gauge is not over full (or has no device size), or
// no raw item would get smaller compressed. Otherwise, when compressing can make the project fit
// (by EvaluateMemory's rule), the fewest items that do it, taking those that save most first (the
// earlier of two alike); when even all of them are not enough, all of them with `fits` false.
std::optional<CompressionPlan> PlanCompressionToFit(const VoiceProject& project,
                                                    const MemoryGaugeState& memory);

// The hint's line: "Compressing 2 PCM items to 4-bit ADPCM saves 12,345 bytes: the project
// fits." or "Compressing all 3 PCM items to 4-bit ADPCM would save 9,000 bytes: not enough.".
std::string CompressionPlanText(const CompressionPlan& plan, std::string_view format);

}  // namespace workbench
