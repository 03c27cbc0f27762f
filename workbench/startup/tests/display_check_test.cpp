// The start without a display: said in words with exit 1, instead of Qt's abort (exit 134).
#include "startup/display_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "process_run.h"

namespace workbench {
namespace {

struct DisplayCase {
  const char* name;
  std::map<std::string, std::string> environment;
  std::vector<std::string> arguments;
  bool refused;
};

class DisplayCheck : public ::testing::TestWithParam<DisplayCase> {};

// Catches a check that refuses a start Qt could make (a Wayland session, an offscreen or
// chosen platform) or lets through one that Qt would abort.
TEST_P(DisplayCheck, RefusesOnlyWhenNoDisplayAndNoPlatform) {
  const DisplayCase& row = GetParam();
  const std::string text = NoDisplayText(row.arguments, [&row](const std::string& name) {
    const auto found = row.environment.find(name);
    return found != row.environment.end() ? found->second : std::string();
  });
  EXPECT_EQ(!text.empty(), row.refused) << text;
  if (row.refused) {
    EXPECT_NE(text.find("no display"), std::string::npos);
    EXPECT_NE(text.find("xvfb-run"), std::string::npos);
    EXPECT_NE(text.find("QT_QPA_PLATFORM=offscreen"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Starts, DisplayCheck,
    ::testing::Values(
        DisplayCase{"Nothing", {}, {}, true},
        DisplayCase{"EmptyDisplay", {{"DISPLAY", ""}}, {"song.vvp"}, true},
        DisplayCase{"X11", {{"DISPLAY", ":0"}}, {}, false},
        DisplayCase{"Wayland", {{"WAYLAND_DISPLAY", "wayland-0"}}, {}, false},
        DisplayCase{"PlatformVariable", {{"QT_QPA_PLATFORM", "offscreen"}}, {}, false},
        DisplayCase{"PlatformArgument", {}, {"-platform", "offscreen"}, false},
        DisplayCase{"PlatformArgumentInline", {}, {"--platform=minimal", "a.vvp"}, false}),
    [](const ::testing::TestParamInfo<DisplayCase>& info) { return std::string(info.param.name); });

// The program itself with no display in its environment: the window start ends with 1 and the
// words, the build still runs (its usage error is its own exit 1 with its own text).
TEST(DisplayCheckProgram, NoDisplayEndsWithOneAndSaysHowToRun) {
  const std::string program = std::string(KIT_DIR) + "/Velmora_Sound_Compiler";
  ASSERT_TRUE(std::filesystem::exists(program)) << "the workbench is not built";
  toolio_testing::ProcessOptions options;
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
    options.environment[name] = std::nullopt;
  const toolio_testing::ProcessRun run = toolio_testing::RunProcess({program}, options);
  ASSERT_FALSE(run.timed_out) << "the program did not end";
  EXPECT_TRUE(run.exited);
  EXPECT_EQ(run.exit_code, 1);
  const std::string& errors = run.output;
  EXPECT_NE(errors.find("there is no display"), std::string::npos) << errors;
  EXPECT_EQ(errors.find("platform plugin"), std::string::npos) << errors;
}

}  // namespace
}  // namespace workbench
