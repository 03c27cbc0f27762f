// Running several tools at once with a stand-in tool: each end reaches its own index, whatever
// the others do, and the calling thread keeps its pacing.
#include <gtest/gtest.h>

#include <map>

#include "testing/test_support.h"
#include "writerpage/writer_boxes.h"

namespace workbench {
namespace {

ToolCommand Tool(std::initializer_list<std::string> words,
                 std::chrono::milliseconds limit = kDefaultToolTimeLimit) {
  ToolCommand command;
  command.AddQuotedPath(TEST_TOOL);
  for (const std::string& word : words)
    command.AddWord(word, true);
  command.SetTimeLimit(limit);
  return command;
}

// Catches results handed to the wrong row, a failure that stops the others, and a run that
// is reported twice or never.
TEST(ParallelWriterRuns, EachEndReachesItsOwnIndex) {
  testing::ScratchFolder folder;
  ToolCommand missing;
  missing.AddQuotedPath(folder.File("no such tool"));
  const std::vector<ToolCommand> commands = {
      Tool({"exit", "0"}),
      Tool({"exit", "-6"}),
      Tool({"signal", "9"}),
      missing,
      Tool({"hang", folder.File("hang.pid")}, std::chrono::milliseconds(300)),
      Tool({"sleep", "200"}),
  };
  const struct {
    int32_t result;
    bool timed_out;
  } expected[] = {{0, false},
                  {-6, false},
                  {kToolNoExitCode, false},
                  {kToolNotStarted, false},
                  {kToolNoExitCode, true},
                  {0, false}};

  std::map<size_t, int> reported;
  int steps = 0;
  PacingStep pacing;
  pacing.interval = std::chrono::milliseconds(20);
  pacing.step = [&] { ++steps; };
  const std::vector<WriterRunEnd> ends =
      RunWritersInParallel(commands, {}, pacing, [&](size_t i, const WriterRunEnd& end) {
        ++reported[i];
        EXPECT_EQ(end.result, expected[i].result) << i;
      });
  ASSERT_EQ(ends.size(), commands.size());
  for (size_t i = 0; i < ends.size(); ++i) {
    EXPECT_EQ(ends[i].result, expected[i].result) << i;
    EXPECT_EQ(ends[i].timed_out, expected[i].timed_out) << i;
    EXPECT_EQ(reported[i], 1) << i;
  }
  EXPECT_NE(ends[4].time_out_text.find("did not end within 1 s"), std::string::npos)
      << ends[4].time_out_text;
  EXPECT_GT(steps, 0);
  EXPECT_TRUE(RunWritersInParallel({}, {}, pacing, nullptr).empty());
}

// Debug mode: one look at every command line before any tool starts.
TEST(ParallelWriterRuns, DebugModeShowsAllCommandLinesOnce) {
  testing::ScratchFolder folder;
  ToolRunOptions options;
  options.debug_mode = true;
  options.debug_output_path = folder.File("debug.txt");
  std::vector<std::string> shown;
  options.show_command_line = [&](const std::string& lines) { shown.push_back(lines); };
  const std::vector<ToolCommand> commands = {Tool({"exit", "0"}), Tool({"exit", "1"})};
  const std::vector<WriterRunEnd> ends = RunWritersInParallel(commands, options, {}, nullptr);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], commands[0].Text() + "\n" + commands[1].Text());
  EXPECT_EQ(ends[1].result, 1);
}

}  // namespace
}  // namespace workbench
