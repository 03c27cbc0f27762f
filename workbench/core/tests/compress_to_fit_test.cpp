#include "core/compress_to_fit.h"

#include <gtest/gtest.h>

#include <ostream>

namespace workbench {
namespace {

// A row of the item list: raw or compressed samples, or a mute.
struct Row {
  VoiceKind kind;
  uint32_t samples;
};

struct PlanCase {
  const char* name;
  std::vector<Row> rows;
  int compression = 0;
  int64_t device_size = 32768;
  bool hint = false;               // a plan at all
  std::vector<ItemId> items = {};  // its items
  int64_t saved = 0;
  bool fits = false;
};
void PrintTo(const PlanCase& row, std::ostream* out) { *out << row.name; }

VoiceProject ProjectOf(const PlanCase& row) {
  VoiceProject project;
  project.SetCompression(row.compression, [](const std::string&) { return 0u; });
  for (const auto& [kind, samples] : row.rows) {
    VoiceItem item;
    item.kind = kind;
    if (kind != VoiceKind::kMute) {
      item.path = "voice.wav";
      item.size = project.SizeInChip(kind, samples);
    }
    project.AddItem(item);
  }
  return project;
}

class CompressionPlanTest : public ::testing::TestWithParam<PlanCase> {};

// Catches a hint shown while the project fits, one promising a fit that the gauge would not
// show, more items than needed, a compressed item or mute counted, or the wrong format's sizes.
TEST_P(CompressionPlanTest, NamesTheFewestPcmItemsThatMakeTheProjectFit) {
  const PlanCase& row = GetParam();
  const VoiceProject project = ProjectOf(row);
  const MemoryGaugeState memory = EvaluateMemory(MemoryUsage(project, "600"), row.device_size);
  const std::optional<CompressionPlan> plan = PlanCompressionToFit(project, memory);
  ASSERT_EQ(plan.has_value(), row.hint);
  if (!plan)
    return;
  EXPECT_EQ(plan->items, row.items);
  EXPECT_EQ(plan->saved, row.saved);
  EXPECT_EQ(plan->fits, row.fits);
  // The plan agrees with the gauge the page would show after compressing.
  EXPECT_EQ(EvaluateMemory(memory.usage - plan->saved, row.device_size).compile_enabled, row.fits);
}

constexpr VoiceKind kRaw = VoiceKind::kRaw;
constexpr VoiceKind kCompressed = VoiceKind::kCompressed;
constexpr VoiceKind kMute = VoiceKind::kMute;

// The empty project takes 1536 + 48 bytes; ADPCM keeps samples / 8 * 4 + 4 bytes.
const PlanCase kPlanCases[] = {
    {"FitsAlready", {{kRaw, 20000}, {kRaw, 10000}}},
    {"OverFullOneItemFits", {{kRaw, 16000}, {kRaw, 20000}}, 0, 32768, true, {2}, 9996, true},
    {"FewestLargestFirstInListOrder",
     {{kRaw, 12000}, {kRaw, 2000}, {kMute, 0}, {kRaw, 14000}},
     0,
     20000,
     true,
     {1, 4},
     5996 + 6996,
     true},
    {"EqualSavingsTakeTheEarlier", {{kRaw, 20000}, {kRaw, 20000}}, 0, 32768, true, {1}, 9996, true},
    {"ULawSizes", {{kRaw, 20000}, {kRaw, 16000}}, 1, 32768, true, {1}, 20000 - 12514, true},
    {"CompressingAllIsNotEnough",
     {{kRaw, 40000}, {kCompressed, 8000}, {kRaw, 16}},
     0,
     16384,
     true,
     {1, 3},
     19996 + 4,
     false},
    {"NoPcmItems", {{kCompressed, 80000}, {kMute, 0}}, 0, 16384},
    {"OnlyPcmThatWouldNotShrink", {{kCompressed, 80000}, {kRaw, 4}}, 0, 16384},
    {"NoDeviceSize", {{kRaw, 40000}}, 0, 0},
    // Usage + 16 must stay below the size: 1584 + 10000 + 16 is not below 11600.
    {"JustShortOfTheMargin", {{kRaw, 10000}}, 0, 11600, true, {1}, 4996, true},
};

INSTANTIATE_TEST_SUITE_P(Cases, CompressionPlanTest, ::testing::ValuesIn(kPlanCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CompressionPlanTextTest, SaysHowManyItemsTheBytesAndWhetherItFits) {
  EXPECT_EQ(CompressionPlanText({{1, 4}, 12345, true}, "4-bit ADPCM"),
            "Compressing 2 PCM items to 4-bit ADPCM saves 12,345 bytes: the project fits.");
  EXPECT_EQ(CompressionPlanText({{3}, 900, true}, "5-bit u-Law"),
            "Compressing 1 PCM item to 5-bit u-Law saves 900 bytes: the project fits.");
  EXPECT_EQ(CompressionPlanText({{1, 2, 3}, 9000, false}, "4-bit ADPCM"),
            "Compressing all 3 PCM items to 4-bit ADPCM would save 9,000 bytes: not enough.");
  EXPECT_EQ(CompressionPlanText({{2}, 9000, false}, "4-bit ADPCM"),
            "Compressing the PCM item to 4-bit ADPCM would save 9,000 bytes: not enough.");
}

}  // namespace
}  // namespace workbench
