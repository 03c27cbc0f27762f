#include "core/compile_job.h"
#include "core/message_catalogue.h"
#include "testing/pipeline_fixture.h"

namespace workbench {
namespace {

using namespace workbench::testing;

namespace fs = std::filesystem;

class CompileRunTest : public PipelineTest {
 protected:
  CompileRunTest() {
    dat_ = (root_ / "Stimmen ä \"1\".dat").string();
    // An older file of the same name that the user agreed to replace.
    WriteFileBytes(dat_, "old image");
  }

  CompileOutcome Compile(int32_t script_result = 0) {
    return pipeline_.Run(selection_, dat_, [&] {
      WriteFileBytes(Temp("Table.txt"), "table\r\n");
      return script_result;
    });
  }

  CompileSelection selection_ = {"VX085", 0, "1", "VOUT[PWM] - Level 1"};
  std::string dat_;
};

TEST_F(CompileRunTest, SuccessLeavesDatFileAndSetupLog) {
  WriteFileBytes(Temp("VoxGen.log"), "old log");
  const CompileOutcome outcome = Compile();
  EXPECT_EQ(outcome.result, 0);
  EXPECT_EQ(outcome.failed_step, CompileStep::kNone);
  EXPECT_TRUE(fs::exists(dat_));
  EXPECT_NE(ReadFileBytes(dat_), "old image");
  EXPECT_TRUE(ReadFileBytes(SetupLogPath(dat_)).ends_with("Check Sum   : 1A2B\r\ntable\r\n"));

  const std::string s = Folder();
  EXPECT_EQ(
      ToolArguments("qv7gen"),
      (std::vector<std::string>{s + "bin/qv7gen", s + "temp/Script.txt", s + "temp/Script.qv7"}));
  EXPECT_EQ(ToolArguments("voxgen"),
            (std::vector<std::string>{s + "bin/voxgen", s + "temp/result.lns",
                                      s + "temp/VoxGen.log", "+w"}));
  // The linker's log is removed before the linker runs (the fake one writes none).
  EXPECT_FALSE(fs::exists(Temp("VoxGen.log")));
}

struct FailureCase {
  std::string name;
  CompileStep step;
  int32_t result;
};

class CompileFailureTest : public CompileRunTest,
                           public ::testing::WithParamInterface<FailureCase> {};

// Whatever step fails: the DAT file is gone (also the older one), later steps did not run, and
// no setup log is left, not even a begun one.
TEST_P(CompileFailureTest, FailureDeletesDatFileAndStopsThere) {
  const FailureCase& failure = GetParam();
  int32_t script_result = 0;
  switch (failure.step) {
    case CompileStep::kScriptFiles:
      script_result = failure.result;
      break;
    case CompileStep::kScriptCompiler:
      SetToolExit("qv7gen", failure.result);
      break;
    case CompileStep::kLinkScript:
      selection_.pack_number = "";
      break;
    case CompileStep::kImageLinker:
      SetToolExit("voxgen", failure.result);
      break;
    case CompileStep::kSetupLog:
      SetToolExit("voxchk", -5);
      break;
    case CompileStep::kNone:
      break;
  }
  const CompileOutcome outcome = Compile(script_result);
  EXPECT_EQ(outcome.failed_step, failure.step);
  EXPECT_EQ(outcome.result, failure.result);
  EXPECT_FALSE(fs::exists(dat_));
  EXPECT_FALSE(fs::exists(SetupLogPath(dat_)));
  EXPECT_EQ(fs::exists(Temp("qv7gen.args")), failure.step > CompileStep::kScriptFiles);
  EXPECT_EQ(fs::exists(Temp("voxgen.args")), failure.step > CompileStep::kLinkScript);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, CompileFailureTest,
    ::testing::Values(FailureCase{"ScriptFiles", CompileStep::kScriptFiles, -7},
                      FailureCase{"ScriptCompiler", CompileStep::kScriptCompiler, -3},
                      FailureCase{"ScriptCompilerFatal", CompileStep::kScriptCompiler, 2},
                      FailureCase{"LinkScript", CompileStep::kLinkScript, -3},
                      FailureCase{"ImageLinker", CompileStep::kImageLinker, -4},
                      FailureCase{"SetupLog", CompileStep::kSetupLog, -3}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

TEST_F(CompileRunTest, MissingToolFailsWithNotStarted) {
  fs::remove(folder_ / "bin" / "qv7gen");
  const CompileOutcome outcome = Compile();
  EXPECT_EQ(outcome.result, kToolNotStarted);
  EXPECT_EQ(outcome.failed_step, CompileStep::kScriptCompiler);
  EXPECT_FALSE(fs::exists(dat_));
}

struct WarningCase {
  std::string voice_output;
  bool warn;
};

class SpeakerWarningTest : public ::testing::TestWithParam<WarningCase> {};

TEST_P(SpeakerWarningTest, OnlyLoudPwmLevelsWarn) {
  EXPECT_EQ(NeedsSpeakerCurrentWarning(GetParam().voice_output), GetParam().warn);
}

INSTANTIATE_TEST_SUITE_P(Outputs, SpeakerWarningTest,
                         ::testing::Values(WarningCase{"VOUT[PWM] - Level 1", false},
                                           WarningCase{"COUT[DAC]", false},
                                           WarningCase{"VOUT[PWM] - Level 2", true},
                                           WarningCase{"VOUT[PWM] - Level 6", true},
                                           WarningCase{"VOUT[PWM]", true}, WarningCase{"", false},
                                           WarningCase{"VOUT", false}),
                         [](const auto& info) { return std::to_string(info.index); });

TEST(SpeakerWarningTextTest, SectionZ6HasItsOwnSecondLine) {
  IniFile language;
  language.Parse("[Message]\nMsg027=A\nMsg028=B\nMsg029=C\nMsg030=D\n");
  const MessageCatalogue catalogue(language);
  EXPECT_EQ(SpeakerCurrentWarningText(catalogue, "Z6"), "A\nD");
  EXPECT_EQ(SpeakerCurrentWarningText(catalogue, "Z4"), "A\nB\nC");
}

TEST(ReplaceQuestionTest, QuotedPathBetweenTheTwoTexts) {
  const MessageCatalogue catalogue;
  EXPECT_EQ(ReplaceQuestionText(catalogue, "/d/a.dat"),
            "File\"/d/a.dat\"already exist. Do you want to replace it?");
}

}  // namespace
}  // namespace workbench
