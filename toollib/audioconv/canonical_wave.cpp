/*
 * Builds the 44-byte header in memory and writes it, then the sample bytes, through a replacing
 * file. Callers open first, write the header, append samples in as many blocks as they like, and
 * commit last. The header goes out ahead of the data, so the final sample count must be known
 * before the first block. Header and samples share one write path, and failures become a line with
 * the path and the system's reason.
 */
#include "canonical_wave.h"

#include <cerrno>
#include <cstring>

namespace audioconv {
namespace {

// Shifts fix the byte order whatever the host's: 8000 (0x1F40) is stored as 40 1F.
void PutLe16(std::uint8_t* at, std::uint32_t value) {
  at[0] = static_cast<std::uint8_t>(value);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}

void PutLe32(std::uint8_t* at, std::uint32_t value) {
  PutLe16(at, value & 0xFFFF);
  PutLe16(at + 2, value >> 16);
}

}  // namespace

std::array<std::uint8_t, kCanonicalHeaderSize> CanonicalWaveHeader(std::uint32_t samples,
                                                                   int rate_hz) {
  std::array<std::uint8_t, kCanonicalHeaderSize> header{};
  std::uint8_t* bytes = header.data();
  std::memcpy(bytes, "RIFF", 4);
  // Counts what follows this field: 36 header bytes plus the data, so 8000 samples give 8036.
  PutLe32(bytes + 4, 36 + samples);
  std::memcpy(bytes + 8, "WAVEfmt ", 8);
  PutLe32(bytes + 16, 16);  // format chunk size
  PutLe16(bytes + 20, 1);   // PCM
  PutLe16(bytes + 22, 1);   // mono
  PutLe32(bytes + 24, static_cast<std::uint32_t>(rate_hz));
  PutLe32(bytes + 28, static_cast<std::uint32_t>(rate_hz));  // bytes per second
  PutLe16(bytes + 32, 1);                                    // bytes per frame
  PutLe16(bytes + 34, 8);                                    // bits per sample
  std::memcpy(bytes + 36, "data", 4);
  PutLe32(bytes + 40, samples);
  return header;
}

std::string CanonicalWaveFile::Failure(const char* what, int error_number) const {
  // Error number 0 would read as no error, so EIO stands in.
  return file_.Path() + " " + what + ": " + std::strerror(error_number != 0 ? error_number : EIO);
}

bool CanonicalWaveFile::Open(const std::string& path, std::string& error) {
  if (file_.Open(path, false))
    return true;
  error = path + " cannot be written: " + std::strerror(file_.Error() != 0 ? file_.Error() : EIO);
  return false;
}

bool CanonicalWaveFile::WriteHeader(std::uint32_t samples, int rate_hz, std::string& error) {
  const auto header = CanonicalWaveHeader(samples, rate_hz);
  return WriteSamples(header, error);
}

bool CanonicalWaveFile::WriteSamples(std::span<const std::uint8_t> samples, std::string& error) {
  // An empty block succeeds without touching the stream; a short write fails.
  if (samples.empty() ||
      std::fwrite(samples.data(), 1, samples.size(), file_.Stream()) == samples.size())
    return true;
  error = Failure("could not be written", errno);
  return false;
}

bool CanonicalWaveFile::Commit(std::string& error) {
  if (file_.Commit())
    return true;
  error = Failure("could not be written", errno);
  return false;
}

}  // namespace audioconv
