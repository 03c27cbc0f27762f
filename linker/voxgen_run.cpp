/*
 * Runs a link script: a line that starts with % names a keyword whose handler works on the one
 * shared LinkState, and other lines are skipped. RunVoxgen checks the arguments, opens the log and
 * the script, and hands over to RunScript, which dispatches line by line. Images wait in
 * state.images until the script ends; FinishRun then closes them, settles the log and commits
 * them, while a failing line goes through CloseDown, which discards them.
 */
#include "linker/voxgen.h"

#include <cstring>
#include <ctime>

#include "link_state.h"
#include "link_values.h"
#include "toolio/console_key.h"
#include "toolio/file_identity.h"

namespace linker {
namespace {

// A script line holds at most 1023 characters; a longer one is read as several lines.
constexpr int kLineBufferSize = 1024;

// The name includes its closing @. The handler gets the rest of the line after it and returns
// false to end the run.
struct Keyword {
  const char* name;
  bool (*handler)(LinkState&, std::string_view);
};

// Tried in this order; each matched without regard to case over its own length.
constexpr Keyword kKeywords[] = {
    {"OutFile@", LinkOutputFile}, {"DupFile@", LinkDuplicateFile}, {"RomSize@", LinkRomSize},
    {"AddFile@", LinkAddFile},    {"SetParm@", LinkSetParameter},  {"InfoDup@", LinkInfoCopy},
    {"RomCopy@", LinkRomCopy},    {"CheckSum@", LinkChecksum},
};

// The size test passes over names longer than the text: "%Out" leaves 3 characters against the 8
// of "OutFile@". The result points into the static table and needs no release; null means that no
// keyword fits.
const Keyword* FindKeyword(std::string_view after_percent) {
  for (const Keyword& keyword : kKeywords) {
    std::size_t length = std::strlen(keyword.name);
    if (after_percent.size() >= length &&
        EqualsIgnoringCase(after_percent.substr(0, length), keyword.name))
      return &keyword;
  }
  return nullptr;
}

// Nulls the caller's pointer as well, so closing twice does nothing and CloseDown can run
// whichever files are open.
void CloseFile(std::FILE*& file) {
  if (file == nullptr)
    return;
  std::fclose(file);
  file = nullptr;
}

// Failure close-down: every image goes with its temporary file, so each path keeps what it
// held before the run.
int CloseDown(LinkState& state, int exit_code) {
  state.output_file = nullptr;
  state.duplicate_file = nullptr;
  for (const std::unique_ptr<toolio::ReplacingFile>& image : state.images)
    image->Discard();
  state.images.clear();
  CloseFile(state.input_file);
  CloseFile(state.link_script);
  state.out.CloseLog();
  return exit_code;
}

// Uses PrintConsole because the log is the very thing that failed. The images are discarded even
// if the whole script ran.
int ReportLogFailure(LinkState& state, const char* log_path) {
  state.out.PrintConsole("Err: write log file        <%s>.\n", log_path);
  return CloseDown(state, kLinkLineFailed);
}

void WriteDate(LinkState& state) {
  std::time_t now = std::time(nullptr);
  char text[32];
  std::tm local{};
  localtime_r(&now, &local);
  // %e pads the day with a space, so with three-letter names the text is 24 characters long and
  // fits the buffer.
  std::strftime(text, sizeof text, "%a %b %e %H:%M:%S %Y", &local);
  state.out.Print("%.24s\n\n", text);
}

// The script has run: the images take their places, all of them complete or none.
int FinishRun(LinkState& state, const char* log_path) {
  state.output_file = nullptr;
  state.duplicate_file = nullptr;
  // Every image is closed before the first is committed, so a write error that shows only at close
  // still finds the paths with their old contents.
  for (const std::unique_ptr<toolio::ReplacingFile>& image : state.images) {
    if (!image->Close()) {
      state.out.Print("Err: write output file     <%s>.\n", image->Path().c_str());
      return CloseDown(state, kLinkLineFailed);
    }
  }
  WriteDate(state);
  CloseFile(state.link_script);
  // Buffered log text may fail only at close, so this comes before the commits. The log is then
  // shut, and a failed commit is reported on the console.
  if (state.out.LogFailed() || !state.out.CloseLog())
    return ReportLogFailure(state, log_path);
  for (const std::unique_ptr<toolio::ReplacingFile>& image : state.images) {
    if (!image->Commit()) {
      state.out.PrintConsole("Err: write output file     <%s>.\n", image->Path().c_str());
      return CloseDown(state, kLinkLineFailed);
    }
  }
  state.images.clear();
  return kLinkOk;
}

// Starts at 2 because argv[1] is the script. A switch is judged by its second character alone:
// +Warning or +w turns warnings on, -W turns them off, and other switches are skipped. Of several
// log paths the last one counts.
void ApplyArguments(LinkState& state, int argc, const char* const* argv, const char*& log_path) {
  for (int i = 2; i < argc; ++i) {
    const char* argument = argv[i];
    if (argument[0] == '+' || argument[0] == '-') {
      if (std::strlen(argument) >= 2 && (argument[1] == 'W' || argument[1] == 'w'))
        state.warning_mode = argument[0] == '+';
      continue;
    }
    log_path = argument;
  }
}

int RunScript(LinkState& state, const char* log_path) {
  char buffer[kLineBufferSize];
  int line_number = 0;
  while (std::fgets(buffer, sizeof buffer, state.link_script) != nullptr) {
    ++line_number;
    std::string_view line = TrimLineEnd(std::string_view(buffer, std::strlen(buffer)));
    if (line.empty() || line[0] != '%')
      continue;
    const Keyword* keyword = FindKeyword(line.substr(1));
    if (keyword == nullptr) {
      state.out.Print("Unknow script at line %d.\n\n", line_number);
      return CloseDown(state, kLinkUnknownKeyword);
    }
    // For "%RomSize@8" the % and the 8 characters of the name are dropped and the handler gets
    // "8".
    bool done = keyword->handler(state, line.substr(1 + std::strlen(keyword->name)));
    // The log is checked even after a handler that succeeded, so the run stops at the first line
    // whose log text was lost.
    if (!done || state.out.LogFailed()) {
      state.out.Print("Error on link-script at line %d.\n\n", line_number);
      if (state.out.LogFailed())
        return ReportLogFailure(state, log_path);
      return CloseDown(state, kLinkLineFailed);
    }
  }
  return FinishRun(state, log_path);
}

}  // namespace

LinkerEnvironment DefaultLinkerEnvironment() {
  LinkerEnvironment environment;
  environment.read_key = [] { return toolio::ReadConsoleKey(stderr); };
  return environment;
}

int RunVoxgen(int argc, const char* const* argv, const LinkerEnvironment& environment) {
  if (argc < 2 || argc > 4) {
    std::fprintf(environment.console, "Usage: %s link-script(*.lns) [log-fname] [+Warning]\n\n",
                 argc > 0 ? argv[0] : "voxgen");
    return kLinkUsage;
  }
  LinkState state(environment, environment.console);
  const char* log_path = nullptr;
  ApplyArguments(state, argc, argv, log_path);
  // The log is appended to: never to the script being read.
  if (log_path != nullptr && toolio::InputAtOutput(log_path, {argv[1]}) != nullptr) {
    state.out.Print("Err: log file is the link-script <%s>.\n\n", argv[1]);
    return kLinkScriptMissing;
  }
  if (log_path != nullptr) {
    state.out.OpenLog(log_path);
    state.log_path = log_path;
  }
  state.out.Print("\n");
  state.link_script = std::fopen(argv[1], "r");
  if (state.link_script == nullptr) {
    state.out.Print("Err: open link-script      <%s>.\n\n", argv[1]);
    state.out.CloseLog();
    return kLinkScriptMissing;
  }
  state.out.Print("Succ open link-script      <%s>.\n", argv[1]);
  // The path is printed with %s later, so a run without a log passes an empty string, not null.
  return RunScript(state, log_path != nullptr ? log_path : "");
}

}  // namespace linker
