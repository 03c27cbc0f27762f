#include "voice_encoding.h"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "adpcm_search.h"

namespace qv7 {
namespace {

constexpr int64_t kCopyBlock = 1024;

int copy_pcm(WaveFile& wave, OutputFile& output, int64_t count) {
  std::array<uint8_t, kCopyBlock> block{};
  while (count > 0) {
    auto size = static_cast<size_t>(std::min(count, kCopyBlock));
    if (wave.read(block.data(), size) != size)
      return kReadFailed;
    if (!output.write(block.data(), size))
      return kWriteFailed;
    count -= static_cast<int64_t>(size);
  }
  return kOk;
}

int encode_adpcm(WaveFile& wave, OutputFile& output, int64_t samples) {
  AdpcmEncoder encoder;
  AdpcmPacker packer;
  uint8_t byte = 0;
  for (int64_t i = 0; i < samples; ++i) {
    int sample = wave.read_sample();
    if (sample < 0)
      return kReadFailed;
    if (packer.add(encoder.encode(static_cast<uint8_t>(sample)), byte) && !output.write_byte(byte))
      return kWriteFailed;
  }
  if (packer.flush(byte) && !output.write_byte(byte))
    return kWriteFailed;
  return kOk;
}

bool write_codes(AdpcmPacker& packer, const std::vector<uint8_t>& codes, OutputFile& output) {
  uint8_t byte = 0;
  for (uint8_t code : codes) {
    if (packer.add(code, byte) && !output.write_byte(byte))
      return false;
  }
  return true;
}

// The search encoder, with the standard one run alongside for comparison. Where the standard
// codes turn out closer to the source (the search decides block by block, so this is possible
// in principle), the voice is read and encoded again the standard way: never worse.
int encode_adpcm_search(RunState& state, WaveFile& wave, const Voice& voice, int64_t position,
                        int64_t samples) {
  AdpcmSearchEncoder search(state.settings.search_states);
  AdpcmEncoder standard;
  uint64_t standard_error = 0;
  AdpcmPacker packer;
  std::vector<uint8_t> codes;
  std::array<uint8_t, kCopyBlock> block{};
  for (int64_t left = samples; left > 0;) {
    auto size = static_cast<size_t>(std::min(left, kCopyBlock));
    if (wave.read(block.data(), size) != size)
      return kReadFailed;
    for (size_t i = 0; i < size; ++i) {
      standard.encode(block[i]);
      int error = block[i] - standard.predicted();
      standard_error += static_cast<uint64_t>(error * error);
    }
    search.encode(std::span(block.data(), size), codes);
    if (!write_codes(packer, codes, state.output))
      return kWriteFailed;
    codes.clear();
    left -= static_cast<int64_t>(size);
  }
  search.finish(codes);
  uint8_t byte = 0;
  if (!write_codes(packer, codes, state.output) ||
      (packer.flush(byte) && !state.output.write_byte(byte)))
    return kWriteFailed;
  if (search.squared_error() <= standard_error)
    return kOk;

  WaveFile again;
  WaveHeader header;
  int result = read_wave_header(again, voice.path, state.rates, state.diagnostics, header);
  if (result != kOk)
    return result;
  if (!state.output.seek(position))
    return kWriteFailed;
  return encode_adpcm(again, state.output, samples);
}

int encode_eq01(WaveFile& wave, OutputFile& output, int64_t samples, const Eq01Tables& tables) {
  Eq01Packer packer;
  for (int64_t i = 0; i < samples; ++i) {
    int sample = wave.read_sample();
    if (sample < 0)
      return kReadFailed;
    if (packer.add(tables.encode[static_cast<uint8_t>(sample)]) &&
        !output.write(packer.block().data(), Eq01Packer::kBlockSize))
      return kWriteFailed;
  }
  if (packer.has_partial_block() && !output.write(packer.block().data(), Eq01Packer::kBlockSize))
    return kWriteFailed;
  return kOk;
}

void write_samples_text(RunState& state, const char* kind, int64_t samples, const Voice& voice) {
  write_text(state.diagnostics, "%s Samples = %8d <%-s> : \"%s\".\n", kind,
             static_cast<int>(samples), voice.name.c_str(), voice.path.c_str());
}

}  // namespace

int encode_voice(RunState& state, std::string_view name) {
  const Voice* voice = state.voices.find(name);
  if (voice == nullptr)
    return kInternal;
  if (voice->kind == VoiceKind::kSilence)
    return kOk;
  WaveFile wave;
  WaveHeader header;
  int result = read_wave_header(wave, voice->path, state.rates, state.diagnostics, header);
  if (result != kOk)
    return result;

  int64_t reserved = voice->end - voice->start + 1;
  int64_t position = state.addresses.voice_data - state.settings.offset + voice->start;
  if (voice->kind == VoiceKind::kPcm) {
    if (!state.output.seek(position))
      return kWriteFailed;
    write_samples_text(state, "PCM  ", reserved, *voice);
    return copy_pcm(wave, state.output, reserved);
  }
  bool adpcm = voice->kind == VoiceKind::kAdpcm;
  if (!adpcm && !state.settings.eq01_configured)
    return kOk;
  if (encoded_size(voice->kind, header.sample_count) != reserved)
    return kInternal;
  write_samples_text(state, adpcm ? "ADPCM" : "EQ01 ", header.sample_count, *voice);
  if (!state.output.seek(position))
    return kWriteFailed;
  if (adpcm && state.settings.search_states > 0)
    return encode_adpcm_search(state, wave, *voice, position, header.sample_count);
  if (adpcm)
    return encode_adpcm(wave, state.output, header.sample_count);
  return encode_eq01(wave, state.output, header.sample_count, state.eq01);
}

}  // namespace qv7
