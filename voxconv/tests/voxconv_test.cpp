// voxconv end to end through RunVoxconv: the command line, its exit codes and messages, and
// the file it writes.
#include "voxconv/voxconv.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "sound_files.h"
#include "toolio/file_identity.h"

namespace voxconv {
namespace {

namespace fs = std::filesystem;
using audioconv_testing::ReadBytes;
using audioconv_testing::Tone;
using audioconv_testing::WriteBytes;

constexpr const char* kUsage =
    "usage: voxconv IN OUT.wav [--rate HZ] [--trim DB] [--peak DBFS | --loudness LUFS] "
    "[--no-dither]\n";

struct ToolRun {
  int code;
  std::string out, err;
};

std::string ReadStream(std::FILE* stream) {
  std::rewind(stream);
  std::string text;
  char buffer[4096];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, stream)) > 0;)
    text.append(buffer, got);
  return text;
}

std::uint32_t Le32(const std::string& bytes, size_t at) {
  std::uint32_t value = 0;
  std::memcpy(&value, bytes.data() + at, 4);
  return value;
}

class VoxconvTest : public testing::Test {
 protected:
  void SetUp() override {
    input_ = folder_.File("in.wav");
    ASSERT_TRUE(audioconv_testing::WriteSound(input_, SF_FORMAT_WAV | SF_FORMAT_PCM_16,
                                              Tone(44100, 2, 0.5, 440.0, 0.25)));
    output_ = folder_.File("out.wav");
  }

  ToolRun Convert(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "voxconv");
    std::vector<const char*> argv;
    for (const std::string& argument : arguments)
      argv.push_back(argument.c_str());
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    ToolRun result;
    result.code = RunVoxconv(static_cast<int>(argv.size()), argv.data(), out, err);
    result.out = ReadStream(out);
    result.err = ReadStream(err);
    std::fclose(out);
    std::fclose(err);
    return result;
  }

  audioconv_testing::TempFolder folder_;
  std::string input_;
  std::string output_;
};

struct UsageCase {
  const char* name;
  std::vector<std::string> arguments;  // IN and OUT are "in.wav" and "out.wav" where given
  const char* reason;
};

class UsageErrors : public VoxconvTest, public testing::WithParamInterface<UsageCase> {};

// Catches an option read wrongly (a negative level taken for an option, a rate with a unit, a
// range not checked) and a bad command line that still converts: OUT.wav must not appear.
TEST_P(UsageErrors, ExitOneWithReasonAndUsage) {
  std::vector<std::string> arguments = GetParam().arguments;
  for (std::string& argument : arguments) {
    if (argument == "in.wav")
      argument = input_;
    else if (argument == "out.wav")
      argument = output_;
  }
  const ToolRun result = Convert(arguments);
  EXPECT_EQ(result.code, kConvUsage);
  EXPECT_EQ(result.err, std::string("voxconv: ") + GetParam().reason + "\n" + kUsage);
  EXPECT_EQ(result.out, "");
  EXPECT_FALSE(fs::exists(output_));
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, UsageErrors,
    testing::Values(
        UsageCase{"NoFiles", {}, "no IN given"},
        UsageCase{"NoOutput", {"in.wav"}, "no OUT.wav given"},
        UsageCase{"ThreeFiles", {"in.wav", "out.wav", "x.wav"}, "more than one IN and one OUT.wav"},
        UsageCase{"UnknownOption", {"in.wav", "out.wav", "--gain", "3"}, "unknown option --gain"},
        UsageCase{"RateWithoutValue", {"in.wav", "out.wav", "--rate"}, "--rate needs a value"},
        UsageCase{"RateWithUnit",
                  {"in.wav", "out.wav", "--rate", "8k"},
                  "--rate 8k is not a whole number of hertz"},
        UsageCase{"RateTooLow",
                  {"in.wav", "out.wav", "--rate", "3999"},
                  "rate 3999 Hz is not from 4000 to 32000 Hz"},
        UsageCase{"RateTooHigh",
                  {"in.wav", "out.wav", "--rate", "44100"},
                  "rate 44100 Hz is not from 4000 to 32000 Hz"},
        UsageCase{"RateTwice",
                  {"in.wav", "out.wav", "--rate", "8000", "--rate", "8000"},
                  "--rate given twice"},
        UsageCase{"TrimNotANumber",
                  {"in.wav", "out.wav", "--trim", "quiet"},
                  "--trim quiet is not a number"},
        UsageCase{"TrimPositive",
                  {"in.wav", "out.wav", "--trim", "3"},
                  "trim level 3 dB is not from -120 up to (not including) 0 dB"},
        UsageCase{"PeakAboveFullScale",
                  {"in.wav", "out.wav", "--peak", "1"},
                  "peak level 1 dBFS is not from -60 to 0 dBFS"},
        UsageCase{"LoudnessTooLow",
                  {"in.wav", "out.wav", "--loudness", "-80"},
                  "loudness -80 LUFS is not from -60 to 0 LUFS"},
        UsageCase{"PeakAndLoudness",
                  {"in.wav", "out.wav", "--peak", "-1", "--loudness", "-23"},
                  "only one of --peak and --loudness, once"},
        UsageCase{"NoDitherTwice",
                  {"in.wav", "out.wav", "--no-dither", "--no-dither"},
                  "--no-dither given twice"}),
    [](const testing::TestParamInfo<UsageCase>& info) { return info.param.name; });

TEST_F(VoxconvTest, HelpDocumentsOptionsAndExitCodes) {
  const ToolRun result = Convert({"--help"});
  EXPECT_EQ(result.code, kConvOk);
  EXPECT_EQ(result.out.rfind(kUsage, 0), 0u);
  for (const char* text :
       {"--rate HZ", "default 8000", "--trim DB", "--peak DBFS", "--loudness LUFS", "--no-dither",
        "Exit codes: 0 converted; 1 bad command line; 2 IN cannot be read",
        "3 OUT.wav could not be written"})
    EXPECT_NE(result.out.find(text), std::string::npos) << text;
}

// Catches a header that does not match the samples or the rate asked for, options that are
// parsed but not passed on, and a summary that misreports the length.
TEST_F(VoxconvTest, WritesACanonicalEightBitMonoWave) {
  const ToolRun result =
      Convert({input_, output_, "--rate", "16000", "--trim", "-50", "--peak", "-3", "--no-dither"});
  ASSERT_EQ(result.code, kConvOk) << result.err;
  EXPECT_EQ(result.err, "");
  const std::string file = ReadBytes(output_);
  ASSERT_GE(file.size(), 44u);
  EXPECT_EQ(file.substr(0, 4), "RIFF");
  EXPECT_EQ(file.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(Le32(file, 20), 0x00010001u);  // PCM, mono
  EXPECT_EQ(Le32(file, 24), 16000u);
  EXPECT_EQ(Le32(file, 32), 0x00080001u);  // one byte per frame, 8 bits
  EXPECT_EQ(file.substr(36, 4), "data");
  const std::size_t samples = Le32(file, 40);
  EXPECT_EQ(file.size(), 44 + samples + samples % 2) << "RIFF's pad byte follows odd data";
  EXPECT_EQ(Le32(file, 4), file.size() - 8);
  // 0.5 s; the tone starts at a zero sample.
  EXPECT_NEAR(static_cast<double>(samples), 8000.0, 2.0);
  int peak = 0;
  for (size_t i = 44; i < 44 + samples; ++i)
    peak = std::max(peak, std::abs(static_cast<unsigned char>(file[i]) - 128));
  EXPECT_NEAR(peak, 128 * 0.708, 1.0);  // -3 dBFS, rounded not dithered
  EXPECT_NE(result.out.find(output_ + ": "), std::string::npos) << result.out;
  EXPECT_NE(result.out.find(" samples at 16000 Hz"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("gain +"), std::string::npos) << result.out;
}

// Catches a conversion that depends on anything but the file and the options.
TEST_F(VoxconvTest, TwoRunsGiveTheSameBytes) {
  ASSERT_EQ(Convert({input_, output_}).code, kConvOk);
  const std::string first = ReadBytes(output_);
  const std::string second_path = folder_.File("again.wav");
  ASSERT_EQ(Convert({input_, second_path}).code, kConvOk);
  EXPECT_EQ(ReadBytes(second_path), first);
  EXPECT_EQ(Le32(first, 24), 8000u);  // the default rate
}

// Exit 2 for every input that cannot be converted, with the file named; exit 3 when OUT.wav
// cannot be written. In neither case is OUT.wav created or changed.
TEST_F(VoxconvTest, UnreadableInputExitsTwoAndKeepsTheOutput) {
  WriteBytes(output_, "previous");
  const std::string text = folder_.File("notes.wav");
  WriteBytes(text, "RIFF but not really");
  for (const std::string& input : {folder_.File("missing.flac"), text}) {
    const ToolRun result = Convert({input, output_});
    EXPECT_EQ(result.code, kConvBadInput) << input;
    EXPECT_EQ(result.err.rfind("voxconv: " + input + " ", 0), 0u) << result.err;
    EXPECT_EQ(ReadBytes(output_), "previous");
  }
  const ToolRun silent = Convert({input_, output_, "--trim", "-6"});
  EXPECT_EQ(silent.code, kConvBadInput);
  EXPECT_NE(silent.err.find("trim level of -6 dB"), std::string::npos) << silent.err;
  EXPECT_EQ(ReadBytes(output_), "previous");
}

// OUT.wav that is IN under any name (the same spelling, another spelling, a hard or symbolic
// link) is refused before anything is written: the source keeps its bytes.
TEST_F(VoxconvTest, OutputThatIsTheInputIsRefused) {
  const std::string source = ReadBytes(input_);
  fs::create_hard_link(input_, folder_.File("hard.wav"));
  fs::create_symlink(input_, folder_.File("link.wav"));
  for (const std::string& output :
       {input_, folder_.File("./in.wav"), folder_.File("hard.wav"), folder_.File("link.wav")}) {
    const ToolRun result = Convert({input_, output});
    EXPECT_EQ(result.code, kConvUsage) << output;
    EXPECT_EQ(result.err, "voxconv: " + toolio::OutputIsInputText(output, input_) + "\n");
    EXPECT_EQ(ReadBytes(input_), source) << output;
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_.Path()), fs::directory_iterator()), 3);
}

TEST_F(VoxconvTest, UnwritableOutputExitsThree) {
  const std::string missing_folder = folder_.File("no/such/folder/out.wav");
  ToolRun result = Convert({input_, missing_folder});
  EXPECT_EQ(result.code, kConvWriteFailed);
  EXPECT_EQ(result.err.rfind("voxconv: " + missing_folder + " cannot be written: ", 0), 0u)
      << result.err;

  const std::string folder_as_output = folder_.File("a-folder");
  fs::create_directory(folder_as_output);
  EXPECT_EQ(Convert({input_, folder_as_output}).code, kConvWriteFailed);

  // A full device: the header goes out, the samples do not fit.
  if (fs::exists("/dev/full")) {
    result = Convert({input_, "/dev/full"});
    EXPECT_EQ(result.code, kConvWriteFailed) << result.err;
  }
  for (const auto& entry : fs::directory_iterator(folder_.Path()))
    EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
}

// Catches samples beyond full scale that wrap around silently: the count is reported.
TEST_F(VoxconvTest, ReportsClippedSamples) {
  const std::string hot = folder_.File("hot.wav");
  ASSERT_TRUE(audioconv_testing::WriteSound(hot, SF_FORMAT_WAV | SF_FORMAT_FLOAT,
                                            Tone(8000, 1, 0.5, 500.0, 2.0)));
  const ToolRun result = Convert({hot, output_, "--no-dither"});
  EXPECT_EQ(result.code, kConvOk);
  EXPECT_NE(result.err.find("samples were clipped at full scale"), std::string::npos) << result.err;
}

}  // namespace
}  // namespace voxconv
