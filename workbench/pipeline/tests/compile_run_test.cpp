/*
 * Runs the pipeline with controllable tools and checks both the reported outcome and what is left
 * on disk. Most tests go through one helper that supplies the script step as a callback. Failures
 * are set up beforehand through a tool's exit code, a missing tool or a blank selection field, and
 * a tool's .args file in temp/ shows whether that tool ran. Parameterised suites repeat the same
 * checks for failures, special files and cancellations at different steps. The last tests call the
 * warning and question helpers directly, without a compile.
 */
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <thread>

#include "core/compile_job.h"
#include "core/message_catalogue.h"
#include "testing/pipeline_fixture.h"
#include "toolrunner/cancel_flag.h"

namespace workbench {
namespace {

using namespace workbench::testing;

namespace fs = std::filesystem;

class CompileRunTest : public PipelineTest {
 protected:
  CompileRunTest() {
    // The name carries a space, a non-ASCII letter and quotes, so these tests also cover passing
    // such a path through the run and deriving the log path from it.
    dat_ = (root_ / "Stimmen ä \"1\".dat").string();
    // An older file of the same name that the user agreed to replace.
    WriteFileBytes(dat_, "old image");
  }

  // The callback is the script step: it leaves the voice table in temp/ and hands back
  // script_result, so a nonzero argument makes that step fail. The table is written either way,
  // because the setup log ends with a copy of it.
  CompileOutcome Compile(int32_t script_result = 0, const CompileControl& control = {}) {
    return pipeline_.Run(
        selection_, dat_,
        [&] {
          WriteFileBytes(Temp("Table.txt"), "table\r\n");
          return script_result;
        },
        control);
  }

  // Not const: the link script failure case blanks pack_number before the run.
  CompileSelection selection_ = {"VX085", 0, "1", "VOUT[PWM] - Level 1"};
  std::string dat_;
};

TEST_F(CompileRunTest, SuccessLeavesDatFileAndSetupLog) {
  // A stale log is planted first; without it the check at the end that no log exists would prove
  // nothing.
  WriteFileBytes(Temp("VoxGen.log"), "old log");
  const CompileOutcome outcome = Compile();
  EXPECT_EQ(outcome.result, 0);
  EXPECT_EQ(outcome.failed_step, CompileStep::kNone);
  EXPECT_TRUE(fs::exists(dat_));
  // Existence alone would also hold for the older file, so the bytes must have changed too.
  EXPECT_NE(ReadFileBytes(dat_), "old image");
  EXPECT_TRUE(ReadFileBytes(SetupLogPath(dat_)).ends_with("Check Sum   : 1A2B\r\ntable\r\n"));
  // The notice after a compile shows the checksum the run checked, not one read back.
  EXPECT_EQ(outcome.checksum, "1A2B");

  const std::string s = Folder();
  // The first element is the tool's own path; the arguments proper follow it.
  EXPECT_EQ(
      ToolArguments("qv7gen"),
      (std::vector<std::string>{s + "bin/qv7gen", s + "temp/Script.txt", s + "temp/Script.qv7"}));
  EXPECT_EQ(ToolArguments("voxgen"),
            (std::vector<std::string>{s + "bin/voxgen", s + "temp/result.lns",
                                      s + "temp/VoxGen.log", "+w"}));
  // The linker's log is removed before the linker runs (the fake one writes none).
  EXPECT_FALSE(fs::exists(Temp("VoxGen.log")));
}

// One row per failure: step is where the run must stop and result is what the caller must see. For
// the script step and the first two tools, result is also the value injected; the link script and
// setup log rows cause their failure in another way.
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
  // Plants the failure before the run, in the place that the chosen step gets its result from.
  switch (failure.step) {
    case CompileStep::kScriptFiles:
      script_result = failure.result;
      break;
    case CompileStep::kScriptCompiler:
      SetToolExit("qv7gen", failure.result);
      break;
    case CompileStep::kLinkScript:
      // No tool runs in this step, so the failure comes from the selection: an empty pack number
      // gives -3.
      selection_.pack_number = "";
      break;
    case CompileStep::kImageLinker:
      SetToolExit("voxgen", failure.result);
      break;
    case CompileStep::kSetupLog:
      // The checker's exit code does not reach the caller as it is: -5 here is reported as -3, the
      // value in this step's row.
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
  // Comparing steps with > relies on the enumerators being declared in running order. A compiler
  // that fails has still run, so its .args file is expected from kScriptCompiler on, while the
  // linker's is expected from kImageLinker on.
  EXPECT_EQ(fs::exists(Temp("qv7gen.args")), failure.step > CompileStep::kScriptFiles);
  EXPECT_EQ(fs::exists(Temp("voxgen.args")), failure.step > CompileStep::kLinkScript);
}

// The script compiler has two rows, -3 and 2, because a positive exit code must count as a failure
// just as a negative one does.
INSTANTIATE_TEST_SUITE_P(
    Steps, CompileFailureTest,
    ::testing::Values(FailureCase{"ScriptFiles", CompileStep::kScriptFiles, -7},
                      FailureCase{"ScriptCompiler", CompileStep::kScriptCompiler, -3},
                      FailureCase{"ScriptCompilerFatal", CompileStep::kScriptCompiler, 2},
                      FailureCase{"LinkScript", CompileStep::kLinkScript, -3},
                      FailureCase{"ImageLinker", CompileStep::kImageLinker, -4},
                      FailureCase{"SetupLog", CompileStep::kSetupLog, -3}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

// A failed compile removes only a regular file it was to replace or that its linker wrote:
// a device node, a pipe or a link at the DAT path stays what it was (so does a file behind a
// link that the compile never wrote), and only the image written through a link goes.
struct SpecialDatCase {
  // Also decides what is created at the DAT path: a name starting with "Link" gives a symbolic
  // link, "Fifo" a pipe and any other a device node. Renaming a row can therefore change what it
  // tests.
  std::string name;
  CompileStep failing_step;
};

class CompileFailureOverSpecialFile : public CompileRunTest,
                                      public ::testing::WithParamInterface<SpecialDatCase> {};

TEST_P(CompileFailureOverSpecialFile, LeavesWhatTheRunDidNotWrite) {
  // The fixture has already put a regular file here, and none of the three special files can be
  // created over an existing name.
  fs::remove(dat_);
  const fs::path target = root_ / "target.dat";
  const std::string kind = GetParam().name;
  if (kind.starts_with("Link")) {
    WriteFileBytes(target, "kept");
    fs::create_symlink(target, dat_);
  } else if (kind == "Fifo") {
    ASSERT_EQ(mkfifo(dat_.c_str(), 0600), 0);
  } else if (mknod(dat_.c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0) {
    GTEST_SKIP() << "making a device node needs root";
  }
  // symlink_status looks at the link itself. In the LinkAfterTheLinker row the target is gone
  // afterwards, and a call that follows the link would report the DAT path as missing although the
  // link is still there.
  const fs::file_status before = fs::symlink_status(dat_);
  // Failing in the script compiler stops the run before anything is written to the DAT path;
  // failing in the checker stops it after the linker has written its image.
  if (GetParam().failing_step == CompileStep::kScriptCompiler)
    SetToolExit("qv7gen", -3);
  else
    SetToolExit("voxchk", -5);
  EXPECT_EQ(Compile().failed_step, GetParam().failing_step);
  ASSERT_TRUE(fs::exists(fs::symlink_status(dat_))) << "the DAT path itself was removed";
  EXPECT_EQ(fs::symlink_status(dat_).type(), before.type());
  if (kind == "LinkBeforeTheLinker") {
    EXPECT_EQ(ReadFileBytes(target), "kept");
  }
  if (kind == "LinkAfterTheLinker") {
    EXPECT_FALSE(fs::exists(target)) << "the image written through the link stayed";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, CompileFailureOverSpecialFile,
    ::testing::Values(SpecialDatCase{"Device", CompileStep::kScriptCompiler},
                      SpecialDatCase{"Fifo", CompileStep::kScriptCompiler},
                      SpecialDatCase{"LinkBeforeTheLinker", CompileStep::kScriptCompiler},
                      SpecialDatCase{"LinkAfterTheLinker", CompileStep::kSetupLog}),
    [](const ::testing::TestParamInfo<SpecialDatCase>& info) { return info.param.name; });

// A regular file that appeared at the DAT path while the compile ran, written by someone else,
// is not the compile's to remove.
TEST_F(CompileRunTest, FileThatAppearedElsewhereStays) {
  fs::remove(dat_);
  SetToolExit("qv7gen", -3);
  // Calls Run directly because the callback also plays the other program: it writes the DAT file
  // after the run has begun and before qv7gen fails.
  const CompileOutcome outcome = pipeline_.Run(selection_, dat_, [&] {
    WriteFileBytes(dat_, "someone else's");
    WriteFileBytes(Temp("Table.txt"), "table\r\n");
    return 0;
  });
  EXPECT_EQ(outcome.failed_step, CompileStep::kScriptCompiler);
  EXPECT_EQ(ReadFileBytes(dat_), "someone else's");
}

TEST_F(CompileRunTest, MissingToolFailsWithNotStarted) {
  // The script step does not need this tool, so the run gets as far as the script compiler and
  // fails there; the older DAT file is removed as after any other failure.
  fs::remove(folder_ / "bin" / "qv7gen");
  const CompileOutcome outcome = Compile();
  EXPECT_EQ(outcome.result, kToolNotStarted);
  EXPECT_EQ(outcome.failed_step, CompileStep::kScriptCompiler);
  EXPECT_FALSE(fs::exists(dat_));
}

// Catches steps announced out of order, twice or not at all.
TEST_F(CompileRunTest, EachStepIsAnnouncedInOrderAsItStarts) {
  std::vector<CompileProgress> heard;
  CompileControl control;
  control.progress = [&](const CompileProgress& where) { heard.push_back(where); };
  const CompileOutcome outcome = Compile(0, control);
  EXPECT_EQ(outcome.result, 0);
  EXPECT_FALSE(outcome.cancelled);
  EXPECT_EQ(heard, (std::vector<CompileProgress>{{CompileStep::kScriptFiles, 0, 0},
                                                 {CompileStep::kScriptCompiler, 0, 0},
                                                 {CompileStep::kLinkScript, 0, 0},
                                                 {CompileStep::kImageLinker, 0, 0},
                                                 {CompileStep::kSetupLog, 0, 0}}));
  // Starts below zero so that a first value of 0 passes the strict comparison.
  int last = -1;
  for (const CompileProgress& where : heard) {
    EXPECT_GT(CompileProgressValue(where), last);
    last = CompileProgressValue(where);
  }
  EXPECT_LT(last, kCompileProgressRange);
}

TEST(CompileProgressTextTest, NamesTheStepAndTheVoice) {
  // The voice index counts from 0 and the text from 1, so index 1 of 7 reads "voice 2 of 7".
  EXPECT_EQ(CompileProgressText({CompileStep::kScriptFiles, 1, 7}),
            "Step 1 of 5: converting voice 2 of 7");
  EXPECT_EQ(CompileProgressText({CompileStep::kScriptCompiler, 0, 0}),
            "Step 2 of 5: encoding the voices");
  // Each of the five steps covers a fifth of the range, and voices divide their step's share:
  // voice index 1 of 2 is half of the first fifth, a tenth. The fifth step starts at four fifths.
  EXPECT_EQ(CompileProgressValue({CompileStep::kScriptFiles, 1, 2}), kCompileProgressRange / 10);
  EXPECT_EQ(CompileProgressValue({CompileStep::kSetupLog, 0, 0}), kCompileProgressRange * 4 / 5);
  EXPECT_EQ(CompileProgressText({CompileStep::kNone, 0, 0}), "");
}

// Where the user cancels: at the start of a step (from the progress report, as a click between
// two reports), or while a tool runs (from another thread). Either way no new DAT file and no
// setup log are left, the older DAT file keeps its bytes and its very inode, and no later step
// runs.
struct CancelCase {
  std::string name;
  CompileStep step;
  bool while_tool_runs;  // else at the step's start
  bool older_file;
};

class CompileCancelTest : public CompileRunTest,
                          public ::testing::WithParamInterface<CancelCase> {};

TEST_P(CompileCancelTest, LeavesTheDatPathAsItWas) {
  const CancelCase& point = GetParam();
  if (!point.older_file)
    fs::remove(dat_);
  struct stat before {};
  // False when the row has no older file; the checks at the end then expect an empty DAT path
  // instead of an unchanged file.
  const bool had = stat(dat_.c_str(), &before) == 0;
  CancelFlag cancel;
  CompileControl control;
  control.cancel = &cancel;
  std::thread canceller;
  if (point.while_tool_runs) {
    const std::string tool = point.step == CompileStep::kScriptCompiler ? "qv7gen" : "voxgen";
    // Must exist before the run starts the tool. The thread then waits for the .running file, so
    // that the cancel arrives once the tool is under way and not before.
    WriteFileBytes(Temp(tool + ".hang"), "");
    // The tool name is captured by value because it goes out of scope with this block, while the
    // thread runs on; the flag outlives the join below.
    canceller = std::thread([this, tool, &cancel] {
      while (!fs::exists(Temp(tool + ".running")))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      cancel.Cancel();
    });
  } else {
    control.progress = [&](const CompileProgress& where) {
      if (where.step == point.step)
        cancel.Cancel();
    };
  }
  const CompileOutcome outcome = Compile(0, control);
  // Joined before any check that can leave the test early, since destroying a joinable std::thread
  // terminates the process.
  if (canceller.joinable())
    canceller.join();
  EXPECT_TRUE(outcome.cancelled);
  EXPECT_EQ(outcome.failed_step, point.step);
  EXPECT_NE(outcome.result, 0);
  EXPECT_FALSE(fs::exists(SetupLogPath(dat_)));
  // The linker has run if the cancel came at a later step or while the linker itself was running.
  // A cancel at the start of the linker step must keep it from starting.
  EXPECT_EQ(fs::exists(Temp("voxgen.args")),
            point.step > CompileStep::kImageLinker ||
                (point.step == CompileStep::kImageLinker && point.while_tool_runs));
  // Holds for the setup log rows too: they cancel as that step is announced, before the checker
  // starts.
  EXPECT_EQ(fs::exists(Temp("voxchk.args")), false);
  if (!had) {
    EXPECT_FALSE(fs::exists(fs::symlink_status(dat_))) << "a cancelled compile left a DAT file";
  } else {
    struct stat after {};
    ASSERT_EQ(stat(dat_.c_str(), &after), 0) << "the older DAT file is gone";
    EXPECT_EQ(ReadFileBytes(dat_), "old image");
    // Matching bytes would also be found in a copy put back afterwards; the inode and the
    // modification time show that the older file itself was left alone.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  }
  // Nothing else is left beside it: no second name of the older file, no linker's temporary.
  for (const fs::directory_entry& entry : fs::directory_iterator(root_))
    EXPECT_TRUE(entry.path().filename() == fs::path(dat_).filename() ||
                entry.path().filename() == folder_.filename())
        << entry.path();
}

// The two rows without an older file cancel during or after the linker, when a new image may
// already have been written and has to go.
INSTANTIATE_TEST_SUITE_P(
    Points, CompileCancelTest,
    ::testing::Values(
        CancelCase{"ScriptFiles", CompileStep::kScriptFiles, false, true},
        CancelCase{"ScriptCompiler", CompileStep::kScriptCompiler, false, true},
        CancelCase{"WhileScriptCompilerRuns", CompileStep::kScriptCompiler, true, true},
        CancelCase{"LinkScript", CompileStep::kLinkScript, false, true},
        CancelCase{"ImageLinker", CompileStep::kImageLinker, false, true},
        CancelCase{"AfterLinkerWroteOverOlderFile", CompileStep::kImageLinker, true, true},
        CancelCase{"AfterLinkerWroteNewFile", CompileStep::kImageLinker, true, false},
        CancelCase{"SetupLogOverOlderFile", CompileStep::kSetupLog, false, true},
        CancelCase{"SetupLogNoOlderFile", CompileStep::kSetupLog, false, false}),
    [](const ::testing::TestParamInfo<CancelCase>& info) { return info.param.name; });

struct WarningCase {
  std::string voice_output;
  bool warn;
};

class SpeakerWarningTest : public ::testing::TestWithParam<WarningCase> {};

TEST_P(SpeakerWarningTest, OnlyLoudPwmLevelsWarn) {
  EXPECT_EQ(NeedsSpeakerCurrentWarning(GetParam().voice_output), GetParam().warn);
}

// The warning starts at level 2; level 1, the DAC output and texts without a level give none.
// Cases are named by index because the output texts hold characters that test names may not
// contain.
INSTANTIATE_TEST_SUITE_P(Outputs, SpeakerWarningTest,
                         ::testing::Values(WarningCase{"VOUT[PWM] - Level 1", false},
                                           WarningCase{"COUT[DAC]", false},
                                           WarningCase{"VOUT[PWM] - Level 2", true},
                                           WarningCase{"VOUT[PWM] - Level 6", true},
                                           WarningCase{"VOUT[PWM]", false}, WarningCase{"", false},
                                           WarningCase{"VOUT", false}),
                         [](const auto& info) { return std::to_string(info.index); });

TEST(SpeakerWarningTextTest, SectionZ6HasItsOwnSecondLine) {
  IniFile language;
  // Four distinct letters show which messages are picked: both sections begin with Msg027, then Z6
  // adds only Msg030 while Z4 adds Msg028 and Msg029.
  language.Parse("[Message]\nMsg027=A\nMsg028=B\nMsg029=C\nMsg030=D\n");
  const MessageCatalogue catalogue(language);
  EXPECT_EQ(SpeakerCurrentWarningText(catalogue, "Z6"), "A\nD");
  EXPECT_EQ(SpeakerCurrentWarningText(catalogue, "Z4"), "A\nB\nC");
}

TEST(ReplaceQuestionTest, QuotedPathBetweenTheTwoTexts) {
  // Built without a language file, so the expected question is the catalogue's default text.
  const MessageCatalogue catalogue;
  EXPECT_EQ(ReplaceQuestionText(catalogue, "/d/a.dat"),
            "File\"/d/a.dat\"already exist. Do you want to replace it?");
}

}  // namespace
}  // namespace workbench
