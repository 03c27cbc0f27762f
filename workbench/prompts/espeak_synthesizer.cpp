/*
 * Speaks a text into 16-bit samples through the espeak-ng C library, whose voice, rate and
 * callback are global to the process. Speak therefore holds one mutex from start-up to the last
 * sample, and the callback Collect finds its target vector through the shared state.
 */
#include <espeak-ng/speak_lib.h>

#include <mutex>

#include "prompts/speech_synthesizer.h"

namespace workbench {

namespace {

std::mutex& EspeakMutex() {
  static std::mutex mutex;
  return mutex;
}

// Held under the mutex only.
struct EspeakState {
  // Set before the first attempt, so a failed start is not repeated: later calls report the same
  // error.
  bool tried = false;
  int rate_hz = 0;  // 0: the library could not be initialised
  std::vector<int16_t>* sink = nullptr;
};

EspeakState& State() {
  static EspeakState state;
  return state;
}

// Called by the library chunk by chunk while espeak_Synth runs; the end is signalled with null
// samples. Returning 0 asks it to go on.
int Collect(short* samples, int count, espeak_EVENT*) {
  if (samples != nullptr && count > 0 && State().sink != nullptr)
    State().sink->insert(State().sink->end(), samples, samples + count);
  return 0;
}

}  // namespace

SpokenText EspeakSynthesizer::Speak(const std::string& text, const std::string& voice,
                                    int words_per_minute) {
  SpokenText spoken;
  const std::lock_guard<std::mutex> lock(EspeakMutex());
  EspeakState& state = State();
  if (!state.tried) {
    state.tried = true;
    // Synchronous: the samples come through the callback before espeak_Synth returns.
    const int rate =
        espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 500, nullptr, espeakINITIALIZE_DONT_EXIT);
    // A failed start comes back as a negative rate, since espeakINITIALIZE_DONT_EXIT keeps the
    // library from ending the program.
    if (rate > 0) {
      state.rate_hz = rate;
      espeak_SetSynthCallback(Collect);
    }
  }
  if (state.rate_hz <= 0) {
    spoken.error = "the speech synthesizer (libespeak-ng) cannot be started";
    return spoken;
  }
  if (espeak_SetVoiceByName(voice.c_str()) != EE_OK) {
    spoken.error = "the speech synthesizer has no voice \"" + voice + "\"";
    return spoken;
  }
  espeak_SetParameter(espeakRATE, words_per_minute, 0);
  state.sink = &spoken.samples;
  const espeak_ERROR result = espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0,
                                           espeakCHARS_UTF8, nullptr, nullptr);
  espeak_Synchronize();
  // The sink points into this call's local result and must not outlive it.
  state.sink = nullptr;
  if (result != EE_OK) {
    // Some chunks may have arrived before the failure; a failed call hands out no samples.
    spoken.samples.clear();
    spoken.error = "the speech synthesizer failed on \"" + text.substr(0, 40) + "\"";
    return spoken;
  }
  spoken.rate_hz = state.rate_hz;
  return spoken;
}

std::string EspeakSynthesizer::Identity() const {
  const char* path = nullptr;
  const char* version = espeak_Info(&path);
  return std::string("espeak-ng ") + (version != nullptr ? version : "");
}

}  // namespace workbench
