// Sound files that are not 8-bit mono WAV files: added as converted items whose rate and size
// are those of the converted voice, their settings edited in one step, and the cache of their
// converted files.
#include "core/converted_voice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <tuple>

#include "core/item_texts.h"
#include "core/project_editing.h"
#include "sound_files.h"
#include "testing/test_support.h"

namespace workbench {
namespace {

namespace fs = std::filesystem;
using audioconv_testing::Signal;
using audioconv_testing::Tone;
using audioconv_testing::WriteSound;

struct FormatCase {
  const char* name;
  const char* extension;
  int format;
  int channels;
  int rate_hz;
};

void PrintTo(const FormatCase& format, std::ostream* out) { *out << format.name; }

class AddSoundFileTest : public ::testing::TestWithParam<FormatCase> {
 public:
  testing::ScratchFolder folder;
  testing::ScriptedPrompts prompts;
  MessageCatalogue catalogue;
  VoiceProject project;
};

// Catches a Rate or Size (and so the memory gauge) taken from the source instead of the voice
// the chip gets: the size must be the sample count the conversion really produces.
TEST_P(AddSoundFileTest, BecomesAConvertedItemSizedAsItsConvertedVoice) {
  const FormatCase& format = GetParam();
  const std::string path = folder.File(std::string("voice.") + format.extension);
  ASSERT_TRUE(WriteSound(path, format.format, Tone(format.rate_hz, format.channels, 0.7)));
  ASSERT_EQ(AddWaveFiles(project, {path}, catalogue, prompts), 0u);
  EXPECT_TRUE(prompts.shown.empty());
  const VoiceItem& item = project.Item(0);
  ASSERT_TRUE(item.conversion);
  EXPECT_EQ(item.conversion->rate_hz, 8000);
  EXPECT_FALSE(item.conversion->trim_db);
  EXPECT_EQ(ItemNameText(item), fs::path(path).filename().string());
  EXPECT_EQ(ItemPathText(item), path);
  EXPECT_EQ(ItemRateText(item), "8000");
  EXPECT_EQ(ItemTypeText(project, item), "8-bit PCM");
  const audioconv::MemoryConversion converted = audioconv::ConvertToMemory(path, *item.conversion);
  ASSERT_TRUE(converted.report.Ok()) << converted.report.message;
  EXPECT_EQ(item.size, static_cast<int64_t>(converted.samples.size()));
  EXPECT_EQ(VoiceFileProblems(project), "");
}

// Catches a cut-off FLAC listed at the length its header promises and a cut-off MP3 refused
// as a wave file of the wrong kind without the decoder's reason.
TEST(AddCutSoundFileTest, IsRefusedWithTheDecodersReason) {
  testing::ScratchFolder folder;
  MessageCatalogue catalogue;
  for (const auto& [name, format, reason] :
       {std::tuple{"voice.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, "cut off or damaged"},
        std::tuple{"voice.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, "cut off"}}) {
    SCOPED_TRACE(name);
    const std::string path = folder.File(name);
    ASSERT_TRUE(audioconv_testing::WriteCutSound(path, format, Tone(44100, 2, 2.0), 0.5));
    VoiceProject project;
    testing::ScriptedPrompts prompts;
    EXPECT_EQ(AddWaveFiles(project, {path}, catalogue, prompts), std::nullopt);
    EXPECT_TRUE(project.Items().empty());
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].caption, "Add File Error!");
    const std::string& text = prompts.shown[0].text;
    EXPECT_TRUE(
        text.starts_with("File\"" + std::string(name) + "\"is not a 8-bit mono wave file!\n"))
        << text;
    EXPECT_NE(text.find(path), std::string::npos) << text;
    EXPECT_NE(text.find(reason), std::string::npos) << text;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, AddSoundFileTest,
    ::testing::Values(
        FormatCase{"Wav16Stereo", "wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100},
        FormatCase{"Wav16Mono", "wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000},
        FormatCase{"Wav8Stereo", "wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 2, 8000},
        FormatCase{"Wav24Mono", "wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, 48000},
        FormatCase{"WavFloatStereo", "wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 44100},
        FormatCase{"WavExtensibleStereo", "wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 2, 48000},
        FormatCase{"Aiff16Stereo", "aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 2, 22050},
        FormatCase{"Flac24Stereo", "flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 2, 96000},
        FormatCase{"OggVorbisStereo", "ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 44100},
        FormatCase{"OpusStereo", "opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 2, 48000},
        FormatCase{"Mp3Stereo", "mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 2, 44100}),
    [](const auto& info) { return std::string(info.param.name); });

class ConvertedVoiceTest : public ::testing::Test {
 public:
  void SetUp() override {
    // A second of silence, a second of tone, a second of silence, in stereo at 44.1 kHz.
    Signal padded = Tone(44100, 2, 3.0);
    padded.sample = [tone = padded.sample](std::int64_t frame, int channel) {
      return frame >= 44100 && frame < 88200 ? tone(frame, channel) : 0.0;
    };
    source = folder.File("padded.flac");
    ASSERT_TRUE(WriteSound(source, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, padded));
    ASSERT_EQ(AddWaveFiles(project, {source}, catalogue, prompts), 0u);
  }

  testing::ScratchFolder folder;
  testing::ScriptedPrompts prompts;
  MessageCatalogue catalogue;
  VoiceProject project;
  std::string source;
};

// Catches a plain 8-bit mono WAV file that is converted (its bytes would change) and a trimmed
// item sized from the header alone.
TEST_F(ConvertedVoiceTest, EightBitMonoStaysAsItIsAndTrimmingResizesFromTheSamples) {
  testing::WriteWave(folder.File("plain.wav"), 11025, 3000);
  AddWaveFiles(project, {folder.File("plain.wav")}, catalogue, prompts);
  EXPECT_FALSE(project.Item(1).conversion);
  EXPECT_EQ(ItemRateText(project.Item(1)), "11025");
  EXPECT_EQ(project.Item(1).size, 3000);
  EXPECT_EQ(project.Item(0).size, 24000);

  audioconv::Settings settings = *project.Item(0).conversion;
  settings.rate_hz = 16000;
  settings.trim_db = -40.0;
  ASSERT_EQ(SetItemConversion(project, 0, settings), "");
  EXPECT_EQ(ItemRateText(project.Item(0)), "16000");
  EXPECT_NEAR(static_cast<double>(project.Item(0).size), 16000.0, 20.0);
  EXPECT_EQ(project.Item(0).size,
            static_cast<int64_t>(audioconv::ConvertToMemory(source, settings).samples.size()));
}

// Catches an edit that half-applies bad settings, and a compressed re-type or format change
// that reads the source's header as if it were an 8-bit WAV file.
TEST_F(ConvertedVoiceTest, BadSettingsChangeNothingAndRetypingKeepsTheConvertedCount) {
  const VoiceItem before = project.Item(0);
  audioconv::Settings bad = *before.conversion;
  for (int rate : {3999, 32001}) {
    bad.rate_hz = rate;
    EXPECT_NE(SetItemConversion(project, 0, bad), "");
  }
  bad.rate_hz = 8000;
  bad.normalisation = audioconv::Normalisation::kPeak;
  bad.target_db = std::numeric_limits<double>::quiet_NaN();
  EXPECT_NE(SetItemConversion(project, 0, bad), "");
  EXPECT_EQ(project.Item(0).conversion->rate_hz, before.conversion->rate_hz);
  EXPECT_EQ(project.Item(0).size, before.size);

  ASSERT_EQ(EditItem(project, 0), EditOutcome::kRetyped);
  EXPECT_EQ(project.Item(0).size, VoiceSizeFor(VoiceKind::kCompressed, 0, 24000));
  project.SetCompression(1, [](const std::string&) { return 0u; });
  EXPECT_EQ(project.Item(0).size, VoiceSizeFor(VoiceKind::kCompressed, 1, 24000));
}

// Catches a cache that converts an unchanged source again, or hands out an old conversion after
// the settings or the source's content changed.
TEST_F(ConvertedVoiceTest, CacheConvertsOncePerContentAndSettings) {
  const std::string cache = folder.File("temp/converted");
  fs::create_directories(folder.File("temp"));
  const VoiceFile first = PrepareVoiceFile(project.Item(0), cache);
  ASSERT_EQ(first.error, "");
  EXPECT_TRUE(first.converted);
  EXPECT_EQ(fs::path(first.path).parent_path(), fs::path(cache));
  EXPECT_EQ(testing::ReadText(first.path).size(), 44u + 24000u);
  const auto old_time = fs::last_write_time(first.path) - std::chrono::hours(1);
  fs::last_write_time(first.path, old_time);

  const VoiceFile again = PrepareVoiceFile(project.Item(0), cache);
  EXPECT_FALSE(again.converted);
  EXPECT_EQ(again.path, first.path);
  EXPECT_EQ(fs::last_write_time(first.path), old_time);

  VoiceItem other_rate = project.Item(0);
  other_rate.conversion->rate_hz = 8001;
  EXPECT_NE(PrepareVoiceFile(other_rate, cache).path, first.path);
  ASSERT_TRUE(WriteSound(source, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, Tone(44100, 2, 3.0, 440.0)));
  const VoiceFile changed = PrepareVoiceFile(project.Item(0), cache);
  EXPECT_TRUE(changed.converted);
  EXPECT_NE(changed.path, first.path);
}

// Catches a bad source that leaves a cache file behind or fails without naming itself.
TEST_F(ConvertedVoiceTest, SourceThatCannotBeConvertedIsNamedAndLeavesNoFile) {
  Signal broken = Tone(8000, 1, 0.5);
  broken.sample = [](std::int64_t frame, int) {
    return frame == 1000 ? std::numeric_limits<double>::quiet_NaN() : 0.25;
  };
  const std::string nan_file = folder.File("nan.wav");
  ASSERT_TRUE(WriteSound(nan_file, SF_FORMAT_WAV | SF_FORMAT_FLOAT, Tone(8000, 1, 0.5)));
  ASSERT_EQ(AddWaveFiles(project, {nan_file}, catalogue, prompts), 1u);
  // Broken after it was added, as Add refuses it.
  ASSERT_TRUE(WriteSound(nan_file, SF_FORMAT_WAV | SF_FORMAT_FLOAT, broken));
  const std::string cache = folder.File("converted");
  const VoiceFiles files = PrepareVoiceFiles(project, cache);
  EXPECT_NE(files.error.find(nan_file), std::string::npos) << files.error;
  EXPECT_EQ(files.converted, 1);  // the good one before it
  EXPECT_EQ(std::distance(fs::directory_iterator(cache), fs::directory_iterator()), 1);
}

// Catches progress that counts plain WAV items as conversions or skips one, and a stop that
// still converts the voices after it.
TEST_F(ConvertedVoiceTest, EachConversionIsAnnouncedInOrderAndAStopConvertsNoMore) {
  testing::WriteWave(folder.File("plain.wav"), 8000, 100);
  const std::string second = folder.File("second.flac");
  ASSERT_TRUE(WriteSound(second, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, Tone(22050, 1, 0.5)));
  ASSERT_EQ(AddWaveFiles(project, {folder.File("plain.wav"), second}, catalogue, prompts), 2u);
  ASSERT_TRUE(prompts.shown.empty());
  const std::string cache = folder.File("converted");
  std::vector<std::pair<int, int>> announced;
  const VoiceFiles all = PrepareVoiceFiles(project, cache, [&](int voice, int voices) {
    announced.emplace_back(voice, voices);
    return true;
  });
  EXPECT_FALSE(all.stopped);
  EXPECT_EQ(all.converted, 2);
  EXPECT_EQ(announced, (std::vector<std::pair<int, int>>{{0, 2}, {1, 2}}));

  fs::remove_all(cache);
  announced.clear();
  const VoiceFiles stopped = PrepareVoiceFiles(project, cache, [&](int voice, int voices) {
    announced.emplace_back(voice, voices);
    return voice == 0;
  });
  EXPECT_TRUE(stopped.stopped);
  EXPECT_EQ(stopped.error, "");
  EXPECT_EQ(stopped.converted, 1);
  EXPECT_EQ(announced, (std::vector<std::pair<int, int>>{{0, 2}, {1, 2}}));
  EXPECT_EQ(std::distance(fs::directory_iterator(cache), fs::directory_iterator()), 1);
}

// Catches a preview that plays a converted item's source (not what the chip gets), or that
// loses the item behind the played file for "as the chip".
TEST_F(ConvertedVoiceTest, PreviewPlaysTheConvertedVoiceOfConvertedItemsOnly) {
  testing::WriteWave(folder.File("plain.wav"), 8000, 100);
  AddWaveFiles(project, {folder.File("plain.wav")}, catalogue, prompts);
  VoiceProject copy = project;
  std::string problems;
  const std::vector<std::string> files = UseConvertedVoices(
      copy, {source, folder.File("plain.wav"), source}, folder.File("converted"), problems);
  EXPECT_EQ(problems, "");
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0], PrepareVoiceFile(project.Item(0), folder.File("converted")).path);
  EXPECT_EQ(files[1], folder.File("plain.wav"));
  EXPECT_EQ(files[2], files[0]);
  EXPECT_EQ(copy.Item(0).path, files[0]);
  EXPECT_FALSE(copy.Item(0).conversion);

  std::filesystem::remove(source);
  copy = project;
  EXPECT_EQ(UseConvertedVoices(copy, {source}, folder.File("converted"), problems)[0], source);
  EXPECT_NE(problems.find(source), std::string::npos) << problems;
}

}  // namespace
}  // namespace workbench
