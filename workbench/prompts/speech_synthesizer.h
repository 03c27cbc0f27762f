// Speech from a text, for the spoken placeholders of prompts not yet recorded. One interface
// with one backend (libespeak-ng); tests may hand in a double.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace workbench {

struct SpokenText {
  std::vector<int16_t> samples;  // mono
  int rate_hz = 0;
  std::string error;  // empty on success
};

class SpeechSynthesizer {
 public:
  virtual ~SpeechSynthesizer() = default;
  // `voice` is a synthesizer voice name (IsSynthesizerVoice), `words_per_minute` 80..450.
  virtual SpokenText Speak(const std::string& text, const std::string& voice,
                           int words_per_minute) = 0;
  // What changes the voice besides the text: the synthesizer and its version, for cache keys.
  virtual std::string Identity() const = 0;
};

// libespeak-ng, in memory (no sound device). The library keeps one process-wide state and is
// not thread-safe: every call of every instance is serialised.
class EspeakSynthesizer : public SpeechSynthesizer {
 public:
  SpokenText Speak(const std::string& text, const std::string& voice,
                   int words_per_minute) override;
  std::string Identity() const override;
};

}  // namespace workbench
