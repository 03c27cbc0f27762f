// The converter end to end on files made here with libsndfile: every format it reads, the
// exact sample count, trimming, normalisation, determinism and every kind of bad input.
#include "audioconv/audio_conversion.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "sound_files.h"
#include "wavefile/canonical_wave.h"

namespace audioconv {
namespace {

namespace fs = std::filesystem;
using audioconv_testing::Signal;
using audioconv_testing::Tone;
using audioconv_testing::WriteSound;

constexpr int kWav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;

// Level of an 8-bit sample around silence (128), in steps.
int Level(std::uint8_t sample) { return static_cast<int>(sample) - 128; }

double RmsSteps(const std::vector<std::uint8_t>& samples) {
  double sum = 0;
  for (std::uint8_t sample : samples)
    sum += Level(sample) * Level(sample);
  return std::sqrt(sum / static_cast<double>(samples.size()));
}

int PeakSteps(const std::vector<std::uint8_t>& samples) {
  int peak = 0;
  for (std::uint8_t sample : samples)
    peak = std::max(peak, std::abs(Level(sample)));
  return peak;
}

// Upward crossings of the middle: one per period of a tone.
int RisingCrossings(const std::vector<std::uint8_t>& samples) {
  int crossings = 0;
  for (size_t i = 1; i < samples.size(); ++i)
    crossings += Level(samples[i - 1]) < 0 && Level(samples[i]) >= 0;
  return crossings;
}

Settings Rounding() {
  Settings settings;
  settings.dither = false;
  return settings;
}

struct FormatCase {
  const char* name;
  const char* extension;
  int format;
  int channels;
  int rate_hz;
};

class EveryFormat : public testing::TestWithParam<FormatCase> {
 protected:
  audioconv_testing::TempFolder folder_;
};

// Catches a format libsndfile reads here but the converter refuses or misreads (wrong scale for
// 24-bit or float, channels taken as frames, an extensible header read as something else), and
// a sample count promised from the header that the conversion does not keep.
TEST_P(EveryFormat, ConvertsAOneKilohertzToneAtItsLevel) {
  const FormatCase& format = GetParam();
  const std::string path = folder_.File(std::string("tone.") + format.extension);
  ASSERT_TRUE(WriteSound(path, format.format, Tone(format.rate_hz, format.channels, 0.5)))
      << sf_strerror(nullptr);

  Probe probe = ProbeSource(path);
  ASSERT_EQ(probe.failure, Failure::kNone) << probe.message;
  EXPECT_EQ(probe.info.channels, format.channels);
  EXPECT_EQ(probe.info.rate_hz, format.rate_hz);

  MemoryConversion conversion = ConvertToMemory(path, Settings{});
  ASSERT_TRUE(conversion.report.Ok()) << conversion.report.message;
  EXPECT_EQ(std::optional<std::int64_t>(conversion.samples.size()),
            ConvertedSampleCount(probe.info, Settings{}));
  const SampleCount count = CountConvertedSamples(path, Settings{});
  EXPECT_EQ(count.samples, static_cast<std::int64_t>(conversion.samples.size()));
  EXPECT_FALSE(count.decoded);
  EXPECT_EQ(conversion.report.samples, static_cast<std::int64_t>(conversion.samples.size()));
  // 0.5 s at 8000 Hz; lossy codecs keep the length too, as libsndfile reports it.
  EXPECT_NEAR(conversion.samples.size(), 4000.0, 2.0);
  // A sine of amplitude 0.5 is 64 steps peak, 45.25 RMS; 500 periods in 0.5 s.
  EXPECT_NEAR(RmsSteps(conversion.samples), 45.25, 2.5);
  EXPECT_NEAR(RisingCrossings(conversion.samples), 500, 3);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, EveryFormat,
    testing::Values(
        FormatCase{"Wav16Stereo", "wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 44100},
        FormatCase{"Wav24Mono", "wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, 48000},
        FormatCase{"WavFloatStereo", "wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 44100},
        FormatCase{"WavExtensibleStereo", "wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 2, 48000},
        FormatCase{"WavUnsigned8Mono", "wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, 11025},
        FormatCase{"Aiff16Stereo", "aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 2, 22050},
        FormatCase{"Flac24Stereo", "flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 2, 96000},
        FormatCase{"OggVorbisStereo", "ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 44100},
        FormatCase{"OpusStereo", "opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 2, 48000},
        FormatCase{"Mp3Stereo", "mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 2, 44100},
        FormatCase{"Mp3Mono", "mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 1, 22050}),
    [](const auto& info) { return std::string(info.param.name); });

class ConversionTest : public testing::Test {
 protected:
  std::string Write(const std::string& name, const Signal& signal, int format = kWav16) {
    std::string path = folder_.File(name);
    EXPECT_TRUE(WriteSound(path, format, signal)) << name;
    return path;
  }

  audioconv_testing::TempFolder folder_;
};

// Catches a mixdown that sums the channels or takes the first one instead of their mean.
TEST_F(ConversionTest, MixdownIsTheMeanOfTheChannels) {
  Signal signal = Tone(8000, 3, 0.5);
  signal.sample = [](std::int64_t frame, int channel) {
    const double wave = std::sin(2.0 * std::numbers::pi * 1000.0 * frame / 8000.0);
    const double weights[] = {0.6, -0.2, 0.2};  // mean 0.2
    return weights[channel] * wave;
  };
  MemoryConversion conversion =
      ConvertToMemory(Write("three.wav", signal, SF_FORMAT_WAV | SF_FORMAT_FLOAT), Rounding());
  ASSERT_TRUE(conversion.report.Ok()) << conversion.report.message;
  EXPECT_NEAR(RmsSteps(conversion.samples), 0.2 * 128 / std::sqrt(2.0), 1.0);
}

// Catches a count formula that truncates or rounds differently from what libsoxr produces,
// including odd rates, a single frame and rates above and below the source's.
TEST_F(ConversionTest, SampleCountFromTheHeaderMatchesTheConversion) {
  struct Case {
    int source_rate;
    std::int64_t frames;
    int rate;
  };
  const Case cases[] = {{44100, 44101, 8000}, {48000, 1, 8000},     {22050, 12345, 4000},
                        {8000, 8000, 8000},   {11025, 3, 32000},    {96000, 99999, 11025},
                        {7999, 1001, 32000},  {16000, 16001, 8000}, {44100, 29, 4001}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.source_rate) + " Hz, " + std::to_string(c.frames) +
                 " frames to " + std::to_string(c.rate) + " Hz");
    Signal signal = Tone(c.source_rate, 2, 0.0);
    signal.frames = c.frames;
    const std::string path = Write("count.wav", signal);
    Probe probe = ProbeSource(path);
    ASSERT_EQ(probe.failure, Failure::kNone) << probe.message;
    EXPECT_EQ(probe.info.frames, c.frames);
    Settings settings;
    settings.rate_hz = c.rate;
    MemoryConversion conversion = ConvertToMemory(path, settings);
    ASSERT_TRUE(conversion.report.Ok()) << conversion.report.message;
    EXPECT_EQ(ConvertedSampleCount(probe.info, settings),
              static_cast<std::int64_t>(conversion.samples.size()));
    EXPECT_EQ(
        static_cast<std::int64_t>(conversion.samples.size()),
        static_cast<std::int64_t>(std::floor(double(c.frames) * c.rate / c.source_rate + 0.5)));
  }
}

// Catches dither that is seeded from the clock or the address space, or rounding that dithers.
TEST_F(ConversionTest, SameFileAndSettingsGiveTheSameBytes) {
  const std::string path = Write("music.wav", Tone(44100, 2, 1.0, 441.0, 0.3));
  MemoryConversion first = ConvertToMemory(path, Settings{});
  MemoryConversion second = ConvertToMemory(path, Settings{});
  ASSERT_TRUE(first.report.Ok()) << first.report.message;
  EXPECT_EQ(first.samples, second.samples);

  MemoryConversion rounded = ConvertToMemory(path, Rounding());
  ASSERT_TRUE(rounded.report.Ok());
  EXPECT_NE(rounded.samples, first.samples);
  EXPECT_EQ(rounded.samples, ConvertToMemory(path, Rounding()).samples);

  // Bytes in memory go through the same decoder as the file.
  const std::string bytes = audioconv_testing::ReadBytes(path);
  MemoryConversion from_bytes = ConvertBytesToMemory(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), "music",
      Settings{});
  EXPECT_EQ(from_bytes.samples, first.samples);
}

// The kit's own voice files go through unchanged at their own rate, dither or not. Catches a
// resampler that filters at a ratio of one, a scale that is off by a step, and dither added to
// samples that need no requantising.
TEST_F(ConversionTest, EightBitMonoAtItsOwnRateKeepsItsBytes) {
  std::vector<std::uint8_t> samples;
  for (int i = 0; i < 5000; ++i)
    samples.push_back(static_cast<std::uint8_t>(i < 1000 ? 128 : (i * 37) % 256));
  const auto header =
      wavefile::CanonicalWaveHeader(static_cast<std::uint32_t>(samples.size()), 11025);
  const std::string path = folder_.File("voice.wav");
  audioconv_testing::WriteBytes(path, std::string(header.begin(), header.end()) +
                                          std::string(samples.begin(), samples.end()));
  Settings settings;
  settings.rate_hz = 11025;
  EXPECT_EQ(ConvertToMemory(path, settings).samples, samples);
  settings.dither = false;
  EXPECT_EQ(ConvertToMemory(path, settings).samples, samples);
}

// Silence around a tone: 0.3 s of noise at -60 dBFS, 0.5 s of tone, 0.2 s of zeros, at the
// output rate so that frames map one to one. Catches a trim that compares with zero instead of
// the level, cuts into the tone, or keeps the tail.
TEST_F(ConversionTest, TrimCutsLeadingAndTrailingQuietSamples) {
  Signal signal{8000, 2, 8000, nullptr};
  signal.sample = [](std::int64_t frame, int channel) {
    if (frame < 2400)
      return ((frame * 7 + channel) % 3 - 1) * 0.001;
    if (frame < 6400)
      return 0.5 * std::cos(2.0 * std::numbers::pi * 500.0 * (frame - 2400) / 8000.0);
    return 0.0;
  };
  const std::string path = Write("padded.wav", signal, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  Settings settings;
  settings.trim_db = -40.0;
  EXPECT_EQ(ConvertedSampleCount(ProbeSource(path).info, settings), std::nullopt);
  MemoryConversion trimmed = ConvertToMemory(path, settings);
  ASSERT_TRUE(trimmed.report.Ok()) << trimmed.report.message;
  EXPECT_EQ(trimmed.samples.size(), 4000u);
  EXPECT_EQ(CountConvertedSamples(path, settings).samples, 4000);

  // Below the noise, only the zeros at the end go.
  settings.trim_db = -70.0;
  EXPECT_EQ(ConvertToMemory(path, settings).samples.size(), 6400u);
  EXPECT_EQ(CountConvertedSamples(path, settings).samples, 6400);

  // At another rate the count follows the cut.
  settings.rate_hz = 11025;
  EXPECT_EQ(CountConvertedSamples(path, settings).samples,
            static_cast<std::int64_t>(ConvertToMemory(path, settings).samples.size()));

  settings.trim_db = -3.0;  // the tone peaks at -6 dBFS
  MemoryConversion nothing = ConvertToMemory(path, settings);
  EXPECT_EQ(nothing.report.failure, Failure::kSourceUnusable);
  EXPECT_NE(nothing.report.message.find(path), std::string::npos) << nothing.report.message;
  EXPECT_NE(nothing.report.message.find("trim level of -3 dB"), std::string::npos);
  EXPECT_EQ(CountConvertedSamples(path, settings).failure, Failure::kSourceUnusable);
}

// Catches a peak measured before resampling or a gain applied the wrong way round.
TEST_F(ConversionTest, PeakNormalisationReachesTheLevel) {
  const std::string path = Write("quiet.wav", Tone(44100, 2, 0.5, 440.0, 0.125));
  for (double target : {-6.0, -1.0, -20.0}) {
    Settings settings = Rounding();
    settings.normalisation = Normalisation::kPeak;
    settings.target_db = target;
    MemoryConversion conversion = ConvertToMemory(path, settings);
    ASSERT_TRUE(conversion.report.Ok()) << conversion.report.message;
    EXPECT_NEAR(PeakSteps(conversion.samples), 128 * std::pow(10.0, target / 20), 1.0) << target;
    EXPECT_NEAR(conversion.report.gain_db, target + 18.06, 0.2) << target;
    EXPECT_EQ(conversion.report.clipped, 0);
  }
}

double LoudnessOf(const std::vector<std::uint8_t>& samples, int rate_hz) {
  ebur128_state* state = ebur128_init(1, rate_hz, EBUR128_MODE_I);
  std::vector<double> levels;
  for (std::uint8_t sample : samples)
    levels.push_back(Level(sample) / 128.0);
  ebur128_add_frames_double(state, levels.data(), levels.size());
  double loudness = 0;
  ebur128_loudness_global(state, &loudness);
  ebur128_destroy(&state);
  return loudness;
}

// Catches a loudness taken from the source rather than what is written, or a sign error.
TEST_F(ConversionTest, LoudnessNormalisationReachesTheTarget) {
  Signal signal = Tone(48000, 2, 3.0, 300.0, 0.05);
  const auto tone = signal.sample;
  // Louder in the middle, so gating matters.
  signal.sample = [tone](std::int64_t frame, int channel) {
    return tone(frame, channel) * (frame > 48000 && frame < 96000 ? 4.0 : 1.0);
  };
  const std::string path = Write("speech.wav", signal);
  for (double target : {-23.0, -16.0}) {
    Settings settings;
    settings.normalisation = Normalisation::kLoudness;
    settings.target_db = target;
    settings.rate_hz = 16000;
    MemoryConversion conversion = ConvertToMemory(path, settings);
    ASSERT_TRUE(conversion.report.Ok()) << conversion.report.message;
    EXPECT_NEAR(LoudnessOf(conversion.samples, 16000), target, 0.3) << target;
  }

  Settings settings;
  settings.normalisation = Normalisation::kLoudness;
  settings.target_db = -23.0;
  MemoryConversion too_short = ConvertToMemory(Write("blip.wav", Tone(44100, 1, 0.2)), settings);
  EXPECT_EQ(too_short.report.failure, Failure::kSourceUnusable);
  EXPECT_NE(too_short.report.message.find("blip.wav is too short"), std::string::npos)
      << too_short.report.message;
}

// Every file the converter must refuse, made by `make` into `path`, and a word of the reason.
struct BadInput {
  const char* name;
  std::function<void(const std::string& path)> make;
  const char* reason;
};

void WriteCutFile(const std::string& path, int format) {
  ASSERT_TRUE(audioconv_testing::WriteCutSound(path, format, Tone(48000, 2, 1.0), 0.6));
}

void WriteFloatWith(const std::string& path, float odd_sample) {
  Signal signal = Tone(44100, 2, 0.1);
  signal.sample = [odd_sample](std::int64_t frame, int channel) {
    return frame == 1000 && channel == 1 ? odd_sample : 0.25;
  };
  ASSERT_TRUE(WriteSound(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, signal));
}

const BadInput kBadInputs[] = {
    {"Missing", [](const std::string&) {}, "cannot be opened"},
    {"Folder", [](const std::string& path) { fs::create_directory(path); }, "not a regular file"},
    {"Empty", [](const std::string& path) { audioconv_testing::WriteBytes(path, ""); }, "is empty"},
    {"Text",
     [](const std::string& path) { audioconv_testing::WriteBytes(path, "just some words\n"); },
     "not a sound file"},
    {"HeaderOnly",
     [](const std::string& path) { ASSERT_TRUE(WriteSound(path, kWav16, Tone(8000, 1, 0.0))); },
     "holds no samples"},
    {"CutWav", [](const std::string& path) { WriteCutFile(path, kWav16); }, "is cut off"},
    {"CutAiff",
     [](const std::string& path) { WriteCutFile(path, SF_FORMAT_AIFF | SF_FORMAT_PCM_16); },
     "is cut off"},
    {"CutFlac",
     [](const std::string& path) { WriteCutFile(path, SF_FORMAT_FLAC | SF_FORMAT_PCM_16); },
     "cut off or damaged"},
    {"CutOgg",
     [](const std::string& path) { WriteCutFile(path, SF_FORMAT_OGG | SF_FORMAT_VORBIS); },
     "does not tell its length"},
    {"CutOpus", [](const std::string& path) { WriteCutFile(path, SF_FORMAT_OGG | SF_FORMAT_OPUS); },
     "does not tell its length"},
    {"CutMp3",
     [](const std::string& path) { WriteCutFile(path, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III); },
     "cut off"},
    {"SixtyFiveChannels",
     [](const std::string& path) { ASSERT_TRUE(WriteSound(path, kWav16, Tone(8000, 65, 0.1))); },
     "65 channels"},
    {"NotANumber", [](const std::string& path) { WriteFloatWith(path, std::nanf("")); },
     "not a finite number (frame 1000)"},
    {"Infinity", [](const std::string& path) { WriteFloatWith(path, INFINITY); },
     "not a finite number (frame 1000)"},
    {"DamagedFlac",
     [](const std::string& path) {
       ASSERT_TRUE(
           WriteSound(path + ".whole", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, Tone(44100, 2, 1.0)));
       std::string bytes = audioconv_testing::ReadBytes(path + ".whole");
       for (size_t i = bytes.size() / 3; i < bytes.size() / 3 + 4000; ++i)
         bytes[i] = static_cast<char>(i * 37);
       audioconv_testing::WriteBytes(path, bytes);
     },
     "damaged"},
};

class BadInputs : public testing::TestWithParam<BadInput> {
 protected:
  audioconv_testing::TempFolder folder_;
};

// Catches a bad file that is converted anyway (a cut file losing its end in silence, a NaN
// turned into noise), a message that does not name the file, and a destination written or
// harmed by a failed conversion.
TEST_P(BadInputs, AreRefusedNamingTheFileAndWriteNothing) {
  const std::string path = folder_.File(std::string("input-") + GetParam().name);
  GetParam().make(path);
  if (testing::Test::HasFatalFailure())
    return;
  MemoryConversion conversion = ConvertToMemory(path, Settings{});
  EXPECT_EQ(conversion.report.failure, Failure::kSourceUnusable);
  EXPECT_TRUE(conversion.samples.empty());
  EXPECT_NE(conversion.report.message.find(path), std::string::npos) << conversion.report.message;
  EXPECT_NE(conversion.report.message.find(GetParam().reason), std::string::npos)
      << conversion.report.message;
  // Checked before the conversion runs, for the same reason.
  const Probe check = CheckSource(path);
  EXPECT_EQ(check.failure, Failure::kSourceUnusable);
  EXPECT_EQ(check.message, conversion.report.message);

  const std::string fresh = folder_.File("fresh.wav");
  const std::string kept = folder_.File("kept.wav");
  audioconv_testing::WriteBytes(kept, "old content");
  EXPECT_EQ(ConvertToWaveFile(path, fresh, Settings{}).failure, Failure::kSourceUnusable);
  EXPECT_EQ(ConvertToWaveFile(path, kept, Settings{}).failure, Failure::kSourceUnusable);
  EXPECT_FALSE(fs::exists(fresh));
  EXPECT_EQ(audioconv_testing::ReadBytes(kept), "old content");
  for (const auto& entry : fs::directory_iterator(folder_.Path()))
    EXPECT_EQ(entry.path().filename().string().find(".fresh"), std::string::npos) << entry.path();
}

INSTANTIATE_TEST_SUITE_P(Files, BadInputs, testing::ValuesIn(kBadInputs),
                         [](const auto& info) { return std::string(info.param.name); });

// Catches a header with a wrong size or rate, a file that differs from the memory conversion,
// a missing pad byte after an odd sample count (11029 Hz gives 2757 samples) and a destination
// that is half written when it cannot be created.
TEST_F(ConversionTest, WritesACanonicalWaveFile) {
  const std::string source =
      Write("in.flac", Tone(48000, 2, 0.25), SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
  Settings settings;
  for (const int rate_hz : {11025, 11029}) {
    settings.rate_hz = rate_hz;
    const std::string destination = folder_.File("out.wav");
    ConversionReport report = ConvertToWaveFile(source, destination, settings);
    ASSERT_TRUE(report.Ok()) << report.message;
    const std::string file = audioconv_testing::ReadBytes(destination);
    const std::vector<std::uint8_t> samples = ConvertToMemory(source, settings).samples;
    EXPECT_EQ(samples.size() % 2, rate_hz == 11025 ? 0u : 1u);
    const std::vector<std::uint8_t> expected =
        wavefile::CanonicalWaveBytes(samples, static_cast<std::uint32_t>(rate_hz));
    EXPECT_EQ(file, std::string(expected.begin(), expected.end())) << rate_hz;
  }

  ConversionReport unwritable =
      ConvertToWaveFile(source, folder_.File("no-such-folder/out.wav"), settings);
  EXPECT_EQ(unwritable.failure, Failure::kOutputUnwritable);
  EXPECT_NE(unwritable.message.find("no-such-folder/out.wav"), std::string::npos);
}

// Catches a range check that lets a rate or level through that the rest cannot honour.
TEST(SettingsCheck, RefusesValuesOutOfRange) {
  auto with = [](auto change) {
    Settings settings;
    change(settings);
    return CheckSettings(settings);
  };
  EXPECT_EQ(with([](Settings&) {}), "");
  EXPECT_EQ(with([](Settings& s) { s.rate_hz = 4000; }), "");
  EXPECT_EQ(with([](Settings& s) { s.rate_hz = 32000; }), "");
  EXPECT_NE(with([](Settings& s) { s.rate_hz = 3999; }), "");
  EXPECT_NE(with([](Settings& s) { s.rate_hz = 32001; }), "");
  EXPECT_NE(with([](Settings& s) { s.trim_db = 0.0; }), "");
  EXPECT_NE(with([](Settings& s) { s.trim_db = -121.0; }), "");
  EXPECT_NE(with([](Settings& s) { s.trim_db = NAN; }), "");
  EXPECT_EQ(with([](Settings& s) { s.trim_db = -120.0; }), "");
  EXPECT_NE(with([](Settings& s) {
              s.normalisation = Normalisation::kPeak;
              s.target_db = 0.5;
            }),
            "");
  EXPECT_NE(with([](Settings& s) {
              s.normalisation = Normalisation::kLoudness;
              s.target_db = -61;
            }),
            "");
  Settings bad;
  bad.rate_hz = 100;
  EXPECT_EQ(ConvertToMemory("/nonexistent", bad).report.failure, Failure::kBadSettings);
}

}  // namespace
}  // namespace audioconv
