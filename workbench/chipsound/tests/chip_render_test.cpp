// Rendering as the chip: the decoded buffer is the source for PCM and the encoder's own
// reconstruction for ADPCM and EQ01, padded as the chip plays it; the entry's rate divider
// and playback rate; and the WAV reading with its refusals.
#include "chipsound/chip_render.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "chipdecode/adpcm_state.h"
#include "chipencode/encoders.h"
#include "riff_test_files.h"
#include "test_encodings.h"
#include "test_voices.h"

namespace workbench {
namespace {

namespace fs = std::filesystem;
using Samples = std::vector<std::uint8_t>;

Samples Render(const Samples& source, const ChipEncoding& encoding, std::int32_t rate = 8000) {
  ChipVoice voice;
  std::string error;
  EXPECT_TRUE(RenderAsChip(source, encoding, rate, voice, error)) << error;
  return voice.samples;
}

// The standard ADPCM encoder's prediction after each sample, then the pad code 0 of an odd
// count: computed from the encoder's state, not from the decoder under test.
Samples AdpcmReconstruction(const Samples& source) {
  chipencode::AdpcmEncoder encoder;
  Samples played;
  for (std::uint8_t sample : source) {
    encoder.Encode(sample);
    played.push_back(static_cast<std::uint8_t>(encoder.Predicted()));
  }
  if (source.size() % 2 != 0) {
    chipdecode::AdpcmState padding = encoder.State();
    played.push_back(chipdecode::ApplyAdpcmCode(padding, 0));
  }
  return played;
}

// Each sample through the encoder's own EQ01 tables, padded to whole blocks with code 16.
Samples Eq01Reconstruction(const Samples& source) {
  chipencode::Eq01Tables tables;
  EXPECT_EQ(chipencode::build_eq01_tables(5, 26, tables), 0);
  Samples played;
  for (std::uint8_t sample : source)
    played.push_back(tables.decode[tables.encode[sample]]);
  while (played.size() % 8 != 0)
    played.push_back(tables.decode[16]);
  return played;
}

std::size_t CountDifferences(const Samples& source, const Samples& decoded) {
  std::size_t differences = 0;
  for (std::size_t i = 0; i < source.size(); ++i)
    differences += source[i] != decoded[i] ? 1 : 0;
  return differences;
}

// The preview's promise: PCM plays the source; a lossy codec plays its reconstruction, which
// differs from the source for a real voice but matches it over a stretch the codec keeps
// exactly (silence at 128, which ADPCM holds after settling and EQ01 has as a level).
TEST(RenderAsChip, DecodedBufferIsSourceOrEncoderReconstruction) {
  const Samples source = testing::SpeechLikeVoice(3001, 7);  // odd, not a multiple of 8
  const std::size_t rest = source.size() / 2;                // 200 samples at 128 from here

  EXPECT_EQ(Render(source, kPcm), source);

  const Samples adpcm = Render(source, kAdpcm);
  EXPECT_EQ(adpcm, AdpcmReconstruction(source));
  const Samples eq01 = Render(source, kEq01);
  EXPECT_EQ(eq01, Eq01Reconstruction(source));

  for (const Samples* decoded : {&adpcm, &eq01}) {
    EXPECT_GT(CountDifferences(source, *decoded), source.size() / 4);
    // ADPCM needs a few samples to walk its prediction back to 128.
    for (std::size_t i = rest + 20; i < rest + 200; ++i)
      ASSERT_EQ((*decoded)[i], 128) << "sample " << i;
  }
}

// A voice built only of values the codec reproduces comes out unchanged (no spurious loss).
TEST(RenderAsChip, ExactValuesStayExact) {
  // EQ01's decode table values, each reproduced by its own code.
  const Samples levels = {0,   14,  36,  54,  69,  81,  91,  99,  105, 110, 115,
                          118, 121, 123, 125, 127, 128, 129, 131, 133, 136, 139,
                          143, 148, 154, 162, 172, 184, 199, 217, 241, 255};
  EXPECT_EQ(Render(levels, kEq01), levels);
  // Steps of exactly step * m + step / 2 at step 1: 128 -> 135 -> 128 -> 129.
  const Samples steps = {135, 128, 129, 129};
  EXPECT_EQ(Render(steps, kAdpcm), steps);
}

// "Best quality" plays the search's codes: never further from the source than the standard
// encoder, and closer on a real voice.
TEST(RenderAsChip, SearchEncoderIsNeverWorseThanStandard) {
  const Samples source = testing::SpeechLikeVoice(4000, 3);
  auto squared_error = [&source](const Samples& decoded) {
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < source.size(); ++i) {
      const int difference = decoded[i] - source[i];
      total += static_cast<std::uint64_t>(difference * difference);
    }
    return total;
  };
  const std::uint64_t standard = squared_error(Render(source, kAdpcm));
  const std::uint64_t searched = squared_error(Render(source, kAdpcmSearch));
  EXPECT_LT(searched, standard);
}

struct LengthCase {
  std::size_t source;
  ChipEncoding encoding;
  std::size_t played;
};

// Wrong padding would make the preview shorter or longer than the chip's voice.
TEST(RenderAsChip, PlaysTheEntrysSampleCount) {
  const LengthCase cases[] = {
      {0, kPcm, 0},   {1, kPcm, 1},  {0, kAdpcm, 0}, {1, kAdpcm, 2}, {2, kAdpcm, 2},
      {3, kAdpcm, 4}, {0, kEq01, 0}, {1, kEq01, 8},  {8, kEq01, 8},  {9, kEq01, 16},
  };
  for (const LengthCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.source << " samples, compression "
                                      << static_cast<int>(c.encoding.compression));
    const Samples played = Render(Samples(c.source, 200), c.encoding);
    ASSERT_EQ(played.size(), c.played);
    if (c.encoding.compression == ChipCompression::kEq01) {
      for (std::size_t i = c.source; i < c.played; ++i)
        EXPECT_EQ(played[i], 128) << "pad " << i;
    }
  }
}

struct RateCase {
  std::int32_t entry_rate;
  std::uint8_t divider;
  double playback_hz;
};

// The divider is an integer and one byte: rates are rounded, low rates wrap, as on the chip.
TEST(RenderAsChip, PlaybackRateFollowsTheEntrysDivider) {
  const RateCase cases[] = {
      {8000, 125, 8000.0},
      {16000, 62, 1000000.0 / 62},
      {11025, 90, 1000000.0 / 90},
      {3000, 77, 1000000.0 / 77},  // 333 kept to its low byte
      {0, 0, 0.0},
      {2000000, 0, 0.0},
      {-8000, 131, 1000000.0 / 131},
  };
  for (const RateCase& c : cases) {
    SCOPED_TRACE(c.entry_rate);
    ChipVoice voice;
    std::string error;
    ASSERT_TRUE(RenderAsChip(Samples{1, 2, 3}, kPcm, c.entry_rate, voice, error)) << error;
    EXPECT_EQ(voice.rate_divider, c.divider);
    EXPECT_DOUBLE_EQ(voice.playback_rate_hz, c.playback_hz);
  }
}

TEST(RenderSilence, PlaysItsLengthAt128AndRefusesNonsense) {
  ChipVoice voice;
  std::string error;
  ASSERT_TRUE(RenderSilence(800, 8000, voice, error)) << error;
  EXPECT_EQ(voice.samples, Samples(800, 128));
  EXPECT_EQ(voice.rate_divider, 125);
  for (std::int64_t length : {std::int64_t{0}, std::int64_t{-5}, std::int64_t{1} << 40}) {
    error.clear();
    EXPECT_FALSE(RenderSilence(length, 8000, voice, error)) << length;
    EXPECT_FALSE(error.empty());
  }
}

class VoiceFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("chipsound_render_" + std::to_string(::getpid()));
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path Write(const std::string& name, const std::string& bytes) {
    fs::path path = folder_ / name;
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<long>(bytes.size()));
    return path;
  }

  fs::path folder_;
};

// The kit's table of WAV layouts: every valid one gives its five samples, every other a reason.
TEST_F(VoiceFileTest, ReadsTheKitsWaveLayoutsAsQv7genDoes) {
  for (const wavefile::testing::RiffCase& c : wavefile::testing::RiffCases()) {
    SCOPED_TRACE(c.name);
    const fs::path path = Write(std::string(c.name) + ".wav", c.file);
    Samples samples;
    std::string error;
    VoiceFileStamp stamp;
    ASSERT_EQ(ReadVoiceSamples(path.string(), samples, error, &stamp), c.valid) << error;
    if (c.valid) {
      EXPECT_EQ(std::string(samples.begin(), samples.end()), wavefile::testing::kTestSamples);
      EXPECT_EQ(stamp.size, c.file.size());
    } else {
      EXPECT_NE(error.find(path.string()), std::string::npos) << error;
    }
  }
}

// Hostile or wrong inputs are refused with a reason; a FIFO must not block the reader.
TEST_F(VoiceFileTest, RefusesWhatQv7genRefuses) {
  using wavefile::testing::RiffBuilder;
  const std::string samples = "\x10\x20\x30\x40";
  const fs::path fifo = folder_ / "fifo.wav";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path refused[] = {
      folder_ / "missing.wav",
      folder_,
      fifo,
      Write("stereo.wav", RiffBuilder().Format(8000, 2, 8).Data(samples).Bytes()),
      Write("16bit.wav", RiffBuilder().Format(8000, 1, 16).Data(samples).Bytes()),
      Write("notriff.wav", "RIFX" + RiffBuilder().Format(8000).Data(samples).Bytes().substr(4)),
      Write("short.wav", "RIFF"),
      Write("huge.wav", RiffBuilder().Format(8000).Data(samples, 0xFFFFFFF0u).Bytes()),
  };
  for (const fs::path& path : refused) {
    SCOPED_TRACE(path.filename().string());
    Samples read;
    std::string error;
    ChipVoice voice;
    EXPECT_FALSE(ReadVoiceSamples(path.string(), read, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(RenderVoiceFileAsChip(path.string(), kAdpcm, 8000, voice, error));
  }
}

TEST_F(VoiceFileTest, RendersAFileAsChip) {
  const Samples source = testing::SpeechLikeVoice(1000, 5);
  const fs::path path = folder_ / "voice.wav";
  testing::WriteVoiceFile(path, source, 16000);
  ChipVoice voice;
  std::string error;
  ASSERT_TRUE(RenderVoiceFileAsChip(path.string(), kEq01, 16000, voice, error)) << error;
  EXPECT_EQ(voice.samples, Eq01Reconstruction(source));
  EXPECT_EQ(voice.rate_divider, 62);
}

}  // namespace
}  // namespace workbench
