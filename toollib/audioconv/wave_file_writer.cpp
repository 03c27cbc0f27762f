#include "wave_file_writer.h"

#include <array>
#include <cerrno>
#include <cstring>

#include "wavefile/canonical_wave.h"

namespace audioconv {

std::string CanonicalWaveFile::Failure(const char* what, int error_number) const {
  return file_.Path() + " " + what + ": " + std::strerror(error_number != 0 ? error_number : EIO);
}

bool CanonicalWaveFile::Open(const std::string& path, std::string& error) {
  if (file_.Open(path, false))
    return true;
  error = path + " cannot be written: " + std::strerror(file_.Error() != 0 ? file_.Error() : EIO);
  return false;
}

bool CanonicalWaveFile::WriteHeader(std::uint32_t samples, int rate_hz, std::string& error) {
  samples_ = samples;
  const auto header = wavefile::CanonicalWaveHeader(samples, static_cast<std::uint32_t>(rate_hz));
  return WriteSamples(header, error);
}

bool CanonicalWaveFile::WriteSamples(std::span<const std::uint8_t> samples, std::string& error) {
  if (samples.empty() ||
      std::fwrite(samples.data(), 1, samples.size(), file_.Stream()) == samples.size())
    return true;
  error = Failure("could not be written", errno);
  return false;
}

bool CanonicalWaveFile::Commit(std::string& error) {
  constexpr std::array<std::uint8_t, 1> kPad{0};
  if (!WriteSamples(std::span(kPad).first(wavefile::CanonicalPadSize(samples_)), error))
    return false;
  if (file_.Commit())
    return true;
  error = Failure("could not be written", errno);
  return false;
}

}  // namespace audioconv
