#include "core/compress_to_fit.h"

#include <algorithm>

#include "core/size_texts.h"

namespace workbench {
namespace {

struct Saving {
  ItemId id = 0;
  size_t index = 0;
  int64_t bytes = 0;
};

// What compressing each raw voice item would save; items that would not get smaller are left
// out (a very short voice, or a converted one that could not be measured).
std::vector<Saving> RawItemSavings(const VoiceProject& project) {
  std::vector<Saving> savings;
  for (size_t index = 0; index < project.Items().size(); ++index) {
    const VoiceItem& item = project.Item(index);
    if (item.kind != VoiceKind::kRaw || item.path.empty())
      continue;
    // A raw item's size is its sample count; a converted one keeps its count beside it.
    const int64_t samples = item.conversion ? item.converted_samples : item.size;
    if (samples <= 0 || samples > int64_t{UINT32_MAX})
      continue;
    const int64_t compressed =
        project.SizeInChip(VoiceKind::kCompressed, static_cast<uint32_t>(samples));
    if (compressed < item.size)
      savings.push_back({item.id, index, item.size - compressed});
  }
  return savings;
}

bool FitsAfter(const MemoryGaugeState& memory, int64_t saved) {
  return EvaluateMemory(memory.usage - saved, memory.maximum).compile_enabled;
}

}  // namespace

std::optional<CompressionPlan> PlanCompressionToFit(const VoiceProject& project,
                                                    const MemoryGaugeState& memory) {
  if (memory.compile_enabled || memory.maximum <= 0)
    return std::nullopt;
  std::vector<Saving> savings = RawItemSavings(project);
  if (savings.empty())
    return std::nullopt;
  // Largest first: the shortest prefix that fits is the fewest items that can.
  std::stable_sort(savings.begin(), savings.end(),
                   [](const Saving& a, const Saving& b) { return a.bytes > b.bytes; });
  CompressionPlan plan;
  size_t taken = 0;
  while (taken < savings.size() && !plan.fits) {
    plan.saved += savings[taken++].bytes;
    plan.fits = FitsAfter(memory, plan.saved);
  }
  savings.resize(taken);
  std::sort(savings.begin(), savings.end(),
            [](const Saving& a, const Saving& b) { return a.index < b.index; });
  for (const Saving& saving : savings)
    plan.items.push_back(saving.id);
  return plan;
}

std::string CompressionPlanText(const CompressionPlan& plan, std::string_view format) {
  const size_t count = plan.items.size();
  const std::string to_format = " to " + std::string(format);
  const std::string bytes = GroupedNumber(plan.saved) + " bytes";
  if (plan.fits) {
    return "Compressing " + std::to_string(count) + (count == 1 ? " PCM item" : " PCM items") +
           to_format + " saves " + bytes + ": the project fits.";
  }
  return std::string("Compressing ") +
         (count == 1 ? "the PCM item" : "all " + std::to_string(count) + " PCM items") + to_format +
         " would save " + bytes + ": not enough.";
}

}  // namespace workbench
