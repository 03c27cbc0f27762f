// Parsing one pass of a voice script (bison LALR(1) grammar over the flex scanner).
#pragma once

#include "run_state.h"
#include "script_scanner.h"

namespace qv7 {

// Pass result of a scan that hit a fatal scanner limit; the run then ends with exit code 2.
constexpr int kScannerFatal = -1000;

// Resets the scanner and parses the whole script once, running the statement actions for
// `state.diagnostics.pass`. Returns the error count at the end of the script, 1 for an aborted
// parse, 2 when the parser stack was exhausted, or kScannerFatal.
int ParseVoiceScript(ScriptScanner& scanner, RunState& state);

}  // namespace qv7
