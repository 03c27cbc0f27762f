// WAV headers from outside are hostile: truncated, lying and huge headers must give their
// diagnostics in pass 2 (never a crash, a hang or a success), and rate messages must compare
// each file with the one before it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "riff_test_files.h"
#include "test_support.h"

namespace qv7::test {
namespace {

struct HeaderCase {
  const char* name;
  std::vector<uint8_t> file;
  // Matched as a substring of the pass 2 text, with the line number of the voice included.
  std::string diagnostic;  // the counted pass-2 line
};

// 44 header bytes and 3 samples make 47; cutting to 43 leaves the header one byte short.
std::vector<uint8_t> TruncatedHeader() {
  std::vector<uint8_t> bytes = WaveBytes({1, 2, 3});
  bytes.resize(43);
  return bytes;
}

// Only the first signature byte is wrong, so nothing else in the header can be the cause of the
// refusal.
std::vector<uint8_t> NotRiff() {
  std::vector<uint8_t> bytes = WaveBytes({1, 2, 3});
  bytes[0] = 'X';
  return bytes;
}

// kInvalid is for a header that is refused, kShort for one that is accepted but declares more
// samples than the file holds. Both must match the console byte for byte, double space included.
// They stay above kHeaderCases, which copies them during static initialization, and ChunkedWave
// relies on the 14-character prefix "*Error Line1: ".
const std::string kInvalid = "*Error Line1: Invalid or un-supported wave file.\n";
const std::string kShort = "*Error Line1: Fatel Read  Operation.\n";

class BadWaveHeader : public testing::TestWithParam<HeaderCase> {};

TEST_P(BadWaveHeader, IsReportedAtTheVoiceLineInPass2) {
  for (const char* kind : {".PCM", ".ADPCM", ".EQ01"}) {
    ScratchFolder folder;
    folder.Write("v.wav", GetParam().file);
    std::string script = std::string(kind) + " V = \"" + folder.Path("v.wav").string() +
                         "\"\n.Global $Encoder = 5 \"EQ01\" 26\n";
    RunResult result = folder.Compile(script);
    EXPECT_EQ(result.exit_code, -3) << kind;
    // Drops the pass 1 text so that a message printed there cannot satisfy the checks. If pass 2
    // never ran, find gives npos and substr throws, which fails the test.
    std::string pass2 = result.console.substr(result.console.find("=<< PASS 2 >>==\n"));
    EXPECT_NE(pass2.find(GetParam().diagnostic), std::string::npos) << kind << "\n" << pass2;
    EXPECT_NE(pass2.find("\nComplete with 1 Errors \n"), std::string::npos) << kind << "\n"
                                                                            << pass2;
    EXPECT_GE(result.output.size(), 48u) << "the layout written in pass 1 stays";
  }
}

// 0x0101 channels has a low byte of 1, so a reader looking at that byte alone would take it for
// mono. 0xFFFFFFF0 is -16 as a signed 32-bit count and must be refused as a header, whereas 40 and
// 0x7FFFFFFF are positive counts that run out after 3 samples.
const HeaderCase kHeaderCases[] = {
    {"Truncated", TruncatedHeader(), kInvalid},
    {"Empty", {}, kInvalid},
    {"NotRiff", NotRiff(), kInvalid},
    {"Stereo", WaveBytes({1, 2, 3, 4}, {.channels = 2}), kInvalid},
    {"ChannelFieldHighByte", WaveBytes({1, 2, 3, 4}, {.channels = 0x0101}), kInvalid},
    {"SixteenBit", WaveBytes({1, 2, 3, 4}, {.bits = 16}), kInvalid},
    {"NegativeSampleCount", WaveBytes({1, 2, 3}, {.declared_samples = 0xFFFFFFF0}), kInvalid},
    {"LyingSampleCount", WaveBytes({1, 2, 3}, {.declared_samples = 40}), kShort},
    {"HugeSampleCount", WaveBytes({1, 2, 3}, {.declared_samples = 0x7FFFFFFF}), kShort},
};

INSTANTIATE_TEST_SUITE_P(Headers, BadWaveHeader, testing::ValuesIn(kHeaderCases),
                         [](const testing::TestParamInfo<HeaderCase>& info) {
                           return info.param.name;
                         });

class ChunkedWave : public testing::TestWithParam<wavefile::testing::RiffCase> {};

// Catches a reader that takes bytes 40 and 44 for the data size and samples whatever chunks
// come first: a LIST-chunk file must compile into exactly the canonical file's sections.
TEST_P(ChunkedWave, CompilesLikeTheCanonicalFileOrIsRefused) {
  const wavefile::testing::RiffCase& file = GetParam();
  // Compiles one file as all three voice kinds. Each call has its own folder, gone on return; the
  // result holds its bytes by value and stays usable.
  auto compile = [](const std::string& bytes) {
    ScratchFolder folder;
    folder.Write("v.wav", std::vector<uint8_t>(bytes.begin(), bytes.end()));
    std::string path = folder.Path("v.wav").string();
    return folder.Compile(".Global $Encoder = 5 \"EQ01\" 26\n.PCM P = \"" + path +
                          "\"\n.ADPCM A = \"" + path + "\"\n.EQ01 E = \"" + path + "\"\n");
  };
  RunResult result = compile(file.file);
  if (!file.valid) {
    // The existing pass-2 lines: no samples at all, or fewer than the data chunk declares.
    bool missing = std::string(file.name) == "MissingData";
    std::string line = "*Error Line2: " + (missing ? kInvalid : kShort).substr(14);
    EXPECT_NE(result.console.find(line), std::string::npos) << result.console;
    EXPECT_EQ(result.exit_code, -3);
    return;
  }
  ASSERT_EQ(result.exit_code, 0) << result.console;
  // The canonical file must stay first in RiffCases, as it is the reference here. Only the output
  // is compared, since the console also prints the file path.
  RunResult canonical = compile(wavefile::testing::RiffCases().front().file);
  EXPECT_EQ(result.output, canonical.output);
  // The voices end the file in script order: five PCM bytes, three ADPCM bytes for five 4-bit
  // codes and one 5-byte EQ01 block, 13 in all. The range from 13 to 8 before the end is therefore
  // the PCM voice.
  EXPECT_EQ(std::vector<uint8_t>(result.output.end() - 13, result.output.end() - 8),
            (std::vector<uint8_t>{0x10, 0x80, 0xF0, 0x7F, 0x81}))
      << "the PCM voice holds the five samples";
}

INSTANTIATE_TEST_SUITE_P(Files, ChunkedWave, testing::ValuesIn(wavefile::testing::RiffCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The search is limited to the text before the pass 2 heading, because the same header does give
// an error in pass 2.
TEST(WaveInput, PassOneIsSilentAboutAnInvalidHeader) {
  ScratchFolder folder;
  folder.Write("v.wav", NotRiff());
  RunResult result = folder.Compile(".PCM V = \"" + folder.Path("v.wav").string() + "\"\n");
  std::string pass1 = result.console.substr(0, result.console.find("=<< PASS 2 >>=="));
  EXPECT_EQ(pass1.find("*Error"), std::string::npos) << pass1;
}

// A2 repeats the rate of A and prints nothing. A3 has the rate of A again but follows B, so it is
// reported; comparing with the first file instead would lose that third line.
TEST(WaveInput, RateWarningComparesWithThePreviousFile) {
  ScratchFolder folder;
  folder.WriteWave("a.wav", {128}, {.rate = 8000});
  folder.WriteWave("b.wav", {128}, {.rate = 16000});
  std::string a = folder.Path("a.wav").string();
  std::string b = folder.Path("b.wav").string();
  std::string script = ".PCM A = \"" + a + "\"\n.PCM A2 = \"" + a + "\"\n.PCM B = \"" + b +
                       "\"\n.PCM A3 = \"" + a + "\"\n";
  RunResult result = folder.Compile(script);
  ASSERT_EQ(result.exit_code, 0) << result.console;
  std::string pass1 = AfterBanner(result.console);
  // Cuts off the layout report, leaving only the rate messages for the exact comparison.
  pass1 = pass1.substr(0, pass1.find("GrpAdr"));
  EXPECT_EQ(pass1,
            "Find Sample Rate 8000 Hz in wave.\n"
            "Find different Sample Rate 16000 Hz in wave!\n"
            "Find different Sample Rate 8000 Hz in wave!\n");
}

TEST(WaveInput, OneSampleVoicesTakeTheirMinimalSizes) {
  ScratchFolder folder;
  folder.WriteWave("one.wav", {0});
  std::string path = folder.Path("one.wav").string();
  std::string script = ".Global $Encoder = 5 \"EQ01\" 26\n.PCM P = \"" + path +
                       "\"\n.ADPCM A = \"" + path + "\"\n.EQ01 E = \"" + path + "\"\n";
  RunResult result = folder.Compile(script);
  ASSERT_EQ(result.exit_code, 0) << result.console;
  EXPECT_NE(result.console.find("PCM   Samples =        1 <P> : \"" + path + "\".\n"),
            std::string::npos);
  EXPECT_NE(result.console.find("ADPCM Samples =        1 <A> : \"" + path + "\".\n"),
            std::string::npos);
  EXPECT_NE(result.console.find("EQ01  Samples =        1 <E> : \"" + path + "\".\n"),
            std::string::npos);
  // PCM 1 byte, ADPCM 1 byte (code 15 low, high nibble 0), EQ01 one 5-byte block.
  EXPECT_EQ(std::vector<uint8_t>(result.output.begin() + 48, result.output.end()),
            (std::vector<uint8_t>{0x00, 0x0F, 0x00, 0x80, 0x88, 0x88, 0x88}));
}

// The eight samples need one 5-byte block, which stays zero as no encoder is set, and the run
// still succeeds. The PCM voice behind it shows that the space is kept: its byte 7 lands after the
// five zeros, not at byte 48.
TEST(WaveInput, Eq01WithoutEncoderReservesButWritesNothing) {
  ScratchFolder folder;
  folder.WriteWave("v.wav", std::vector<uint8_t>(8, 10));
  folder.WriteWave("p.wav", {7});
  std::string script = ".EQ01 E = \"" + folder.Path("v.wav").string() + "\"\n.PCM P = \"" +
                       folder.Path("p.wav").string() + "\"\n";
  RunResult result = folder.Compile(script);
  ASSERT_EQ(result.exit_code, 0) << result.console;
  ASSERT_EQ(result.output.size(), 48u + 5 + 1);
  EXPECT_EQ(std::vector<uint8_t>(result.output.begin() + 48, result.output.end()),
            (std::vector<uint8_t>{0, 0, 0, 0, 0, 7}));
}

}  // namespace
}  // namespace qv7::test

namespace qv7::test {
namespace {

// A FIFO would block the compiler forever waiting for a writer.
TEST(WaveInput, FifoCountsAsUnopenableInsteadOfBlocking) {
  ScratchFolder folder;
  std::string fifo = folder.Path("pipe.wav").string();
  // Nothing ever opens the other end, so a plain blocking open for reading would not return and
  // the test would hang instead of failing.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  RunResult result = folder.Compile(".PCM V = \"" + fifo + "\"\n");
  EXPECT_EQ(result.exit_code, -3);
  EXPECT_NE(result.console.find("*Error Line1: file <\"" + fifo + "\"> open error .\n"),
            std::string::npos)
      << result.console;
}

}  // namespace
}  // namespace qv7::test
