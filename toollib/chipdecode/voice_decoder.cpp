/*
 * Turns stored voice bytes into 8-bit samples and converts between sample counts and byte counts.
 * The size of the output span sets how many samples are decoded. DecodeVoice checks the data
 * against EncodedSize first, and the helpers index without checks of their own, so they must be
 * reached through it. ADPCM carries its state through the whole voice, while EQ01 blocks stand
 * alone.
 */
#include "chipdecode/voice_decoder.h"

#include <algorithm>

#include "chipdecode/adpcm_state.h"

namespace chipdecode {
namespace {

// Eight 5-bit codes make 40 bits: byte 0 holds the low bit of each code, and the other four bytes
// hold two high nibbles each.
constexpr int kEq01BlockBytes = 5;
constexpr int kEq01BlockSamples = 8;

void DecodeAdpcm(std::span<const std::uint8_t> data, std::span<std::uint8_t> samples) {
  AdpcmState state;
  const std::size_t pairs = samples.size() / 2;
  for (std::size_t i = 0; i < pairs; ++i) {
    const std::uint8_t byte = data[i];
    samples[2 * i] = ApplyAdpcmCode(state, byte & 0x0F);
    samples[2 * i + 1] = ApplyAdpcmCode(state, byte >> 4);
  }
  // With an odd count the last byte's high nibble is padding and is not decoded.
  if (samples.size() % 2 != 0)
    samples.back() = ApplyAdpcmCode(state, data[pairs] & 0x0F);
}

// Unpacks one block's codes into up to 8 samples.
void DecodeEq01Block(const std::uint8_t* block, const Eq01DecodeTable& table, std::uint8_t* out,
                     std::size_t count) {
  for (std::size_t k = 0; k < count; ++k) {
    const std::uint8_t nibble_byte = block[1 + k / 2];
    const int high_bits = (k % 2 == 0 ? nibble_byte : nibble_byte >> 4) & 0x0F;
    // In the block BA F0 78 18 3E, k = 1 takes the high nibble of F0 and bit 1 of BA: 15 * 2 + 1 =
    // 31, the largest index possible.
    const int code = (high_bits << 1) | ((block[0] >> k) & 1);
    out[k] = table[static_cast<std::size_t>(code)];
  }
}

void DecodeEq01(std::span<const std::uint8_t> data, const Eq01DecodeTable& table,
                std::span<std::uint8_t> samples) {
  for (std::size_t first = 0, block = 0; first < samples.size();
       first += kEq01BlockSamples, block += kEq01BlockBytes) {
    // The last block may be partly used: 9 samples give counts of 8 and 1.
    const std::size_t count = std::min<std::size_t>(kEq01BlockSamples, samples.size() - first);
    DecodeEq01Block(data.data() + block, table, samples.data() + first, count);
  }
}

}  // namespace

const char* VoiceKindName(VoiceKind kind) {
  switch (kind) {
    case VoiceKind::kSilence:
      return "silence";
    case VoiceKind::kPcm:
      return "PCM";
    case VoiceKind::kAdpcm:
      return "ADPCM";
    case VoiceKind::kEq01:
      return "EQ01";
  }
  return "unknown";
}

// Rounds up to whole bytes or blocks: 9 EQ01 samples need (9 + 7) / 8 * 5 = 10 bytes, so the
// division must come first.
std::uint64_t EncodedSize(VoiceKind kind, std::uint64_t sample_count) {
  switch (kind) {
    case VoiceKind::kSilence:
      return 0;
    case VoiceKind::kPcm:
      return sample_count;
    case VoiceKind::kAdpcm:
      return (sample_count + 1) / 2;
    case VoiceKind::kEq01:
      return (sample_count + kEq01BlockSamples - 1) / kEq01BlockSamples * kEq01BlockBytes;
  }
  return 0;
}

// Counts what whole bytes or blocks hold, padding included: 8001 ADPCM bytes give 16002. For a
// silence, bytes is already the sample count.
std::int64_t EntrySampleCount(VoiceKind kind, std::int64_t bytes) {
  switch (kind) {
    case VoiceKind::kSilence:
    case VoiceKind::kPcm:
      return bytes;
    case VoiceKind::kAdpcm:
      return bytes * 2;
    case VoiceKind::kEq01:
      return bytes / kEq01BlockBytes * kEq01BlockSamples;
  }
  return 0;
}

bool DecodeVoice(VoiceKind kind, std::span<const std::uint8_t> data,
                 const Eq01DecodeTable& eq01_table, std::span<std::uint8_t> samples) {
  if (data.size() < EncodedSize(kind, samples.size()))
    return false;
  switch (kind) {
    case VoiceKind::kSilence:
      std::fill(samples.begin(), samples.end(), std::uint8_t{128});
      return true;
    case VoiceKind::kPcm:
      std::copy_n(data.begin(), samples.size(), samples.begin());
      return true;
    case VoiceKind::kAdpcm:
      DecodeAdpcm(data, samples);
      return true;
    case VoiceKind::kEq01:
      DecodeEq01(data, eq01_table, samples);
      return true;
  }
  // An unknown kind passes the size check, as its EncodedSize is 0, and is refused here.
  return false;
}

}  // namespace chipdecode
