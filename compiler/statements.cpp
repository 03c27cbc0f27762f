#include "statements.h"

#include <string>

#include "adpcm_search.h"
#include "layout.h"
#include "names.h"
#include "settings.h"
#include "voice_encoding.h"

namespace qv7 {
namespace {

bool in_pass1(const RunState& state) { return state.diagnostics.pass == 1; }

void report(RunState& state, int code, int line, std::string_view text = "") {
  report_error(state.diagnostics, code, line, text);
}

std::string_view without_quotes(std::string_view literal) {
  if (literal.size() >= 2)
    return literal.substr(1, literal.size() - 2);
  return {};
}

}  // namespace

void define_constant(RunState& state, int line, std::string_view name, int32_t value) {
  if (!in_pass1(state))
    return;
  report(state, state.constants.add(name, value), line, name);
}

void define_silence_voice(RunState& state, int line, std::string_view name, int32_t length) {
  if (!in_pass1(state))
    return;
  report(state, state.voices.define_silence(name, length), line);
}

void define_wave_voice(RunState& state, int line, VoiceKind kind, std::string_view name,
                       std::string_view literal) {
  int result = in_pass1(state) ? state.voices.define_wave_voice(name, kind, without_quotes(literal),
                                                                state.rates, state.diagnostics)
                               : encode_voice(state, name);
  report(state, result, line, literal);
}

void set_ramp(RunState& state, int line, std::string_view literal) {
  if (!in_pass1(state))
    return;
  auto on = parse_yes_no(literal);
  if (!on) {
    report(state, kYesNoOnly, line);
    return;
  }
  state.settings.ramp_enabled = *on;
}

void set_number_setting(RunState& state, NumberSetting setting, int32_t value) {
  if (!in_pass1(state))
    return;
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

void set_grp_adr(RunState& state, int line, int32_t value) {
  if (!in_pass1(state))
    return;
  state.settings.grp_adr = value;
  if (value < 1 || value > 4)
    report(state, kInvalidGrpAdr, line);
}

void set_cpu(RunState& state, int line, std::string_view literal) {
  if (!in_pass1(state))
    return;
  auto size = lookup_device_size(literal);
  if (!size) {
    report(state, kUnknownCpu, line);
    return;
  }
  state.settings.device_size = *size;
}

void set_encoder(RunState& state, int line, int32_t bits, std::string_view literal,
                 int32_t parameter) {
  if (!in_pass1(state))
    return;
  GlobalSettings& settings = state.settings;
  settings.eq01_configured = false;
  settings.eq01_parameter = 0;
  if (bits != 5) {
    settings.encoder_bits = 0;
    report(state, kInvalidEncoderBits, line);
    return;
  }
  settings.encoder_bits = 5;
  if (!same_name(literal, "\"EQ01\"")) {
    report(state, kInvalidEncoderAlgorithm, line);
    return;
  }
  // The companding curve ln(1 + mu x) / ln(1 + mu) needs mu > 0.
  if (parameter <= 0) {
    report(state, kInvalidEncoderParameter, line);
    return;
  }
  settings.eq01_configured = true;
  settings.eq01_parameter = parameter;
}

void set_search(RunState& state, int line, int32_t states) {
  if (!in_pass1(state))
    return;
  if (states < 0 || states > kMaxSearchStates) {
    report(state, kInvalidSearch, line);
    return;
  }
  state.settings.search_states = states;
}

std::string quoted_argument(const RunState& state, int argument) {
  std::string text = "\"";
  if (argument >= 0 && argument < Arguments::kMaxArguments)
    text += state.arguments.values[argument];
  text += '"';
  return text;
}

void set_section_attribute(RunState& state, int line, int32_t section, uint8_t bit,
                           std::string_view literal) {
  if (!in_pass1(state))
    return;
  if (!SectionTable::valid_number(section)) {
    report(state, kInvalidSector, line);
    return;
  }
  state.sections.raise_max_section(section);
  auto on = parse_yes_no(literal);
  if (!on) {
    report(state, kYesNoOnly, line);
    return;
  }
  state.sections.set_section_attribute(section, bit, *on);
}

void add_section_group(RunState& state, int line, int32_t section, std::string_view name,
                       int32_t rate, int32_t flag) {
  if (!in_pass1(state)) {
    report(state, write_group_entry(state, section, name, rate, flag), line, name);
    return;
  }
  if (!SectionTable::valid_number(section)) {
    report(state, kInvalidSector, line);
    return;
  }
  state.sections.raise_max_section(section);
  if (state.voices.find(name) == nullptr) {
    report(state, kGroupUndefined, line, name);
    return;
  }
  // The rate divides the clock; a rate of 0 has no divider.
  if (rate == 0) {
    report(state, kInvalidNumber, line);
    return;
  }
  state.sections.add_group_entry(section);
}

void syntax_error_line(RunState& state, int line) { report(state, kSyntaxError, line); }

int end_of_script(RunState& state) {
  if (in_pass1(state) && state.diagnostics.error_count == 0)
    report(state, lay_out(state), 0);
  return state.diagnostics.error_count;
}

}  // namespace qv7
