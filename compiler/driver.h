// The qv7gen run: command line, the two passes, the final size check and the exit code.
#pragma once

#include <cstdio>

#include "arguments.h"

namespace qv7 {

// Exit codes of a run.
enum ExitCode : int {
  kExitSuccess = 0,
  kExitOpenFailed = -2,   // script or output could not be opened; nothing parsed
  kExitErrors = -3,       // counted errors, an aborted parse, or an output that does not fit
  kExitScannerFatal = 2,  // a fatal scanner limit; a message went to `error_stream`
};

// Runs qv7gen for argv[0..argc) (argv[1] the script, argv[2] the output path; a missing path
// counts as one that cannot be opened). Progress and diagnostics go to `console`.
int RunQv7gen(int argc, const char* const* argv, std::FILE* console, std::FILE* error_stream);

// Compiles an already opened script into an already opened, empty read-write output (both
// owned by the caller, which closes them). For embedding and fuzzing.
int CompileStreams(const Arguments& arguments, std::FILE* script, std::FILE* output,
                   std::FILE* console, std::FILE* error_stream);

}  // namespace qv7
