// The preview against the chip's real data: a script compiled by the kit's qv7gen and read
// back by the chip decoder plays, for every group entry, exactly the buffer and the rate that
// RenderAsChip gives for the same voice, encoding and entry rate.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "chipdecode/compiled_section.h"
#include "chipsound/chip_render.h"
#include "test_voices.h"

namespace workbench {
namespace {

namespace fs = std::filesystem;
using Samples = std::vector<std::uint8_t>;

// One row drives the script statement, the group entry and the rendering that entry is compared
// with, so a voice added to the table is covered on both sides.
struct Voice {
  const char* id;
  const char* statement;  // ".PCM", ".ADPCM", ".EQ01" or ".Silence"
  ChipCompression compression;
  std::int32_t entry_rate;
};

// Every kind at rates that exercise the divider (16 kHz rounds, 3 kHz wraps its byte).
const Voice kVoices[] = {
    {"I0001", ".PCM", ChipCompression::kPcm, 8000},
    {"I0002", ".ADPCM", ChipCompression::kAdpcm, 16000},
    {"I0003", ".EQ01", ChipCompression::kEq01, 3000},
    {"I0004", ".Silence", ChipCompression::kPcm, 8000},
    {"I0005", ".ADPCM", ChipCompression::kAdpcm, 11025},
    {"I0006", ".ADPCM", ChipCompression::kAdpcm, 8000},
};
// Must equal the length in the `.Silence` line that Script writes for the voice: 250 ms at FS =
// 8000 is 2000 samples.
constexpr std::int64_t kSilenceLength = 250 * 8000 / 1000;

// A file that cannot be opened gives an empty vector, so a failed compilation still reaches the
// exit status check and its log.
std::vector<std::uint8_t> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class CompiledVoicesTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("chipsound_compiled_" + std::to_string(::getpid()));
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // A script in the workbench's shape with every voice in group 1, in the order of kVoices.
  std::string Script(int search_states) {
    std::string script = ".Define        FS      = 8000\r\n";
    script += ".Silence       DefSil  = ((100 * FS)/1000)\r\n";
    for (std::size_t i = 0; i < std::size(kVoices); ++i) {
      const Voice& voice = kVoices[i];
      if (std::string(voice.statement) == ".Silence") {
        script += ".Silence " + std::string(voice.id) + " = ((250 * FS)/1000)\r\n";
        continue;
      }
      const fs::path path = folder_ / (std::string(voice.id) + ".wav");
      sources_.push_back(testing::SpeechLikeVoice(3001 + 2 * i, static_cast<unsigned>(i)));
      // At its entry's rate, as in every script the workbench writes: the search shapes the
      // noise by the rate the file says.
      testing::WriteVoiceFile(path, sources_.back(), static_cast<std::uint32_t>(voice.entry_rate));
      script += std::string(voice.statement) + " " + voice.id + " = \"" + path.string() + "\"\r\n";
    }
    script += ".Global $Rck = 8000000\r\n.Global $Offset = 600h\r\n";
    script += ".Global $Encoder = 5 \"EQ01\" 26\r\n";
    if (search_states > 0)
      script += ".Global $Search = " + std::to_string(search_states) + "\r\n";
    script += ".Global $RampEn = \"No\"\r\n.Global $SbtMax = 1\r\n";
    for (const Voice& voice : kVoices) {
      script += ".Section[1] $Groups = " + std::string(voice.id) + " (" +
                std::to_string(voice.entry_rate) + ") :0\r\n";
    }
    return script;
  }

  fs::path folder_;
  std::vector<Samples> sources_;
};

TEST_P(CompiledVoicesTest, RenderedVoiceIsWhatTheCompiledSectionPlays) {
  const int search_states = GetParam();
  // Has to run before the compiler and only once: it also writes the WAV files the script names
  // and appends their samples to sources_.
  const std::string script_text = Script(search_states);
  // The temporary stream closes at the end of this statement, so the script is complete on disk
  // before the compiler starts.
  std::ofstream(folder_ / "Script.txt", std::ios::binary) << script_text;
  const std::string command = "cd '" + folder_.string() +
                              "' && '" KIT_BIN_DIR
                              "/qv7gen' Script.txt Script.qv7 > console.txt 2>&1";
  const int status = std::system(command.c_str());
  const std::vector<std::uint8_t> bytes = ReadAll(folder_ / "Script.qv7");
  const std::vector<std::uint8_t> log = ReadAll(folder_ / "console.txt");
  // WEXITSTATUS means something only after a normal exit, hence WIFEXITED first. The compiler's
  // console output becomes the failure message.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << std::string(log.begin(), log.end());

  std::uint32_t offset = 0;
  ASSERT_TRUE(chipdecode::SectionFileOffset(bytes, offset));
  chipdecode::CompiledSection section;
  std::string error;
  ASSERT_TRUE(chipdecode::ParseCompiledSection(bytes, offset, section, error)) << error;
  ASSERT_EQ(section.sections.size(), 1u);
  const std::vector<chipdecode::GroupEntry>& entries = section.sections[0].entries;
  // Stops the test on a wrong count, since the loop below indexes kVoices by entry.
  ASSERT_EQ(entries.size(), std::size(kVoices));

  // Counts separately from i because the silence takes no source: I0005 is entry 4 but uses
  // sources_[3].
  std::size_t next_source = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Voice& voice = kVoices[i];
    SCOPED_TRACE(voice.id);
    Samples played;
    ASSERT_TRUE(chipdecode::DecodeEntry(section, entries[i], played, error)) << error;
    ChipVoice rendered;
    if (std::string(voice.statement) == ".Silence") {
      ASSERT_TRUE(RenderSilence(kSilenceLength, voice.entry_rate, rendered, error)) << error;
    } else {
      // The state count goes to every encoding, as the script's setting is global too; it affects
      // ADPCM only.
      const ChipEncoding encoding{voice.compression, search_states};
      ASSERT_TRUE(
          RenderAsChip(sources_[next_source++], encoding, voice.entry_rate, rendered, error))
          << error;
    }
    EXPECT_EQ(rendered.samples, played);
    EXPECT_EQ(rendered.rate_divider, entries[i].rate_divider);
    EXPECT_EQ(rendered.playback_rate_hz, chipdecode::PlaybackRateHz(entries[i].rate_divider));
  }
}

// The standard encoder, and the search with the workbench's "Best quality" state count.
INSTANTIATE_TEST_SUITE_P(Encoders, CompiledVoicesTest, ::testing::Values(0, 8),
                         [](const ::testing::TestParamInfo<int>& info) {
                           // Test names may hold only letters, digits and underscores, and must
                           // differ: here Standard and Search8.
                           return info.param == 0 ? std::string("Standard")
                                                  : "Search" + std::to_string(info.param);
                         });

}  // namespace
}  // namespace workbench
