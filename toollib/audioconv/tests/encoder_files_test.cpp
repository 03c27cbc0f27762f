// Sound files as the common encoders write them (sox, lame, libsndfile), made here at test
// time, and whether each is read whole or refused. The results are the table of README's
// voxconv section.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "audioconv/audio_conversion.h"
#include "sound_files.h"

namespace audioconv {
namespace {

using audioconv_testing::ReadBytes;
using audioconv_testing::Tone;
using audioconv_testing::WriteBytes;
using audioconv_testing::WriteSound;

constexpr double kSeconds = 2.0;
// An MP3 without a LAME tag decodes with the encoder's delay and padding: at most this many
// frames (two MPEG layer III frames) more than the sound put in.
constexpr std::int64_t kMpegSlack = 2 * 1152;

struct EncodedFile {
  const char* name;
  int rate_hz;
  int channels;
  // Makes `path` from `wave`, a 16-bit WAV of a 440 Hz tone of kSeconds at rate_hz and
  // channels; "" is libsndfile writing `format` instead.
  const char* command;
  int format;
  double keep;          // share of the encoded bytes kept: below 1 cuts the file short
  const char* refusal;  // nullptr: read whole
  bool gapless;         // exactly the frames put in (a LAME tag gives delay and padding)
};

constexpr int kNoFormat = 0;

const EncodedFile kFiles[] = {
    // sox writes CBR without a LAME tag: libsndfile's length estimate is a frame too long.
    {"SoxMp3Cbr128Stereo44k", 44100, 2, "sox %in -C 128 %out", kNoFormat, 1.0, nullptr, false},
    {"SoxMp3Cbr128Stereo48k", 48000, 2, "sox %in -C 128 %out", kNoFormat, 1.0, nullptr, false},
    {"SoxMp3Cbr64Mono44k", 44100, 1, "sox %in -C 64 %out", kNoFormat, 1.0, nullptr, false},
    {"SoxMp3VbrStereo44k", 44100, 2, "sox %in -C -4.2 %out", kNoFormat, 1.0, nullptr, true},
    {"SoxMp3VbrMono48k", 48000, 1, "sox %in -C -2 %out", kNoFormat, 1.0, nullptr, true},
    {"LameMp3Cbr128Stereo44k", 44100, 2, "lame --quiet -b 128 %in %out", kNoFormat, 1.0, nullptr,
     true},
    // VBR without a tag: libsndfile's estimate is a sixth of the sound and it stops there.
    {"LameMp3VbrUntaggedStereo44k", 44100, 2, "lame --quiet -V 4 -t %in %out", kNoFormat, 1.0,
     nullptr, false},
    {"LameMp3VbrMono48k", 48000, 1, "lame --quiet -V 2 %in %out", kNoFormat, 1.0, nullptr, true},
    {"SoxFlac", 44100, 2, "sox %in %out", kNoFormat, 1.0, nullptr, true},
    {"SoxOggVorbis", 44100, 2, "sox %in -C 3 %out", kNoFormat, 1.0, nullptr, true},
    {"Opus", 48000, 2, "", SF_FORMAT_OGG | SF_FORMAT_OPUS, 1.0, nullptr, true},
    {"Wav24Bit", 48000, 2, "", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1.0, nullptr, true},
    {"WavFloat", 44100, 1, "", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1.0, nullptr, true},
    // Cut short: the tag promises frames the file no longer holds.
    {"SoxMp3VbrCutShort", 44100, 2, "sox %in -C -4.2 %out", kNoFormat, 0.6, "is cut off", true},
    {"LameMp3CbrCutShort", 44100, 2, "lame --quiet -b 128 %in %out", kNoFormat, 0.6, "is cut off",
     true},
    {"SoxFlacCutShort", 44100, 2, "sox %in %out", kNoFormat, 0.6, "cut off or damaged", true},
};

std::string Extension(const EncodedFile& file) {
  const std::string name = file.name;
  if (name.find("Mp3") != std::string::npos)
    return ".mp3";
  if (name.find("Flac") != std::string::npos)
    return ".flac";
  if (name.find("Ogg") != std::string::npos)
    return ".ogg";
  if (name.find("Opus") != std::string::npos)
    return ".opus";
  return ".wav";
}

std::string Substituted(std::string command, const std::string& in, const std::string& out) {
  command.replace(command.find("%in"), 3, "'" + in + "'");
  command.replace(command.find("%out"), 4, "'" + out + "'");
  return command;
}

class EncoderFiles : public testing::TestWithParam<EncodedFile> {
 protected:
  audioconv_testing::TempFolder folder_;
};

// Catches an MP3 refused because its length before decoding is an estimate, an MP3 whose end
// is lost because reading stops at that estimate, a length promised by ProbeSource that the
// conversion does not keep, and a file cut short that is converted anyway.
TEST_P(EncoderFiles, AreReadWholeOrRefusedAsDocumented) {
  const EncodedFile& file = GetParam();
  const auto tone = Tone(file.rate_hz, file.channels, kSeconds, 440.0, 0.5);
  const std::string path = folder_.File(std::string("sound") + Extension(file));
  if (std::string(file.command).empty()) {
    ASSERT_TRUE(WriteSound(path, file.format, tone)) << sf_strerror(nullptr);
  } else {
    const std::string wave = folder_.File("tone.wav");
    ASSERT_TRUE(WriteSound(wave, SF_FORMAT_WAV | SF_FORMAT_PCM_16, tone));
    const std::string command = Substituted(file.command, wave, path);
    ASSERT_EQ(std::system(command.c_str()), 0) << command << " (scripts/setup.sh installs it)";
  }
  if (file.keep < 1.0) {
    const std::string bytes = ReadBytes(path);
    WriteBytes(path, bytes.substr(0, static_cast<size_t>(bytes.size() * file.keep)));
  }

  const MemoryConversion conversion = ConvertToMemory(path, Settings{});
  const std::string bytes = ReadBytes(path);
  const MemoryConversion from_memory = ConvertBytesToMemory(
      {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, "held", Settings{});
  if (file.refusal != nullptr) {
    EXPECT_EQ(conversion.report.failure, Failure::kSourceUnusable);
    EXPECT_NE(conversion.report.message.find(file.refusal), std::string::npos)
        << conversion.report.message;
    EXPECT_EQ(from_memory.report.failure, Failure::kSourceUnusable);
    return;
  }
  ASSERT_TRUE(conversion.report.Ok()) << conversion.report.message;
  ASSERT_TRUE(from_memory.report.Ok()) << from_memory.report.message;
  EXPECT_EQ(from_memory.samples, conversion.samples);

  const Probe probe = ProbeSource(path);
  ASSERT_EQ(probe.failure, Failure::kNone) << probe.message;
  EXPECT_EQ(probe.info.channels, file.channels);
  EXPECT_EQ(probe.info.rate_hz, file.rate_hz);
  const std::int64_t put_in = tone.frames;
  if (file.gapless) {
    EXPECT_EQ(probe.info.frames, put_in);
  } else {
    EXPECT_GE(probe.info.frames, put_in);
    EXPECT_LE(probe.info.frames, put_in + kMpegSlack);
  }
  EXPECT_EQ(ConvertedSampleCount(probe.info, Settings{}),
            static_cast<std::int64_t>(conversion.samples.size()));
  // 880 periods of the tone at 8000 Hz: nothing of the end was lost. A period counts when
  // the wave swings from a quarter of its level below the middle to a quarter above, so the
  // dither of a silent lead-in counts none.
  int periods = 0;
  bool low = false;
  for (std::uint8_t sample : conversion.samples) {
    if (sample <= 128 - 16)
      low = true;
    if (low && sample >= 128 + 16) {
      ++periods;
      low = false;
    }
  }
  EXPECT_NEAR(periods, 440.0 * kSeconds, 2.0);
}

INSTANTIATE_TEST_SUITE_P(Encoders, EncoderFiles, testing::ValuesIn(kFiles),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace audioconv
