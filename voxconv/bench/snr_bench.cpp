// Signal-to-noise ratio of 8-bit mono WAV files against a float reference: SOURCE mixed down
// to mono (the mean of its channels) and resampled by libsoxr (high quality) to each file's
// rate, without requantisation. Printed per file: the SNR in dB at the reference's alignment
// and at the best shift within +-16 samples (a converter with another filter delay).
//
//   voxconv_snr SOURCE FILE.wav...
#include <sndfile.h>
#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// Reads the whole file and averages each frame, so a stereo frame of 0.5 and 0.1 becomes 0.3.
// libsndfile scales integer samples to the range -1 to 1 when reading doubles, which puts 8-bit
// files and the reference on one scale.
bool ReadMono(const std::string& path, std::vector<double>& mono, int& rate) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), sf_strerror(nullptr));
    return false;
  }
  std::vector<double> frames(static_cast<size_t>(info.frames * info.channels));
  sf_readf_double(file, frames.data(), info.frames);
  sf_close(file);
  mono.assign(static_cast<size_t>(info.frames), 0.0);
  for (size_t i = 0; i < mono.size(); ++i) {
    for (int channel = 0; channel < info.channels; ++channel)
      mono[i] += frames[i * static_cast<size_t>(info.channels) + static_cast<size_t>(channel)];
    mono[i] /= info.channels;
  }
  rate = info.samplerate;
  return true;
}

std::vector<double> Reference(const std::vector<double>& source, int source_rate, int rate) {
  // Both buffers hold doubles. Without this spec soxr would assume 32-bit floats and misread them.
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT64_I, SOXR_FLOAT64_I);
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
  // Room for the expected length plus 16 spare samples: 44100 samples at 44100 Hz going to 8000 Hz
  // get 8016 slots. The resize to done then cuts the unused tail, which would otherwise count as
  // reference samples.
  std::vector<double> out(
      static_cast<size_t>(std::ceil(source.size() * static_cast<double>(rate) / source_rate)) + 16);
  size_t done = 0;
  soxr_oneshot(source_rate, rate, 1, source.data(), source.size(), nullptr, out.data(), out.size(),
               &done, &io, &quality, nullptr);
  out.resize(done);
  return out;
}

// Compares reference[i] with test[i + shift], so a positive best shift means the test file lags.
// Positions outside the test file count as zero, so a file that is too short pays for the missing
// part as noise. A signal energy of 1.0 against a noise energy of 0.001 gives 30 dB.
double Snr(const std::vector<double>& reference, const std::vector<double>& test, int shift) {
  double signal = 0.0;
  double noise = 0.0;
  for (size_t i = 0; i < reference.size(); ++i) {
    // Signed, because i = 0 with shift -16 must give -16 and not wrap to a huge index.
    const long j = static_cast<long>(i) + shift;
    const double value =
        j >= 0 && j < static_cast<long>(test.size()) ? test[static_cast<size_t>(j)] : 0.0;
    signal += reference[i] * reference[i];
    noise += (reference[i] - value) * (reference[i] - value);
  }
  return 10.0 * std::log10(signal / noise);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: voxconv_snr SOURCE FILE.wav...\n", stderr);
    return 1;
  }
  std::vector<double> source;
  int source_rate = 0;
  if (!ReadMono(argv[1], source, source_rate))
    return 1;
  // Keyed by sample rate, so files that share a rate share one resampling of the source.
  std::map<int, std::vector<double>> references;
  for (int i = 2; i < argc; ++i) {
    std::vector<double> test;
    int rate = 0;
    if (!ReadMono(argv[i], test, rate))
      return 1;
    if (!references.contains(rate))
      references[rate] = Reference(source, source_rate, rate);
    const std::vector<double>& reference = references[rate];
    int best_shift = 0;
    double best = Snr(reference, test, 0);
    for (int shift = -16; shift <= 16; ++shift) {
      const double snr = Snr(reference, test, shift);
      // The search starts from the result at shift 0 and moves only on a strict gain, so a tie
      // with the unshifted alignment reports +0.
      if (snr > best) {
        best = snr;
        best_shift = shift;
      }
    }
    std::printf(
        "%-40s %6d Hz %8zu samples (reference %zu)  SNR %7.3f dB  best %7.3f dB at shift %+d\n",
        argv[i], rate, test.size(), reference.size(), Snr(reference, test, 0), best, best_shift);
  }
  return 0;
}
