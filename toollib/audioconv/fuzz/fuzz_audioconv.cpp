// libFuzzer target: arbitrary bytes as a sound file, read through libsndfile's virtual I/O (no
// temporary files). Whatever libsndfile makes of them, the conversion must end without a
// crash, and a conversion that succeeds must give exactly the count its header promised.
#include <cstdint>
#include <cstdlib>

#include "audioconv/audio_conversion.h"

// libsndfile leaves libvorbis's stream header behind when a damaged Ogg Vorbis file fails to
// open; that is the library's leak, not ours, and it must not stop the fuzzing.
extern "C" const char* __lsan_default_suppressions() { return "leak:vorbis_info_init\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  audioconv::MemoryConversion conversion =
      audioconv::ConvertBytesToMemory(bytes, "input", audioconv::Settings{});
  if (!conversion.report.Ok())
    return 0;
  std::optional<std::int64_t> count =
      audioconv::ConvertedSampleCount(conversion.report.source, audioconv::Settings{});
  if (!count || *count != static_cast<std::int64_t>(conversion.samples.size()))
    std::abort();
  // The measuring passes too, on files that decode at all.
  audioconv::Settings measured;
  measured.trim_db = -40.0;
  measured.normalisation = audioconv::Normalisation::kPeak;
  measured.target_db = -1.0;
  audioconv::ConvertBytesToMemory(bytes, "input", measured);
  return 0;
}
