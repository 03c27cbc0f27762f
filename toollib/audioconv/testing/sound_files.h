// Test helper: sound files of any format libsndfile writes, made at test time in a folder of
// their own that is removed afterwards.
#pragma once

#include <sndfile.h>
#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

namespace audioconv_testing {

// Sample `frame` of `channel`, full scale 1.0.
using SampleAt = std::function<double(std::int64_t frame, int channel)>;

// While frames is 0, WriteSound never calls sample, so it may stay empty.
struct Signal {
  int rate_hz = 44100;
  int channels = 2;
  std::int64_t frames = 0;
  SampleAt sample;
};

// Captures by value, so the function can outlive this call. The channel is ignored: all channels
// carry the same wave, and their mean keeps its amplitude.
inline SampleAt Sine(double frequency_hz, double amplitude, int rate_hz) {
  return [=](std::int64_t frame, int) {
    return amplitude * std::sin(2.0 * std::numbers::pi * frequency_hz * frame / rate_hz);
  };
}

inline Signal Tone(int rate_hz, int channels, double seconds, double frequency_hz = 1000.0,
                   double amplitude = 0.5) {
  // The cast drops a part frame: 0.5 s at 11025 Hz is 5512.5, which gives 5512 frames.
  return {rate_hz, channels, static_cast<std::int64_t>(seconds * rate_hz),
          Sine(frequency_hz, amplitude, rate_hz)};
}

// Writes the signal with libsndfile in `format` (SF_FORMAT_...); false when libsndfile refuses.
inline bool WriteSound(const std::string& path, int format, const Signal& signal) {
  SF_INFO info{};
  info.samplerate = signal.rate_hz;
  info.channels = signal.channels;
  info.format = format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr)
    return false;
  std::vector<float> frame(static_cast<size_t>(signal.channels));
  bool written = true;
  for (std::int64_t i = 0; i < signal.frames && written; ++i) {
    for (int channel = 0; channel < signal.channels; ++channel)
      frame[static_cast<size_t>(channel)] = static_cast<float>(signal.sample(i, channel));
    written = sf_writef_float(file, frame.data(), 1) == 1;
  }
  // sf_close stands first so that the file is closed even after a failed write; a failed close
  // also gives false.
  return sf_close(file) == 0 && written;
}

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  // The temporary stream is destroyed at the end of the statement, so the bytes are flushed and
  // the file closed before a test opens it.
  std::ofstream(path, std::ios::binary) << bytes;
}

// The first `share` of the bytes WriteSound gives: a file cut off in a transfer, whose header
// still promises the whole signal.
inline bool WriteCutSound(const std::string& path, int format, const Signal& signal, double share) {
  const std::string whole = path + ".whole";
  if (!WriteSound(whole, format, signal))
    return false;
  const std::string bytes = ReadBytes(whole);
  std::filesystem::remove(whole);
  WriteBytes(path, bytes.substr(0, static_cast<size_t>(static_cast<double>(bytes.size()) * share)));
  return true;
}

class TempFolder {
 public:
  TempFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "kit_audioconv_XXXXXX").string();
    // mkdtemp replaces the X characters in place, so pattern then holds the real name. On failure
    // path_ stays empty and the destructor removes nothing.
    if (mkdtemp(pattern.data()) != nullptr)
      path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    if (!path_.empty())
      std::filesystem::remove_all(path_, ignored);
  }
  // A copy would remove the same folder, perhaps while the other object still uses it.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::string File(const std::string& name) const { return path_ + "/" + name; }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace audioconv_testing
