#include "linker/voxgen.h"

#include <fcntl.h>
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

#include <gtest/gtest.h>

#include "cipher/cipher.h"
#include "image/image_format.h"
#include "image_test_files.h"
#include "small_disk.h"

namespace {

using image_testing::Bytes;
using image_testing::ImageLayout;
using image_testing::read_stream;
using image_testing::write_bytes;
using image_testing::write_text;

// Header length of the device program file, and so the file offset of ROM address 0 in the images
// built from it.
constexpr std::int16_t kBase = 0x40;
constexpr std::int32_t kOffset = 0x200;  // where the compiled sections begin

class Voxgen : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(image_testing::use_key_file(KIT_BIN_DIR "/cipher.key"));
    console_ = std::tmpfile();
    errors_ = std::tmpfile();
    environment_ = linker::default_linker_environment();
    environment_.console = console_;
    environment_.error_stream = errors_;
    environment_.read_key = [this] {
      if (keys_.empty())
        return -1;
      int key = keys_.front();
      keys_.pop_front();
      return key;
    };
    ImageLayout program;
    program.image_base = kBase;
    program.rom = image_testing::level_two_rom(kOffset, 123);
    program.cipher_start = 0x100;
    program.cipher_end = 0x180;
    write_bytes(path("device.pgm"), image_testing::image_bytes(program));
    Bytes sections(0x100);
    for (std::size_t i = 0; i < sections.size(); ++i)
      sections[i] = static_cast<std::uint8_t>(0xA0 + i);
    write_bytes(path("Script.qv7"), sections);
  }
  void TearDown() override {
    std::fclose(console_);
    std::fclose(errors_);
    unsetenv(cipher::kKeyFileVariable);
  }

  std::string path(const std::string& name) const { return dir_.file(name); }

  int run(const std::string& script, std::vector<std::string> extra = {}) {
    write_text(path("result.lns"), script);
    std::vector<std::string> args = {"voxgen", path("result.lns")};
    args.insert(args.end(), extra.begin(), extra.end());
    return run_args(args);
  }
  int run_args(const std::vector<std::string>& args) {
    std::vector<const char*> argv;
    for (const std::string& arg : args)
      argv.push_back(arg.c_str());
    return linker::run_voxgen(static_cast<int>(argv.size()), argv.data(), environment_);
  }

  // The script the workbench writes, with the ROM size given.
  std::string workbench_script(const std::string& rom_size = "000400") const {
    return "; made by the workbench\n"
           "%DupFile@=\"" +
           path("shadow.dat") + "\"\n" + "%OutFile@=\"" + path("out.dat") + "\"\n" +
           "%RomSize@=\"" + rom_size + "\"\n" + "%AddFile@=\"" + path("device.pgm") + "\"\n" +
           "%AddFile@=\"" + path("Script.qv7") + "\"\n" + "%SetParm@=\"[0001E0]=5A\"\n" +
           "%CheckSum@=\"Generate\"\n";
  }

  std::string console() { return read_stream(console_); }
  std::string errors() { return read_stream(errors_); }
  bool exists(const std::string& name) const { return std::filesystem::exists(path(name)); }

  image::SysInfoSummary examine(const std::string& name, std::uint16_t* stored,
                                std::int32_t rom_size) {
    std::FILE* file = std::fopen(path(name).c_str(), "rb");
    image::ImageHeader header;
    EXPECT_TRUE(image::read_image_header(file, header));
    image::SysInfoSummary summary =
        image::examine_image(file, header, rom_size, image::FirstReadAfterLength::AlignToBlock);
    *stored = image::read_stored_checksum(file, header, summary.length);
    std::fclose(file);
    return summary;
  }

  image_testing::TempDir dir_;
  std::FILE* console_ = nullptr;
  std::FILE* errors_ = nullptr;
  std::deque<int> keys_;
  linker::LinkerEnvironment environment_;
};

TEST_F(Voxgen, WorkbenchScriptBuildsImageAndDuplicateWithChecksum) {
  ASSERT_EQ(run(workbench_script(), {path("VoxGen.log"), "+w"}), linker::kLinkOk) << console();
  std::string expected_head = "\nSucc open link-script      <" + path("result.lns") + ">.\n" +
                              "Succ open duplicate output <" + path("shadow.dat") + ">.\n" +
                              "Succ open output file      <" + path("out.dat") + ">.\n" +
                              "Setting Variable RomSize = 400 (Hex)\n"
                              "Setting Variable MaxSize = 440 (Hex) {Header+Rom}\n"
                              "Append file .............. <" +
                              path("device.pgm") + ">.\n" + "Append file .............. <" +
                              path("Script.qv7") + ">.\n" +
                              "SetParameter               [0001e0] = 5a with header offset 40h.\n";
  std::uint16_t stored = 0;
  image::SysInfoSummary summary = examine("out.dat", &stored, 0x400);
  char checksum_line[64];
  std::snprintf(checksum_line, sizeof checksum_line,
                "System Information CheckSum     = %4X (Hex).\n", summary.checksum);
  std::string text = console();
  EXPECT_EQ(text.substr(0, expected_head.size()), expected_head);
  std::string tail = text.substr(expected_head.size());
  EXPECT_EQ(tail.substr(0, 62), "System Information Level II define frequency Adj to 12.3 MHz.\n");
  std::size_t checksum_length = std::strlen(checksum_line);
  EXPECT_EQ(tail.substr(62, checksum_length), checksum_line);
  // The date line: "Www Mmm dd hh:mm:ss yyyy" and two line ends close the run.
  EXPECT_EQ(tail.size(), 62u + checksum_length + 24u + 2u);
  EXPECT_EQ(tail.substr(tail.size() - 2), "\n\n");

  EXPECT_EQ(stored, summary.checksum);
  Bytes out = image_testing::read_bytes(path("out.dat"));
  EXPECT_EQ(out, image_testing::read_bytes(path("shadow.dat")));
  ASSERT_EQ(out.size(), static_cast<std::size_t>(kBase + kOffset + 0x100));
  EXPECT_EQ(out[kBase + 0x1E0], 0x5A);

  // The log has everything but the console-only frequency line, with CR LF.
  std::string log = image_testing::read_text(path("VoxGen.log"));
  EXPECT_EQ(log.find("frequency"), std::string::npos);
  EXPECT_NE(log.find("SetParameter               [0001e0] = 5a with header offset 40h.\r\n"),
            std::string::npos);
  EXPECT_NE(log.find(std::string(checksum_line, checksum_length - 1) + "\r\n"), std::string::npos);
}

TEST_F(Voxgen, ScriptWithoutKeywordLinesCreatesNothing) {
  EXPECT_EQ(run("just a comment\n\n OutFile@=\"x\"\n"), linker::kLinkOk);
  EXPECT_EQ(dir_.entry_count(), 3u);  // the two inputs and the script
}

TEST_F(Voxgen, WrongArgumentCountPrintsUsageOnly) {
  EXPECT_EQ(run_args({"voxgen"}), linker::kLinkUsage);
  EXPECT_EQ(run_args({"voxgen", "a", "b", "c", "d"}), linker::kLinkUsage);
  EXPECT_EQ(console(),
            "Usage: voxgen link-script(*.lns) [log-fname] [+Warning]\n\n"
            "Usage: voxgen link-script(*.lns) [log-fname] [+Warning]\n\n");
}

TEST_F(Voxgen, MissingScriptIsReportedToLog) {
  EXPECT_EQ(run_args({"voxgen", path("none.lns"), path("x.log")}), linker::kLinkScriptMissing);
  EXPECT_EQ(image_testing::read_text(path("x.log")),
            "\r\nErr: open link-script      <" + path("none.lns") + ">.\r\n\r\n");
}

TEST_F(Voxgen, UnknownKeywordEndsRunAndRemovesImages) {
  EXPECT_EQ(run("%OutFile@=\"" + path("out.dat") + "\"\n%Bogus@=\"x\"\n"),
            linker::kLinkUnknownKeyword);
  EXPECT_NE(console().find("Unknow script at line 2.\n\n"), std::string::npos);
  EXPECT_FALSE(exists("out.dat"));
}

struct FailingLine {
  const char* name;
  std::string line;     // placed as line 3, after DupFile@ and OutFile@
  std::string message;  // its own message, empty when it has none
};

void PrintTo(const FailingLine& failing, std::ostream* out) { *out << failing.name; }

class VoxgenFailingLine : public Voxgen, public testing::WithParamInterface<FailingLine> {};

TEST_P(VoxgenFailingLine, ReportsLineAndLeavesNoImage) {
  std::string script = "%DupFile@=\"" + path("shadow.dat") + "\"\n" + "%OutFile@=\"" +
                       path("out.dat") + "\"\n" + GetParam().line + "\n%RomSize@=\"10\"\n";
  EXPECT_EQ(run(script, {path("VoxGen.log")}), linker::kLinkLineFailed);
  std::string expected = GetParam().message + "Error on link-script at line 3.\n\n";
  std::string text = console();
  EXPECT_EQ(text.substr(text.size() - expected.size()), expected);
  EXPECT_FALSE(exists("out.dat"));
  EXPECT_FALSE(exists("shadow.dat"));
  std::string log = image_testing::read_text(path("VoxGen.log"));
  EXPECT_NE(log.find("Error on link-script at line 3.\r\n\r\n"), std::string::npos);
}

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
  std::string script = "%OutFile@=\"" + path("a.dat") + "\"\n%AddFile@=\"" + path("Script.qv7") +
                       "\"\n" + "%OutFile@=\"" + path("b.dat") + "\"\n%AddFile@=\"" +
                       path("a.dat") + "\"\n" + "%AddFile@=\"" + dir_.file(".") + "/a.dat\"\n" +
                       "%OutFile@=\"" + path("a.dat") + "\"\n%AddFile@=\"" + path("device.pgm") +
                       "\"\n";
  ASSERT_EQ(run(script), linker::kLinkOk) << console();
  Bytes sections = image_testing::read_bytes(path("Script.qv7"));
  Bytes twice = sections;
  twice.insert(twice.end(), sections.begin(), sections.end());
  EXPECT_EQ(image_testing::read_bytes(path("b.dat")), twice);
  EXPECT_EQ(image_testing::read_bytes(path("a.dat")),
            image_testing::read_bytes(path("device.pgm")));
  EXPECT_EQ(dir_.entry_count(), 5u);  // the two inputs, the script and the two images
}

TEST_F(Voxgen, ImageKeepsTheModeOfTheFileItReplaces) {
  write_bytes(path("out.dat"), Bytes(8, 0x33));
  ASSERT_EQ(chmod(path("out.dat").c_str(), 0640), 0);
  ASSERT_EQ(run(workbench_script()), linker::kLinkOk) << console();
  struct stat status {};
  ASSERT_EQ(stat(path("out.dat").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u);
}

// A path that is a link is written through it; one that is no regular file (a pipe) is
// written in place: nothing is ever renamed over it, nor removed when the run fails.
TEST_F(Voxgen, LinkedAndSpecialImagePathsStayWhatTheyAre) {
  write_bytes(path("target.dat"), Bytes(4, 0x33));
  std::filesystem::create_symlink(path("target.dat"), path("link.dat"));
  ASSERT_EQ(mkfifo(path("pipe.dat").c_str(), 0600), 0);
  std::string script = "%DupFile@=\"" + path("pipe.dat") + "\"\n%OutFile@=\"" + path("link.dat") +
                       "\"\n%AddFile@=\"" + path("Script.qv7") + "\"\n";
  ASSERT_EQ(run(script), linker::kLinkOk) << console();
  EXPECT_TRUE(std::filesystem::is_symlink(path("link.dat")));
  EXPECT_EQ(image_testing::read_bytes(path("target.dat")),
            image_testing::read_bytes(path("Script.qv7")));
  EXPECT_TRUE(std::filesystem::is_fifo(path("pipe.dat")));
  EXPECT_EQ(run(script + "%Bogus@\n"), linker::kLinkUnknownKeyword);
  EXPECT_TRUE(std::filesystem::is_fifo(path("pipe.dat")));
  EXPECT_TRUE(std::filesystem::is_symlink(path("link.dat")));
}

// kill -9 while the linker waits on a slow input (a pipe nobody writes) after the device
// program file went in: the output path still holds the earlier image, no duplicate appears.
TEST_F(Voxgen, KilledMidLinkLeavesOutputAsItWas) {
  Bytes earlier(0x100, 0x33);
  write_bytes(path("out.dat"), earlier);
  ASSERT_EQ(mkfifo(path("slow.qv7").c_str(), 0600), 0);
  std::string script = "%DupFile@=\"" + path("shadow.dat") + "\"\n%OutFile@=\"" + path("out.dat") +
                       "\"\n%RomSize@=\"000400\"\n%AddFile@=\"" + path("device.pgm") +
                       "\"\n%AddFile@=\"" + path("slow.qv7") + "\"\n%CheckSum@=\"Generate\"\n";
  write_text(path("result.lns"), script);
  std::string tool = KIT_BIN_DIR "/voxgen", script_path = path("result.lns"),
              log_path = path("VoxGen.log");
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    execl(tool.c_str(), "voxgen", script_path.c_str(), log_path.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  std::string appended = "Append file .............. <" + path("device.pgm") + ">.";
  bool mid_link = false;
  for (int waited = 0; waited < 60000 && !mid_link; waited += 10) {  // a hang guard only
    mid_link = image_testing::read_text(log_path).find(appended) != std::string::npos;
    if (!mid_link)
      usleep(10000);
  }
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(mid_link) << image_testing::read_text(log_path);
  EXPECT_TRUE(WIFSIGNALED(status)) << "the linker was still waiting on its input";
  EXPECT_EQ(image_testing::read_bytes(path("out.dat")), earlier);
  EXPECT_FALSE(exists("shadow.dat"));
}

TEST_F(Voxgen, FullDiskFailsTheRunAndKeepsWhatTheImagePathsHeld) {
  toolio_testing::SmallDisk disk(64);
  if (!disk.available())
    GTEST_SKIP() << "mounting a small tmpfs is not permitted here";
  write_bytes(path("big.qv7"), Bytes(256 * 1024, 0x5A));
  Bytes earlier(0x100, 0x33);
  write_bytes(disk.file("out.dat"), earlier);
  std::string script = "%DupFile@=\"" + disk.file("shadow.dat") + "\"\n%OutFile@=\"" +
                       disk.file("out.dat") + "\"\n%RomSize@=\"100000\"\n%AddFile@=\"" +
                       path("device.pgm") + "\"\n%AddFile@=\"" + path("big.qv7") +
                       "\"\n%CheckSum@=\"Generate\"\n";
  EXPECT_EQ(run(script), linker::kLinkLineFailed);
  EXPECT_NE(console().find("Err: write output file     <" + disk.file("out.dat") +
                           ">.\nError on link-script at line 5.\n\n"),
            std::string::npos)
      << console();
  EXPECT_EQ(image_testing::read_bytes(disk.file("out.dat")), earlier);
  EXPECT_EQ(disk.entries(), std::vector<std::string>{"out.dat"}) << "no duplicate, no temporary";
}

TEST_F(Voxgen, FullDiskUnderTheLogFailsTheRunAndCutsTheLogBack) {
  toolio_testing::SmallDisk disk(16);
  if (!disk.available())
    GTEST_SKIP() << "mounting a small tmpfs is not permitted here";
  // A whole page of earlier log, so this run's first line needs space the disk lacks.
  std::string earlier = std::string(4094, 'x') + "\r\n";
  write_text(disk.file("VoxGen.log"), earlier);
  disk.fill();
  EXPECT_EQ(run(workbench_script(), {disk.file("VoxGen.log"), "+w"}), linker::kLinkLineFailed);
  EXPECT_NE(console().find("Err: write log file        <" + disk.file("VoxGen.log") + ">.\n"),
            std::string::npos)
      << console();
  EXPECT_EQ(image_testing::read_text(disk.file("VoxGen.log")), earlier);
  EXPECT_FALSE(exists("out.dat"));
  EXPECT_FALSE(exists("shadow.dat"));
}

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
  std::string script = "%OutFile@=\"" + path("out.dat") + "\"\n%RomSize@=\"400\"\n%AddFile@=\"" +
                       path("device.pgm") + "\"\n" + GetParam().line + "\n";
  int code = run(script);
  if (GetParam().accepted) {
    ASSERT_EQ(code, linker::kLinkOk) << console();
    EXPECT_EQ(std::filesystem::file_size(path("out.dat")),
              static_cast<std::uintmax_t>(kBase + 0x1000000));
    return;
  }
  EXPECT_EQ(code, linker::kLinkLineFailed);
  std::string text = console();
  EXPECT_EQ(text.substr(text.find("Append file")), "Append file .............. <" +
                                                       path("device.pgm") +
                                                       ">.\nError on link-script at line 4.\n\n");
  EXPECT_FALSE(exists("out.dat"));
}

// SetParmWrappingToZero has nine digits and would come out as 0 in 32 bits; it is refused at the
// seventh digit, where the value first passes the limit. InfoDupAcrossTop has 16 bytes on both
// sides and a valid target start, so its end address alone makes it fail.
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

TEST_F(Voxgen, AddFileNeedsAnOutputNotJustADuplicate) {
  EXPECT_EQ(
      run("%DupFile@=\"" + path("shadow.dat") + "\"\n%AddFile@=\"" + path("device.pgm") + "\"\n"),
      linker::kLinkLineFailed);
  EXPECT_NE(console().find("There is no output.\nError on link-script at line 2.\n\n"),
            std::string::npos);
  EXPECT_FALSE(exists("shadow.dat"));
}

TEST_F(Voxgen, FailureLateInScriptRemovesBothImages) {
  std::string script = workbench_script() + "\n%InfoDup@=\"[0:1][5:5]\"\n";
  EXPECT_EQ(run(script), linker::kLinkLineFailed);
  EXPECT_NE(console().find("Error on link-script at line 10.\n\n"), std::string::npos);
  EXPECT_FALSE(exists("out.dat"));
  EXPECT_FALSE(exists("shadow.dat"));
}

TEST_F(Voxgen, KeywordsAndGenerateIgnoreCase) {
  std::string script = workbench_script();
  for (const char* keyword :
       {"DupFile@", "OutFile@", "RomSize@", "AddFile@", "SetParm@", "CheckSum@"}) {
    std::string lower = keyword;
    for (char& c : lower)
      c = static_cast<char>(std::tolower(c));
    script.replace(script.find(keyword), lower.size(), lower);
  }
  script.replace(script.find("Generate"), 8, "gEnErAtE");
  EXPECT_EQ(run(script), linker::kLinkOk) << console();
}

TEST_F(Voxgen, MaxSizeCutsSecondFileAndAsksBeforeKeepingIt) {
  ImageLayout first;
  first.image_base = 0x200;
  first.rom = image_testing::level_two_rom(0x80);
  write_bytes(path("first.pgm"), image_testing::image_bytes(first));  // 0x280 bytes
  write_bytes(path("second.bin"), Bytes(0x100, 0x11));
  std::string script = "%OutFile@=\"" + path("out.dat") + "\"\n%RomSize@=\"100\"\n%AddFile@=\"" +
                       path("first.pgm") + "\"\n%AddFile@=\"" + path("second.bin") + "\"\n";

  keys_ = {'y'};
  ASSERT_EQ(run(script, {path("VoxGen.log")}), linker::kLinkOk) << console();
  EXPECT_NE(console().find("Setting Variable MaxSize = 300 (Hex) {Header+Rom}\n"),
            std::string::npos);
  EXPECT_EQ(image_testing::read_bytes(path("out.dat")).size(), 0x300u);
  std::string question = "Append file .............. <" + path("second.bin") + ">.\n" +
                         "       Warning: Voice Too Long, Truncate from addr 80h.\n" +
                         "       Do you want to continue  (Press: Y=Yes / others=No)? _ \n";
  EXPECT_EQ(errors(), question);
  EXPECT_NE(image_testing::read_text(path("VoxGen.log"))
                .find("       Warning: Voice Too Long, Truncate from addr 80h.\r\n"),
            std::string::npos);
  // The question is not on the console.
  EXPECT_EQ(console().find("Warning"), std::string::npos);
}

TEST_F(Voxgen, TruncationAnsweredNoOrWithoutConsoleFailsTheLine) {
  write_bytes(path("big.bin"), Bytes(0x20, 0x11));
  std::string script = "%OutFile@=\"" + path("out.dat") + "\"\n%RomSize@=\"10\"\n%AddFile@=\"" +
                       path("big.bin") + "\"\n";
  for (int key : {int{'n'}, 0x1B, -1}) {
    keys_ = {key};
    EXPECT_EQ(run(script), linker::kLinkLineFailed) << key;
    EXPECT_FALSE(exists("out.dat")) << key;
  }
  // With warnings off the cut passes without a question.
  keys_ = {};
  EXPECT_EQ(run(script, {"-WARNING"}), linker::kLinkOk);
  EXPECT_EQ(image_testing::read_bytes(path("out.dat")).size(), 0x10u);
}

TEST_F(Voxgen, ErasedTailOfParameterFileIsOnlyNoted) {
  Bytes parameters(0x10, 0x22);
  parameters.resize(0x30, 0xFF);
  write_bytes(path("dev.DPM"), parameters);
  std::string script = "%OutFile@=\"" + path("out.dat") + "\"\n%RomSize@=\"10\"\n%AddFile@=\"" +
                       path("dev.DPM") + "\"\n";
  ASSERT_EQ(run(script), linker::kLinkOk);
  EXPECT_NE(console().find("Append file .............. <" + path("dev.DPM") +
                           ">.\n       Note: Truncate from addr 10h.(All data are 0xff)\n"),
            std::string::npos);
  std::rewind(console_);
  ASSERT_EQ(ftruncate(fileno(console_), 0), 0);
  ASSERT_EQ(run(script, {"-w"}), linker::kLinkOk);
  EXPECT_EQ(console().find("Note"), std::string::npos);
}

TEST_F(Voxgen, EmptyRomSizeLimitsImageToHeader) {
  std::string script = "%OutFile@=\"" + path("out.dat") + "\"\n%RomSize@=\"\"\n%AddFile@=\"" +
                       path("device.pgm") + "\"\n";
  keys_ = {'Y'};
  ASSERT_EQ(run(script), linker::kLinkOk) << console();
  EXPECT_NE(console().find("Setting Variable RomSize = 0 (Hex)\n"), std::string::npos);
  EXPECT_EQ(image_testing::read_bytes(path("out.dat")).size(), static_cast<std::size_t>(kBase));
}

TEST_F(Voxgen, InfoDupCopiesStoredBytesBetweenFileOffsets) {
  std::string script = "%OutFile@=\"" + path("out.dat") + "\"\n%RomSize@=\"200\"\n%AddFile@=\"" +
                       path("device.pgm") +
                       "\"\n%InfoDup@=\"[10:1F] -> [20:2F]\"\n%RomCopy@=\"[100:180]x[0:80]\"\n";
  Bytes before = image_testing::read_bytes(path("device.pgm"));
  ASSERT_EQ(run(script), linker::kLinkOk) << console();
  Bytes after = image_testing::read_bytes(path("out.dat"));
  EXPECT_TRUE(std::equal(after.begin() + 0x20, after.begin() + 0x30, before.begin() + 0x10));
  EXPECT_TRUE(std::equal(after.begin() + kBase, after.begin() + kBase + 0x81,
                         before.begin() + kBase + 0x100));
  std::string text = console();
  EXPECT_NE(text.find("Information Duplication    [10:1F] -> [20:2F] with header offset 0h.\n"),
            std::string::npos);
  EXPECT_NE(text.find("Information Duplication    [100:180] -> [0:80] with header offset 40h.\n"),
            std::string::npos);
}

TEST_F(Voxgen, LaterLogArgumentIsTheLog) {
  EXPECT_EQ(run("", {path("first.log"), path("second.log")}), linker::kLinkOk);
  EXPECT_FALSE(exists("first.log"));
  EXPECT_TRUE(exists("second.log"));
}

TEST_F(Voxgen, MissingCipherKeyFailsChecksumLine) {
  setenv(cipher::kKeyFileVariable, path("no.key").c_str(), 1);
  EXPECT_EQ(run(workbench_script()), linker::kLinkLineFailed);
  EXPECT_NE(console().find("Err: cipher key file <" + path("no.key") + "> is missing.\n"),
            std::string::npos);
  EXPECT_FALSE(exists("out.dat"));
}

TEST_F(Voxgen, BuiltToolRunsFromTheProgramFolder) {
  std::string command =
      std::string(KIT_BIN_DIR "/voxgen ") + path("result.lns") + " < /dev/null > /dev/null";
  write_text(path("result.lns"), workbench_script());
  unsetenv(cipher::kKeyFileVariable);  // the key beside the tool
  EXPECT_EQ(std::system(command.c_str()), 0);
  EXPECT_TRUE(exists("out.dat"));
  write_text(path("result.lns"), "%Nothing@\n");
  EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 256 - 3);
}

}  // namespace
