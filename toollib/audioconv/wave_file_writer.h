// The kit's voice file (wavefile's canonical 8-bit mono WAV file) written as the conversion
// streams its samples, whole or not at all through toolio::ReplacingFile.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "toolio/replacing_file.h"

namespace audioconv {

class CanonicalWaveFile {
 public:
  // Each false return has a line naming the file in `error`.
  bool Open(const std::string& path, std::string& error);
  // The header for `samples` bytes (at most wavefile::kMaxCanonicalSamples) at `rate_hz`.
  bool WriteHeader(std::uint32_t samples, int rate_hz, std::string& error);
  bool WriteSamples(std::span<const std::uint8_t> samples, std::string& error);
  // Adds the pad byte that an odd sample count needs and puts the file at its path; until then
  // (and after a failure) the path keeps what it held.
  bool Commit(std::string& error);

 private:
  std::string Failure(const char* what, int error_number) const;

  toolio::ReplacingFile file_;
  std::uint32_t samples_ = 0;
};

}  // namespace audioconv
