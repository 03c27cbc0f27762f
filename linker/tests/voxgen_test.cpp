/*
 * Runs whole link scripts and checks the exit code, the console and log text, and the files left
 * on disk. The fixture puts two small inputs in a temporary folder, captures the console and error
 * streams in temporary files, and answers key questions from a queue. Most tests write a script
 * and call the linker inside the test process; those about signals and the built tool start the
 * real program instead. Parameterised suites cover failing lines, address limits, stopping signals
 * and outputs that are also inputs.
 */
#include "linker/voxgen.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "cipher/cipher.h"
#include "image/image_format.h"
#include "image_test_files.h"
#include "process_run.h"
#include "small_disk.h"

namespace {

using image_testing::Bytes;
using image_testing::ImageLayout;
using image_testing::ReadStream;
using image_testing::WriteBytes;
using image_testing::WriteText;

// Size of the header before the ROM in device.pgm, so ROM address 0x1E0 lies at file offset 0x220.
constexpr std::int16_t kBase = 0x40;
constexpr std::int32_t kOffset = 0x200;  // where the compiled sections begin

// Gives each test its own folder, holding device.pgm and Script.qv7 from the start. EntryCount
// checks build on those two files, so a file added in SetUp changes the expected counts
// throughout.
class Voxgen : public testing::Test {
 protected:
  void SetUp() override {
    // The checksum step needs a cipher key. TearDown unsets the variable again, so that one test's
    // key choice does not reach the next.
    ASSERT_TRUE(image_testing::UseKeyFile(KIT_BIN_DIR "/cipher.key"));
    console_ = std::tmpfile();
    errors_ = std::tmpfile();
    environment_ = linker::DefaultLinkerEnvironment();
    environment_.console = console_;
    environment_.error_stream = errors_;
    // Reads keys_ at the time of the question, so a test may fill the queue after set-up. An empty
    // queue answers -1, which the linker treats as a refusal. The lambda holds this fixture's
    // address, so the environment must not outlive it.
    environment_.read_key = [this] {
      if (keys_.empty())
        return -1;
      int key = keys_.front();
      keys_.pop_front();
      return key;
    };
    ImageLayout program;
    program.image_base = kBase;
    // The frequency argument is in tenths: 123 is reported as 12.3 MHz.
    program.rom = image_testing::LevelTwoRom(kOffset, 123);
    program.cipher_start = 0x100;
    program.cipher_end = 0x180;
    WriteBytes(Path("device.pgm"), image_testing::ImageBytes(program));
    // 0x100 bytes that count up from 0xA0 and wrap past 0xFF to end at 0x9F, so a shifted or cut
    // copy would differ from the original.
    Bytes sections(0x100);
    for (std::size_t i = 0; i < sections.size(); ++i)
      sections[i] = static_cast<std::uint8_t>(0xA0 + i);
    WriteBytes(Path("Script.qv7"), sections);
  }
  void TearDown() override {
    std::fclose(console_);
    std::fclose(errors_);
    unsetenv(cipher::kKeyFileVariable);
  }

  std::string Path(const std::string& name) const { return dir_.File(name); }

  // Overwrites result.lns on each call and passes it as the script. A test may call this
  // repeatedly, but the console text then accumulates.
  int Run(const std::string& script, std::vector<std::string> extra = {}) {
    WriteText(Path("result.lns"), script);
    std::vector<std::string> args = {"voxgen", Path("result.lns")};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunArgs(args);
  }
  // Calls the linker in this process. The argv pointers borrow from args, which the caller keeps
  // alive until the call returns.
  int RunArgs(const std::vector<std::string>& args) {
    std::vector<const char*> argv;
    argv.reserve(args.size());
    for (const std::string& arg : args)
      argv.push_back(arg.c_str());
    return linker::RunVoxgen(static_cast<int>(argv.size()), argv.data(), environment_);
  }

  // The script the workbench writes, with the ROM size given.
  std::string WorkbenchScript(const std::string& rom_size = "000400") const {
    return "; made by the workbench\n"
           "%DupFile@=\"" +
           Path("shadow.dat") + "\"\n" + "%OutFile@=\"" + Path("out.dat") + "\"\n" +
           "%RomSize@=\"" + rom_size + "\"\n" + "%AddFile@=\"" + Path("device.pgm") + "\"\n" +
           "%AddFile@=\"" + Path("Script.qv7") + "\"\n" + "%SetParm@=\"[0001E0]=5A\"\n" +
           "%CheckSum@=\"Generate\"\n";
  }

  std::string Console() { return ReadStream(console_); }
  std::string Errors() { return ReadStream(errors_); }
  bool Exists(const std::string& name) const { return std::filesystem::exists(Path(name)); }

  // Reads a finished image back and works out its summary anew, returning the checksum stored in
  // the file through the pointer. A test can then compare the two, rather than rely on what the
  // linker printed.
  image::SysInfoSummary Examine(const std::string& name, std::uint16_t* stored,
                                std::int32_t rom_size) {
    std::FILE* file = std::fopen(Path(name).c_str(), "rb");
    image::ImageHeader header;
    EXPECT_TRUE(image::ReadImageHeader(file, header));
    image::SysInfoSummary summary =
        image::ExamineImage(image_testing::EncipheringContext(), file, header, rom_size,
                            image::FirstReadAfterLength::kAlignToBlock);
    *stored = image::ReadStoredChecksum(file, header, summary.length);
    std::fclose(file);
    return summary;
  }

  image_testing::TempDir dir_;
  std::FILE* console_ = nullptr;
  std::FILE* errors_ = nullptr;
  // Answers to the truncation question, taken from the front.
  std::deque<int> keys_;
  linker::LinkerEnvironment environment_;
};

TEST_F(Voxgen, WorkbenchScriptBuildsImageAndDuplicateWithChecksum) {
  // The full successful path: the console text is compared piece by piece from the start, then the
  // image bytes, then the log.
  ASSERT_EQ(Run(WorkbenchScript(), {Path("VoxGen.log"), "+w"}), linker::kLinkOk) << Console();
  std::string expected_head = "\nSucc open link-script      <" + Path("result.lns") + ">.\n" +
                              "Succ open duplicate output <" + Path("shadow.dat") + ">.\n" +
                              "Succ open output file      <" + Path("out.dat") + ">.\n" +
                              "Setting Variable RomSize = 400 (Hex)\n"
                              "Setting Variable MaxSize = 440 (Hex) {Header+Rom}\n"
                              "Append file .............. <" +
                              Path("device.pgm") + ">.\n" + "Append file .............. <" +
                              Path("Script.qv7") + ">.\n" +
                              "SetParameter               [0001e0] = 5a with header offset 40h.\n";
  std::uint16_t stored = 0;
  image::SysInfoSummary summary = Examine("out.dat", &stored, 0x400);
  char checksum_line[64];
  // The expected checksum comes from examining the finished image, so the printed line has to
  // agree with the file.
  std::snprintf(checksum_line, sizeof checksum_line,
                "System Information CheckSum     = %4X (Hex).\n", summary.checksum);
  std::string text = Console();
  EXPECT_EQ(text.substr(0, expected_head.size()), expected_head);
  std::string tail = text.substr(expected_head.size());
  // The frequency line is 62 characters with its line end; the checksum line starts right after
  // it.
  EXPECT_EQ(tail.substr(0, 62), "System Information Level II define frequency Adj to 12.3 MHz.\n");
  std::size_t checksum_length = std::strlen(checksum_line);
  EXPECT_EQ(tail.substr(62, checksum_length), checksum_line);
  // The date line: "Www Mmm dd hh:mm:ss yyyy" and two line ends close the run.
  EXPECT_EQ(tail.size(), 62u + checksum_length + 24u + 2u);
  EXPECT_EQ(tail.substr(tail.size() - 2), "\n\n");

  // The printed, the stored and the recomputed checksum all agree.
  EXPECT_EQ(stored, summary.checksum);
  Bytes out = image_testing::ReadBytes(Path("out.dat"));
  EXPECT_EQ(out, image_testing::ReadBytes(Path("shadow.dat")));
  // 0x40 + 0x200 + 0x100 = 0x340 bytes: the file ends with the data and is not padded to the ROM
  // size.
  ASSERT_EQ(out.size(), static_cast<std::size_t>(kBase + kOffset + 0x100));
  // SetParm@ takes a ROM address, so the header size is added to find the byte in the file.
  EXPECT_EQ(out[kBase + 0x1E0], 0x5A);

  // The log has everything but the console-only frequency line, with CR LF.
  std::string log = image_testing::ReadText(Path("VoxGen.log"));
  EXPECT_EQ(log.find("frequency"), std::string::npos);
  EXPECT_NE(log.find("SetParameter               [0001e0] = 5a with header offset 40h.\r\n"),
            std::string::npos);
  // Leaves off the console's line feed, because the log ends the same line with CR LF.
  EXPECT_NE(log.find(std::string(checksum_line, checksum_length - 1) + "\r\n"), std::string::npos);
}

TEST_F(Voxgen, ScriptWithoutKeywordLinesCreatesNothing) {
  // The last line looks like a keyword but has no '%', so it is skipped like the comment and the
  // blank line.
  EXPECT_EQ(Run("just a comment\n\n OutFile@=\"x\"\n"), linker::kLinkOk);
  EXPECT_EQ(dir_.EntryCount(), 3u);  // the two inputs and the script
}

TEST_F(Voxgen, WrongArgumentCountPrintsUsageOnly) {
  // One and five arguments lie just outside the accepted two to four, counting the program name.
  EXPECT_EQ(RunArgs({"voxgen"}), linker::kLinkUsage);
  EXPECT_EQ(RunArgs({"voxgen", "a", "b", "c", "d"}), linker::kLinkUsage);
  EXPECT_EQ(Console(),
            "Usage: voxgen link-script(*.lns) [log-fname] [+Warning]\n\n"
            "Usage: voxgen link-script(*.lns) [log-fname] [+Warning]\n\n");
}

TEST_F(Voxgen, MissingScriptIsReportedToLog) {
  // The leading empty line is printed before the script is opened, so it is in the log even when
  // the script is missing.
  EXPECT_EQ(RunArgs({"voxgen", Path("none.lns"), Path("x.log")}), linker::kLinkScriptMissing);
  EXPECT_EQ(image_testing::ReadText(Path("x.log")),
            "\r\nErr: open link-script      <" + Path("none.lns") + ">.\r\n\r\n");
}

TEST_F(Voxgen, UnknownKeywordEndsRunAndRemovesImages) {
  EXPECT_EQ(Run("%OutFile@=\"" + Path("out.dat") + "\"\n%Bogus@=\"x\"\n"),
            linker::kLinkUnknownKeyword);
  EXPECT_NE(Console().find("Unknow script at line 2.\n\n"), std::string::npos);
  EXPECT_FALSE(Exists("out.dat"));
}

// One bad script line and the message expected just before the general line error.
struct FailingLine {
  const char* name;
  std::string line;     // placed as line 3, after DupFile@ and OutFile@
  std::string message;  // its own message, empty when it has none
};

// Lets the test framework show a failing row by name instead of dumping its bytes.
void PrintTo(const FailingLine& failing, std::ostream* out) { *out << failing.name; }

class VoxgenFailingLine : public Voxgen, public testing::WithParamInterface<FailingLine> {};

// Both images are open before the bad line, and a valid line follows it. The console must end with
// the error, so neither that later line nor the closing date may print anything.
TEST_P(VoxgenFailingLine, ReportsLineAndLeavesNoImage) {
  std::string script = "%DupFile@=\"" + Path("shadow.dat") + "\"\n" + "%OutFile@=\"" +
                       Path("out.dat") + "\"\n" + GetParam().line + "\n%RomSize@=\"10\"\n";
  EXPECT_EQ(Run(script, {Path("VoxGen.log")}), linker::kLinkLineFailed);
  std::string expected = GetParam().message + "Error on link-script at line 3.\n\n";
  std::string text = Console();
  // Compared at the end of the text, because the lines for the opened script and images come
  // first.
  EXPECT_EQ(text.substr(text.size() - expected.size()), expected);
  EXPECT_FALSE(Exists("out.dat"));
  EXPECT_FALSE(Exists("shadow.dat"));
  std::string log = image_testing::ReadText(Path("VoxGen.log"));
  EXPECT_NE(log.find("Error on link-script at line 3.\r\n\r\n"), std::string::npos);
}

// CopyTooLong asks for 0x411 - 0x10 + 1 = 1026 bytes, one over the limit. CopyBeyondFile and
// ChecksumOfEmptyImage fail because no AddFile@ has put anything in the image. ChecksumWord shows
// that the whole word must match, not just its beginning.
INSTANTIATE_TEST_SUITE_P(
    Lines, VoxgenFailingLine,
    testing::Values(
        FailingLine{"BlankBeforeQuote", "%OutFile@= \"x.dat\"", "Unknow output filename\n"},
        FailingLine{"BlankAfterQuote", "%AddFile@=\"x\" ", "Unknow input filename\n"},
        FailingLine{"EmptyOutput", "%OutFile@=\"\"", "Unknow output filename\n"},
        FailingLine{"BadDuplicate", "%DupFile@=x", "Unknow Duplicate output filename =x\n"},
        FailingLine{"MissingInput", "%AddFile@=\"/nonexistent/in.pgm\"",
                    "input file open error.\n"},
        FailingLine{"RomSizeWithG", "%RomSize@=\"1G0\"", ""},
        FailingLine{"SetParmForm", "%SetParm@=\"(10]=5\"", ""},
        FailingLine{"CopyTooLong", "%InfoDup@=\"[10:411][1000:1401]\"", ""},
        FailingLine{"CopyBeyondFile", "%RomCopy@=\"[10:1F][20:2F]\"", ""},
        FailingLine{"ChecksumWord", "%CheckSum@=\"Generated\"", ""},
        FailingLine{"ChecksumOfEmptyImage", "%CheckSum@=\"Generate\"",
                    "Error Velmora OTP file !!\n\n"}),
    [](const testing::TestParamInfo<FailingLine>& info) { return std::string(info.param.name); });

// Images of the run are files to the script: appended by a later AddFile@ as they stand, and
// replaced by a later OutFile@ to the same path. No temporary file is left behind.
TEST_F(Voxgen, ImagesOfTheRunAreAppendedAndReplacedLikeFiles) {
  // a.dat receives the sections and b.dat then appends a.dat twice, the second time under another
  // spelling of the path. At that point a.dat is not yet at its path, so both must be recognised
  // as an image of this run. The last OutFile@ starts a.dat afresh, while b.dat keeps the bytes it
  // already took.
  std::string script = "%OutFile@=\"" + Path("a.dat") + "\"\n%AddFile@=\"" + Path("Script.qv7") +
                       "\"\n" + "%OutFile@=\"" + Path("b.dat") + "\"\n%AddFile@=\"" +
                       Path("a.dat") + "\"\n" + "%AddFile@=\"" + dir_.File(".") + "/a.dat\"\n" +
                       "%OutFile@=\"" + Path("a.dat") + "\"\n%AddFile@=\"" + Path("device.pgm") +
                       "\"\n";
  ASSERT_EQ(Run(script), linker::kLinkOk) << Console();
  Bytes sections = image_testing::ReadBytes(Path("Script.qv7"));
  Bytes twice = sections;
  // Twice 0x100 bytes: both spellings led to the same content.
  twice.insert(twice.end(), sections.begin(), sections.end());
  EXPECT_EQ(image_testing::ReadBytes(Path("b.dat")), twice);
  EXPECT_EQ(image_testing::ReadBytes(Path("a.dat")), image_testing::ReadBytes(Path("device.pgm")));
  EXPECT_EQ(dir_.EntryCount(), 5u);  // the two inputs, the script and the two images
}

TEST_F(Voxgen, ImageKeepsTheModeOfTheFileItReplaces) {
  WriteBytes(Path("out.dat"), Bytes(8, 0x33));
  // The image is built in a temporary file and moved over this one, so the mode survives only if
  // it is carried across.
  ASSERT_EQ(chmod(Path("out.dat").c_str(), 0640), 0);
  ASSERT_EQ(Run(WorkbenchScript()), linker::kLinkOk) << Console();
  struct stat status {};
  ASSERT_EQ(stat(Path("out.dat").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u);
}

// A path that is a link is written through it; one that is no regular file (a pipe) is
// written in place: nothing is ever renamed over it, nor removed when the run fails.
TEST_F(Voxgen, LinkedAndSpecialImagePathsStayWhatTheyAre) {
  // The link target holds four other bytes at first, so finding the sections there proves that the
  // write went through the link.
  WriteBytes(Path("target.dat"), Bytes(4, 0x33));
  std::filesystem::create_symlink(Path("target.dat"), Path("link.dat"));
  ASSERT_EQ(mkfifo(Path("pipe.dat").c_str(), 0600), 0);
  std::string script = "%DupFile@=\"" + Path("pipe.dat") + "\"\n%OutFile@=\"" + Path("link.dat") +
                       "\"\n%AddFile@=\"" + Path("Script.qv7") + "\"\n";
  // The first run succeeds and commits; the second fails on its fourth line and cleans up. The
  // pipe and the link must outlast both ways out.
  ASSERT_EQ(Run(script), linker::kLinkOk) << Console();
  EXPECT_TRUE(std::filesystem::is_symlink(Path("link.dat")));
  EXPECT_EQ(image_testing::ReadBytes(Path("target.dat")),
            image_testing::ReadBytes(Path("Script.qv7")));
  EXPECT_TRUE(std::filesystem::is_fifo(Path("pipe.dat")));
  EXPECT_EQ(Run(script + "%Bogus@\n"), linker::kLinkUnknownKeyword);
  EXPECT_TRUE(std::filesystem::is_fifo(Path("pipe.dat")));
  EXPECT_TRUE(std::filesystem::is_symlink(Path("link.dat")));
}

// The built linker, started on the workbench's script whose compiled sections come from a pipe
// nobody writes: it waits there, after the device program file went in, until it is killed.
// The child's pid; -1 when it did not get there (a hang guard only, not a timing).
pid_t StartLinkerStuckMidLink(const std::string& folder) {
  const std::string tool = KIT_BIN_DIR "/voxgen", script_path = folder + "/result.lns",
                    log_path = folder + "/VoxGen.log";
  // Opening a pipe for reading blocks until someone opens it for writing, which no one does here.
  // That holds the linker still without any timing.
  if (mkfifo((folder + "/slow.qv7").c_str(), 0600) != 0)
    return -1;
  WriteText(script_path, "%DupFile@=\"" + folder + "/shadow.dat\"\n%OutFile@=\"" + folder +
                             "/out.dat\"\n%RomSize@=\"000400\"\n%AddFile@=\"" + folder +
                             "/device.pgm\"\n%AddFile@=\"" + folder +
                             "/slow.qv7\"\n%CheckSum@=\"Generate\"\n");
  pid_t child = toolio_testing::StartProcess({tool, script_path, log_path});
  // Searched for without its line end, which is CR LF in the log.
  std::string appended = "Append file .............. <" + folder + "/device.pgm>.";
  // Looks every 10 ms for up to 60 seconds. This works because the log can be read while the
  // linker is still running.
  for (int waited = 0; child > 0 && waited < 60000; waited += 10) {
    if (image_testing::ReadText(log_path).find(appended) != std::string::npos)
      return child;
    usleep(10000);
  }
  // A child that never got there is killed and reaped, so that it does not outlive the test.
  if (child > 0) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
  }
  return -1;
}

// kill -9 while the linker waits on a slow input: the output path still holds the earlier
// image, no duplicate appears.
TEST_F(Voxgen, KilledMidLinkLeavesOutputAsItWas) {
  Bytes earlier(0x100, 0x33);
  WriteBytes(Path("out.dat"), earlier);
  pid_t child = StartLinkerStuckMidLink(dir_.File("."));
  ASSERT_GT(child, 0) << image_testing::ReadText(Path("VoxGen.log"));
  // SIGKILL cannot be caught, so no clean-up code runs. The output path is intact only because
  // nothing was written to it directly. Temporary files are not checked here, since nothing could
  // remove them.
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  // Had the linker ended by itself first, the checks below would not be about an interrupted run.
  EXPECT_TRUE(WIFSIGNALED(status)) << "the linker was still waiting on its input";
  EXPECT_EQ(image_testing::ReadBytes(Path("out.dat")), earlier);
  EXPECT_FALSE(Exists("shadow.dat"));
}

// Stopped by SIGTERM (the workbench's time bound), SIGINT (Ctrl+C) or SIGHUP mid-link: the
// hidden temporary images go with the linker, which still ends by that signal.
class VoxgenStopped : public Voxgen, public testing::WithParamInterface<int> {};

TEST_P(VoxgenStopped, LeavesNoTemporaryImage) {
  pid_t child = StartLinkerStuckMidLink(dir_.File("."));
  ASSERT_GT(child, 0) << image_testing::ReadText(Path("VoxGen.log"));
  // Counted before the signal, to show that there were temporary images to remove.
  std::size_t while_running = dir_.EntryCount();
  kill(child, GetParam());
  int status = 0;
  // The folder is examined only after the child has ended, so its clean-up is complete.
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  // The signal must still be the cause of death, so that a parent process sees an interrupted run
  // and not an ordinary exit.
  EXPECT_EQ(WTERMSIG(status), GetParam());
  // The script, the log, the two inputs and the pipe; the two temporaries were there too.
  EXPECT_EQ(while_running, 7u);
  EXPECT_EQ(dir_.EntryCount(), 5u);
  EXPECT_FALSE(Exists("out.dat"));
  EXPECT_FALSE(Exists("shadow.dat"));
}

INSTANTIATE_TEST_SUITE_P(Signals, VoxgenStopped, testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const testing::TestParamInfo<int>& info) {
                           // Gives names such as TERM for SIGTERM, which are valid in a test name.
                           return std::string(sigabbrev_np(info.param));
                         });

// An output that is one of the run's inputs, by any spelling or link, is refused before it
// could replace that input, which keeps its bytes.
struct OutputInputCase {
  const char* name;
  const char* script;  // {dir} stands for the test folder
  const char* message;
};

class VoxgenOutputIsInput : public Voxgen, public testing::WithParamInterface<OutputInputCase> {};

// Both links lead to device.pgm, so comparing path text would miss them; the files themselves must
// be compared.
TEST_P(VoxgenOutputIsInput, IsRefusedAndTheInputKeepsItsBytes) {
  Bytes device = image_testing::ReadBytes(Path("device.pgm"));
  std::filesystem::create_symlink(Path("device.pgm"), Path("device-link.pgm"));
  std::filesystem::create_hard_link(Path("device.pgm"), Path("device-hard.pgm"));
  std::string script = GetParam().script;
  // Replaces every {dir}. The 5 is the length of the placeholder, and the loop ends because the
  // folder name does not contain it.
  for (std::size_t at; (at = script.find("{dir}")) != std::string::npos;)
    script.replace(at, 5, dir_.File("."));
  EXPECT_EQ(Run(script), linker::kLinkLineFailed);
  EXPECT_NE(Console().find(GetParam().message), std::string::npos) << Console();
  EXPECT_EQ(image_testing::ReadBytes(Path("device.pgm")), device);
  EXPECT_EQ(dir_.EntryCount(), 5u);  // the inputs, the links and the script: nothing new
}

// The first two rows fail when the input is added, because the output is already open. The third
// fails at the later output line, so the linker has to remember inputs it has finished with. The
// open duplicate is checked as well as the main output.
INSTANTIATE_TEST_SUITE_P(
    Cases, VoxgenOutputIsInput,
    testing::Values(
        OutputInputCase{"InputIsTheOpenOutput",
                        "%OutFile@=\"{dir}/device-link.pgm\"\n%AddFile@=\"{dir}/device.pgm\"\n",
                        "Err: input is an output    <"},
        OutputInputCase{"InputIsTheOpenDuplicate",
                        "%OutFile@=\"{dir}/o.dat\"\n%DupFile@=\"{dir}/device.pgm\"\n"
                        "%AddFile@=\"{dir}/./device-hard.pgm\"\n",
                        "Err: input is an output    <"},
        OutputInputCase{"LaterOutputIsAnEarlierInput",
                        "%OutFile@=\"{dir}/o.dat\"\n%AddFile@=\"{dir}/device.pgm\"\n"
                        "%DupFile@=\"{dir}/device-hard.pgm\"\n",
                        "Err: output is an input    <"}),
    [](const testing::TestParamInfo<OutputInputCase>& info) {
      return std::string(info.param.name);
    });

// The log is appended to as the run goes: it may be neither the script, nor an image, nor an
// input; each is refused with a line naming it and the file keeps what it held.
TEST_F(Voxgen, LogThatIsTheScriptAnImageOrAnInputIsRefused) {
  // An empty script text marks the row where the script itself is passed as the log.
  struct Row {
    std::string script;  // with the log as "{log}"
    int code;
    std::string line;
  };
  const std::string log = Path("VoxGen.log");
  for (const Row& row :
       {Row{"", linker::kLinkScriptMissing, "Err: log file is the link-script <"},
        Row{"%OutFile@=\"{log}\"\n", linker::kLinkLineFailed, "Err: output is the log     <"},
        Row{"%OutFile@=\"" + Path("o.dat") + "\"\n%AddFile@=\"{log}\"\n", linker::kLinkLineFailed,
            "Err: input is the log      <"}}) {
    std::string script = row.script;
    if (const std::size_t at = script.find("{log}"); at != std::string::npos)
      script.replace(at, 5, log);
    // Written anew for each row, so the check for the earlier text does not depend on the row
    // before.
    WriteText(log, "earlier runs\n");
    WriteText(Path("result.lns"), script);
    const std::string log_argument = row.script.empty() ? Path("result.lns") : log;
    // The clash with the script returns the same code as a script that cannot be opened; the other
    // two rows fail as script lines.
    EXPECT_EQ(RunArgs({"voxgen", Path("result.lns"), log_argument}), row.code) << row.line;
    EXPECT_NE(Console().find(row.line), std::string::npos) << Console();
    // The script must still be empty: not even the run's first blank line may have been appended
    // to it.
    if (row.script.empty()) {
      EXPECT_EQ(image_testing::ReadText(Path("result.lns")), script);
    }
    // A test for the beginning only, because this run may add its own lines after the earlier
    // ones.
    EXPECT_EQ(image_testing::ReadText(log).rfind("earlier runs\n", 0), 0u);
    EXPECT_FALSE(Exists("o.dat"));
  }
}

// The inputs are only read: a device program file that may not be written (an installed
// kit's; here on a read-only disk, which holds for root too) is appended all the same.
TEST_F(Voxgen, ReadOnlyInputIsAppended) {
  // 64 KiB is ample for the one input. The outputs go to the ordinary test folder, so only reading
  // touches this disk.
  toolio_testing::SmallDisk disk(64 << 10);
  if (!disk.Mounted())
    GTEST_SKIP() << "mounting a small tmpfs is not permitted here";
  WriteBytes(disk.File("device.pgm"), image_testing::ReadBytes(Path("device.pgm")));
  // Must follow the write of device.pgm, which needs the disk writable.
  ASSERT_TRUE(disk.MakeReadOnly());
  std::string script = WorkbenchScript();
  // Points the first AddFile@ line at the copy on the disk; the rest of the script stays as it
  // was.
  script.replace(script.find(Path("device.pgm")), Path("device.pgm").size(),
                 disk.File("device.pgm"));
  EXPECT_EQ(Run(script), linker::kLinkOk) << Console();
}

TEST_F(Voxgen, FullDiskFailsTheRunAndKeepsWhatTheImagePathsHeld) {
  toolio_testing::SmallDisk disk(64 << 10);
  if (!disk.Mounted())
    GTEST_SKIP() << "mounting a small tmpfs is not permitted here";
  // 256 KiB cannot fit on the 64 KiB disk. The input lies in the test folder, so the images alone
  // use up the space.
  WriteBytes(Path("big.qv7"), Bytes(256 * 1024, 0x5A));
  Bytes earlier(0x100, 0x33);
  WriteBytes(disk.File("out.dat"), earlier);
  // The ROM size of 0x100000 leaves room for the whole input. A smaller one would cut it and ask a
  // question before the disk filled up.
  std::string script = "%DupFile@=\"" + disk.File("shadow.dat") + "\"\n%OutFile@=\"" +
                       disk.File("out.dat") + "\"\n%RomSize@=\"100000\"\n%AddFile@=\"" +
                       Path("device.pgm") + "\"\n%AddFile@=\"" + Path("big.qv7") +
                       "\"\n%CheckSum@=\"Generate\"\n";
  EXPECT_EQ(Run(script), linker::kLinkLineFailed);
  EXPECT_NE(Console().find("Err: write output file     <" + disk.File("out.dat") +
                           ">.\nError on link-script at line 5.\n\n"),
            std::string::npos)
      << Console();
  EXPECT_EQ(image_testing::ReadBytes(disk.File("out.dat")), earlier);
  // The names include hidden files, so a temporary image left behind would show up here.
  EXPECT_EQ(disk.Names(), std::vector<std::string>{"out.dat"}) << "no duplicate, no temporary";
}

TEST_F(Voxgen, FullDiskUnderTheLogFailsTheRunAndCutsTheLogBack) {
  toolio_testing::SmallDisk disk(16 << 10);
  if (!disk.Mounted())
    GTEST_SKIP() << "mounting a small tmpfs is not permitted here";
  // A whole page of earlier log, so this run's first line needs space the disk lacks.
  std::string earlier = std::string(4094, 'x') + "\r\n";
  WriteText(disk.File("VoxGen.log"), earlier);
  // Fills the disk after the earlier log is written, so that the log exists but cannot grow.
  disk.Fill();
  EXPECT_EQ(Run(WorkbenchScript(), {disk.File("VoxGen.log"), "+w"}), linker::kLinkLineFailed);
  EXPECT_NE(Console().find("Err: write log file        <" + disk.File("VoxGen.log") + ">.\n"),
            std::string::npos)
      << Console();
  // An exact comparison: no part of a line from this run may remain at the end.
  EXPECT_EQ(image_testing::ReadText(disk.File("VoxGen.log")), earlier);
  // The images lie in the test folder, which has space, yet they are dropped because the log
  // failed.
  EXPECT_FALSE(Exists("out.dat"));
  EXPECT_FALSE(Exists("shadow.dat"));
}

// One line with an address at or beyond the top of the 24-bit range.
struct AddressCase {
  const char* name;
  std::string line;  // line 4, after an output with the device program file in it
  bool accepted;
};

void PrintTo(const AddressCase& address, std::ostream* out) { *out << address.name; }

class VoxgenAddressBound : public Voxgen, public testing::WithParamInterface<AddressCase> {};

// ROM addresses are 24-bit: one beyond 0xFFFFFF fails its line instead of stretching the
// image over gigabytes; the top address itself still works.
TEST_P(VoxgenAddressBound, AddressBeyond24BitsFailsItsLine) {
  std::string script = "%OutFile@=\"" + Path("out.dat") + "\"\n%RomSize@=\"400\"\n%AddFile@=\"" +
                       Path("device.pgm") + "\"\n" + GetParam().line + "\n";
  int code = Run(script);
  // The ROM size of 0x400 does not limit these lines: writing to the top address extends the file
  // to it.
  if (GetParam().accepted) {
    ASSERT_EQ(code, linker::kLinkOk) << Console();
    // Address 0xFFFFFF lies at file offset 0x100003F, which makes the size 0x1000040 bytes.
    EXPECT_EQ(std::filesystem::file_size(Path("out.dat")),
              static_cast<std::uintmax_t>(kBase + 0x1000000));
    return;
  }
  EXPECT_EQ(code, linker::kLinkLineFailed);
  std::string text = Console();
  // Nothing may stand between the append line and the error, so a refused address prints no line
  // about a setting or a copy.
  EXPECT_EQ(text.substr(text.find("Append file")), "Append file .............. <" +
                                                       Path("device.pgm") +
                                                       ">.\nError on link-script at line 4.\n\n");
  EXPECT_FALSE(Exists("out.dat"));
}

// SetParmWrappingToZero has nine digits, whose low 32 bits are 0, so a check of the value alone
// would accept it. In RomCopyNearAllOnes, adding the header's 0x40 to FFFFFFF0 would wrap to 30 in
// 32 bits. InfoDupAcrossTop starts inside the range and ends outside it, so the end of a range has
// to be checked too.
INSTANTIATE_TEST_SUITE_P(
    Lines, VoxgenAddressBound,
    testing::Values(
        AddressCase{"SetParmTop", "%SetParm@=\"[FFFFFF]=12\"", true},
        AddressCase{"SetParmPastTop", "%SetParm@=\"[1000000]=12\"", false},
        AddressCase{"SetParmAllOnes", "%SetParm@=\"[FFFFFFFF]=12\"", false},
        AddressCase{"SetParmWrappingToZero", "%SetParm@=\"[100000000]=12\"", false},
        AddressCase{"RomCopyToTop", "%RomCopy@=\"[0:F][FFFFF0:FFFFFF]\"", true},
        AddressCase{"RomCopyNearAllOnes", "%RomCopy@=\"[0:F][FFFFFFF0:FFFFFFFF]\"", false},
        AddressCase{"InfoDupNearAllOnes", "%InfoDup@=\"[0:F][FFFFFFF0:FFFFFFFF]\"", false},
        AddressCase{"InfoDupAcrossTop", "%InfoDup@=\"[0:F][FFFFF8:1000007]\"", false}),
    [](const testing::TestParamInfo<AddressCase>& info) { return std::string(info.param.name); });

// The duplicate is open and could take the data, but AddFile@ still refuses, and the failed run
// removes the duplicate.
TEST_F(Voxgen, AddFileNeedsAnOutputNotJustADuplicate) {
  EXPECT_EQ(
      Run("%DupFile@=\"" + Path("shadow.dat") + "\"\n%AddFile@=\"" + Path("device.pgm") + "\"\n"),
      linker::kLinkLineFailed);
  EXPECT_NE(Console().find("There is no output.\nError on link-script at line 2.\n\n"),
            std::string::npos);
  EXPECT_FALSE(Exists("shadow.dat"));
}

TEST_F(Voxgen, FailureLateInScriptRemovesBothImages) {
  std::string script = WorkbenchScript() + "\n%InfoDup@=\"[0:1][5:5]\"\n";
  EXPECT_EQ(Run(script), linker::kLinkLineFailed);
  EXPECT_NE(Console().find("Error on link-script at line 10.\n\n"), std::string::npos);
  EXPECT_FALSE(Exists("out.dat"));
  EXPECT_FALSE(Exists("shadow.dat"));
}

TEST_F(Voxgen, KeywordsAndGenerateIgnoreCase) {
  std::string script = WorkbenchScript();
  for (const char* keyword :
       {"DupFile@", "OutFile@", "RomSize@", "AddFile@", "SetParm@", "CheckSum@"}) {
    std::string lower = keyword;
    for (char& c : lower)
      c = static_cast<char>(std::tolower(c));
    // Changes the first occurrence only, so the second AddFile@ keeps its capitals and both forms
    // run in one script.
    script.replace(script.find(keyword), lower.size(), lower);
  }
  script.replace(script.find("Generate"), 8, "gEnErAtE");
  EXPECT_EQ(Run(script), linker::kLinkOk) << Console();
}

TEST_F(Voxgen, MaxSizeCutsSecondFileAndAsksBeforeKeepingIt) {
  // The first file is a 0x200 header and 0x80 of ROM. With a ROM size of 0x100 the limit is 0x300,
  // which leaves 0x80 bytes for the second file, so it is cut from its address 80h.
  ImageLayout first;
  first.image_base = 0x200;
  first.rom = image_testing::LevelTwoRom(0x80);
  WriteBytes(Path("first.pgm"), image_testing::ImageBytes(first));  // 0x280 bytes
  WriteBytes(Path("second.bin"), Bytes(0x100, 0x11));
  std::string script = "%OutFile@=\"" + Path("out.dat") + "\"\n%RomSize@=\"100\"\n%AddFile@=\"" +
                       Path("first.pgm") + "\"\n%AddFile@=\"" + Path("second.bin") + "\"\n";

  // No warning argument is given, so this also shows that the question is asked by default.
  keys_ = {'y'};
  ASSERT_EQ(Run(script, {Path("VoxGen.log")}), linker::kLinkOk) << Console();
  // RomSize@ comes before any file, yet the limit includes the header, whose size is known only
  // from the first file added.
  EXPECT_NE(Console().find("Setting Variable MaxSize = 300 (Hex) {Header+Rom}\n"),
            std::string::npos);
  EXPECT_EQ(image_testing::ReadBytes(Path("out.dat")).size(), 0x300u);
  std::string question = "Append file .............. <" + Path("second.bin") + ">.\n" +
                         "       Warning: Voice Too Long, Truncate from addr 80h.\n" +
                         "       Do you want to continue  (Press: Y=Yes / others=No)? _ \n";
  // The error stream repeats the append line, so that the question can be understood when the
  // console output goes elsewhere.
  EXPECT_EQ(Errors(), question);
  // The log records the warning, although the console does not show it.
  EXPECT_NE(image_testing::ReadText(Path("VoxGen.log"))
                .find("       Warning: Voice Too Long, Truncate from addr 80h.\r\n"),
            std::string::npos);
  // The question is not on the console.
  EXPECT_EQ(Console().find("Warning"), std::string::npos);
}

TEST_F(Voxgen, TruncationAnsweredNoOrWithoutConsoleFailsTheLine) {
  WriteBytes(Path("big.bin"), Bytes(0x20, 0x11));
  std::string script = "%OutFile@=\"" + Path("out.dat") + "\"\n%RomSize@=\"10\"\n%AddFile@=\"" +
                       Path("big.bin") + "\"\n";
  // A plain no, the Escape key, and -1 for no key at all: whatever is not a yes refuses the cut.
  for (int key : {int{'n'}, 0x1B, -1}) {
    keys_ = {key};
    EXPECT_EQ(Run(script), linker::kLinkLineFailed) << key;
    EXPECT_FALSE(Exists("out.dat")) << key;
  }
  // With warnings off the cut passes without a question.
  keys_ = {};
  // "-WARNING" counts as "-w", because only the sign and the first letter are looked at.
  EXPECT_EQ(Run(script, {"-WARNING"}), linker::kLinkOk);
  // The limit is 0x10, so these input bytes add no header size to it.
  EXPECT_EQ(image_testing::ReadBytes(Path("out.dat")).size(), 0x10u);
}

TEST_F(Voxgen, ErasedTailOfParameterFileIsOnlyNoted) {
  // 0x10 bytes of data and 0x20 erased bytes of 0xFF. The limit of 0x10 falls exactly between
  // them, so the part cut off is all 0xFF.
  Bytes parameters(0x10, 0x22);
  parameters.resize(0x30, 0xFF);
  WriteBytes(Path("dev.DPM"), parameters);
  std::string script = "%OutFile@=\"" + Path("out.dat") + "\"\n%RomSize@=\"10\"\n%AddFile@=\"" +
                       Path("dev.DPM") + "\"\n";
  // No key is queued, so this would fail if a question were asked.
  ASSERT_EQ(Run(script), linker::kLinkOk);
  EXPECT_NE(Console().find("Append file .............. <" + Path("dev.DPM") +
                           ">.\n       Note: Truncate from addr 10h.(All data are 0xff)\n"),
            std::string::npos);
  // Empties the captured console, so the last check sees the second run's text alone. Rewinding
  // first also writes out what the stream still buffers.
  std::rewind(console_);
  ASSERT_EQ(ftruncate(fileno(console_), 0), 0);
  ASSERT_EQ(Run(script, {"-w"}), linker::kLinkOk);
  EXPECT_EQ(Console().find("Note"), std::string::npos);
}

// An empty ROM size is accepted as 0 and does not mean unlimited: the limit becomes 0 + 0x40, so
// just the header is kept.
TEST_F(Voxgen, EmptyRomSizeLimitsImageToHeader) {
  std::string script = "%OutFile@=\"" + Path("out.dat") + "\"\n%RomSize@=\"\"\n%AddFile@=\"" +
                       Path("device.pgm") + "\"\n";
  // The whole ROM is cut off, which raises the question; a capital Y counts as yes.
  keys_ = {'Y'};
  ASSERT_EQ(Run(script), linker::kLinkOk) << Console();
  EXPECT_NE(Console().find("Setting Variable RomSize = 0 (Hex)\n"), std::string::npos);
  EXPECT_EQ(image_testing::ReadBytes(Path("out.dat")).size(), static_cast<std::size_t>(kBase));
}

TEST_F(Voxgen, InfoDupCopiesStoredBytesBetweenFileOffsets) {
  // The ROM size equals the ROM in device.pgm, so nothing is cut. The text between the ranges
  // differs in the two lines, since any text is allowed there.
  std::string script = "%OutFile@=\"" + Path("out.dat") + "\"\n%RomSize@=\"200\"\n%AddFile@=\"" +
                       Path("device.pgm") +
                       "\"\n%InfoDup@=\"[10:1F] -> [20:2F]\"\n%RomCopy@=\"[100:180]x[0:80]\"\n";
  Bytes before = image_testing::ReadBytes(Path("device.pgm"));
  ASSERT_EQ(Run(script), linker::kLinkOk) << Console();
  Bytes after = image_testing::ReadBytes(Path("out.dat"));
  // InfoDup@ counts from the start of the file: the 16 bytes at 0x10 appear at 0x20.
  EXPECT_TRUE(std::equal(after.begin() + 0x20, after.begin() + 0x30, before.begin() + 0x10));
  // RomCopy@ adds the header size to both ranges, and both ends count, so 0x81 bytes move from
  // 0x140 to 0x40. The source lies in the part set up as enciphered and arrives unchanged, as
  // stored.
  EXPECT_TRUE(std::equal(after.begin() + kBase, after.begin() + kBase + 0x81,
                         before.begin() + kBase + 0x100));
  std::string text = Console();
  EXPECT_NE(text.find("Information Duplication    [10:1F] -> [20:2F] with header offset 0h.\n"),
            std::string::npos);
  // Both keywords print the same title; the header offset tells them apart.
  EXPECT_NE(text.find("Information Duplication    [100:180] -> [0:80] with header offset 40h.\n"),
            std::string::npos);
}

TEST_F(Voxgen, LaterLogArgumentIsTheLog) {
  // Four arguments in all, the most that are accepted. The first name must not even be created.
  EXPECT_EQ(Run("", {Path("first.log"), Path("second.log")}), linker::kLinkOk);
  EXPECT_FALSE(Exists("first.log"));
  EXPECT_TRUE(Exists("second.log"));
}

TEST_F(Voxgen, MissingCipherKeyFailsChecksumLine) {
  // Overrides the key set up by the fixture. The lines before CheckSum@ work without a key, so the
  // failure comes late and the finished parts have to be removed.
  setenv(cipher::kKeyFileVariable, Path("no.key").c_str(), 1);
  EXPECT_EQ(Run(WorkbenchScript()), linker::kLinkLineFailed);
  EXPECT_NE(Console().find("Err: cipher key file <" + Path("no.key") + "> is missing.\n"),
            std::string::npos);
  EXPECT_FALSE(Exists("out.dat"));
}

TEST_F(Voxgen, BuiltToolRunsFromTheProgramFolder) {
  // Input comes from /dev/null, so a question could not be answered and would fail the run instead
  // of waiting.
  std::string command =
      std::string(KIT_BIN_DIR "/voxgen ") + Path("result.lns") + " < /dev/null > /dev/null";
  WriteText(Path("result.lns"), WorkbenchScript());
  // With the variable unset the tool has to find its key by itself.
  unsetenv(cipher::kKeyFileVariable);  // the key beside the tool
  EXPECT_EQ(std::system(command.c_str()), 0);
  EXPECT_TRUE(Exists("out.dat"));
  WriteText(Path("result.lns"), "%Nothing@\n");
  // An exit status keeps the low eight bits, so a result of -3 arrives as 253.
  EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 256 - 3);
}

}  // namespace
