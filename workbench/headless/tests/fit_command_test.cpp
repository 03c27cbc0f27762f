// --fit: its command line, the fitted project and its build through the kit's real tools, the
// smallest device reaching a floor, a damaged voice and an item no group plays, and the exit
// codes of a project that cannot be used or cannot fit; --quality: the Q table of the same.
#include "headless/fit_command.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>

#include "core/workbench_settings.h"
#include "headless/quality_command.h"
#include "project_file/project_file.h"
#include "sound_files.h"
#include "testing/real_tools_fixture.h"
#include "testing/test_support.h"

namespace workbench {
namespace {

namespace fs = std::filesystem;
using testing::ReadText;
using testing::WriteText;

// One command line and its expected result. `error_part` is empty in the rows that succeed.
struct ArgumentCase {
  const char* name;
  std::vector<std::string> arguments;
  bool ok;
  std::string error_part;
};

// GoogleTest finds this by argument-dependent lookup and shows the row's name in its messages
// instead of the bytes of the struct.
void PrintTo(const ArgumentCase& row, std::ostream* out) { *out << row.name; }

class FitArgumentsTest : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(FitArgumentsTest, ArgumentsGiveOptionsOrAClearError) {
  FitOptions options;
  std::string error;
  EXPECT_EQ(ParseFitArguments(GetParam().arguments, options, error), GetParam().ok);
  // Searching for an empty string finds it at position 0, so this line holds for successful rows
  // too and needs no branch.
  EXPECT_NE(error.find(GetParam().error_part), std::string::npos) << error;
}

// The rows cover options in any order, a missing --out, a value missing at the end, a repeat, an
// unknown option and one belonging to another command. The three --min-q rows differ in kind:
// "20dB" is not wholly a number, "inf" is one without being finite, and "30" is finite but off the
// scale.
INSTANTIATE_TEST_SUITE_P(
    Cases, FitArgumentsTest,
    ::testing::Values(
        ArgumentCase{"Plain", {"--fit", "a.vvp", "--out", "b.vvp"}, true, ""},
        ArgumentCase{
            "All", {"--min-q", "3.5", "--device", "eVOX10", "--out", "b", "--fit", "a"}, true, ""},
        ArgumentCase{"Language", {"--fit", "a", "--out", "b", "--language", "de"}, true, ""},
        ArgumentCase{"NoOut", {"--fit", "a.vvp"}, false, "--out"},
        ArgumentCase{"NoValue", {"--out", "b", "--fit"}, false, "needs a value"},
        ArgumentCase{"Twice", {"--fit", "a", "--fit", "b", "--out", "c"}, false, "twice"},
        ArgumentCase{"Unknown", {"--fit", "a", "--out", "b", "--fast"}, false, "--fast"},
        ArgumentCase{
            "BuildMixedIn", {"--fit", "a", "--out", "b", "--build", "c"}, false, "--build"},
        ArgumentCase{
            "MinQNotANumber", {"--fit", "a", "--out", "b", "--min-q", "20dB"}, false, "20dB"},
        ArgumentCase{"MinQNotFinite", {"--fit", "a", "--out", "b", "--min-q", "inf"}, false, "inf"},
        ArgumentCase{"MinQOffTheScale",
                     {"--fit", "a", "--out", "b", "--min-q", "30"},
                     false,
                     "1.0 to 5.0"}));

// A program folder over the kit's real tools and a project of 8-bit voices of several rates.
class FitCommandTest : public ::testing::Test {
 protected:
  // A failed ASSERT in SetUp keeps the test body from running, so missing tools show up as one
  // clear failure. The fitted project gets a folder beside the song's, which puts the voices
  // outside it and makes their paths worth checking.
  void SetUp() override {
    root_ = scratch_.Path();
    folder_ = root_ / "kit";
    ASSERT_TRUE(MakeRealProgramFolder(root_, folder_)) << "the kit's tools and data are not built";
    project_ = (root_ / "song" / "song.vvp").string();
    out_ = (root_ / "fitted" / "song fitted.vvp").string();
    fs::create_directories(root_ / "song" / "voices");
    fs::create_directories(root_ / "fitted");
  }

  // Voices of `seconds` each: 8-bit at 16000 and 8000 Hz, a 16-bit tone converted at 8000 Hz.
  void WriteProject(const std::string& device, double seconds,
                    const std::string& compression = "4-bit ADPCM",
                    const std::string& extra_items = "") {
    const fs::path voices = root_ / "song" / "voices";
    // Writes a voice of two tones and a little noise. The lambda returns nothing, as ASSERT_TRUE
    // requires. A lower rate costs the higher tone: 4000 Hz can carry nothing above 2000 Hz, so
    // the 2500 Hz part of bye.wav would be lost.
    auto eight_bit = [&](const std::string& name, int rate, double low, double high) {
      // A fixed starting state gives the same noise on each run, so the measured qualities do not
      // vary with it.
      std::uint64_t state = 77;
      // The frame count follows from the rate: 0.5 s at 16000 Hz is 8000 frames. The inner lambda
      // is mutable because it advances its own copy of `state`, so a sample depends on how many
      // were asked for before it.
      audioconv_testing::Signal signal{
          rate, 1, static_cast<std::int64_t>(seconds * rate), [=](std::int64_t frame, int) mutable {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            // The shift leaves 24 bits, which the division turns into 0 up to 1; less 0.5 and
            // times 0.03, the noise stays within 0.015. With tones of 0.4 and 0.2 the peak is at
            // most 0.615, clear of clipping at 1.
            const double t = static_cast<double>(frame) / rate;
            return 0.4 * std::sin(6.283185307 * low * t) + 0.2 * std::sin(6.283185307 * high * t) +
                   0.03 * (static_cast<double>(state >> 40) / double(1 << 24) - 0.5);
          }};
      ASSERT_TRUE(audioconv_testing::WriteSound((voices / name).string(),
                                                SF_FORMAT_WAV | SF_FORMAT_PCM_U8, signal));
    };
    eight_bit("hello.wav", 16000, 300, 4000);
    eight_bit("bye.wav", 8000, 500, 2500);
    ASSERT_TRUE(audioconv_testing::WriteSound((voices / "tone.wav").string(),
                                              SF_FORMAT_WAV | SF_FORMAT_PCM_16,
                                              audioconv_testing::Tone(22050, 2, seconds, 1200.0)));
    // Group entries are an item's five characters and one digit more: I00011 names I0001, I00030
    // the mute I0003. `extra_items` is put in ahead of the group lines, and since those are fixed,
    // an added item with a new id belongs to no group.
    WriteText(project_, "Velmora voice project 2\r\ndevice = " + device +
                            "\r\ntrigger mode = Key Trigger with Busy\r\nvoice output = "
                            "COUT[DAC]\r\ncompression = " +
                            compression +
                            "\r\nitem I0001 pcm voices/hello.wav\r\n"
                            "item I0002 compressed voices/bye.wav\r\n"
                            "item I0003 mute 0250\r\n"
                            "item I0004 pcm voices/tone.wav\r\nconvert I0004 rate 8000\r\n" +
                            extra_items +
                            "group 1 Edge Holdable Non-Retrigger I00011 I00030 I00021\r\n"
                            "group 2 Level UnHoldable Retrigger I00041\r\n");
  }

  // Runs the fit in this process. `out_` is read at the time of the call, so a test redirects the
  // output by assigning it first. The command line must parse, which leaves the exit code to
  // RunFit alone.
  int Fit(std::vector<std::string> extra, std::string* output = nullptr,
          std::string* errors = nullptr) {
    std::vector<std::string> arguments{"--fit", project_, "--out", out_};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    FitOptions options;
    std::string error;
    EXPECT_TRUE(ParseFitArguments(arguments, options, error)) << error;
    // The cache lies in the scratch folder: repeated fits in one test share it, and the user's own
    // cache plays no part.
    options.cache_folder = (root_ / "cache").string();
    std::ostringstream out, err;
    const int code = RunFit(options, folder_.string(), out, err);
    if (output != nullptr)
      *output = out.str();
    if (errors != nullptr)
      *errors = err.str();
    return code;
  }

  // The kit's program run as `--build` on the fitted project, into `work`.
  int BuildFitted(const fs::path& work) {
    const std::string program = std::string(KIT_DIR) + "/Velmora_Sound_Compiler";
    // The single quotes keep the space in "song fitted.vvp" from splitting the argument. Both
    // output streams go to build.log, which the tests show when the build fails.
    const std::string command = "'" + program + "' --build '" + out_ + "' --out '" +
                                (root_ / "fitted" / "song.dat").string() + "' --work '" +
                                work.string() + "' > '" + (root_ / "build.log").string() + "' 2>&1";
    const int status = std::system(command.c_str());
    // std::system returns a wait status, not the exit code. A program ended by a signal has no
    // exit code and gives -1, which cannot pass for success.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Reads a project back from disk as a later session would. It uses EXPECT because ASSERT can
  // only be used in functions that return nothing.
  RestoredProject Restore(const std::string& path) {
    const WorkbenchSettings settings = WorkbenchSettings::Load(folder_.string());
    const ParsedProject parsed = ReadProjectFile(path);
    EXPECT_TRUE(parsed.document) << parsed.error.Text();
    RestoreResult result = RestoreProject(*parsed.document, settings.devices, settings.setup,
                                          folder_.string(), fs::path(path).parent_path().string());
    EXPECT_TRUE(result.restored) << result.error.Text();
    return std::move(*result.restored);
  }

  // The scratch folder holds all the files a test makes; the paths below are set from it in SetUp.
  testing::ScratchFolder scratch_;
  fs::path root_;
  fs::path folder_;
  std::string project_;
  std::string out_;
};

// The three voices take about 3 * 1.4 s; at their present settings they overflow eVOX10.
TEST_F(FitCommandTest, FittedProjectBuildsAndTheGaugeCountsWhatTheFitSaid) {
  WriteProject("eVOX10", 1.4);
  std::string output, errors;
  ASSERT_EQ(Fit({}, &output, &errors), kFitSucceeded) << errors;
  // The space after the id ties the match to a voice's line in the report.
  for (const char* id : {"I0001 ", "I0002 ", "I0004 "})
    EXPECT_NE(output.find(id), std::string::npos) << output;
  EXPECT_EQ(output.find("I0003"), std::string::npos) << "a mute is not a voice: " << output;
  ASSERT_NE(output.find("total on eVOX10: "), std::string::npos) << output;
  // "total on eVOX10: " is 17 characters long, so the number starts right after it; stoll stops at
  // the first character that is not a digit.
  const std::int64_t said = std::stoll(output.substr(output.find("total on eVOX10: ") + 17));

  const std::string text = ReadText(out_);
  EXPECT_TRUE(text.starts_with("Velmora voice project 2\r\n")) << text;
  EXPECT_NE(text.find("convert I0001 rate "), std::string::npos)
      << "the 8-bit 16000 Hz voice had to change its rate: " << text;
  EXPECT_NE(text.find("item I0003 mute 0250"), std::string::npos) << text;
  EXPECT_NE(text.find((root_ / "song/voices/hello.wav").string()), std::string::npos)
      << "paths outside the fitted project's folder are absolute: " << text;

  // The saved file is read again and measured by the gauge, so the total printed by the fit is
  // checked against what was written and not against the fit's own memory.
  const RestoredProject fitted = Restore(out_);
  const WorkbenchSettings settings = WorkbenchSettings::Load(folder_.string());
  const std::string offset = settings.OffsetText(fitted.device_section, fitted.pack_number);
  EXPECT_EQ(MemoryUsage(fitted.project, offset), said);
  EXPECT_LT(said + 16, 32768);

  const fs::path work = root_ / "work";
  // The real build has to run before the size check below, as it leaves the script file in the
  // work folder.
  ASSERT_EQ(BuildFitted(work), 0) << ReadText((root_ / "build.log").string());
  // The compiled sections end where the gauge said for 8-bit PCM voices; the gauge's sizes of
  // compressed voices round up, so there they end at most where it said.
  const std::int64_t end = std::stoll(offset, nullptr, 16) +
                           static_cast<std::int64_t>(fs::file_size(work / "temp" / "Script.qv7"));
  // Mutes are not of the compressed kind either, so the mute in this project does not stop
  // `all_raw` from being true.
  const bool all_raw =
      std::all_of(fitted.project.Items().begin(), fitted.project.Items().end(),
                  [](const VoiceItem& item) { return item.kind != VoiceKind::kCompressed; });
  if (all_raw)
    EXPECT_EQ(end, said);
  else
    EXPECT_LE(end, said);
}

TEST_F(FitCommandTest, SmallestDeviceReachingTheFloorIsChosenAndWritten) {
  WriteProject("eVOX10", 1.4);
  std::string output, errors;
  // The 8-bit voices at their own rates as PCM are exact; the tone needs a high rate.
  ASSERT_EQ(Fit({"--min-q", "4.5"}, &output, &errors), kFitSucceeded) << errors;
  ASSERT_NE(output.find("total on eVOX"), std::string::npos) << output;
  // "total on " has 9 characters and a device name such as eVOX10 has 6.
  const std::string device = output.substr(output.find("total on ") + 9, 6);
  const RestoredProject fitted = Restore(out_);
  EXPECT_EQ(fitted.selection.device, device);
  // Every smaller device falls short of the floor.
  const WorkbenchSettings settings = WorkbenchSettings::Load(folder_.string());
  // Size decides what counts as smaller; devices as large as the chosen one are passed over, since
  // the choice among equals is not tested here.
  const std::int32_t chosen_size = settings.devices.EntryOf(device)->size;
  for (const DeviceEntry& entry : settings.devices.Entries()) {
    if (entry.size >= chosen_size)
      continue;
    std::string smaller_errors;
    // Naming the device takes the choice away from the fit, so this shows that the same floor is
    // out of reach on that smaller device.
    EXPECT_EQ(Fit({"--min-q", "4.5", "--device", entry.symbol}, nullptr, &smaller_errors),
              kFitNothingFits)
        << entry.symbol;
  }
  // This still builds the project from the first fit: the runs in the loop are expected to fit
  // nothing and so to leave `out_` alone.
  EXPECT_EQ(BuildFitted(root_ / "work"), 0) << ReadText((root_ / "build.log").string());
}

TEST_F(FitCommandTest, NothingFitsSaysByHowManyBytesOrHowFarShort) {
  // Voices of 12 s are too long for the device at any choice, so the failure is one of bytes.
  WriteProject("eVOX10", 12.0);
  std::string errors;
  EXPECT_EQ(Fit({}, nullptr, &errors), kFitNothingFits);
  EXPECT_NE(errors.find("bytes more than the device holds"), std::string::npos) << errors;
  EXPECT_FALSE(fs::exists(out_)) << "nothing is written when nothing fits";

  // At 0.3 s the voices are short, which moves the obstacle from the size to the floor. The floor
  // is given as "5" and comes back in the message as "5.0".
  WriteProject("eVOX10", 0.3);
  EXPECT_EQ(Fit({"--min-q", "5"}, nullptr, &errors), kFitNothingFits);
  EXPECT_NE(errors.find("no device reaches a smallest Q of 5.0: the best, "), std::string::npos)
      << errors;
  // With a device named, the message speaks of the shortfall on that device instead of the best of
  // them all.
  EXPECT_EQ(Fit({"--min-q", "5", "--device", "eVOX21"}, nullptr, &errors), kFitNothingFits);
  EXPECT_NE(errors.find("short of --min-q 5.0"), std::string::npos) << errors;
  EXPECT_FALSE(fs::exists(out_));
}

TEST_F(FitCommandTest, OutThatIsTheProjectOrOneOfItsVoicesIsRefused) {
  WriteProject("eVOX10", 0.3);
  // The contents are kept so that the test can show the refusal came before any writing, not only
  // that the exit code was right.
  const std::string before = ReadText(project_);
  std::string errors;
  out_ = project_;
  EXPECT_EQ(Fit({}, nullptr, &errors), kFitUsageError);
  // The same file under another name.
  out_ = (root_ / "fitted" / "link.vvp").string();
  // A hard link gives one file two unrelated paths, so comparing the names is not enough to notice
  // it.
  ASSERT_EQ(::link(project_.c_str(), out_.c_str()), 0);
  EXPECT_EQ(Fit({}, nullptr, &errors), kFitUsageError);
  EXPECT_NE(errors.find("the project file itself"), std::string::npos) << errors;
  EXPECT_EQ(ReadText(project_), before);
  const std::string voice = (root_ / "song" / "voices" / "bye.wav").string();
  const std::string voice_bytes = ReadText(voice);
  // The same refusal has to cover the inputs the project refers to, not only the project file.
  out_ = voice;
  EXPECT_EQ(Fit({}, nullptr, &errors), kFitUsageError);
  EXPECT_NE(errors.find("a voice file of the project"), std::string::npos) << errors;
  EXPECT_EQ(ReadText(voice), voice_bytes);
}

TEST_F(FitCommandTest, UnusableProjectOrDeviceIsRefusedWithItsReason) {
  std::string errors;
  // SetUp makes the folders but no project, so this first run meets a path with no file.
  EXPECT_EQ(Fit({}, nullptr, &errors), kFitProjectError) << "no project file";
  WriteText(project_, "Velmora voice project 1\r\ndevice = eVOX10\r\nitem I0001 wave x.wav\r\n");
  EXPECT_EQ(Fit({}, nullptr, &errors), kFitProjectError);
  EXPECT_NE(errors.find("line 3"), std::string::npos) << errors;
  WriteProject("eVOX10", 0.3);
  // The voice is removed after WriteProject has made it, which leaves a project that reads well
  // but refers to a file that is gone.
  fs::remove(root_ / "song" / "voices" / "bye.wav");
  EXPECT_EQ(Fit({}, nullptr, &errors), kFitProjectError);
  EXPECT_NE(errors.find("bye.wav"), std::string::npos) << errors;
  // Writing the project again brings bye.wav back, so the unknown device is the one thing left to
  // refuse.
  WriteProject("eVOX10", 0.3);
  EXPECT_EQ(Fit({"--device", "eVOX99"}, nullptr, &errors), kFitUsageError);
  EXPECT_NE(errors.find("eVOX99"), std::string::npos) << errors;
  EXPECT_FALSE(fs::exists(out_));
}

// An item no group plays gets its cheapest choice; the others are fitted and the voice that
// limits the smallest Q is named.
TEST_F(FitCommandTest, UngroupedItemTakesItsCheapestChoiceAndTheLimitingVoiceIsNamed) {
  WriteProject("eVOX21", 0.5, "4-bit ADPCM", "item I0005 pcm voices/spare.wav\r\n");
  // The copy comes after WriteProject because bye.wav does not exist before it.
  fs::copy_file(root_ / "song" / "voices" / "bye.wav", root_ / "song" / "voices" / "spare.wav");
  std::string output, errors;
  ASSERT_EQ(Fit({}, &output, &errors), kFitSucceeded) << errors;
  EXPECT_NE(output.find("I0005  4000 Hz  4-bit ADPCM"), std::string::npos) << output;
  EXPECT_NE(output.find("in no group, its cheapest choice"), std::string::npos) << output;
  ASSERT_NE(output.find("smallest Q "), std::string::npos) << output;
  // Cutting the report here makes the offsets below count from "smallest Q ", which is 11
  // characters long. From "smallest Q 3.9 (I0004" the test takes "3.9" and "I0004".
  const std::string totals = output.substr(output.find("smallest Q "));
  const std::size_t open = totals.find(" (I000");
  ASSERT_NE(open, std::string::npos) << totals;
  // Adding 2 steps over the space and the bracket to the five characters of the id.
  const std::string limiting = totals.substr(open + 2, 5);
  EXPECT_NE(limiting, "I0005") << "an item no group plays limits nothing";
  // The limiting voice's own line shows the smallest Q.
  const std::string smallest = totals.substr(11, 3);
  // Two spaces follow the id in a voice's own line, which tells that line from the mention in
  // brackets in the totals.
  EXPECT_NE(output.find(limiting + "  "), std::string::npos);
  const std::string its_line = output.substr(output.find(limiting + "  "));
  EXPECT_NE(its_line.substr(0, its_line.find('\n')).find("Q " + smallest), std::string::npos)
      << its_line;
}

// The counterpart of Fit for --quality. Its arguments must parse, so command lines that should be
// refused go straight to the parser instead.
int Quality(std::vector<std::string> arguments, const fs::path& folder, const fs::path& cache,
            std::string& output, std::string& errors) {
  QualityOptions options;
  std::string error;
  EXPECT_TRUE(ParseQualityArguments(arguments, options, error)) << error;
  options.cache_folder = cache.string();
  std::ostringstream out, err;
  const int code = RunQuality(options, folder.string(), out, err);
  output = out.str();
  errors = err.str();
  return code;
}

// One line per item and choice, the present setting first, Q on the fit's scale; the fit's
// cache is shared: a --fit after it measures nothing again.
TEST_F(FitCommandTest, QualityTableListsEveryChoiceOfEveryVoice) {
  WriteProject("eVOX21", 0.5);
  std::string output, errors;
  // The cache folder is the same one that Fit uses.
  ASSERT_EQ(Quality({"--quality", project_}, folder_, root_ / "cache", output, errors),
            kFitSucceeded)
      << errors;
  std::istringstream lines(output);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, "id,rate,type,bytes,q");
  std::map<std::string, std::vector<std::string>> by_id;
  while (std::getline(lines, line)) {
    // Four commas mean five fields; checking this first gives the cuts by position below something
    // firm to work on.
    ASSERT_EQ(std::count(line.begin(), line.end(), ','), 4) << line;
    by_id[line.substr(0, 5)].push_back(line);
    // stod throws on an empty field, so a voice that could not be measured would fail the test
    // here and not slip through.
    const double q = std::stod(line.substr(line.rfind(',') + 1));
    EXPECT_GE(q, 1.0) << line;
    EXPECT_LE(q, 5.0) << line;
  }
  EXPECT_EQ(by_id.count("I0003"), 0u) << "a mute is not a voice";
  // Eight rates in two types make 16 rows, the present setting among them and not listed a second
  // time.
  ASSERT_EQ(by_id["I0001"].size(), 16u) << "7 exact rates below 16000 and 16000, two types each";
  EXPECT_TRUE(by_id["I0001"].front().starts_with("I0001,16000,8-bit PCM,")) << output;
  // I0002 is stored as compressed, so its first row shows that the present setting leads whichever
  // type it has.
  EXPECT_TRUE(by_id["I0002"].front().starts_with("I0002,8000,4-bit ADPCM,")) << output;
  EXPECT_EQ(by_id["I0004"].size(), 16u) << "8 exact rates up to 22050 Hz, two types each";

  EXPECT_EQ(Quality({"--quality", project_, "--device", "eVOX99"}, folder_, root_ / "cache", output,
                    errors),
            kFitUsageError);
  EXPECT_NE(errors.find("eVOX99"), std::string::npos) << errors;
  // The table above has already measured this voice, so the refusal shows that cached results do
  // not stand in for a missing file.
  fs::remove(root_ / "song" / "voices" / "bye.wav");
  EXPECT_EQ(Quality({"--quality", project_}, folder_, root_ / "cache", output, errors),
            kFitProjectError);
  EXPECT_NE(errors.find("bye.wav"), std::string::npos) << errors;
  QualityOptions options;
  std::string error;
  // This fails before a value is stored, so `options.project_path` is still empty and the next
  // call can reuse `options` without being told that --quality was given twice.
  EXPECT_FALSE(ParseQualityArguments({"--quality"}, options, error));
  EXPECT_FALSE(ParseQualityArguments({"--quality", "a", "--out", "b"}, options, error));
  EXPECT_NE(error.find("--out"), std::string::npos) << error;
}

// A project of languages is fitted for one of them: its prompts' chosen type and rate go back
// into the whole project, whose languages, texts and other prompts stay.
TEST_F(FitCommandTest, OneLanguageOfAProjectOfLanguagesIsFittedAndTheRestIsKept) {
  const testing::ScratchFolder cache;
  // Points the cache at a scratch folder for this test, so nothing already in the user's cache can
  // affect the result. The folder is declared first and so outlives the setting.
  const testing::ScopedEnvironment cache_home("XDG_CACHE_HOME", cache.Path().c_str());
  WriteText(project_,
            "Velmora voice project 3\r\ndevice = eVOX10\r\ntrigger mode = Key Trigger\r\n"
            "voice output = COUT[DAC]\r\ncompression = 4-bit ADPCM\r\n"
            "language en voice en speed 175\r\nlanguage de voice de speed 175\r\n"
            "prompt I0001 pcm hello\r\ntext I0001 de Guten Tag, wie geht es Ihnen heute\r\n"
            "text I0001 en Good morning, how are you today\r\n"
            "convert I0001 rate 16000\r\n"
            "group 1 Level UnHoldable Non-Retrigger I00011\r\n");
  std::string output, errors;
  // A project with languages has no single set of voices to fit, so leaving out --language is a
  // usage error and not a project error.
  EXPECT_EQ(Fit({}, &output, &errors), kFitUsageError);
  EXPECT_NE(errors.find("name one with --language"), std::string::npos) << errors;
  ASSERT_EQ(Fit({"--language", "de"}, &output, &errors), kFitSucceeded) << errors;
  const std::string fitted = ReadText(out_);
  // rfind with position 0 looks only at the start of the text, so this checks that the file begins
  // with the same version line.
  EXPECT_EQ(fitted.rfind("Velmora voice project 3\r\n", 0), 0u) << fitted;
  // English was not fitted, so its text must come through unchanged.
  EXPECT_NE(fitted.find("text I0001 en Good morning, how are you today\r\n"), std::string::npos)
      << fitted;
  EXPECT_NE(fitted.find("language de voice de speed 175\r\n"), std::string::npos) << fitted;
  // The prompt takes the rate and type the fit chose and printed.
  std::smatch chosen;
  // The first group takes the rate, the second the type as two words with one space between, such
  // as "4-bit ADPCM". The match keeps iterators into `output`, so that string must stay unchanged
  // until the last use of `chosen`.
  ASSERT_TRUE(std::regex_search(output, chosen, std::regex("I0001  ([0-9]+) Hz  ([^ ]+ [^ ]+)")))
      << output;
  // The report and the project file name the types differently: "8-bit PCM" is written as "pcm",
  // and the other type as "compressed".
  EXPECT_NE(fitted.find("prompt I0001 " +
                        std::string(chosen[2] == "8-bit PCM" ? "pcm" : "compressed") + " hello"),
            std::string::npos)
      << fitted;
  // The rate in the file must be the one printed, whether or not it differs from the 16000 the
  // project started with.
  EXPECT_NE(fitted.find("convert I0001 rate " + std::string(chosen[1]) + "\r\n"), std::string::npos)
      << output << fitted;
}

}  // namespace
}  // namespace workbench
