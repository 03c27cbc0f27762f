// WAV files built chunk by chunk, and the table of layouts that every WAV reader
// of the kit is tested with: canonical, LIST before data, an odd chunk with its
// pad byte, WAVE_FORMAT_EXTENSIBLE holding 8-bit PCM, no data chunk, and a data
// chunk that runs past the end of the file.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace wavefile::testing {

class RiffBuilder {
 public:
  RiffBuilder() {
    Append("RIFF");
    Le(0, 4);
    Append("WAVE");
  }

  RiffBuilder& Chunk(const std::string& id, const std::string& body, bool pad = true) {
    Append(id);
    Le(body.size(), 4);
    Append(body);
    if (pad && body.size() % 2 == 1)
      bytes_.push_back('\0');
    return *this;
  }
  // A "fmt " chunk: 16 bytes, or 40 with the extensible sub-format.
  RiffBuilder& Format(uint32_t rate, uint16_t channels = 1, uint16_t bits = 8,
                      bool extensible = false) {
    std::string body;
    auto le = [&body](uint64_t value, int width) {
      for (int i = 0; i < width; ++i)
        body.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
    };
    le(extensible ? 0xFFFE : 1, 2);
    le(channels, 2);
    le(rate, 4);
    le(rate * channels * bits / 8, 4);
    le(channels * bits / 8, 2);
    le(bits, 2);
    if (extensible) {
      le(22, 2);
      le(bits, 2);
      le(4, 4);  // front centre
      le(1, 2);  // PCM sub-format
      body += std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
    }
    return Chunk("fmt ", body);
  }
  // A "data" chunk declaring `declared` bytes and holding `samples`.
  RiffBuilder& Data(const std::string& samples, uint32_t declared) {
    Append("data");
    Le(declared, 4);
    Append(samples);
    return *this;
  }
  RiffBuilder& Data(const std::string& samples) {
    return Data(samples, static_cast<uint32_t>(samples.size()));
  }
  std::string Bytes() const {
    std::string bytes = bytes_;
    uint64_t size = bytes.size() - 8;
    for (int i = 0; i < 4; ++i)
      bytes[4 + i] = static_cast<char>(size >> (8 * i) & 0xFF);
    return bytes;
  }

 private:
  void Append(const std::string& text) { bytes_ += text; }
  void Le(uint64_t value, int width) {
    for (int i = 0; i < width; ++i)
      bytes_.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
  }
  std::string bytes_;
};

inline const std::string kTestSamples = "\x10\x80\xF0\x7F\x81";  // five samples

struct RiffCase {
  const char* name;
  std::string file;
  bool valid;  // an 8-bit mono PCM file whose samples are kTestSamples
};

inline void PrintTo(const RiffCase& file, std::ostream* out) { *out << file.name; }

// All at 11025 Hz.
inline std::vector<RiffCase> RiffCases() {
  constexpr uint32_t kRate = 11025;
  return {
      {"Canonical", RiffBuilder().Format(kRate).Data(kTestSamples).Bytes(), true},
      {"ListBeforeData",
       RiffBuilder()
           .Format(kRate)
           .Chunk("LIST", std::string("INFOISFT\x0e\0\0\0Lavf58.76.100\0", 26))
           .Data(kTestSamples)
           .Bytes(),
       true},
      {"OddChunkWithPad",
       RiffBuilder()
           .Chunk("bext", "odd")
           .Format(kRate)
           .Chunk("fact", "x")
           .Data(kTestSamples)
           .Bytes(),
       true},
      {"Extensible8BitPcm", RiffBuilder().Format(kRate, 1, 8, true).Data(kTestSamples).Bytes(),
       true},
      {"MissingData", RiffBuilder().Format(kRate).Chunk("LIST", std::string(26, 'x')).Bytes(),
       false},
      {"DataPastEnd", RiffBuilder().Format(kRate).Data(kTestSamples, 4096).Bytes(), false},
  };
}

}  // namespace wavefile::testing
