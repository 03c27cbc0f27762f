// voxdump end to end through run_voxdump: the command line and its exit codes, the listing in
// both forms, and the extracted WAV files.
#include "dumper/voxdump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "image_test_files.h"
#include "section_bytes.h"
#include "small_disk.h"
#include "voice_waves.h"
#include "wavefile/canonical_wave.h"

namespace dumper {
namespace {

namespace fs = std::filesystem;
using chipdecode::VoiceKind;
using chipdecode_testing::Bytes;

// One section of each kind: PCM at 8000 Hz, ADPCM and EQ01 at 1000000 / 62 Hz, a busy silence,
// and a second section with no entries.
Bytes SampleSection() {
  chipdecode_testing::SectionLayout layout;
  layout.eq01 = 1;
  layout.decode_table = chipdecode_testing::StandardEq01Table();
  // The first number of a section is its attributes. An entry gives kind, busy flag, rate divider,
  // start within voice_data and sample count, so the starts 3 and 5 become 0x65B and 0x65D once
  // the voice data lies at 0x658.
  layout.sections = {{3,
                      {{VoiceKind::kPcm, true, 125, 0, 3},
                       {VoiceKind::kAdpcm, false, 62, 3, 4},
                       {VoiceKind::kEq01, false, 62, 5, 8},
                       {VoiceKind::kSilence, true, 250, 0, 2}}},
                     {4, {}}};
  // Shared out by the starts above: 3 bytes of PCM, 2 of ADPCM for 4 samples and 5 of EQ01 for 8
  // samples. The silence takes none.
  layout.voice_data = {10, 20, 30, 0x70, 0x07, 0xBA, 0xF0, 0x78, 0x18, 0x3E};
  return chipdecode_testing::SectionBytes(layout);
}

// What one run of the tool left behind: its exit code and the full text of each stream.
struct ToolRun {
  int code;
  std::string out, err;
};

// Runs the tool in-process through RunVoxdump, with streams of its own, so tests can compare the
// exit code and both texts exactly.
class VoxdumpTest : public testing::Test {
 protected:
  // Takes the arguments by value because the program name is inserted in front of them, as in a
  // real argv.
  ToolRun Dump(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "voxdump");
    std::vector<const char*> argv;
    argv.reserve(arguments.size());
    // The loop variable must be a reference: argv keeps pointers into the strings of `arguments`,
    // which stays unchanged until the run is over.
    for (const std::string& argument : arguments)
      argv.push_back(argument.c_str());
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    ToolRun result;
    result.code = RunVoxdump(static_cast<int>(argv.size()), argv.data(), out, err);
    // Read before the fclose calls, since a tmpfile is deleted when it is closed.
    result.out = image_testing::ReadStream(out);
    result.err = image_testing::ReadStream(err);
    std::fclose(out);
    std::fclose(err);
    return result;
  }
  // Uses one fixed file name, so a test that needs two files at once has to name the second
  // itself.
  std::string WriteSection(const Bytes& bytes) {
    std::string path = folder_.File("Script.qv7");
    image_testing::WriteBytes(path, bytes);
    return path;
  }
  // googletest builds a new fixture for each test, so tests do not see one another's files.
  image_testing::TempDir folder_;
};

// `name` becomes part of the test's name, so it may hold letters and digits but no spaces or
// dashes. `reason` is the error text without the "voxdump: " prefix and the usage line.
struct UsageCase {
  const char* name;
  std::vector<std::string> arguments;
  const char* reason;
};

class UsageErrors : public VoxdumpTest, public testing::WithParamInterface<UsageCase> {};

// The whole error text is compared, so an extra or missing line fails too, and nothing may reach
// the listing stream.
TEST_P(UsageErrors, ExitOneWithReasonAndUsage) {
  const ToolRun result = Dump(GetParam().arguments);
  EXPECT_EQ(result.code, kDumpUsage);
  EXPECT_EQ(result.err, std::string("voxdump: ") + GetParam().reason +
                            "\nusage: voxdump FILE [--extract DIR] [--json]\n");
  EXPECT_EQ(result.out, "");
}

// No case creates a.dat or b.dat: the command line has to be rejected before FILE is opened, or
// the exit code would be 2 instead of 1.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, UsageErrors,
    testing::Values(
        UsageCase{"NoFile", {}, "no FILE given"},
        UsageCase{"OnlyOptions", {"--json"}, "no FILE given"},
        UsageCase{"UnknownOption", {"a.dat", "--xml"}, "unknown option --xml"},
        UsageCase{"ExtractWithoutFolder", {"a.dat", "--extract"}, "--extract needs a folder"},
        UsageCase{
            "ExtractTwice", {"a.dat", "--extract", "x", "--extract", "y"}, "--extract given twice"},
        UsageCase{"TwoFiles", {"a.dat", "b.dat"}, "more than one FILE"}),
    [](const testing::TestParamInfo<UsageCase>& info) { return info.param.name; });

// Help that was asked for is a success and goes to out, unlike the usage line after an error,
// which goes to err.
TEST_F(VoxdumpTest, HelpDocumentsOptionsAndExitCodes) {
  const ToolRun result = Dump({"--help"});
  EXPECT_EQ(result.code, kDumpOk);
  for (const char* text : {"usage: voxdump FILE [--extract DIR] [--json]", "--extract DIR",
                           "--json", "Exit codes: 0 done; 1 bad command line; 2 FILE"})
    EXPECT_NE(result.out.find(text), std::string::npos) << text;
}

// A malformed file is exit 2 with the file named, lists nothing and creates no folder.
TEST_F(VoxdumpTest, MalformedFileExitsTwoAndWritesNothing) {
  Bytes bytes = SampleSection();
  // Entry 3 holds the last 5 of the 10 voice bytes, so losing one byte cuts its EQ01 data and
  // leaves the entries before it whole. That is why the message below names section 1 entry 3.
  bytes.pop_back();
  const std::string path = WriteSection(bytes);
  const std::string target = folder_.File("voices");
  const ToolRun result = Dump({path, "--extract", target});
  EXPECT_EQ(result.code, kDumpBadFile);
  // rfind with position 0 tests for a prefix; the address after "0x" and the rest of the message
  // are left open.
  EXPECT_EQ(result.err.rfind("voxdump: " + path +
                                 ": is not a valid compiled-section file: "
                                 "section 1 entry 3: EQ01 data at 0x",
                             0),
            0u)
      << result.err;
  EXPECT_EQ(result.out, "");
  // The file has to be checked before the target folder is made.
  EXPECT_FALSE(fs::exists(target));
}

// Catches a file name that acts on the terminal or makes a line of its own, in the listing
// and in the error line: its quote stays, its line breaks and escape are shown escaped.
TEST_F(VoxdumpTest, HostileFileNameIsShownEscaped) {
  const std::string name = folder_.File("say \"hi\"\r\nrm -rf ~\x1b[2J.qv7");
  // The doubled backslashes stand for literal text: the carriage return, line feed and escape byte
  // of the name each appear as four visible characters such as \x0D.
  const std::string shown = folder_.File("say \"hi\"\\x0D\\x0Arm -rf ~\\x1B[2J.qv7");
  image_testing::WriteBytes(name, SampleSection());
  const ToolRun listed = Dump({name});
  EXPECT_EQ(listed.code, kDumpOk);
  EXPECT_EQ(listed.out.rfind(shown + ": compiled-section file\n", 0), 0u) << listed.out;
  // The same name with a file one byte short, to send it through the error message as well as the
  // listing.
  Bytes cut = SampleSection();
  cut.pop_back();
  image_testing::WriteBytes(name, cut);
  const ToolRun failed = Dump({name});
  EXPECT_EQ(failed.code, kDumpBadFile);
  EXPECT_EQ(failed.err.rfind("voxdump: " + shown + ": is not a valid", 0), 0u) << failed.err;
  // A line feed shown raw from the name would make this 2.
  EXPECT_EQ(std::count(failed.err.begin(), failed.err.end(), '\n'), 1) << failed.err;
}

TEST_F(VoxdumpTest, TextListingShowsEveryField) {
  const std::string path = WriteSection(SampleSection());
  const ToolRun result = Dump({path});
  ASSERT_EQ(result.code, kDumpOk) << result.err;
  // The addresses add up from 0x600: 48 bytes of header reach the section table at 0x630, two
  // 4-byte sections the group tables at 0x638, and four 8-byte entries the voice data at 0x658.
  // With 10 voice bytes the total is 98. Three samples at 8000 Hz last 0.000375 s and print as
  // 0.000, while the silence's 0.0005 s prints as 0.001.
  EXPECT_EQ(result.out, path + R"(: compiled-section file
Compiled section at ROM address 0x000600 (Offset), 98 bytes
  RampEn        : No (0x00)
  SbtMax - 1    : 0 (0x0000)
  EQ01          : yes
  section table : 0x000630
  group tables  : 0x000638
  voice data    : 0x000658
  address width : 3 bytes (group entries of 8 bytes)
  EQ01 decode   : 00 0E 24 36 45 51 5B 63 69 6E 73 76 79 7B 7D 7F 80 81 83 85 88 8B 8F 94 9A A2 AC B8 C7 D9 F1 FF
Section 1: Edge, Hold, NonRtg; group table 0x000638, 4 entries
  entry  kind     busy  divider  rate (Hz)  start        samples  duration (s)
      1  PCM      1         125    8000.00  0x000658          3       0.000
      2  ADPCM    0          62   16129.03  0x00065B          4       0.000
      3  EQ01     0          62   16129.03  0x00065D          8       0.000
      4  silence  1         250    4000.00  0x000658          2       0.001
Section 2: Level, UnHold, Retrg; group table 0x000658, 0 entries
)");
  EXPECT_EQ(result.err, "");
}

// Same input as the text listing, but addresses come out in decimal: 0x658 is 1624, and the ADPCM
// entry 3 bytes further on is 1627.
TEST_F(VoxdumpTest, JsonListingShowsTheSameFields) {
  const std::string path = WriteSection(SampleSection());
  const ToolRun result = Dump({path, "--json"});
  ASSERT_EQ(result.code, kDumpOk) << result.err;
  const std::string expected_start =
      "{\n  \"file\": \"" + path + "\",\n  \"type\": \"compiled-section\",\n";
  EXPECT_EQ(result.out.substr(0, expected_start.size()), expected_start);
  // Fragments are searched for rather than the whole document compared, so a failure prints the
  // piece that was not found.
  for (const char* text :
       {"\"offset\": 1536, \"size\": 98, \"ramp_enabled\": false, \"sbt_max_minus_one\": 0, "
        "\"eq01\": true, \"section_table\": 1584, \"group_tables\": 1592, \"voice_data\": 1624, "
        "\"address_width\": 3, \"eq01_decode_table\": [0, 14, 36,",
        "{\"number\": 1, \"attributes\": 3, \"edge\": true, \"hold\": true, \"retrigger\": false, "
        "\"group_table\": 1592, \"entries\": [",
        "{\"entry\": 2, \"kind\": \"ADPCM\", \"kind_code\": 2, \"busy\": false, \"rate_divider\": "
        "62, "
        "\"playback_rate_hz\": 16129.032, \"start_address\": 1627, \"sample_count\": 4, "
        "\"duration_s\": 0.000248}",
        "{\"number\": 2, \"attributes\": 4, \"edge\": false, \"hold\": false, \"retrigger\": true, "
        "\"group_table\": 1624, \"entries\": []}\n  ]\n}\n"})
    EXPECT_NE(result.out.find(text), std::string::npos) << text << "\n" << result.out;
}

// Each entry becomes a WAV file of the samples the chip plays, at its own rate.
TEST_F(VoxdumpTest, ExtractWritesEveryVoiceDecoded) {
  const std::string path = WriteSection(SampleSection());
  // Neither "new" nor "voices" exists yet, so the tool has to create both levels.
  const std::string target = folder_.File("new/voices");
  const ToolRun result = Dump({path, "--extract", target});
  ASSERT_EQ(result.code, kDumpOk) << result.err;
  struct Expected {
    const char* name;
    Bytes samples;
    std::uint32_t rate;
  };
  // PCM samples come out unchanged and the silence as the mid level 128. WAV rates are whole
  // numbers, so 1000000 / 62 = 16129.03 Hz is stored as 16129.
  for (const Expected& expected :
       {Expected{"section0001-entry001.wav", {10, 20, 30}, 8000},
        Expected{"section0001-entry002.wav", {128, 135, 150, 152}, 16129},
        Expected{"section0001-entry003.wav", {0, 255, 128, 127, 129, 54, 199, 99}, 16129},
        Expected{"section0001-entry004.wav", {128, 128}, 4000}}) {
    EXPECT_EQ(image_testing::ReadBytes(target + "/" + expected.name),
              wavefile::CanonicalWaveBytes(expected.samples, expected.rate))
        << expected.name;
    EXPECT_NE(result.out.find(expected.name), std::string::npos) << "the listing names each file";
  }
  // Checks header bytes at fixed offsets as well, so that the expectation does not rest on
  // CanonicalWaveBytes alone.
  const Bytes header = image_testing::ReadBytes(target + "/section0001-entry001.wav");
  // ASSERT, not EXPECT: the lines below index into the header and must not run on a shorter file.
  ASSERT_GE(header.size(), 44u);
  EXPECT_EQ(std::string(header.begin(), header.begin() + 4), "RIFF");
  // The channel count is a little-endian 16-bit field; the shift binds tighter than the OR.
  EXPECT_EQ(header[22] | header[23] << 8, 1) << "mono";
  EXPECT_EQ(header[34], 8) << "8 bits";
  EXPECT_EQ(header[40], 3) << "data size is the sample count";
  // Three samples are odd: RIFF's pad byte follows them and the RIFF size counts it.
  EXPECT_EQ(header.size(), 48u);
  // The RIFF size leaves out the first 8 bytes of the file: 48 - 8 = 40.
  EXPECT_EQ(header[4], 40) << "RIFF size";
  EXPECT_EQ(header[47], 0) << "pad byte";
}

// Without a rate divider there is no playback rate: the entry is listed but not extracted.
TEST_F(VoxdumpTest, EntryWithoutRateIsNotExtracted) {
  chipdecode_testing::SectionLayout layout;
  // Both entries play the same two bytes and differ in the divider alone, 0 against 125, so the
  // divider decides which one is extracted.
  layout.sections = {{0, {{VoiceKind::kPcm, false, 0, 0, 2}, {VoiceKind::kPcm, false, 125, 0, 2}}}};
  layout.voice_data = {1, 2};
  const std::string path = WriteSection(chipdecode_testing::SectionBytes(layout));
  const ToolRun result = Dump({path, "--extract", folder_.File("out"), "--json"});
  // A skipped entry is reported on err but does not make the run fail.
  EXPECT_EQ(result.code, kDumpOk);
  EXPECT_FALSE(fs::exists(folder_.File("out/section0001-entry001.wav")));
  EXPECT_TRUE(fs::exists(folder_.File("out/section0001-entry002.wav")));
  // 1604 is 0x600 plus 48 header bytes, one 4-byte section and two 8-byte entries. Rate, duration
  // and file name are null, yet the entry stays in the listing.
  EXPECT_NE(
      result.out.find("\"playback_rate_hz\": null, \"start_address\": 1604, \"sample_count\": 2, "
                      "\"duration_s\": null, \"file\": null}"),
      std::string::npos)
      << result.out;
  EXPECT_EQ(result.err, "voxdump: 1 entry with rate divider 0 (no playback rate) not extracted\n");
}

TEST_F(VoxdumpTest, UnwritableFolderExitsThree) {
  const std::string path = WriteSection(SampleSection());
  // The parent of the target is a regular file, so creating the folder fails whatever rights the
  // test runs with.
  const ToolRun result = Dump({path, "--extract", path + "/voices"});
  EXPECT_EQ(result.code, kDumpWriteFailed);
  EXPECT_EQ(result.err, "voxdump: " + path + "/voices: cannot be created as a folder\n");
}

// FILE itself (by another name: a hard link) among the WAV files to extract is refused before
// anything is written: it keeps its bytes and no other voice is extracted.
TEST_F(VoxdumpTest, ExtractOverTheInputIsRefused) {
  const Bytes section = SampleSection();
  const std::string target = folder_.File("voices");
  fs::create_directories(target);
  // Entry 3, not entry 1: a check made file by file during extraction would already have written
  // two voices by the time it met the input.
  const std::string input = target + "/section0001-entry003.wav";
  image_testing::WriteBytes(input, section);
  // The link gives the input a second path, so comparing path strings would not reveal that both
  // are one file.
  fs::create_hard_link(input, folder_.File("section.qv7"));
  const ToolRun result = Dump({folder_.File("section.qv7"), "--extract", target});
  EXPECT_EQ(result.code, kDumpUsage);
  EXPECT_EQ(result.err, "voxdump: the output " + input + " is the input " +
                            folder_.File("section.qv7") + "; nothing was written\n");
  EXPECT_EQ(image_testing::ReadBytes(input), section);
  // The single file left in the folder is the input itself.
  EXPECT_EQ(std::distance(fs::directory_iterator(target), fs::directory_iterator()), 1);
}

// A disk that fills up during the extraction leaves no cut WAV file (nor a temporary one)
// whose header promises more samples than it holds: exit 3 naming the file.
TEST_F(VoxdumpTest, FullDiskLeavesNoCutWave) {
  toolio_testing::SmallDisk disk(256 << 10);
  // Mounting needs rights that the test may lack; it is then skipped, not failed.
  if (!disk.Mounted())
    GTEST_SKIP() << "mounting a small tmpfs is not permitted here";
  chipdecode_testing::SectionLayout layout;
  // Both entries start at offset 0 and share the voice bytes. Their WAV files take 44 + 4 = 48 and
  // 44 + 60000 = 60044 bytes.
  layout.sections = {
      {1, {{VoiceKind::kPcm, false, 125, 0, 4}, {VoiceKind::kPcm, false, 125, 0, 60000}}}};
  layout.voice_data = Bytes(60000, 0x55);
  // The input lies in the fixture's own folder, not on the small disk, so filling that disk does
  // not touch it.
  const std::string path = WriteSection(chipdecode_testing::SectionBytes(layout));
  // The space that remains has to hold the first WAV file but not the second, so that the failure
  // strikes after one success.
  disk.Fill(16 << 10);
  const ToolRun result = Dump({path, "--extract", disk.File("voices")});
  EXPECT_EQ(result.code, kDumpWriteFailed);
  EXPECT_EQ(result.err,
            "voxdump: " + disk.File("voices") + "/section0001-entry002.wav: cannot be written\n");
  // Lists the whole folder instead of asking for the second file by name, so a leftover temporary
  // file shows up too.
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(disk.File("voices")))
    left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"section0001-entry001.wav"});
  // The voice finished before the disk filled up has to stay, complete.
  EXPECT_EQ(image_testing::ReadBytes(disk.File("voices/section0001-entry001.wav")),
            wavefile::CanonicalWaveBytes(std::vector<std::uint8_t>{0x55, 0x55, 0x55, 0x55}, 8000));
}

}  // namespace
}  // namespace dumper
