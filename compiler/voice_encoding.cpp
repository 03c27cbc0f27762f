#include "voice_encoding.h"

#include <algorithm>
#include <array>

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
  const char* path = voice->path.c_str();
  const char* voice_name = voice->name.c_str();
  switch (voice->kind) {
  case VoiceKind::kPcm:
    if (!state.output.seek(position))
      return kWriteFailed;
    write_text(state.diagnostics, "PCM   Samples = %8d <%-s> : \"%s\".\n",
               static_cast<int>(reserved), voice_name, path);
    return copy_pcm(wave, state.output, reserved);
  case VoiceKind::kAdpcm:
    if (encoded_size(VoiceKind::kAdpcm, header.sample_count) != reserved)
      return kInternal;
    write_text(state.diagnostics, "ADPCM Samples = %8d <%-s> : \"%s\".\n", header.sample_count,
               voice_name, path);
    if (!state.output.seek(position))
      return kWriteFailed;
    return encode_adpcm(wave, state.output, header.sample_count);
  case VoiceKind::kEq01:
    if (!state.settings.eq01_configured)
      return kOk;
    if (encoded_size(VoiceKind::kEq01, header.sample_count) != reserved)
      return kInternal;
    write_text(state.diagnostics, "EQ01  Samples = %8d <%-s> : \"%s\".\n", header.sample_count,
               voice_name, path);
    if (!state.output.seek(position))
      return kWriteFailed;
    return encode_eq01(wave, state.output, header.sample_count, state.eq01);
  case VoiceKind::kSilence:
    break;
  }
  return kOk;
}

}  // namespace qv7
