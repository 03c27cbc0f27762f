// The run state of one qv7gen run: everything the two passes, the statement actions, the
// layout and the encoders share. One instance per run; single-threaded.
#pragma once

#include "arguments.h"
#include "chipencode/encoders.h"
#include "diagnostics.h"
#include "expressions.h"
#include "output_file.h"
#include "sections.h"
#include "settings.h"
#include "voice_list.h"
#include "wave.h"

namespace qv7 {

struct RunState {
  Diagnostics diagnostics;
  Arguments arguments;
  ConstantList constants;  // empty at program start, filled in pass 1 only
  GlobalSettings settings;
  VoiceList voices;
  SectionTable sections;
  LayoutAddresses addresses;
  SampleRateMemory rates;
  chipencode::Eq01Tables eq01;
  OutputFile output;

  // Defaults of the settings and empty pass-1 tables (the constants stay).
  void StartPass1() {
    settings = GlobalSettings{};
    voices.Clear();
    sections = SectionTable{};
    addresses = LayoutAddresses{};
    rates = SampleRateMemory{};
    eq01 = chipencode::Eq01Tables{};
  }

  ExpressionScope Expressions() { return {diagnostics, constants, arguments}; }
};

}  // namespace qv7
