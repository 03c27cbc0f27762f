// The headless build against the window's "Compile" of the same project, its failure paths,
// and the program started as a process.
#include "headless/headless_build.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <limits>
#include <map>
#include <sstream>

#include <QProcess>

#include "compile/compile_controller.h"
#include "project_file/project_file.h"
#include "project_menu/project_menu.h"
#include "small_disk.h"
#include "sound_files.h"
#include "testing/compile_wait.h"
#include "testing/real_tools_fixture.h"
#include "testing/test_support.h"
#include "testing/ui_test_support.h"
#include "ui/single_instance.h"

namespace workbench {
namespace {

namespace fs = std::filesystem;
using testing::ReadText;
using testing::WriteText;
using testing::WriteWave;

struct LaunchCase {
  const char* name;
  std::vector<std::string> arguments;
  LaunchMode mode;
  std::string error_part;
};

void PrintTo(const LaunchCase& launch, std::ostream* out) { *out << launch.name; }

class LaunchArgumentsTest : public ::testing::TestWithParam<LaunchCase> {};

TEST_P(LaunchArgumentsTest, ArgumentsPickWindowBuildHelpOrAClearUsageError) {
  const LaunchRequest request = ParseLaunchArguments(GetParam().arguments);
  EXPECT_EQ(request.mode, GetParam().mode);
  EXPECT_NE(request.error.find(GetParam().error_part), std::string::npos) << request.error;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LaunchArgumentsTest,
    ::testing::Values(
        LaunchCase{"NoArguments", {}, LaunchMode::kWindow, ""},
        LaunchCase{"QtArguments", {"-platform", "offscreen"}, LaunchMode::kWindow, ""},
        LaunchCase{"Help", {"--help"}, LaunchMode::kHelp, ""},
        LaunchCase{"Build", {"--build", "a.vvp", "--out", "a.dat"}, LaunchMode::kBuild, ""},
        LaunchCase{"BuildWithWork",
                   {"--out", "a.dat", "--work", "w", "--build", "a.vvp"},
                   LaunchMode::kBuild,
                   ""},
        LaunchCase{"NoOut", {"--build", "a.vvp"}, LaunchMode::kUsageError, "--out"},
        LaunchCase{"BuildLanguages",
                   {"--build", "a.vvp", "--out", "dir", "--language", "all", "--header", "v.h"},
                   LaunchMode::kBuild,
                   ""},
        LaunchCase{"ImportPrompts",
                   {"--import-prompts", "l.csv", "--out", "a.vvp", "--device", "eVOX10"},
                   LaunchMode::kImportPrompts,
                   ""},
        LaunchCase{"ImportWithoutOut",
                   {"--import-prompts", "l.csv"},
                   LaunchMode::kUsageError,
                   "--out P.vvp is missing"},
        LaunchCase{"ImportAndBuild",
                   {"--import-prompts", "l.csv", "--out", "a.vvp", "--build", "b.vvp"},
                   LaunchMode::kUsageError,
                   "takes only"},
        LaunchCase{"DeviceWithoutImport",
                   {"--build", "a.vvp", "--out", "a.dat", "--device", "eVOX10"},
                   LaunchMode::kUsageError,
                   "--device goes with --import-prompts"},
        LaunchCase{"NoProject", {"--out", "a.dat"}, LaunchMode::kUsageError, "--build"},
        LaunchCase{
            "NoValue", {"--out", "a.dat", "--build"}, LaunchMode::kUsageError, "needs a value"},
        LaunchCase{"Twice",
                   {"--build", "a", "--build", "b", "--out", "o"},
                   LaunchMode::kUsageError,
                   "twice"},
        LaunchCase{
            "Unknown", {"--build", "a", "--out", "o", "--fast"}, LaunchMode::kUsageError, "--fast"},
        // A mistyped option must not open a window; Qt's own options and their values still do.
        LaunchCase{"UnknownOption",
                   {"--frobnicate"},
                   LaunchMode::kUsageError,
                   "unknown option --frobnicate"},
        LaunchCase{
            "UnknownShortOption", {"-platform", "offscreen", "-x"}, LaunchMode::kUsageError, "-x"},
        LaunchCase{"QtOptionForms",
                   {"--platform", "offscreen", "-style=fusion", "-qwindowtitle", "-a title"},
                   LaunchMode::kWindow,
                   ""},
        LaunchCase{"ProjectPathLeftAlone", {"song.vvp"}, LaunchMode::kWindow, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A file manager starts the window with the project's path: catches the path lost, or a Qt
// option's value (-platform offscreen) taken for the project.
TEST(LaunchProjectArgumentTest, WindowOpensTheFirstPlainArgumentAsItsProject) {
  const struct {
    std::vector<std::string> arguments;
    std::string project;
  } rows[] = {
      {{"/home/a/song.vvp"}, "/home/a/song.vvp"},
      {{"-platform", "offscreen", "my song.vvp"}, "my song.vvp"},
      {{"a.vvp", "b.vvp"}, "a.vvp"},
      {{"-platform", "offscreen"}, ""},
      {{}, ""},
  };
  for (const auto& row : rows) {
    const LaunchRequest request = ParseLaunchArguments(row.arguments);
    EXPECT_EQ(request.mode, LaunchMode::kWindow) << row.project;
    EXPECT_EQ(request.project_to_open, row.project);
  }
}

// The program itself, on a machine without a display: an unknown option prints the usage text
// and ends with 1 instead of starting (and aborting) the window.
TEST(LaunchProgramTest, UnknownOptionPrintsUsageWithoutStartingTheWindow) {
  const std::string program = std::string(KIT_DIR) + "/Velmora_Sound_Compiler";
  ASSERT_TRUE(fs::exists(program)) << "the workbench is not built";
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
    environment.remove(name);
  QProcess process;
  process.setProcessEnvironment(environment);
  process.start(QString::fromStdString(program), {"--frobnicate"});
  ASSERT_TRUE(process.waitForFinished(60000)) << "the program did not end";
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process.exitCode(), kBuildUsageError);
  const std::string errors = process.readAllStandardError().toStdString();
  EXPECT_NE(errors.find("unknown option --frobnicate"), std::string::npos) << errors;
  EXPECT_NE(errors.find(HeadlessHelpText()), std::string::npos) << errors;
}

// Catches a headless option the launcher takes that the help text leaves out.
TEST(HeadlessHelpTest, NamesEveryOptionWithoutAWindow) {
  const std::string help = HeadlessHelpText();
  for (const char* option : {"--build PROJECT", "--out", "--work FOLDER", "--language LANG",
                             "--header FILE.h", "--import-prompts LIST.csv", "--device NAME",
                             "--fit PROJECT", "--quality PROJECT", "--help"})
    EXPECT_NE(help.find(std::string("\n  ") + option), std::string::npos) << option;
}

class RecordingSound : public SystemSound {
 public:
  void Play(workbench::SystemSoundAlias) override {}
};

// A program folder over the kit's real tools, voices and a project file of every item type.
class HeadlessBuildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::Application();
    root_ = scratch_.Path();
    folder_ = root_ / "kit";
    ASSERT_TRUE(workbench::MakeRealProgramFolder(root_, folder_))
        << "the kit's tools and data are not built";
    project_ = (root_ / "song" / "song.vvp").string();
    dat_ = (root_ / "out" / "song.dat").string();
    fs::create_directories(root_ / "out");
    WriteWave((root_ / "song/voices/hello.wav").string(), 8000, 3000);
    WriteWave((root_ / "song/voices/bye.wav").string(), 16000, 2400);
    WriteWave((root_ / "shared/beep.wav").string(), 12000, 800);
  }
  void WriteProject(const std::string& device, const std::string& output,
                    const std::string& compression) {
    WriteText(project_,
              "Velmora voice project 1\r\ndevice = " + device +
                  "\r\ntrigger mode = Key Trigger with Busy\r\nvoice output = " + output +
                  "\r\ncompression = " + compression +
                  "\r\nitem I0001 pcm voices/hello.wav\r\nitem I0002 compressed voices/bye.wav\r\n"
                  "item I0004 mute 0250\r\nitem I0005 compressed ../shared/beep.wav\r\n"
                  "group 1 Edge Holdable Non-Retrigger I00011 I00040 I00021\r\n"
                  "group 3 Level UnHoldable Retrigger I00051 I00011\r\n");
  }

  int Build(std::string* errors = nullptr, const std::string& work = {}) {
    std::ostringstream out, err;
    HeadlessOptions options;
    options.project_path = project_;
    options.out_path = dat_;
    options.work_folder = work;
    const int code = RunHeadlessBuild(options, folder_.string(), out, err);
    if (errors != nullptr)
      *errors = err.str();
    return code;
  }

  workbench::testing::ScratchFolder scratch_;

  fs::path root_;
  fs::path folder_;
  std::string project_;
  std::string dat_;
};

struct SameCase {
  const char* name;
  const char* device;
  const char* output;
  const char* compression;
};

void PrintTo(const SameCase& same, std::ostream* out) { *out << same.name; }

class HeadlessSameAsWindowTest : public HeadlessBuildTest,
                                 public ::testing::WithParamInterface<SameCase> {};

// The window opens the project through its File menu and compiles it; the headless build of the
// same file must write the same image, setup log, voice script and table.
TEST_P(HeadlessSameAsWindowTest, BuildWritesWhatCompileInTheWindowWrites) {
  WriteProject(GetParam().device, GetParam().output, GetParam().compression);
  testing::ScriptedPrompts prompts;
  {
    MainWindow window(folder_.string(), prompts);
    ProjectMenu menu(window, prompts, (root_ / "recent.ini").string());
    workbench::BlockingToolRunner runner;
    RecordingSound sound;
    workbench::CompileController controller(window, prompts, sound, runner);
    ASSERT_TRUE(menu.OpenProjectFile(project_));
    prompts.files_to_save.push_back(dat_);
    ASSERT_EQ(workbench::testing::CompileAndWait(controller).end,
              workbench::CompileEnd::kSucceeded);
  }
  const std::string window_dat = ReadText(dat_);
  const std::string window_log = ReadText(workbench::SetupLogPath(dat_));
  const std::string window_script = ReadText((folder_ / "temp/Script.txt").string());
  const std::string window_table = ReadText((folder_ / "temp/Table.txt").string());
  fs::remove(dat_);
  fs::remove(workbench::SetupLogPath(dat_));
  ASSERT_FALSE(window_dat.empty());

  const std::string work = (root_ / "work").string();
  std::string errors;
  ASSERT_EQ(Build(&errors, work), kBuildSucceeded) << errors;
  EXPECT_EQ(ReadText(dat_), window_dat);
  EXPECT_EQ(ReadText(workbench::SetupLogPath(dat_)), window_log);
  EXPECT_EQ(ReadText(work + "/temp/Script.txt"), window_script);
  EXPECT_EQ(ReadText(work + "/temp/Table.txt"), window_table);
}

INSTANTIATE_TEST_SUITE_P(Devices, HeadlessSameAsWindowTest,
                         ::testing::Values(SameCase{"LevelOneULaw", "eVOX10", "COUT[DAC]",
                                                    "5-bit u-Law"},
                                           SameCase{"LevelTwoAdpcmLoud", "eVOX85",
                                                    "VOUT[PWM] - Level 2", "4-bit ADPCM"}),
                         [](const auto& info) { return std::string(info.param.name); });

// 8-bit WAV items beside converted ones: a stereo 16-bit WAV at 44.1 kHz, a FLAC file trimmed
// and peak-normalised, an Ogg file at its own rate and loudness.
class HeadlessConvertedTest : public HeadlessBuildTest {
 protected:
  void WriteMixedProject() {
    using audioconv_testing::Tone;
    using audioconv_testing::WriteSound;
    ASSERT_TRUE(WriteSound((root_ / "song/voices/music.wav").string(),
                           SF_FORMAT_WAV | SF_FORMAT_PCM_16, Tone(44100, 2, 0.4, 440.0)));
    ASSERT_TRUE(WriteSound((root_ / "song/voices/speech.flac").string(),
                           SF_FORMAT_FLAC | SF_FORMAT_PCM_16, Tone(48000, 1, 0.3, 300.0, 0.2)));
    ASSERT_TRUE(WriteSound((root_ / "song/voices/bell.ogg").string(),
                           SF_FORMAT_OGG | SF_FORMAT_VORBIS, Tone(22050, 2, 0.6, 880.0)));
    WriteText(project_,
              "Velmora voice project 2\r\ndevice = eVOX10\r\ntrigger mode = Key Trigger with "
              "Busy\r\nvoice output = COUT[DAC]\r\ncompression = 4-bit ADPCM\r\n"
              "item I0001 pcm voices/hello.wav\r\n"
              "item I0002 compressed voices/music.wav\r\nconvert I0002 rate 8000\r\n"
              "item I0003 pcm voices/speech.flac\r\nconvert I0003 rate 8000 trim -50 peak -1\r\n"
              "item I0004 compressed voices/bell.ogg\r\n"
              "convert I0004 rate 11025 loudness -20\r\n"
              "group 1 Edge Holdable Non-Retrigger I00011 I00021 I00031\r\n"
              "group 2 Level UnHoldable Retrigger I00041 I00021\r\n");
  }

  // The converted files of a work folder and their modification times.
  static std::map<std::string, fs::file_time_type> CacheOf(const std::string& work) {
    std::map<std::string, fs::file_time_type> files;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(work + "/temp/converted", ignored))
      files[entry.path().string()] = entry.last_write_time();
    return files;
  }
};

// Catches a DAT file that differs between runs (dither, cache, folder names), a cache that
// converts an unchanged project again, and a script that names a source instead of its voice.
TEST_F(HeadlessConvertedTest, MixedProjectGivesTheSameImageOnEveryRunAndConvertsOnce) {
  WriteMixedProject();
  const std::string work = (root_ / "work").string();
  std::string errors;
  ASSERT_EQ(Build(&errors, work), kBuildSucceeded) << errors;
  const std::string first = ReadText(dat_);
  ASSERT_FALSE(first.empty());
  auto cache = CacheOf(work);
  ASSERT_EQ(cache.size(), 3u);
  const std::string script = ReadText(work + "/temp/Script.txt");
  for (const auto& [file, time] : cache)
    EXPECT_NE(script.find("\"" + file + "\""), std::string::npos) << file << "\n" << script;
  EXPECT_EQ(script.find(".flac"), std::string::npos) << script;
  EXPECT_NE(ReadText(work + "/temp/Table.txt").find("speech.flac"), std::string::npos);
  // Older times, so a file written again would show even within the clock's resolution.
  for (auto& [file, time] : cache) {
    time -= std::chrono::hours(1);
    fs::last_write_time(file, time);
  }

  ASSERT_EQ(Build(&errors, work), kBuildSucceeded) << errors;
  EXPECT_EQ(ReadText(dat_), first);
  EXPECT_EQ(CacheOf(work), cache);
  ASSERT_EQ(Build(&errors), kBuildSucceeded) << errors;  // a fresh work folder converts anew
  EXPECT_EQ(ReadText(dat_), first);
}

// Catches a source that passes the header check but cannot be decoded to its end (a NaN inside,
// a cut-off FLAC whose header promises more): the build names it and why before any tool runs,
// and leaves no image, also not an older one it was to replace.
TEST_F(HeadlessConvertedTest, SourceThatCannotBeDecodedToItsEndIsNamedAndNoImageIsLeft) {
  audioconv_testing::Signal broken = audioconv_testing::Tone(44100, 2, 0.4);
  broken.sample = [](std::int64_t frame, int) {
    return frame == 9000 ? std::numeric_limits<double>::quiet_NaN() : 0.1;
  };
  const std::string music = (root_ / "song/voices/music.wav").string();
  const std::string speech = (root_ / "song/voices/speech.flac").string();
  const struct {
    std::string path;
    std::function<bool()> make;
    std::string reason;
  } cases[] = {
      {music,
       [&] {
         return audioconv_testing::WriteSound(music, SF_FORMAT_WAV | SF_FORMAT_FLOAT, broken);
       },
       "not a finite number"},
      {speech,
       [&] {
         return audioconv_testing::WriteCutSound(speech, SF_FORMAT_FLAC | SF_FORMAT_PCM_16,
                                                 audioconv_testing::Tone(48000, 1, 2.0), 0.5);
       },
       "cut off or damaged"},
  };
  for (const auto& broken_case : cases) {
    SCOPED_TRACE(broken_case.path);
    WriteMixedProject();
    ASSERT_TRUE(broken_case.make());
    WriteText(dat_, "old image");
    std::string errors;
    EXPECT_EQ(Build(&errors), kBuildProjectError);
    EXPECT_NE(errors.find("A sound file cannot be decoded: " + broken_case.path), std::string::npos)
        << errors;
    EXPECT_NE(errors.find(broken_case.reason), std::string::npos) << errors;
    EXPECT_FALSE(fs::exists(dat_));
    EXPECT_FALSE(fs::exists(workbench::SetupLogPath(dat_)));
    EXPECT_EQ(errors.find("work files kept"), std::string::npos) << errors;
  }
}

// A source that is there but cannot even be opened as sound: the build says it cannot be
// decoded and why, not that the file is missing.
TEST_F(HeadlessConvertedTest, DamagedSourceIsReportedAsUndecodable) {
  WriteMixedProject();
  const std::string music = (root_ / "song/voices/music.wav").string();
  WriteText(music, "RIFF\x10\x00\x00\x00WAVEjunkjunkjunk");
  std::string errors;
  EXPECT_EQ(Build(&errors), kBuildProjectError);
  EXPECT_NE(errors.find("A sound file cannot be decoded: " + music + " "), std::string::npos)
      << errors;
  EXPECT_EQ(errors.find("missing"), std::string::npos) << errors;
}

TEST_F(HeadlessBuildTest, MalformedProjectNamesTheLineAndRemovesAnOldImage) {
  WriteProject("eVOX10", "COUT[DAC]", "4-bit ADPCM");
  WriteText(project_, ReadText(project_) + "group 4 Level UnHoldable Non-Retrigger I00091\r\n");
  WriteText(dat_, "old image");
  std::string errors;
  EXPECT_EQ(Build(&errors), kBuildProjectError);
  EXPECT_NE(errors.find("line 12: group entry I0009 names no item"), std::string::npos) << errors;
  EXPECT_FALSE(fs::exists(dat_));
}

TEST_F(HeadlessBuildTest, MissingVoiceFileIsNamedAndNoImageIsLeft) {
  WriteProject("eVOX10", "COUT[DAC]", "4-bit ADPCM");
  fs::remove(root_ / "song/voices/bye.wav");
  std::string errors;
  EXPECT_EQ(Build(&errors), kBuildProjectError);
  EXPECT_NE(errors.find((root_ / "song/voices/bye.wav").string()), std::string::npos) << errors;
  EXPECT_FALSE(fs::exists(dat_));
}

// A 3000 Hz voice would play at 12,987 Hz (divider 333 kept as 77): refused before any tool
// runs, named with its rate and the chip's range, exit 2.
TEST_F(HeadlessBuildTest, VoiceAtARateTheChipCannotPlayIsRefused) {
  WriteProject("eVOX10", "COUT[DAC]", "4-bit ADPCM");
  WriteWave((root_ / "song/voices/bye.wav").string(), 3000, 2400);
  WriteText(dat_, "old image");
  std::string errors;
  EXPECT_EQ(Build(&errors), kBuildProjectError);
  EXPECT_NE(errors.find("Voice \"bye.wav\" (I0002) is 3000 Hz, a rate the chip cannot play (it "
                        "plays 3907 to 1000000 Hz); converted it would be 4000 Hz.\n"),
            std::string::npos)
      << errors;
  EXPECT_FALSE(fs::exists(dat_));
}

TEST_F(HeadlessBuildTest, FailingToolNamesItsLogKeepsTheWorkFolderAndLeavesNoImage) {
  WriteProject("eVOX10", "COUT[DAC]", "4-bit ADPCM");
  // A compiler that refuses the script.
  const fs::path qv7gen = folder_ / "bin" / "qv7gen";
  fs::remove(qv7gen);
  WriteText(qv7gen.string(), "#!/bin/sh\necho '*Error Line1: refused'\nexit 253\n");
  fs::permissions(qv7gen, fs::perms::owner_all);
  WriteText(dat_, "old image");
  std::string errors;
  EXPECT_EQ(Build(&errors), kBuildCompileFailed);
  EXPECT_NE(errors.find("Compile failed! qv7gen failed"), std::string::npos) << errors;
  const size_t log = errors.find("/temp/ToolOutput.log");
  ASSERT_NE(log, std::string::npos) << errors;
  const size_t start = errors.rfind(' ', log) + 1;
  const std::string log_path = errors.substr(start, log + 20 - start);
  EXPECT_TRUE(fs::exists(log_path)) << log_path;
  EXPECT_FALSE(fs::exists(dat_));
  EXPECT_FALSE(fs::exists(workbench::SetupLogPath(dat_)));
  fs::remove_all(fs::path(log_path).parent_path().parent_path());
}

// Catches "voxgen failed (result -4)" where the output folder simply does not exist.
TEST_F(HeadlessBuildTest, MissingOutputFolderSaysWhichFileCannotBeCreated) {
  WriteProject("eVOX10", "COUT[DAC]", "4-bit ADPCM");
  dat_ = (root_ / "nowhere" / "song.dat").string();
  std::string errors;
  EXPECT_EQ(Build(&errors), kBuildCompileFailed);
  EXPECT_EQ(errors.rfind("cannot create " + dat_ + "\n", 0), 0u) << errors;
  EXPECT_FALSE(fs::exists(root_ / "nowhere"));
}

TEST_F(HeadlessBuildTest, OutputThatWouldOverwriteTheProjectIsRefused) {
  WriteProject("eVOX10", "COUT[DAC]", "4-bit ADPCM");
  const std::string text = ReadText(project_);
  dat_ = project_;
  EXPECT_EQ(Build(), kBuildUsageError);
  dat_ = (root_ / "song" / "song.dat").string();
  fs::rename(project_, (root_ / "song" / "song.log"));
  project_ = (root_ / "song" / "song.log").string();
  EXPECT_EQ(Build(), kBuildUsageError);  // the setup log beside song.dat
  EXPECT_EQ(ReadText(project_), text);
}

// --out naming one of the project's voice files (itself, by a hard or symbolic link) is refused
// before anything is written: the voice keeps its bytes.
TEST_F(HeadlessBuildTest, OutputThatIsAVoiceFileIsRefused) {
  WriteProject("eVOX10", "COUT[DAC]", "4-bit ADPCM");
  const std::string voice = (root_ / "song/voices/hello.wav").string();
  const std::string bytes = ReadText(voice);
  fs::create_hard_link(voice, root_ / "out/hard.dat");
  fs::create_symlink(voice, root_ / "out/link.dat");
  for (const std::string& out :
       {voice, (root_ / "out/hard.dat").string(), (root_ / "out/link.dat").string()}) {
    dat_ = out;
    std::string errors;
    EXPECT_EQ(Build(&errors), kBuildUsageError) << out;
    EXPECT_EQ(errors,
              "the DAT file or its setup log would overwrite the voice file " + voice + "\n");
    EXPECT_EQ(ReadText(voice), bytes) << out;
  }
}

// What --out names when a build fails is removed only when it is a regular file there to be
// replaced: a device node or a pipe is refused as an output before anything runs, and a link
// stays a link with its target untouched.
TEST_F(HeadlessBuildTest, SpecialFileOrLinkAtTheOutputOutlivesAFailedBuild) {
  WriteProject("eVOX10", "COUT[DAC]", "4-bit ADPCM");
  fs::remove(root_ / "song/voices/bye.wav");  // the build fails
  const std::string target = (root_ / "out/target.dat").string();
  WriteText(target, "kept");
  struct Row {
    const char* name;
    fs::file_type type;
    int code;
  };
  for (const Row& row : {Row{"node", fs::file_type::character, kBuildUsageError},
                         Row{"pipe", fs::file_type::fifo, kBuildUsageError},
                         Row{"link.dat", fs::file_type::symlink, kBuildProjectError},
                         Row{"pipe-link", fs::file_type::symlink, kBuildUsageError}}) {
    dat_ = (root_ / "out" / row.name).string();
    if (row.type == fs::file_type::character &&
        mknod(dat_.c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0)
      continue;  // making a device node needs root
    if (row.type == fs::file_type::fifo) {
      ASSERT_EQ(mkfifo(dat_.c_str(), 0600), 0);
    }
    if (row.type == fs::file_type::symlink)
      fs::create_symlink(
          std::string(row.name) == "link.dat" ? target : (root_ / "out/pipe").string(), dat_);
    std::string errors;
    EXPECT_EQ(Build(&errors), row.code) << row.name << ": " << errors;
    EXPECT_EQ(fs::symlink_status(dat_).type(), row.type) << row.name;
    if (row.code == kBuildUsageError) {
      EXPECT_NE(errors.find("which is not a regular file"), std::string::npos) << errors;
    }
  }
  EXPECT_EQ(ReadText(target), "kept");
}

// Catches "qv7gen failed (result -3)" for a work folder the voice script cannot name: the
// folder is refused by name and nothing runs.
TEST_F(HeadlessBuildTest, WorkFolderWithQuoteOrLineBreakIsRefused) {
  WriteProject("eVOX10", "COUT[DAC]", "4-bit ADPCM");
  for (const std::string name : {"say \"hi\"", "two\nlines"}) {
    const std::string work = (root_ / name).string();
    std::string errors;
    EXPECT_EQ(Build(&errors, work), kBuildUsageError) << errors;
    EXPECT_EQ(errors.rfind("--work " + work +
                               ": a folder whose path holds a double quote or a "
                               "line break cannot be named in the voice script",
                           0),
              0u)
        << errors;
    EXPECT_FALSE(fs::exists(work));
    EXPECT_FALSE(fs::exists(dat_));
  }
}

// A reused work folder: the tools' console log holds this build's output only, not every
// earlier build's.
TEST_F(HeadlessBuildTest, ReusedWorkFolderStartsTheToolOutputLogAfresh) {
  WriteProject("eVOX10", "COUT[DAC]", "4-bit ADPCM");
  const std::string work = (root_ / "work").string();
  const std::string log = work + "/temp/ToolOutput.log";
  WriteText(log, "output of an earlier build\n");
  std::string errors;
  ASSERT_EQ(Build(&errors, work), kBuildSucceeded) << errors;
  const std::string first = ReadText(log);
  EXPECT_EQ(first.find("earlier build"), std::string::npos);
  ASSERT_EQ(Build(&errors, work), kBuildSucceeded) << errors;
  EXPECT_EQ(ReadText(log).size(), first.size());
}

// The image fits on the output disk but its setup log does not: the build must fail (never
// "built" with a cut log) and leave neither the image nor a partial log there.
TEST_F(HeadlessBuildTest, FullOutputDiskFailsTheBuildAndLeavesNoPartialFiles) {
  WriteProject("eVOX10", "COUT[DAC]", "4-bit ADPCM");
  toolio_testing::SmallDisk roomy(8 << 20);
  if (!roomy.Mounted())
    GTEST_SKIP() << roomy.SkipReason();
  // What the image takes on such a disk, from a build with room to spare.
  dat_ = (roomy.Path() / "song.dat").string();
  std::string errors;
  const std::string work = (root_ / "work").string();
  ASSERT_EQ(Build(&errors, work), kBuildSucceeded) << errors;
  struct stat image {};
  ASSERT_EQ(::stat(dat_.c_str(), &image), 0);
  const size_t image_bytes = static_cast<size_t>(image.st_blocks) * 512;

  toolio_testing::SmallDisk disk(image_bytes + (256 << 10));
  disk.Fill(image_bytes);
  dat_ = (disk.Path() / "song.dat").string();
  EXPECT_EQ(Build(&errors, work), kBuildCompileFailed) << errors;
  EXPECT_NE(errors.find("Compile failed!"), std::string::npos) << errors;
  EXPECT_EQ(disk.Names(), std::vector<std::string>{});
}

// The program itself: no window, no single-instance lock, a work folder per build.
TEST_F(HeadlessBuildTest, TwoProgramBuildsRunSideBySideWhileAWindowHoldsTheLock) {
  const std::string program = std::string(KIT_DIR) + "/Velmora_Sound_Compiler";
  ASSERT_TRUE(fs::exists(program)) << "the workbench is not built";
  WriteProject("eVOX10", "COUT[DAC]", "5-bit u-Law");
  SingleInstance window_lock;
  const auto run = [&](const std::string& out) {
    QProcess process;
    process.setProgram(QString::fromStdString(program));
    process.setArguments(
        {"--build", QString::fromStdString(project_), "--out", QString::fromStdString(out)});
    process.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    process.start();
    process.waitForFinished(120000);
    return std::make_pair(process.exitCode(), process.readAllStandardError().toStdString());
  };
  const std::string first = (root_ / "out/first.dat").string();
  const std::string second = (root_ / "out/second.dat").string();
  auto other = std::async(std::launch::async, run, second);
  const auto [first_code, first_errors] = run(first);
  const auto [second_code, second_errors] = other.get();
  EXPECT_EQ(first_code, 0) << first_errors;
  EXPECT_EQ(second_code, 0) << second_errors;
  EXPECT_EQ(ReadText(first), ReadText(second));
  EXPECT_FALSE(ReadText(first).empty());

  QProcess help;
  help.start(QString::fromStdString(program), {"--help"});
  help.waitForFinished(30000);
  EXPECT_EQ(help.exitCode(), 0);
  EXPECT_TRUE(help.readAllStandardOutput().contains("--build PROJECT"));
}

}  // namespace
}  // namespace workbench
