// The whole chain read back: a project compiled through the kit's real qv7gen, voxgen and voxchk
// into a DAT file, then decoded by the chip decoder, gives every PCM voice's source samples
// exactly and every ADPCM or EQ01 voice the samples the encoder itself reconstructed; and
// voxdump lists and extracts every voice of the kit's sample project.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "chipdecode/adpcm_state.h"
#include "chipdecode/chip_file.h"
#include "chipencode/encoders.h"
#include "cipher/cipher.h"
#include "core/project_editing.h"
#include "testing/pipeline_fixture.h"
#include "testing/real_tools_fixture.h"
#include "testing/test_support.h"

namespace workbench {
namespace {

namespace fs = std::filesystem;
using testing::ReadFileBytes;
using testing::WriteFileBytes;
using Samples = std::vector<uint8_t>;

constexpr size_t kHeaderSize = 44;

// Speech-like samples that swing fast enough to saturate the ADPCM step, rest at silence, and
// hit both rails.
Samples SourceSamples(size_t count, unsigned seed) {
  Samples samples(count);
  uint32_t noise = seed;
  for (size_t i = 0; i < count; ++i) {
    noise = noise * 1664525u + 1013904223u;
    const double tone = 90.0 * std::sin(static_cast<double>(i) * (0.01 + 0.0002 * (i % 500)));
    const int value = 128 + static_cast<int>(tone) + static_cast<int>((noise >> 24) % 31) - 15;
    samples[i] = static_cast<uint8_t>(std::clamp(value, 0, 255));
  }
  std::fill(samples.begin() + static_cast<long>(count / 3),
            samples.begin() + static_cast<long>(count / 3 + 40), 128);
  std::fill(samples.begin() + static_cast<long>(count / 2),
            samples.begin() + static_cast<long>(count / 2 + 20), 255);
  std::fill(samples.begin() + static_cast<long>(count / 2 + 20),
            samples.begin() + static_cast<long>(count / 2 + 40), 0);
  return samples;
}

// Replaces the samples of a WAV file written by the project fixture, keeping its header.
void ReplaceSamples(const std::string& path, const Samples& samples) {
  std::string bytes = ReadFileBytes(path);
  ASSERT_EQ(bytes.size(), kHeaderSize + samples.size()) << path;
  bytes.replace(kHeaderSize, samples.size(), std::string(samples.begin(), samples.end()));
  WriteFileBytes(path, bytes);
}

// What the chip plays for an ADPCM voice: the encoder's own prediction after each sample, and
// for an odd count the padding code 0 the encoder appends.
Samples AdpcmReconstruction(const Samples& source) {
  chipencode::AdpcmEncoder encoder;
  Samples played;
  for (uint8_t sample : source) {
    encoder.Encode(sample);
    played.push_back(static_cast<uint8_t>(encoder.State().predicted));
  }
  if (source.size() % 2 != 0) {
    chipdecode::AdpcmState padding = encoder.State();
    played.push_back(chipdecode::ApplyAdpcmCode(padding, 0));
  }
  return played;
}

// What the chip plays for an EQ01 voice: each sample's code through the encoder's decode table,
// padded to a whole block with the middle code.
Samples Eq01Reconstruction(const Samples& source) {
  chipencode::Eq01Tables tables;
  EXPECT_EQ(chipencode::build_eq01_tables(5, 26, tables), 0);
  Samples played;
  for (uint8_t sample : source)
    played.push_back(tables.decode[tables.encode[sample]]);
  while (played.size() % 8 != 0)
    played.push_back(tables.decode[16]);
  return played;
}

struct RoundTripCase {
  std::string name;
  std::string symbol;
  int compression_index;  // 0 ADPCM, 1 EQ01
  std::string voice_output;
  int level;
};

void PrintTo(const RoundTripCase& c, std::ostream* out) { *out << c.name; }

class RealKitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = scratch_.Path();
    folder_ = root_ / "kit";
    ASSERT_TRUE(MakeRealProgramFolder(root_, folder_)) << "the kit's tools and data are not built";
    std::string error;
    ASSERT_TRUE(cipher::LoadCipherContext(std::string(KIT_BIN_DIR) + "/cipher.key", cipher_, error))
        << error;
    compile_ = std::make_unique<RealCompile>(folder_.string() + "/");
    fs::create_directories(root_ / "voices");
  }

  workbench::testing::ScratchFolder scratch_;
  fs::path root_;
  fs::path folder_;
  std::unique_ptr<RealCompile> compile_;
  cipher::CipherContext cipher_;  // the kit's key, as the tools find it
};

class ChipRoundTripTest : public RealKitTest,
                          public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(ChipRoundTripTest, DecodedDatGivesSourceOrEncoderReconstruction) {
  const RoundTripCase& c = GetParam();
  const size_t count = 3001;  // odd and not a multiple of 8: both paddings show
  compile_->MakeProject((root_ / "voices").string(), c.compression_index, count);
  const Samples raw = SourceSamples(count, 1);
  const Samples packed = SourceSamples(count, 2);
  ReplaceSamples(compile_->project.Item(0).path, raw);
  ReplaceSamples(compile_->project.Item(1).path, packed);
  const std::string dat = (root_ / "voices.dat").string();
  const CompileOutcome outcome =
      compile_->Run({c.symbol, c.compression_index, "1", c.voice_output}, dat);
  ASSERT_EQ(outcome.result, 0) << "failed step " << static_cast<int>(outcome.failed_step);

  chipdecode::ChipFile chip;
  std::string error;
  ASSERT_TRUE(chipdecode::ReadChipFile(dat, chip, error, &cipher_)) << error;
  ASSERT_TRUE(chip.is_image);
  EXPECT_EQ(chip.image.level, c.level);
  const chipdecode::VoiceKind packed_kind =
      c.compression_index == 0 ? chipdecode::VoiceKind::kAdpcm : chipdecode::VoiceKind::kEq01;
  const Samples packed_played =
      c.compression_index == 0 ? AdpcmReconstruction(packed) : Eq01Reconstruction(packed);

  // Group 1: raw, compressed, mute; group 2: raw again.
  ASSERT_GE(chip.section.sections.size(), 2u);
  const auto& first = chip.section.sections[0].entries;
  const auto& second = chip.section.sections[1].entries;
  ASSERT_EQ(first.size(), 3u);
  ASSERT_EQ(second.size(), 1u);
  struct Expected {
    const chipdecode::GroupEntry& entry;
    chipdecode::VoiceKind kind;
    const Samples* samples;  // null: a silence
  };
  for (const Expected& expected : {Expected{first[0], chipdecode::VoiceKind::kPcm, &raw},
                                   Expected{first[1], packed_kind, &packed_played},
                                   Expected{first[2], chipdecode::VoiceKind::kSilence, nullptr},
                                   Expected{second[0], chipdecode::VoiceKind::kPcm, &raw}}) {
    SCOPED_TRACE(chipdecode::VoiceKindName(expected.kind));
    EXPECT_EQ(expected.entry.kind, expected.kind);
    Samples decoded;
    ASSERT_TRUE(chipdecode::DecodeEntry(chip.section, expected.entry, decoded, error)) << error;
    if (expected.samples != nullptr) {
      EXPECT_EQ(decoded, *expected.samples);
    } else {
      EXPECT_GT(decoded.size(), 0u);
      EXPECT_EQ(decoded, Samples(decoded.size(), 128));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Devices, ChipRoundTripTest,
    ::testing::Values(RoundTripCase{"LevelOneAdpcm", "eVOX10", 0, "VOUT[PWM] - Level 1", 1},
                      RoundTripCase{"LevelOneEq01", "eVOX10", 1, "COUT[DAC]", 1},
                      RoundTripCase{"LevelTwoAdpcm", "eVOX85", 0, "VOUT[PWM] - Level 2", 2},
                      RoundTripCase{"LevelTwoEq01", "eVOX42", 1, "COUT[DAC]", 2}),
    [](const ::testing::TestParamInfo<RoundTripCase>& info) { return info.param.name; });

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// Every WAV file of the kit's sample project, raw and compressed in turn, in one group of the
// largest device: voxdump lists one entry per voice and extracts each, the raw ones exactly.
TEST_F(RealKitTest, VoxdumpListsAndExtractsEverySampleVoice) {
  std::vector<std::string> paths;
  for (const auto& file : fs::directory_iterator(fs::path(KIT_DIR) / "samples"))
    if (file.path().extension() == ".wav")
      paths.push_back(file.path().string());
  std::sort(paths.begin(), paths.end());
  ASSERT_GE(paths.size(), 2u) << "the kit's sample project is not built";
  workbench::VoiceProject& project = compile_->project;
  project.SetGroupCount(1);
  workbench::testing::ScriptedPrompts prompts;
  workbench::AddWaveFiles(project, paths, compile_->settings.catalogue, prompts);
  project.SetCompression(0, [](const std::string&) { return 0u; });
  for (size_t i = 0; i < paths.size(); ++i) {
    if (i % 2 == 1)
      workbench::EditItem(project, i);
    project.AppendToGroup(0, i);
  }
  const fs::path dat = root_ / "samples.dat";
  const CompileOutcome outcome =
      compile_->Run({"eVOX341", 0, "1", "VOUT[PWM] - Level 4"}, dat.string());
  ASSERT_EQ(outcome.result, 0) << "failed step " << static_cast<int>(outcome.failed_step);

  const fs::path extracted = root_ / "extracted";
  const std::string command = Quoted(fs::path(KIT_BIN_DIR) / "voxdump") + " " + Quoted(dat) +
                              " --extract " + Quoted(extracted) + " > " +
                              Quoted(root_ / "list.txt") + " 2> " + Quoted(root_ / "errors.txt");
  ASSERT_EQ(std::system(command.c_str()), 0) << ReadFileBytes(root_ / "errors.txt");
  const std::string listing = ReadFileBytes(root_ / "list.txt");
  EXPECT_NE(listing.find("Section 1: Level, UnHold, NonRtg; group table 0x"), std::string::npos)
      << listing;
  EXPECT_NE(listing.find(", " + std::to_string(paths.size()) + " entries\n"), std::string::npos)
      << listing;
  for (size_t i = 0; i < paths.size(); ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "section0001-entry%03zu.wav", i + 1);
    SCOPED_TRACE(name);
    const std::string kind = i % 2 == 0 ? "  PCM   " : "  ADPCM ";
    EXPECT_NE(listing.find(kind), std::string::npos);
    EXPECT_NE(listing.find(name), std::string::npos);
    const std::string wave = ReadFileBytes(extracted / name);
    ASSERT_GT(wave.size(), kHeaderSize);
    const std::string source = ReadFileBytes(paths[i]);
    ASSERT_GE(source.size(), kHeaderSize);
    // sox may write a pad byte or more chunks after the samples: take the data size field.
    const size_t count = static_cast<uint8_t>(source[40]) | static_cast<uint8_t>(source[41]) << 8 |
                         static_cast<size_t>(static_cast<uint8_t>(source[42])) << 16;
    if (i % 2 == 0)
      EXPECT_EQ(wave.substr(kHeaderSize), source.substr(kHeaderSize, count)) << "PCM as stored";
    else
      EXPECT_EQ(wave.size() - kHeaderSize, (count + 1) / 2 * 2);
  }
  size_t files = 0;
  for ([[maybe_unused]] const auto& file : fs::directory_iterator(extracted))
    ++files;
  EXPECT_EQ(files, paths.size());
}

struct GaugeCase {
  std::string name;
  int compression_index;  // 0 ADPCM, 1 EQ01
  int encoder_index;      // ADPCM: 0 standard, 1 best quality
};

void PrintTo(const GaugeCase& c, std::ostream* out) { *out << c.name; }

class GaugeCoversTheCompileTest : public RealKitTest,
                                  public ::testing::WithParamInterface<GaugeCase> {};

// The memory gauge never counts less than the compiled image holds, for odd, even, sub-block and
// whole-block lengths: each compressed voice keeps its few bytes to spare (one ADPCM block, one
// or two u-Law blocks), an 8-bit PCM voice counts exactly, and the header and table part never
// counts less than the compile lays out. What the gauge lets through always fits the chip.
TEST_P(GaugeCoversTheCompileTest, NeverCountsLessThanTheDatHolds) {
  const GaugeCase& c = GetParam();
  workbench::VoiceProject& project = compile_->project;
  project = {};
  project.SetGroupCount(2);
  std::vector<std::string> paths;
  const uint32_t lengths[] = {1, 2, 7, 8, 9, 16, 3000, 3001};
  for (uint32_t length : lengths) {
    for (const char* kind : {"raw", "packed"}) {
      paths.push_back((root_ / "voices" / (std::to_string(length) + kind + ".wav")).string());
      workbench::testing::WriteWave(paths.back(), 8000, length);
      Samples samples(length);
      uint32_t noise = length;
      for (uint8_t& sample : samples) {
        noise = noise * 1664525u + 1013904223u;
        sample = static_cast<uint8_t>(noise >> 24);
      }
      ReplaceSamples(paths.back(), samples);
    }
  }
  workbench::testing::ScriptedPrompts prompts;
  workbench::AddWaveFiles(project, paths, compile_->settings.catalogue, prompts);
  project.SetCompression(c.compression_index, [](const std::string&) { return 0u; });
  project.SetAdpcmEncoder(c.encoder_index);
  for (size_t i = 0; i < paths.size(); ++i) {
    if (i % 2 == 1)
      workbench::EditItem(project, i);
    project.AppendToGroup(0, i);
  }
  const fs::path dat = root_ / "gauge.dat";
  const CompileOutcome outcome =
      compile_->Run({"eVOX10", c.compression_index, "1",
                     c.compression_index == 0 ? "VOUT[PWM] - Level 1" : "COUT[DAC]"},
                    dat.string());
  ASSERT_EQ(outcome.result, 0) << "failed step " << static_cast<int>(outcome.failed_step);

  chipdecode::ChipFile chip;
  std::string error;
  ASSERT_TRUE(chipdecode::ReadChipFile(dat.string(), chip, error, &cipher_)) << error;
  ASSERT_GE(chip.section.sections.size(), 1u);
  const auto& entries = chip.section.sections[0].entries;
  ASSERT_EQ(entries.size(), paths.size());
  int64_t gauge_voices = 0;
  uint32_t data_end = chip.section.header.voice_data;
  for (size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(paths[i]);
    const uint64_t held = chipdecode::EncodedSize(entries[i].kind, entries[i].sample_count);
    const int64_t spare = project.Item(i).size - static_cast<int64_t>(held);
    if (project.Item(i).kind == workbench::VoiceKind::kRaw) {
      EXPECT_EQ(spare, 0);
    }
    EXPECT_GE(spare, 0);
    EXPECT_LE(spare, c.compression_index == 0 ? 4 : 14);
    EXPECT_EQ(entries[i].start_address, data_end) << "voices follow one another without gaps";
    data_end = entries[i].start_address + static_cast<uint32_t>(held);
    gauge_voices += project.Item(i).size;
  }
  const int64_t voice_bytes = data_end - chip.section.header.voice_data;
  EXPECT_GE(gauge_voices, voice_bytes);

  // qv7gen's own output ends with the last voice: its size is tables plus the voices.
  const uint32_t offset = chip.section.offset;
  const auto compiled = static_cast<int64_t>(fs::file_size(folder_ / "temp" / "Script.qv7"));
  EXPECT_EQ(compiled, chip.section.header.voice_data - offset + voice_bytes);

  const std::string offset_text = compile_->settings.OffsetText("Z1", "1");
  const int64_t gauge_fixed = workbench::MemoryUsage(project, offset_text) - gauge_voices;
  EXPECT_GE(gauge_fixed, static_cast<int64_t>(chip.section.header.voice_data));
}

INSTANTIATE_TEST_SUITE_P(Formats, GaugeCoversTheCompileTest,
                         ::testing::Values(GaugeCase{"AdpcmStandard", 0, 0},
                                           GaugeCase{"AdpcmBestQuality", 0, 1},
                                           GaugeCase{"Eq01", 1, 0}),
                         [](const ::testing::TestParamInfo<GaugeCase>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace workbench
