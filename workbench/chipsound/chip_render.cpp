/*
 * Turns 8-bit voice samples into what the chip would play: they are encoded in the chosen
 * compression, the bytes are decoded again, and the rate comes from the chip's divider, not
 * straight from the rate asked for. Rendering a file chains the WAV reader and this round trip,
 * while a silence skips both. EQ01 encoding and decoding draw on one set of tables, built on first
 * use. Failures return false with a reason in `error`, and the output may then be half filled, so
 * use it only after true.
 */
#include "chipsound/chip_render.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <new>

#include "chipdecode/compiled_section.h"
#include "chipdecode/voice_decoder.h"
#include "chipencode/adpcm_search.h"
#include "chipencode/encoders.h"
#include "chipencode/voice_input.h"
#include "wavefile/wave_layout.h"

namespace workbench {

// Ties the limit checked here to the decoder's own, so changing only one of them stops the build.
static_assert(kMaxChipVoiceSamples == chipdecode::kMaxDecodedSamples);

namespace {

// The EQ01 setting of the workbench's scripts: `.Global $Encoder = 5 "EQ01" 26`.
constexpr int kEq01Bits = 5;
constexpr std::int32_t kEq01Mu = 26;

// The static local is initialised once, on the first call, even when threads race for it; later
// calls return the same tables.
const chipencode::Eq01Tables& WorkbenchEq01Tables() {
  static const chipencode::Eq01Tables kTables = [] {
    chipencode::Eq01Tables built;
    chipencode::build_eq01_tables(kEq01Bits, kEq01Mu, built);  // 5 bits never fails
    return built;
  }();
  return kTables;
}

// Without a default label the compiler can warn when a new compression is not handled; PCM leaves
// the switch and takes the final return.
chipdecode::VoiceKind DecoderKind(ChipCompression compression) {
  switch (compression) {
    case ChipCompression::kAdpcm:
      return chipdecode::VoiceKind::kAdpcm;
    case ChipCompression::kEq01:
      return chipdecode::VoiceKind::kEq01;
    case ChipCompression::kPcm:
      break;
  }
  return chipdecode::VoiceKind::kPcm;
}

// Two codes share a byte, so Add yields a byte only when a pair is complete. Five codes reserve 5
// / 2 + 1 = 3 bytes: two from Add and one from Flush, without which the last code would be lost.
std::vector<std::uint8_t> PackAdpcm(std::span<const std::uint8_t> source, int search_states,
                                    std::int32_t rate_hz) {
  const std::vector<std::uint8_t> codes =
      chipencode::EncodeAdpcmCodes(source, search_states, rate_hz);
  std::vector<std::uint8_t> bytes;
  bytes.reserve(codes.size() / 2 + 1);
  chipencode::AdpcmPacker packer;
  std::uint8_t byte = 0;
  for (std::uint8_t code : codes) {
    if (packer.Add(code, byte))
      bytes.push_back(byte);
  }
  if (packer.Flush(byte))
    bytes.push_back(byte);
  return bytes;
}

// Eight 5-bit codes fill a 5-byte block. For 20 samples, 20 / 8 * 5 + 5 reserves 15 bytes: two
// full blocks and the partial one holding the last four codes.
std::vector<std::uint8_t> PackEq01(std::span<const std::uint8_t> source) {
  const chipencode::Eq01Tables& tables = WorkbenchEq01Tables();
  std::vector<std::uint8_t> bytes;
  bytes.reserve(source.size() / 8 * 5 + 5);
  chipencode::Eq01Packer packer;
  for (std::uint8_t sample : source) {
    if (packer.Add(tables.encode[sample]))
      bytes.insert(bytes.end(), packer.Block().begin(), packer.Block().end());
  }
  if (packer.HasPartialBlock())
    bytes.insert(bytes.end(), packer.Block().begin(), packer.Block().end());
  return bytes;
}

// The voice data qv7gen writes for `source` of a WAV file that says `rate_hz`.
std::vector<std::uint8_t> EncodeVoice(std::span<const std::uint8_t> source,
                                      const ChipEncoding& encoding, std::int32_t rate_hz) {
  switch (encoding.compression) {
    case ChipCompression::kAdpcm:
      return PackAdpcm(source, encoding.search_states, rate_hz);
    case ChipCompression::kEq01:
      return PackEq01(source);
    case ChipCompression::kPcm:
      break;
  }
  return {source.begin(), source.end()};
}

// The sample count qv7gen writes into the group entry for `data_size` bytes of voice data.
std::size_t PlayedSampleCount(ChipCompression compression, std::size_t data_size) {
  return static_cast<std::size_t>(
      chipdecode::EntrySampleCount(DecoderKind(compression), static_cast<std::int64_t>(data_size)));
}

// The decoder's table sets how many entries are copied, so the encoder's decode table must be at
// least that long.
chipdecode::Eq01DecodeTable HeaderDecodeTable() {
  chipdecode::Eq01DecodeTable table{};
  const chipencode::Eq01Tables& tables = WorkbenchEq01Tables();
  std::copy_n(tables.decode.begin(), table.size(), table.begin());
  return table;
}

void SetRate(std::int32_t entry_rate_hz, ChipVoice& voice) {
  voice.rate_divider = ChipRateDivider(entry_rate_hz);
  voice.playback_rate_hz = ChipPlaybackRateHz(voice.rate_divider);
}

// Owns the stream and closes it on every return path. Copying is deleted because two owners would
// close the same stream twice; a null stream is allowed.
class WaveInput {
 public:
  explicit WaveInput(std::FILE* stream) : stream_(stream) {}
  WaveInput(const WaveInput&) = delete;
  WaveInput& operator=(const WaveInput&) = delete;
  ~WaveInput() {
    if (stream_ != nullptr)
      std::fclose(stream_);
  }
  std::FILE* Stream() const { return stream_; }

 private:
  std::FILE* stream_;
};

}  // namespace

std::uint8_t ChipRateDivider(std::int32_t entry_rate_hz) {
  return static_cast<std::uint8_t>(
      chipdecode::RateQuotient(chipdecode::kChipClockHz, entry_rate_hz));
}

double ChipPlaybackRateHz(std::uint8_t rate_divider) {
  return chipdecode::PlaybackRateHz(rate_divider);
}

bool RenderAsChip(std::span<const std::uint8_t> source, const ChipEncoding& encoding,
                  std::int32_t entry_rate_hz, ChipVoice& voice, std::string& error) {
  if (source.size() > kMaxChipVoiceSamples) {
    error = "the voice has " + std::to_string(source.size()) + " samples, more than " +
            std::to_string(kMaxChipVoiceSamples) + " can be rendered";
    return false;
  }
  try {
    const std::vector<std::uint8_t> data = EncodeVoice(source, encoding, entry_rate_hz);
    // The length follows from the encoded bytes, not from source.size(), so the two counts can
    // differ. The buffer must have its size before DecodeVoice fills it.
    voice.samples.resize(PlayedSampleCount(encoding.compression, data.size()));
    if (!chipdecode::DecodeVoice(DecoderKind(encoding.compression), data, HeaderDecodeTable(),
                                 voice.samples)) {
      error = "the encoded voice does not decode";
      return false;
    }
  } catch (const std::bad_alloc&) {
    error = "not enough memory to render the voice";
    return false;
  }
  SetRate(entry_rate_hz, voice);
  return true;
}

bool RenderSilence(std::int64_t length, std::int32_t entry_rate_hz, ChipVoice& voice,
                   std::string& error) {
  if (length < 1 || static_cast<std::uint64_t>(length) > kMaxChipVoiceSamples) {
    error = "a silence of " + std::to_string(length) + " samples cannot be rendered";
    return false;
  }
  try {
    // 128 is the zero level of unsigned 8-bit samples; 0 would be full negative deflection.
    voice.samples.assign(static_cast<std::size_t>(length), 128);
  } catch (const std::bad_alloc&) {
    error = "not enough memory to render the silence";
    return false;
  }
  SetRate(entry_rate_hz, voice);
  return true;
}

bool ReadVoiceSamples(const std::string& path, std::vector<std::uint8_t>& samples,
                      std::string& error, VoiceFileStamp* stamp) {
  const WaveInput input(chipencode::OpenRegularInput(path));
  if (input.Stream() == nullptr) {
    error = "<" + path + "> cannot be opened";
    return false;
  }
  // The version is taken from the open stream before any sample is read, so it describes this very
  // file even if the path is replaced meanwhile.
  const std::optional<toolio::FileVersion> version = toolio::FileVersionOf(input.Stream());
  if (!version) {
    error = "<" + path + "> cannot be opened";
    return false;
  }
  const wavefile::WaveLayout layout = wavefile::ReadWaveLayout(input.Stream());
  if (!wavefile::IsVoiceWave(layout)) {
    error = "<" + path + "> is not an 8-bit mono WAV file";
    return false;
  }
  if (!layout.data_within_file) {
    error = "<" + path + "> ends before its last sample";
    return false;
  }
  // Checked before the resize, so the size in a header cannot ask for more memory than the longest
  // voice needs.
  if (layout.data_size > kMaxChipVoiceSamples) {
    error = "<" + path + "> is too long to render";
    return false;
  }
  try {
    samples.resize(layout.data_size);
  } catch (const std::bad_alloc&) {
    error = "not enough memory to read <" + path + ">";
    return false;
  }
  // A data chunk of zero bytes passes: fread returns 0, which equals samples.size(), and the voice
  // is empty.
  if (std::fseek(input.Stream(), static_cast<long>(layout.data_offset), SEEK_SET) != 0 ||
      std::fread(samples.data(), 1, samples.size(), input.Stream()) != samples.size()) {
    error = "<" + path + "> ends before its last sample";
    return false;
  }
  // Written only on success, so a failed read leaves the caller's stamp as it was.
  if (stamp != nullptr)
    *stamp = *version;
  return true;
}

bool RenderVoiceFileAsChip(const std::string& path, const ChipEncoding& encoding,
                           std::int32_t entry_rate_hz, ChipVoice& voice, std::string& error) {
  std::vector<std::uint8_t> source;
  // A failed read stops at the &&, keeping its own reason in `error` and leaving `voice`
  // untouched. The rate used is the caller's, not the one in the WAV header.
  return ReadVoiceSamples(path, source, error) &&
         RenderAsChip(source, encoding, entry_rate_hz, voice, error);
}

}  // namespace workbench
