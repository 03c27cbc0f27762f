// The fit dialog's logic without a window: rows now and proposed, the applied project state,
// locks, the devices a project can move to, the smallest chip reaching a floor, and the floor
// the user types.
#include "fit/fit_plan.h"

#include <gtest/gtest.h>

#include <memory>

#include "fit/voice_quality.h"
#include "fit_test_files.h"
#include "testing/test_support.h"

namespace workbench {
namespace {

using fit_testing::ConvertedItem;
using fit_testing::RawItem;

// What the suite measures once.
struct FitSuite {
  testing::ScratchFolder folder;
  WorkbenchSettings settings;
  ProjectSnapshot values;
  std::unique_ptr<FitPlan> plan;
};
FitSuite* shared = nullptr;

// VX10 (32 KB, "Key Trigger" and "Busy Output", 8 groups) and VX85 (256 KB, "Key Trigger"
// only, 4 groups), and voices too long to fit VX10 as they are: its fit must give up quality
// that VX85 keeps. Measured once for the suite.
class FitPlanTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    shared = new FitSuite;
    testing::WriteProgramFolder(shared->folder.Path());
    shared->settings = WorkbenchSettings::Load(shared->folder.Path());
    ProjectSnapshot& values = shared->values;
    values.device = "VX10";
    values.trigger_mode = "Key Trigger";
    values.voice_output = "VOUT[PWM] - Level 1";
    VoiceProject& project = values.project;
    project.SetGroupCount(8);
    const std::string a = shared->folder.File("a.wav");
    const std::string b = shared->folder.File("b.wav");
    const std::string c = shared->folder.File("c.wav");
    fit_testing::WriteEightBitVoice(a, 16000, 1.0, 300.0, 3000.0);
    fit_testing::WriteTone(b, 22050, 1.2, 900.0);
    fit_testing::WriteEightBitVoice(c, 16000, 0.8, 500.0, 6000.0);
    project.AddItem(RawItem(project, a));
    project.AddItem(ConvertedItem(project, b, 20000));
    VoiceItem mute;
    mute.kind = VoiceKind::kMute;
    mute.mute_time = "250";
    project.AddItem(mute);
    project.AddItem(RawItem(project, c));
    for (std::size_t item = 0; item < 4; ++item)
      project.AppendToGroup(item % 2, item);
    shared->plan = std::make_unique<FitPlan>(shared->settings, values);
    std::string error;
    ASSERT_TRUE(shared->plan->Measure(nullptr, error)) << error;
  }
  static void TearDownTestSuite() {
    delete shared;
    shared = nullptr;
  }
  void TearDown() override {
    for (const VoiceItem& item : Values().project.Items())
      Plan().SetLocked(item.id, false);
  }

  static FitProposal Propose(const std::string& device = {}) {
    std::string reason;
    std::optional<FitProposal> proposal = Plan().Propose(device, reason);
    EXPECT_TRUE(proposal) << reason;
    return proposal.value_or(FitProposal{});
  }

  static FitPlan& Plan() { return *shared->plan; }
  static const ProjectSnapshot& Values() { return shared->values; }
  static const WorkbenchSettings& Settings() { return shared->settings; }
};

// The rows say what Apply does, the applied project takes the bytes the gauge shows, and nothing
// but the voices changes.
TEST_F(FitPlanTest, AppliedProjectIsWhatTheRowsProposeAndFits) {
  const FitProposal proposal = Propose();
  ASSERT_TRUE(proposal.solution);
  EXPECT_FALSE(proposal.other_device);
  ASSERT_EQ(proposal.rows.size(), 3u) << "the mute is not a voice";
  EXPECT_GT(proposal.usage_now, proposal.size_now) << "the fixture must not fit as it is";
  EXPECT_EQ(proposal.size_now, 32768);

  const ProjectSnapshot applied = Plan().Applied(proposal);
  EXPECT_EQ(applied.device, Values().device);
  EXPECT_EQ(applied.trigger_mode, Values().trigger_mode);
  EXPECT_EQ(applied.voice_output, Values().voice_output);
  EXPECT_EQ(applied.project.Groups(), Values().project.Groups());
  EXPECT_EQ(applied.project.Item(2), Values().project.Item(2)) << "the mute stays";
  const std::int64_t usage = MemoryUsage(applied.project, proposal.target.offset_text);
  EXPECT_EQ(usage, proposal.usage);
  EXPECT_TRUE(EvaluateMemory(usage, proposal.target.size).compile_enabled);

  double smallest = 1e300;
  for (const FitRow& row : proposal.rows) {
    SCOPED_TRACE(row.name);
    const VoiceItem& item = applied.project.Item(*applied.project.IndexOfId(row.id));
    EXPECT_EQ(item.kind, row.proposed.kind);
    EXPECT_EQ(static_cast<int>(item.sample_rate), row.proposed.rate_hz);
    EXPECT_EQ(item.size, row.proposed.bytes);
    const VoiceItem& before = Values().project.Item(*Values().project.IndexOfId(row.id));
    EXPECT_EQ(before.size, row.now.bytes);
    EXPECT_EQ(before.kind, row.now.kind);
    smallest = std::min(smallest, row.proposed.q);
    // The row's Q is the one the SNR column's tooltip shows for the applied item.
    double q = 0.0;
    std::string error;
    ASSERT_TRUE(ItemQuality(applied.project, item, q, error)) << error;
    EXPECT_NEAR(q, row.proposed.q, 1e-6);
  }
  EXPECT_DOUBLE_EQ(smallest, proposal.solution->min_q);
}

// A locked voice keeps its setting whatever the others do; unlocking gives the free fit back.
TEST_F(FitPlanTest, LockedVoiceKeepsItsSetting) {
  const FitProposal free = Propose();
  ASSERT_TRUE(free.solution);
  // Lock the voice the free fit changes the most.
  const FitRow* changed = nullptr;
  for (const FitRow& row : free.rows)
    if (row.proposed.rate_hz != row.now.rate_hz || row.proposed.kind != row.now.kind)
      changed = &row;
  ASSERT_NE(changed, nullptr);
  const ItemId id = changed->id;
  Plan().SetLocked(id, true);
  const FitProposal locked = Propose();
  ASSERT_TRUE(locked.solution) << "the others make room: " << locked.missing_bytes;
  for (const FitRow& row : locked.rows) {
    EXPECT_EQ(row.locked, row.id == id);
    if (row.id == id) {
      EXPECT_EQ(row.proposed.rate_hz, row.now.rate_hz);
      EXPECT_EQ(row.proposed.kind, row.now.kind);
    }
  }
  const ProjectSnapshot applied = Plan().Applied(locked);
  const std::size_t index = *Values().project.IndexOfId(id);
  EXPECT_EQ(applied.project.Item(index), Values().project.Item(index));
  EXPECT_LE(locked.solution->min_q, free.solution->min_q + kFitFloorSlack);

  Plan().SetLocked(id, false);
  EXPECT_EQ(Propose().solution->chosen, free.solution->chosen);
}

// Locking every voice that cannot shrink leaves nothing that fits, with the bytes too many.
TEST_F(FitPlanTest, EverythingLockedTooLargeFitsNothing) {
  for (const VoiceItem& item : Values().project.Items())
    Plan().SetLocked(item.id, true);
  const FitProposal proposal = Propose();
  EXPECT_FALSE(proposal.solution);
  EXPECT_EQ(proposal.missing_bytes, proposal.usage_now - (proposal.size_now - 17));
  EXPECT_EQ(Plan().Applied(proposal), Values()) << "nothing to apply";
  for (const FitRow& row : proposal.rows)
    EXPECT_EQ(row.proposed.bytes, row.now.bytes);
}

// The smallest chip: VX10 when its fit reaches the floor, else VX85 with the project moved onto
// it (its group count, the same trigger mode and voice output); a floor no chip reaches names the
// best one.
TEST_F(FitPlanTest, SmallestChipIsTheSmallestReachingTheFloor) {
  const FitProposal small = Propose("VX10");
  const FitProposal large = Propose("VX85");
  ASSERT_TRUE(small.solution && large.solution);
  ASSERT_GT(large.solution->min_q, small.solution->min_q + 0.05);

  const SmallestChip easy = Plan().FindSmallestChip(small.solution->min_q - 0.05);
  ASSERT_TRUE(easy.found) << easy.message;
  EXPECT_EQ(easy.found->target.device, "VX10");
  EXPECT_FALSE(easy.found->other_device);

  const double between = (small.solution->min_q + large.solution->min_q) / 2;
  const SmallestChip found = Plan().FindSmallestChip(between);
  ASSERT_TRUE(found.found) << found.message;
  EXPECT_EQ(found.found->target.device, "VX85");
  EXPECT_TRUE(found.found->other_device);
  EXPECT_NE(found.message.find("VX85"), std::string::npos) << found.message;
  const ProjectSnapshot applied = Plan().Applied(*found.found);
  EXPECT_EQ(applied.device, "VX85");
  EXPECT_EQ(applied.trigger_mode, Values().trigger_mode);
  EXPECT_EQ(applied.voice_output, Values().voice_output);
  EXPECT_EQ(applied.project.GroupCount(), 4);
  for (std::size_t g = 0; g < 4; ++g)
    EXPECT_EQ(applied.project.Groups()[g], Values().project.Groups()[g]);
  EXPECT_EQ(MemoryUsage(applied.project, found.found->target.offset_text), found.found->usage);

  const SmallestChip none = Plan().FindSmallestChip(large.solution->min_q + 0.01);
  EXPECT_FALSE(none.found);
  EXPECT_NE(none.message.find("the best, VX85"), std::string::npos) << none.message;
}

// A device is a target only with the project's trigger mode, voice output and groups.
TEST_F(FitPlanTest, DevicesThatCannotHoldTheProjectAreNoTargets) {
  struct Case {
    const char* name;
    std::string device;
    void (*change)(ProjectSnapshot&);
    std::string reason_part;
  };
  const Case cases[] = {
      {"Unknown", "VX99", [](ProjectSnapshot&) {}, "no device \"VX99\""},
      {"NoMode", "VX85", [](ProjectSnapshot& v) { v.trigger_mode = "Busy Output"; },
       "no trigger mode \"Busy Output\""},
      {"NoOutput", "VX85", [](ProjectSnapshot& v) { v.voice_output = "VOUT[PWM] - Level 4"; },
       "no voice output"},
      {"GroupsBeyond", "VX85", [](ProjectSnapshot& v) { v.project.AppendToGroup(5, 0); },
       "has 4 voice groups; the project uses group 6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProjectSnapshot values = Values();
    c.change(values);
    std::string reason;
    EXPECT_FALSE(FitTargetFor(Settings(), values, c.device, reason));
    EXPECT_NE(reason.find(c.reason_part), std::string::npos) << reason;
  }
  std::string reason;
  const std::optional<FitTarget> own = FitTargetFor(Settings(), Values(), "VX10", reason);
  ASSERT_TRUE(own) << reason;
  EXPECT_EQ(own->group_count, 8);
  EXPECT_EQ(own->size, 32768);
  EXPECT_EQ(own->offset_text, "600");
}

TEST(FitPlanFloorTest, FloorIsANumberOfDbInRange) {
  struct Case {
    const char* text;
    bool ok;
    double value;
    const char* error_part;
  };
  const std::string long_number(100, '9');
  const Case cases[] = {
      {"3", true, 3.0, ""},         {" 3.5 ", true, 3.5, ""},
      {"1", true, 1.0, ""},         {"5", true, 5.0, ""},
      {"", false, 0, "Type"},       {"   ", false, 0, "Type"},
      {"abc", false, 0, "\"abc\""}, {"3Q", false, 0, "\"3Q\""},
      {"nan", false, 0, "not"},     {"inf", false, 0, "not"},
      {"1e300", false, 0, "range"}, {"0.99", false, 0, "range"},
      {"5.01", false, 0, "range"},  {long_number.c_str(), false, 0, "not"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    double value = -7.0;
    std::string error;
    EXPECT_EQ(ParseQualityFloor(c.text, value, error), c.ok);
    if (c.ok)
      EXPECT_DOUBLE_EQ(value, c.value);
    else
      EXPECT_NE(error.find(c.error_part), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace workbench
