// Time of single edits on a 500-item project in the real window (offscreen):
// each edit refreshes the grids and the memory gauge and records an undo step.
#include <benchmark/benchmark.h>
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QUndoStack>

#include "testing/ui_test_support.h"
#include "ui/project_edits.h"

namespace workbench {
namespace {

// A test fixture used as a plain object. TestBody() is pure virtual in the base and needs a body
// before the class can be created, and the using lines make the fixture's helpers callable from
// the benchmarks.
class LargeProject : public testing::MainWindowFixture {
 public:
  void TestBody() override {}
  void Build() {
    // No test runner is at work here, so SetUp() has to be called by hand, before files are added.
    SetUp();
    std::vector<std::pair<std::string, uint32_t>> files;
    for (int i = 0; i < 500; ++i)
      files.push_back({"voice" + std::to_string(i) + ".wav", 20});
    AddFiles(files);
  }
  using testing::MainWindowFixture::Find;
  using testing::MainWindowFixture::Page;
};

std::unique_ptr<LargeProject> large_project;

// Builds the project on first use and then shares it, so edits left by one benchmark are still
// there for the next. Call it before the timed loop, or the first benchmark would also measure the
// building.
LargeProject& Project() {
  if (!large_project) {
    large_project = std::make_unique<LargeProject>();
    large_project->Build();
  }
  return *large_project;
}

// Each round pairs an append with a removal, so that the group does not grow with the number of
// iterations, which the library chooses. The row selections are part of the measured time.
void AppendToGroupAndRemoveEntry(benchmark::State& state) {
  LargeProject& project = Project();
  project.Page().SelectGroup(0);
  for (auto _ : state) {
    project.Page().SelectFileRow(250);
    project.Page().SG_FileListDblClick();
    project.Page().SelectGroupEntry(0);
    project.Page().PMB_GrpRemoveClick();
  }
}
BENCHMARK(AppendToGroupAndRemoveEntry)->Unit(benchmark::kMillisecond);

void EditItemType(benchmark::State& state) {
  LargeProject& project = Project();
  for (auto _ : state) {
    project.Page().SelectFileRow(400);
    project.Page().BT_EditFLClick();
  }
}
BENCHMARK(EditItemType)->Unit(benchmark::kMillisecond);

// The mute is removed in the round that adds it, for the same reason: later rounds should meet a
// project of the same size as the first.
void AddAndRemoveMute(benchmark::State& state) {
  LargeProject& project = Project();
  for (auto _ : state) {
    project.Page().PMB_AddMuteClick();
    project.Find<QLineEdit>("LE_SilTime")->setText("777");
    project.Page().BT_MuteTimeSetClick();
    project.Page().BT_RemoveClick();
  }
}
BENCHMARK(AddAndRemoveMute)->Unit(benchmark::kMillisecond);

void SwitchCompressionFormat(benchmark::State& state) {
  LargeProject& project = Project();
  auto* formats = project.Find<QComboBox>("CB_ComFmt");
  // These 500 edits prepare the rows and stay outside the timed loop.
  for (int row = 0; row < 500; ++row) {
    project.Page().SelectFileRow(row);
    project.Page().BT_EditFLClick();
  }
  // Flips between index 0 and 1. Setting the index a combo box already has sends no change signal,
  // so a fixed value would measure nothing after the first round.
  for (auto _ : state)
    formats->setCurrentIndex(1 - formats->currentIndex());
}
BENCHMARK(SwitchCompressionFormat)->Unit(benchmark::kMillisecond);

// Taking back an edit and doing it again puts a whole snapshot of the project back.
void UndoAndRedoAnEdit(benchmark::State& state) {
  LargeProject& project = Project();
  QUndoStack& stack = project.Page().Edits().Stack();
  project.Page().SelectFileRow(100);
  // Puts an edit on the stack for the loop to take back. Each undo is followed by its redo, so
  // every round starts from the same state.
  project.Page().BT_EditFLClick();
  for (auto _ : state) {
    stack.undo();
    stack.redo();
  }
}
BENCHMARK(UndoAndRedoAnEdit)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace workbench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Removes the project's scratch folder.
  workbench::large_project.reset();
  return 0;
}
