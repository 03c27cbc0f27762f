// Statement actions of the voice script, one per statement form. The grammar calls these as
// soon as a statement is complete; each consults the pass and reports through report_error()
// at `line`, the line of the statement's keyword.
#pragma once

#include <cstdint>
#include <string_view>

#include "run_state.h"
#include "voice_list.h"

namespace qv7 {

enum class NumberSetting { kSbtMax, kRck, kOffset, kMaxSize };

void DefineConstant(RunState& state, int line, std::string_view name, int32_t value);
void DefineSilenceVoice(RunState& state, int line, std::string_view name, int32_t length);
// `literal` is the string token with its quotes.
void DefineWaveVoice(RunState& state, int line, VoiceKind kind, std::string_view name,
                     std::string_view literal);

void SetRamp(RunState& state, int line, std::string_view literal);
void SetNumberSetting(RunState& state, NumberSetting setting, int32_t value);
void SetGrpAdr(RunState& state, int line, int32_t value);
void SetCpu(RunState& state, int line, std::string_view literal);
void SetEncoder(RunState& state, int line, int32_t bits, std::string_view literal,
                int32_t parameter);
// `$Search`: the ADPCM search's states kept per sample, 0 for the standard encoder.
void SetSearch(RunState& state, int line, int32_t states);

// The text of `$n`: argument n between double quotes (empty when not given).
std::string QuotedArgument(const RunState& state, int argument);

void set_section_attribute(RunState& state, int line, int32_t section, uint8_t bit,
                           std::string_view literal);
void AddSectionGroup(RunState& state, int line, int32_t section, std::string_view name,
                     int32_t rate, int32_t flag);

// A line that completes no statement form.
void SyntaxErrorLine(RunState& state, int line);

// The end of the script: lays out the file after an error-free pass 1. Returns the pass
// result, the error count.
int EndOfScript(RunState& state);

}  // namespace qv7
