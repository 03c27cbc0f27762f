/*
 * Puts one voice's samples into the slot reserved for it in the output, as a plain copy, as EQ01
 * blocks or by one of three ADPCM routes. encode_voice finds the voice, opens its WAV and seeks
 * the output; the helper it picks then reads and writes front to back, so both files must be in
 * position before it starts. The ADPCM helpers send their codes through a packer that keeps an
 * unfinished byte between calls and has to be flushed after the last code. Bytes written before a
 * failure are not undone.
 */
#include "voice_encoding.h"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "chipencode/adpcm_search.h"
#include "chipencode/adpcm_shaping.h"

namespace qv7 {
namespace {

// 64-bit so that std::min sees the same type as the remaining count; the result fits size_t
// because it is at most 1024.
constexpr int64_t kCopyBlock = 1024;

// Copies in blocks: 2500 bytes go as 1024, 1024 and 452. A count of 0 writes nothing and succeeds.
int CopyPcm(WaveFile& wave, OutputFile& output, int64_t count) {
  std::array<uint8_t, kCopyBlock> block{};
  while (count > 0) {
    auto size = static_cast<size_t>(std::min(count, kCopyBlock));
    if (wave.Read(block.data(), size) != size)
      return kReadFailed;
    if (!output.Write(block.data(), size))
      return kWriteFailed;
    count -= static_cast<int64_t>(size);
  }
  return kOk;
}

int EncodeAdpcm(WaveFile& wave, OutputFile& output, int64_t samples) {
  chipencode::AdpcmEncoder encoder;
  chipencode::AdpcmPacker packer;
  uint8_t byte = 0;
  for (int64_t i = 0; i < samples; ++i) {
    // Held as an int so that the sample 255 stays distinct from the -1 that marks the end of the
    // file.
    int sample = wave.ReadSample();
    if (sample < 0)
      return kReadFailed;
    // Add has to run for every sample, so it stands first; WriteByte runs when Add reports that
    // `byte` is complete.
    if (packer.Add(encoder.Encode(static_cast<uint8_t>(sample)), byte) && !output.WriteByte(byte))
      return kWriteFailed;
  }
  // Writes the codes left over when the last byte did not fill up; without this the end of the
  // voice would be missing.
  if (packer.Flush(byte) && !output.WriteByte(byte))
    return kWriteFailed;
  return kOk;
}

// Does not flush: the caller's packer carries an unfinished byte from one batch to the next, and
// the caller flushes once after the last batch.
bool WriteCodes(chipencode::AdpcmPacker& packer, const std::vector<uint8_t>& codes,
                OutputFile& output) {
  uint8_t byte = 0;
  for (uint8_t code : codes) {
    if (packer.Add(code, byte) && !output.WriteByte(byte))
      return false;
  }
  return true;
}

// A voice whose search weighs the noise by the voice's own spectrum needs the whole voice (the
// analysis looks ahead): read at once, then encoded in memory.
int EncodeAdpcmShaped(RunState& state, WaveFile& wave, int64_t samples, int32_t rate_hz) {
  std::vector<uint8_t> source;
  std::array<uint8_t, kCopyBlock> block{};
  // All reading is done before the first write, so a WAV that ends early leaves the output
  // untouched here.
  for (int64_t left = samples; left > 0;) {
    auto size = static_cast<size_t>(std::min(left, kCopyBlock));
    if (wave.Read(block.data(), size) != size)
      return kReadFailed;
    // Appends `size` bytes, not the whole block: after a short last read the rest of the block
    // still holds older samples.
    source.insert(source.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(size));
    left -= static_cast<int64_t>(size);
  }
  chipencode::AdpcmPacker packer;
  uint8_t byte = 0;
  if (!WriteCodes(packer,
                  chipencode::EncodeAdpcmCodes(source, state.settings.search_states, rate_hz),
                  state.output) ||
      (packer.Flush(byte) && !state.output.WriteByte(byte)))
    return kWriteFailed;
  return kOk;
}

// The search encoder, with the standard one run alongside for comparison. Where the standard
// codes turn out closer to the source (the search decides block by block, so this is possible
// in principle), the voice is read and encoded again the standard way: never worse.
int EncodeAdpcmSearch(RunState& state, WaveFile& wave, const Voice& voice, int64_t position,
                      int64_t samples) {
  chipencode::AdpcmSearchEncoder search(state.settings.search_states);
  chipencode::AdpcmEncoder standard;
  uint64_t standard_error = 0;
  chipencode::AdpcmPacker packer;
  std::vector<uint8_t> codes;
  std::array<uint8_t, kCopyBlock> block{};
  for (int64_t left = samples; left > 0;) {
    auto size = static_cast<size_t>(std::min(left, kCopyBlock));
    if (wave.Read(block.data(), size) != size)
      return kReadFailed;
    for (size_t i = 0; i < size; ++i) {
      // The returned code is dropped; this encoder runs to keep its prediction current, which must
      // be read after the sample is encoded. Sample 130 against a prediction of 127 adds 9 to the
      // error.
      standard.Encode(block[i]);
      int error = block[i] - standard.Predicted();
      standard_error += static_cast<uint64_t>(error * error);
    }
    search.Encode(std::span(block.data(), size), codes);
    if (!WriteCodes(packer, codes, state.output))
      return kWriteFailed;
    // Emptied once written, so that these codes cannot go out again with the next batch.
    codes.clear();
    left -= static_cast<int64_t>(size);
  }
  // The closing codes go through the same packer, so this comes before the flush, and before the
  // error totals are compared.
  search.Finish(codes);
  uint8_t byte = 0;
  if (!WriteCodes(packer, codes, state.output) ||
      (packer.Flush(byte) && !state.output.WriteByte(byte)))
    return kWriteFailed;
  // A tie keeps the search codes, which are already in the output.
  if (search.SquaredError() <= standard_error)
    return kOk;

  // `wave` has been read to the end of its samples, so the file is opened afresh, which puts it
  // back at the first sample. The rate was remembered at the first open, so an unchanged file
  // prints no second rate message.
  WaveFile again;
  WaveHeader header;
  int result = read_wave_header(again, voice.path, state.rates, state.diagnostics, header);
  if (result != kOk)
    return result;
  // Back to the start of the slot: the standard codes overwrite the search codes.
  if (!state.output.Seek(position))
    return kWriteFailed;
  return EncodeAdpcm(again, state.output, samples);
}

int EncodeEq01(WaveFile& wave, OutputFile& output, int64_t samples,
               const chipencode::Eq01Tables& tables) {
  chipencode::Eq01Packer packer;
  for (int64_t i = 0; i < samples; ++i) {
    int sample = wave.ReadSample();
    if (sample < 0)
      return kReadFailed;
    if (packer.Add(tables.encode[static_cast<uint8_t>(sample)]) &&
        !output.Write(packer.Block().data(), chipencode::Eq01Packer::kBlockSize))
      return kWriteFailed;
  }
  // A last block that is partly filled is still written at the full block size.
  if (packer.HasPartialBlock() &&
      !output.Write(packer.Block().data(), chipencode::Eq01Packer::kBlockSize))
    return kWriteFailed;
  return kOk;
}

void WriteSamplesText(RunState& state, const char* kind, int64_t samples, const Voice& voice) {
  WriteText(state.diagnostics, "%s Samples = %8d <%-s> : \"%s\".\n", kind,
            static_cast<int>(samples), voice.name.c_str(), voice.path.c_str());
}

}  // namespace

int encode_voice(RunState& state, std::string_view name) {
  const Voice* voice = state.voices.Find(name);
  if (voice == nullptr)
    return kInternal;
  // Must come before the open, since a silence has no WAV path.
  if (voice->kind == VoiceKind::kSilence)
    return kOk;
  WaveFile wave;
  WaveHeader header;
  int result = read_wave_header(wave, voice->path, state.rates, state.diagnostics, header);
  if (result != kOk)
    return result;

  // Both ends are inclusive: start 100 and end 149 make 50 bytes.
  int64_t reserved = voice->end - voice->start + 1;
  // Turns a chip address into a file position: voice data at 0x658, Offset 0x600 and start 3 give
  // 0x5B.
  int64_t position = state.addresses.voice_data - state.settings.offset + voice->start;
  // PCM copies the reserved byte count, not the count in the header just read, so it needs no size
  // check; a WAV that ends sooner gives kReadFailed.
  if (voice->kind == VoiceKind::kPcm) {
    if (!state.output.Seek(position))
      return kWriteFailed;
    WriteSamplesText(state, "PCM  ", reserved, *voice);
    return CopyPcm(wave, state.output, reserved);
  }
  bool adpcm = voice->kind == VoiceKind::kAdpcm;
  if (!adpcm && !state.settings.eq01_configured)
    return kOk;
  // The slot was sized in pass 1. If the WAV's sample count has changed since, the encoded voice
  // could run into its neighbour's bytes, so nothing is written.
  if (EncodedBytes(voice->kind, header.sample_count) != reserved)
    return kInternal;
  WriteSamplesText(state, adpcm ? "ADPCM" : "EQ01 ", header.sample_count, *voice);
  if (!state.output.Seek(position))
    return kWriteFailed;
  // Tested before the plain search, whose condition also holds for these voices.
  if (adpcm && state.settings.search_states > 0 && chipencode::ShapingHelpsAt(header.sample_rate))
    return EncodeAdpcmShaped(state, wave, header.sample_count, header.sample_rate);
  if (adpcm && state.settings.search_states > 0)
    return EncodeAdpcmSearch(state, wave, *voice, position, header.sample_count);
  if (adpcm)
    return EncodeAdpcm(wave, state.output, header.sample_count);
  return EncodeEq01(wave, state.output, header.sample_count, state.eq01);
}

}  // namespace qv7
