// The run as a whole: exit codes, pass structure, scanner limits and the values expressions
// and numbers produce (read back from the layout report's Offset line).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "run_state.h"
#include "script_scanner.h"
#include "small_disk.h"
#include "test_support.h"
#include "voice_script.h"

namespace qv7::test {
namespace {

// Returns the text after the label up to the line end, so a report line "Offset      = 5 (hex)"
// gives "5 (hex)". Without a layout it returns the whole console, so the failed comparison shows
// what the run printed instead.
std::string OffsetLine(const RunResult& result) {
  auto at = result.console.find("Offset      = ");
  if (at == std::string::npos)
    return "(no layout)\n" + result.console;
  // 14 is the length of the label searched for above, padding included; the two must change
  // together.
  return result.console.substr(at + 14, result.console.find('\n', at) - at - 14);
}

struct ValueCase {
  const char* expression;
  const char* hex;  // Offset as the report prints it
  // Passed after the script and output paths, so the first entry is what %3 refers to.
  std::vector<std::string> extra_arguments = {};
};

class ExpressionValue : public testing::TestWithParam<ValueCase> {};

// Only the Offset line is compared; the exit code is not, so a row says nothing about whether its
// run succeeds.
TEST_P(ExpressionValue, EvaluatesWithPrecedenceAndNumberForms) {
  ScratchFolder folder;
  RunResult result = folder.Compile(
      std::string(".Global $Offset = ") + GetParam().expression + "\n", GetParam().extra_arguments);
  EXPECT_EQ(OffsetLine(result), std::string(GetParam().hex) + " (hex)");
}

// Rows pin grouping, number suffixes and 32-bit results. 1+3|1 is (1+3)|1 = 5, where the other
// grouping would give 4; -7/2 truncates toward zero to -3, printed as fffffffd. In 12dh the d is a
// hex digit, while 12D is decimal 12, hence c. 123456789abh keeps its low 32 bits, and 10//2
// yields 10 because the text from // on does not count. The %3 rows show that an argument follows
// the same number forms, with or without quotes around it, and that a bare h counts as 0.
const ValueCase kValueCases[] = {
    {"1|1^1", "1"},
    {"1+3|1", "5"},
    {"1&1^1", "0"},
    {"10-2+3", "b"},
    {"7/2*2", "6"},
    {"-2+3", "1"},
    {"-7/2", "fffffffd"},
    {"(1+2)*3", "9"},
    {"600h", "600"},
    {"600", "258"},
    {"0A00h", "a00"},
    {"12dh", "12d"},
    {"0bh", "b"},
    {"101b", "5"},
    {"12D", "c"},
    {"10//2", "a"},
    {"7fffffffh+1", "80000000"},
    {"123456789abh", "456789ab"},
    {"%3", "1f", {"1Fh"}},
    {"%3", "5", {"\"101b\""}},
    {"%3", "c", {"12"}},
    {"%3", "0", {"h"}},
    {"%3", "19", {"25d"}},
};

INSTANTIATE_TEST_SUITE_P(Values, ExpressionValue, testing::ValuesIn(kValueCases));

// The whole console is compared, so a banner or any other text printed ahead of the message fails
// the test. Exit code -2 stands for a path that cannot be opened, unlike -3 for a failed
// compilation and 2 for a fatal scanner error.
TEST(Run, MissingScriptFailsBeforeTheBanner) {
  ScratchFolder folder;
  std::string script = folder.Path("none.txt").string();
  RunResult result = folder.Run({script, folder.Path("out.qv7").string()});
  EXPECT_EQ(result.exit_code, -2);
  EXPECT_EQ(result.console, "script-file " + script + " open error\n\n");
}

// A script that is not a regular file could not be read a second time for pass 2.
TEST(Run, ScriptThatIsAFolderFailsToOpen) {
  ScratchFolder folder;
  RunResult result = folder.Run({folder.Path("").string(), folder.Path("out.qv7").string()});
  EXPECT_EQ(result.exit_code, -2);
}

// The script exists and is empty, so the missing parent folders of the output are the one reason
// left to fail.
TEST(Run, UnwritableOutputFails) {
  ScratchFolder folder;
  folder.Write("s.txt", "");
  std::string output = folder.Path("no/such/dir/out.qv7").string();
  RunResult result = folder.Run({folder.Path("s.txt").string(), output});
  EXPECT_EQ(result.exit_code, -2);
  EXPECT_EQ(result.console, "output-file " + output + " open error\n\n");
}

// An output that is one of the run's inputs (the script, or a WAV file it names; by any name)
// is refused and keeps its bytes: it is never emptied for the compiled sections.
struct OutputInputCase {
  const char* name;
  const char* output;  // in the folder; "wave-link.wav" is a hard link to v.wav
  // -2 for the script, whose path is an argument, and -3 for a wave file, which is known only
  // after the script naming it has been read.
  int exit_code;
  const char* line;  // the refusal, {out} and {in} standing for the paths
};

class OutputIsInput : public testing::TestWithParam<OutputInputCase> {};

// The hard links give one file a second name, so comparing path strings would not detect the
// clash. They also make damage visible: bytes lost through script-link.txt or wave-link.wav are
// lost in Script.txt or v.wav, which are read before and after the run.
TEST_P(OutputIsInput, IsRefusedAndKeepsItsBytes) {
  ScratchFolder folder;
  folder.WriteWave("v.wav", std::vector<uint8_t>(100, 0x90));
  std::filesystem::create_hard_link(folder.Path("v.wav"), folder.Path("wave-link.wav"));
  folder.Write("Script.txt", ".PCM V = \"" + folder.Path("v.wav").string() +
                                 "\"\n.Section[1] $Groups = V (8000) :0\n");
  std::filesystem::create_hard_link(folder.Path("Script.txt"), folder.Path("script-link.txt"));
  const std::vector<uint8_t> script = ReadFile(folder.Path("Script.txt"));
  const std::vector<uint8_t> wave = ReadFile(folder.Path("v.wav"));
  const std::string output = folder.Path(GetParam().output).string();
  RunResult result = folder.Run({folder.Path("Script.txt").string(), output});
  EXPECT_EQ(result.exit_code, GetParam().exit_code);
  std::string line = GetParam().line;
  // Each row must contain {out}, since replace throws when find returns npos. {in} is optional, as
  // the script row has none, hence the check before its replacement. 5 and 4 are the lengths of
  // the placeholders.
  line.replace(line.find("{out}"), 5, output);
  if (line.find("{in}") != std::string::npos)
    line.replace(line.find("{in}"), 4, folder.Path("v.wav").string());
  EXPECT_NE(result.console.find(line), std::string::npos) << result.console;
  EXPECT_EQ(ReadFile(folder.Path("Script.txt")), script);
  EXPECT_EQ(ReadFile(folder.Path("v.wav")), wave);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputIsInput,
    testing::Values(OutputInputCase{"TheScript", "script-link.txt", -2,
                                    "output-file {out} is the script-file "},
                    OutputInputCase{"AWave", "v.wav", -3,
                                    "output-file {out} is the wave file {in}; "
                                    "nothing was written\n"},
                    OutputInputCase{
                        "AWaveByAnotherName", "wave-link.wav", -3,
                        "output-file {out} is the wave file {in}; nothing was written\n"}),
    [](const testing::TestParamInfo<OutputInputCase>& info) {
      return std::string(info.param.name);
    });

// An older output file is still emptied by a run that fails for another reason.
TEST(Run, OlderOutputIsEmptiedByAFailedRun) {
  ScratchFolder folder;
  folder.Write("Script.txt", ".Bogus\n");
  // The 64 old bytes make the final check meaningful: an empty file afterwards can only come from
  // this run.
  folder.Write("out.qv7", std::string(64, 'x'));
  RunResult result =
      folder.Run({folder.Path("Script.txt").string(), folder.Path("out.qv7").string()});
  EXPECT_EQ(result.exit_code, -3);
  EXPECT_TRUE(ReadFile(folder.Path("out.qv7")).empty());
}

// The single path in the second call names an existing script, so it is the absent output path
// that gives -2.
TEST(Run, FewerThanTwoPathsCountAsUnopenable) {
  ScratchFolder folder;
  folder.Write("s.txt", "");
  EXPECT_EQ(folder.Run({}).exit_code, -2);
  EXPECT_EQ(folder.Run({folder.Path("s.txt").string()}).exit_code, -2);
}

// The ends used are \r, \n\r, \r\n and none at all for the last line. Losing or merging a line
// would drop a definition or the Offset, and the sum would no longer be 1+2+3 = 6.
TEST(Run, LastLineWithoutLineEndAndAllLineEndFormsAreParsed) {
  ScratchFolder folder;
  RunResult result =
      folder.Compile(".Define A = 1\r.Define B = 2\n\r.Define C = 3\r\n.Global $Offset = A+B+C");
  EXPECT_EQ(result.exit_code, 0) << result.console;
  EXPECT_EQ(OffsetLine(result), "6 (hex)");
}

TEST(Run, LineNumbersCountEveryLineEndForm) {
  ScratchFolder folder;
  RunResult result = folder.Compile("\r\n\n\r\r\n; x\r\n.Global $GrpAdr = 9\n");
  EXPECT_EQ(AfterBanner(result.console),
            "*Error Line5: Invalid GrpAdr.\n\nComplete with 1 Errors \n\n");
}

// The "; " adds two characters, so 8191 before the line end still pass and 8192 stop the run.
TEST(Run, OverlongLineIsFatalWithExitCodeTwo) {
  ScratchFolder folder;
  RunResult fits = folder.Compile("; " + std::string(8189, 'x') + "\n");
  EXPECT_EQ(fits.exit_code, 0);
  RunResult fatal = folder.Compile("; " + std::string(8190, 'x') + "\n");
  EXPECT_EQ(fatal.exit_code, 2);
  EXPECT_NE(fatal.errors.find("fatal"), std::string::npos);
  EXPECT_EQ(fatal.console.find("Complete with"), std::string::npos) << "the run stops at once";
}

// The second definition of A is the pass 1 error; with it, pass 2 must not start and no compiled
// bytes may remain.
TEST(Run, PassTwoRunsOnlyAfterACleanPassOne) {
  ScratchFolder folder;
  RunResult result = folder.Compile(".Silence A = 1\n.Silence A = 2\n");
  EXPECT_EQ(result.console.find("PASS 2"), std::string::npos);
  EXPECT_TRUE(result.output.empty());
}

// Arguments 1 and 2 are the paths, so $3 is eVox10 and $4 is eq01. The run is meant to fail on
// size: the Offset leaves 0x10 bytes, and the MaxSize line shows that the CPU argument was taken
// up before that.
TEST(Run, ParameterArgumentsReachCpuAndEncoder) {
  ScratchFolder folder;
  RunResult result =
      folder.Compile(".Global $CPU = $3\n.Global $Encoder = 5 $4 26\n.Global $Offset = 7FF0h\n",
                     {"eVox10", "eq01"});
  EXPECT_EQ(result.exit_code, -3) << "0x8000 - 0x7FF0 leaves 16 bytes";
  EXPECT_NE(result.console.find("MaxSize     = 10 (hex)"), std::string::npos) << result.console;
  EXPECT_EQ(result.console.find("Internal error"), std::string::npos) << "EQ01 configured";
}

struct FullDiskCase {
  const char* name;
  size_t free_kib;  // room left on the disk when the run starts
  size_t samples;   // of the one PCM voice
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name instead of
// the raw bytes of the struct.
void PrintTo(const FullDiskCase& full, std::ostream* out) { *out << full.name; }

class FullDisk : public testing::TestWithParam<FullDiskCase> {};

// A compiled-section file the disk has no room for fails the run, and no cut file is left to
// pass for a compiled one.
TEST_P(FullDisk, FailsTheRunAndLeavesTheOutputEmpty) {
  toolio_testing::SmallDisk disk(64 << 10);
  if (!disk.Mounted())
    GTEST_SKIP() << "mounting a small tmpfs is not permitted here";
  ScratchFolder folder;
  folder.WriteWave("v.wav", std::vector<uint8_t>(GetParam().samples, 0x80));
  folder.Write("Script.txt", ".PCM V = \"" + folder.Path("v.wav").string() +
                                 "\"\n.Section[1] $Groups = V (8000) :0\n");
  // Filling comes last, just before the run, so that the stated room is what the compiler meets.
  // Only the output path is taken from this disk.
  disk.Fill(GetParam().free_kib << 10);
  RunResult result = folder.Run({folder.Path("Script.txt").string(), disk.File("Script.qv7")});
  EXPECT_EQ(result.exit_code, -3) << result.console;
  EXPECT_NE(result.console.find(": Fatel Write Operation.\n"), std::string::npos) << result.console;
  EXPECT_TRUE(result.output.empty());
}

// A PCM sample takes one byte. 200000 bytes far exceed the 8192 free, so space runs out midway;
// 5000 bytes exceed 4096 by less than one page, so only the end of the file lacks room.
INSTANTIATE_TEST_SUITE_P(Cases, FullDisk,
                         testing::Values(FullDiskCase{"FillingUpWhileEncoding", 8, 200000},
                                         FullDiskCase{"FillingUpInTheLastPage", 4, 5000}),
                         [](const testing::TestParamInfo<FullDiskCase>& info) {
                           return std::string(info.param.name);
                         });

// The stack limit needs more nesting than a line may hold, so the line limit is raised here.
TEST(Run, DeepNestingExhaustsTheParserStack) {
  ScratchFolder folder;
  folder.Write("deep.txt", ".Define X = " + std::string(12000, '(') + "1\n");
  std::FILE* script = std::fopen(folder.Path("deep.txt").c_str(), "r");
  std::FILE* console = std::tmpfile();
  ASSERT_NE(script, nullptr);
  auto state = std::make_unique<RunState>();
  // Diagnostics go to a temporary file so that the message can be read back below.
  state->diagnostics.console = console;
  ScriptScanner scanner;
  ASSERT_TRUE(scanner.Open(script, console));
  scanner.State().max_line_length = 20000;
  EXPECT_EQ(ParseVoiceScript(scanner, *state), 2);
  // C requires repositioning between writing and reading one stream; this also returns to the
  // first line, where the message must stand.
  std::rewind(console);
  char line[64] = {};
  ASSERT_NE(std::fgets(line, sizeof line, console), nullptr);
  EXPECT_STREQ(line, "memory exhausted\n");
  std::fclose(console);
  std::fclose(script);
}

}  // namespace
}  // namespace qv7::test
