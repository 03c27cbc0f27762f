/*
 * Applies completed statements to the shared RunState, once per pass. In pass 1 the actions check
 * their values and store settings, constants, voices and section data. In pass 2 wave voices are
 * encoded and group entries written, while the other actions guarded by InPass1() return at once.
 * Errors go through Report() and add to one count; EndOfScript() lays out the file only if that
 * count is still zero, then returns it.
 */
#include "statements.h"

#include <string>

#include "chipencode/adpcm_search.h"
#include "layout.h"
#include "names.h"
#include "settings.h"
#include "voice_encoding.h"

namespace qv7 {
namespace {

bool InPass1(const RunState& state) { return state.diagnostics.pass == 1; }

void Report(RunState& state, int code, int line, std::string_view text = "") {
  report_error(state.diagnostics, code, line, text);
}

std::string_view WithoutQuotes(std::string_view literal) {
  // Empty text or a lone quote gives an empty view; size() - 2 would otherwise wrap around.
  if (literal.size() >= 2)
    return literal.substr(1, literal.size() - 2);
  return {};
}

}  // namespace

void DefineConstant(RunState& state, int line, std::string_view name, int32_t value) {
  if (!InPass1(state))
    return;
  Report(state, state.constants.Add(name, value), line, name);
}

void DefineSilenceVoice(RunState& state, int line, std::string_view name, int32_t length) {
  if (!InPass1(state))
    return;
  Report(state, state.voices.DefineSilence(name, length), line);
}

void DefineWaveVoice(RunState& state, int line, VoiceKind kind, std::string_view name,
                     std::string_view literal) {
  // The output would be emptied before this voice is read: it stays as it was, and the run fails.
  if (InPass1(state) && state.output.IsFile(std::string(WithoutQuotes(literal)))) {
    state.output.KeepAsItWas();
    PrintLine(state.diagnostics, "output-file " + state.arguments.values[2] + " is the wave file " +
                                     std::string(WithoutQuotes(literal)) + "; nothing was written");
    Report(state, kFileOpenError, line, literal);
    return;
  }
  // Pass 2 gets the name alone, so the voice's kind and path are the ones pass 1 registered.
  int result = InPass1(state) ? state.voices.DefineWaveVoice(name, kind, WithoutQuotes(literal),
                                                             state.rates, state.diagnostics)
                              : encode_voice(state, name);
  Report(state, result, line, literal);
}

void SetRamp(RunState& state, int line, std::string_view literal) {
  if (!InPass1(state))
    return;
  auto on = ParseYesNo(literal);
  if (!on) {
    Report(state, kYesNoOnly, line);
    return;
  }
  state.settings.ramp_enabled = *on;
}

void SetNumberSetting(RunState& state, NumberSetting setting, int32_t value) {
  if (!InPass1(state))
    return;
  // Values are stored as given, zero and negative included; a repeated setting keeps the last one.
  switch (setting) {
    case NumberSetting::kSbtMax:
      state.settings.sbt_max = value;
      break;
    case NumberSetting::kRck:
      state.settings.rck = value;
      break;
    case NumberSetting::kOffset:
      state.settings.offset = value;
      break;
    case NumberSetting::kMaxSize:
      state.settings.max_size = value;
      break;
  }
}

void SetGrpAdr(RunState& state, int line, int32_t value) {
  if (!InPass1(state))
    return;
  // An out-of-range width is stored too, but its error stops the layout that would use it.
  state.settings.grp_adr = value;
  if (value < 1 || value > 4)
    Report(state, kInvalidGrpAdr, line);
}

void SetCpu(RunState& state, int line, std::string_view literal) {
  if (!InPass1(state))
    return;
  auto size = LookupDeviceSize(literal);
  if (!size) {
    Report(state, kUnknownCpu, line);
    return;
  }
  state.settings.device_size = *size;
}

void SetEncoder(RunState& state, int line, int32_t bits, std::string_view literal,
                int32_t parameter) {
  if (!InPass1(state))
    return;
  GlobalSettings& settings = state.settings;
  // Cleared first, so a faulty statement after a good one leaves no EQ01 setup in force.
  // encoder_bits still becomes 5 when only the algorithm or the parameter is wrong.
  settings.eq01_configured = false;
  settings.eq01_parameter = 0;
  if (bits != 5) {
    settings.encoder_bits = 0;
    Report(state, kInvalidEncoderBits, line);
    return;
  }
  settings.encoder_bits = 5;
  if (!SameName(literal, "\"EQ01\"")) {
    Report(state, kInvalidEncoderAlgorithm, line);
    return;
  }
  // The companding curve ln(1 + mu x) / ln(1 + mu) needs mu > 0.
  if (parameter <= 0) {
    Report(state, kInvalidEncoderParameter, line);
    return;
  }
  settings.eq01_configured = true;
  settings.eq01_parameter = parameter;
}

void SetSearch(RunState& state, int line, int32_t states) {
  if (!InPass1(state))
    return;
  if (states < 0 || states > chipencode::kMaxSearchStates) {
    Report(state, kInvalidSearch, line);
    return;
  }
  state.settings.search_states = states;
}

std::string QuotedArgument(const RunState& state, int argument) {
  std::string text = "\"";
  // An index outside 0..kMaxArguments - 1 yields just the two quotes instead of reading past the
  // array.
  if (argument >= 0 && argument < Arguments::kMaxArguments)
    text += state.arguments.values[argument];
  text += '"';
  return text;
}

void set_section_attribute(RunState& state, int line, int32_t section, uint8_t bit,
                           std::string_view literal) {
  if (!InPass1(state))
    return;
  if (!SectionTable::ValidNumber(section)) {
    Report(state, kInvalidSector, line);
    return;
  }
  // Attributes alone raise the maximum, so a section without groups still counts towards the
  // section table.
  state.sections.RaiseMaxSection(section);
  auto on = ParseYesNo(literal);
  if (!on) {
    Report(state, kYesNoOnly, line);
    return;
  }
  state.sections.set_section_attribute(section, bit, *on);
}

void AddSectionGroup(RunState& state, int line, int32_t section, std::string_view name,
                     int32_t rate, int32_t flag) {
  if (!InPass1(state)) {
    // Pass 2 runs only after an error-free pass 1, so section number, voice and rate have already
    // been checked.
    Report(state, write_group_entry(state, section, name, rate, flag), line, name);
    return;
  }
  if (!SectionTable::ValidNumber(section)) {
    Report(state, kInvalidSector, line);
    return;
  }
  state.sections.RaiseMaxSection(section);
  // Voices are registered in script order, so a voice must be defined above the group that names
  // it.
  if (state.voices.Find(name) == nullptr) {
    Report(state, kGroupUndefined, line, name);
    return;
  }
  // The rate divides the clock; a rate of 0 has no divider.
  if (rate == 0) {
    Report(state, kInvalidNumber, line);
    return;
  }
  // Counted after the checks, so the count matches the entries pass 2 will write.
  state.sections.add_group_entry(section);
}

void SyntaxErrorLine(RunState& state, int line) { Report(state, kSyntaxError, line); }

int EndOfScript(RunState& state) {
  // The layout is fixed once, in pass 1. Its own error is reported before the count is read, so a
  // failed layout also fails the pass.
  if (InPass1(state) && state.diagnostics.error_count == 0)
    Report(state, lay_out(state), 0);
  return state.diagnostics.error_count;
}

}  // namespace qv7
