// The kit's voice file: a canonical 8-bit mono WAV file (44-byte header, PCM format 1, the
// samples from byte 44), written whole or not at all through toolio::ReplacingFile.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "toolio/replacing_file.h"

namespace audioconv {

inline constexpr std::size_t kCanonicalHeaderSize = 44;

// The header of a file holding `samples` bytes at `rate_hz`.
std::array<std::uint8_t, kCanonicalHeaderSize> CanonicalWaveHeader(std::uint32_t samples,
                                                                   int rate_hz);

class CanonicalWaveFile {
 public:
  // Each false return has a line naming the file in `error`.
  bool Open(const std::string& path, std::string& error);
  bool WriteHeader(std::uint32_t samples, int rate_hz, std::string& error);
  bool WriteSamples(std::span<const std::uint8_t> samples, std::string& error);
  // Puts the file at its path; until then (and after a failure) the path keeps what it held.
  bool Commit(std::string& error);

 private:
  std::string Failure(const char* what, int error_number) const;

  toolio::ReplacingFile file_;
};

}  // namespace audioconv
