#include "core/project_state.h"

#include <gtest/gtest.h>

#include <vector>

namespace workbench {
namespace {

// Catches an observer told of the wrong kind of change, or not told at all.
TEST(ProjectStateTest, ObserversAreToldWhatChangedInOrder) {
  ProjectState state;
  std::vector<std::string> told;
  state.Observe([&](ProjectChange change) { told.push_back("a" + std::to_string(int(change))); });
  state.Observe([&](ProjectChange change) { told.push_back("b" + std::to_string(int(change))); });

  state.Change(ProjectChange::kGroups,
               [](ProjectSnapshot& values) { values.project.SetGroupCount(3); });
  EXPECT_EQ(state.Project().GroupCount(), 3);
  ProjectSnapshot other;
  other.device = "eVOX042";
  state.Replace(other);
  EXPECT_EQ(state.Device(), "eVOX042");
  EXPECT_EQ(told, (std::vector<std::string>{"a2", "b2", "a7", "b7"}));
}

// Catches a reference into the state that goes stale when the project is replaced (the grids
// keep one for the life of the window).
TEST(ProjectStateTest, ProjectReferenceSurvivesReplace) {
  ProjectState state;
  const VoiceProject& project = state.Project();
  ProjectSnapshot opened;
  opened.project.SetGroupCount(5);
  state.Replace(opened);
  EXPECT_EQ(project.GroupCount(), 5);
}

// Catches an observer called after it stopped, and a change made by an observer that reaches
// the others in the middle of their round instead of after it.
TEST(ProjectStateTest, StoppedObserversAreSilentAndNestedChangesWait) {
  ProjectState state;
  std::vector<std::string> told;
  int second = -1;
  state.Observe([&](ProjectChange change) {
    told.push_back("first" + std::to_string(int(change)));
    if (change == ProjectChange::kItems) {
      state.StopObserving(second);
      state.Change(ProjectChange::kSetting, [](ProjectSnapshot& values) { values.device = "X"; });
    }
  });
  second = state.Observe([&](ProjectChange) { told.push_back("second"); });
  state.Observe(
      [&](ProjectChange change) { told.push_back("third" + std::to_string(int(change))); });

  state.Change(ProjectChange::kItems, [](ProjectSnapshot&) {});
  EXPECT_EQ(told, (std::vector<std::string>{"first1", "third1", "first4", "third4"}));
  EXPECT_EQ(state.Device(), "X");
}

// Catches a typed attribute whose word drifts from the grids' and project file's text.
TEST(ProjectStateTest, AttributeWordsReadBackAsTheirValues) {
  EXPECT_EQ(AttributeText(EdgeMode::kLevel), "Level");
  EXPECT_EQ(AttributeText(EdgeMode::kEdge), "Edge");
  EXPECT_EQ(AttributeText(HoldMode::kUnHoldable), "UnHoldable");
  EXPECT_EQ(AttributeText(HoldMode::kHoldable), "Holdable");
  EXPECT_EQ(AttributeText(RetriggerMode::kNonRetrigger), "Non-Retrigger");
  EXPECT_EQ(AttributeText(RetriggerMode::kRetrigger), "Retrigger");
  EXPECT_EQ(AttributeOfText<HoldMode>("Holdable"), HoldMode::kHoldable);
  EXPECT_EQ(AttributeOfText<HoldMode>("holdable"), std::nullopt);
  EXPECT_EQ(AttributeOfText<EdgeMode>("Holdable"), std::nullopt);
}

}  // namespace
}  // namespace workbench
