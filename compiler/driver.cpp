/*
 * Opens the script and the output, parses the script twice and turns the outcome into an exit
 * code. RunQv7gen() owns its files while CompileStreams() borrows them; both hand a RunState to
 * RunOnFiles(), which opens the scanner, prints the banner and calls Compile(). The passes share
 * that RunState, so their order is fixed. Compile() flushes the output before it measures its
 * size, and prints the closing line last.
 */
#include "driver.h"

#include <unistd.h>

#include <memory>
#include <string>

#include "chipencode/voice_input.h"
#include "diagnostics.h"
#include "run_state.h"
#include "script_scanner.h"
#include "toolio/file_identity.h"
#include "voice_script.h"

namespace qv7 {
namespace {

constexpr int kBannerWidth = 54;

void PrintBanner(Diagnostics& diagnostics) {
  std::string stars(kBannerWidth, '*');
  PrintLine(diagnostics, stars);
  PrintLine(diagnostics, "");
  PrintLine(diagnostics, stars);
}

// Both passes and the size check; returns the final result (0, an error count, 1, 2) or
// kScannerFatal.
int Compile(RunState& state, ScriptScanner& scanner) {
  Diagnostics& diagnostics = state.diagnostics;
  diagnostics.pass = 1;
  report_error(diagnostics, kInfoLine, 0, "=<< PASS 1 >>==");
  state.StartPass1();
  int result = ParseVoiceScript(scanner, state);
  if (result == 0) {
    // Pass 2 starts only after a pass 1 result of 0, and without StartPass1(), because it needs
    // the settings, voices, sections and addresses that pass 1 collected.
    diagnostics.pass = 2;
    report_error(diagnostics, kInfoLine, 0, "=<< PASS 2 >>==");
    result = ParseVoiceScript(scanner, state);
  }
  // A fatal scanner error skips the flush, the size check and the closing line.
  if (result == kScannerFatal)
    return result;
  // Buffered bytes reach the disk here: a full disk must not pass for a complete file.
  bool failed_before = state.output.Failed();
  // The flush is tried even after an earlier failure, but only a failure that first shows here is
  // reported here.
  if (!state.output.Flush() && !failed_before) {
    report_error(diagnostics, kWriteFailed, 0, "");
    if (result == 0)
      result = diagnostics.error_count;
  }
  if (state.output.Failed())
    state.output.Empty();
  int64_t size = state.output.Size();
  if (result == 0) {
    const GlobalSettings& settings = state.settings;
    // A size equal to the limit still fits: with both limits at 0x8000, 0x8000 bytes pass, while
    // 0x8001 bytes make the result 1, which the closing line then prints as the count.
    if (size > settings.max_size || size > settings.device_size) {
      WriteText(diagnostics, "\nErrors: Exceed MaxSize %x. \n",
                static_cast<unsigned>(settings.max_size));
      std::fputc('\n', diagnostics.console);
      result = 1;
    }
  }
  WriteText(diagnostics, "\nComplete with %d Errors \n", result);
  std::fputc('\n', diagnostics.console);
  return result;
}

int RunOnFiles(RunState& state, std::FILE* script, std::FILE* error_stream) {
  ScriptScanner scanner;
  if (!scanner.Open(script, error_stream)) {
    std::fprintf(error_stream, "qv7gen: fatal scanner error: out of memory\n");
    return kExitScannerFatal;
  }
  PrintBanner(state.diagnostics);
  int result = Compile(state, scanner);
  std::fflush(state.diagnostics.console);
  if (result == kScannerFatal)
    return kExitScannerFatal;
  return result == 0 ? kExitSuccess : kExitErrors;
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

int CompileStreams(const Arguments& arguments, std::FILE* script, std::FILE* output,
                   std::FILE* console, std::FILE* error_stream) {
  auto state = std::make_unique<RunState>();
  state->arguments = arguments;
  state->diagnostics.console = console;
  state->output.Adopt(output);
  int code = RunOnFiles(*state, script, error_stream);
  // Without Release(), destroying the RunState would close the caller's stream, as ~OutputFile()
  // calls Close().
  state->output.Release();
  return code;
}

int RunQv7gen(int argc, const char* const* argv, std::FILE* console, std::FILE* error_stream) {
  auto state = std::make_unique<RunState>();
  state->arguments = KeepArguments(argc, argv);
  state->diagnostics.console = console;
  const std::string& script_path = state->arguments.values[1];
  const std::string& output_path = state->arguments.values[2];

  std::unique_ptr<std::FILE, FileCloser> script(chipencode::OpenRegularInput(script_path));
  if (!script) {
    std::string line = "script-file " + script_path + " open error\n";
    PrintLine(state->diagnostics, line);
    return kExitOpenFailed;
  }
  // Compared before Create(), since the first use of the output would empty the script if both
  // paths led to one file.
  if (toolio::InputAtOutput(output_path, {script_path}) != nullptr) {
    PrintLine(state->diagnostics, "output-file " + output_path + " is the script-file " +
                                      script_path + "; nothing was written\n");
    return kExitOpenFailed;
  }
  if (!state->output.Create(output_path)) {
    std::string line = "output-file " + output_path + " open error\n";
    PrintLine(state->diagnostics, line);
    return kExitOpenFailed;
  }
  int code = RunOnFiles(*state, script.get(), error_stream);
  // Close() stands first in the condition so that it runs whatever `code` is; an earlier error
  // keeps its own exit code.
  if (!state->output.Close() && code == kExitSuccess) {
    // The last bytes were lost on closing: an empty file rather than a cut one.
    static_cast<void>(truncate(output_path.c_str(), 0));
    PrintLine(state->diagnostics, "output-file " + output_path + " write error\n");
    return kExitErrors;
  }
  return code;
}

}  // namespace qv7
