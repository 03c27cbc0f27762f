/*
 * Runs a link script from the command line to finished images. Arguments are checked first, then
 * the log and the script are opened, and each script line starting with '%' goes to the handler
 * found in the keyword table, with one LinkState carrying files and settings from line to line.
 * The first failing line ends the run through close_down, which discards the images. After the
 * last line, finish_run closes the images, then the log, and only then commits the images to their
 * paths.
 */
#include "linker/voxgen.h"

#include <cstring>
#include <ctime>

#include "link_state.h"
#include "link_values.h"
#include "toolio/console_key.h"

namespace linker {
namespace {

// A script line holds at most 1023 characters; a longer one is read as several lines.
constexpr int kLineBufferSize = 1024;

// The handler gets the text after the '@', such as ="out.dat" with its equals sign and quotes, and
// returns false to fail the line.
struct Keyword {
  const char* name;
  bool (*handler)(LinkState&, std::string_view);
};

// Tried in this order; each matched without regard to case over its own length.
constexpr Keyword kKeywords[] = {
    {"OutFile@", link_output_file}, {"DupFile@", link_duplicate_file}, {"RomSize@", link_rom_size},
    {"AddFile@", link_add_file},    {"SetParm@", link_set_parameter},  {"InfoDup@", link_info_copy},
    {"RomCopy@", link_rom_copy},    {"CheckSum@", link_checksum},
};

// Takes the line without its '%' and compares only the keyword's own length, so whatever follows
// the '@' is left for the handler to judge. Returns null when no entry matches.
const Keyword* find_keyword(std::string_view after_percent) {
  for (const Keyword& keyword : kKeywords) {
    std::size_t length = std::strlen(keyword.name);
    if (after_percent.size() >= length &&
        equals_ignoring_case(after_percent.substr(0, length), keyword.name))
      return &keyword;
  }
  return nullptr;
}

// Nulls the caller's pointer, so a second call does nothing. finish_run relies on this: it closes
// the script, and a later failure passes through close_down, which closes it again.
void close_file(std::FILE*& file) {
  if (file == nullptr)
    return;
  std::fclose(file);
  file = nullptr;
}

// Failure close-down: every image goes with its temporary file, so each path keeps what it
// held before the run.
int close_down(LinkState& state, int exit_code) {
  // No stream pointer in the state may outlast the image objects dropped below.
  state.output_file = nullptr;
  state.duplicate_file = nullptr;
  for (const std::unique_ptr<toolio::ReplacingFile>& image : state.images)
    image->discard();
  state.images.clear();
  close_file(state.input_file);
  close_file(state.link_script);
  state.out.close_log();
  return exit_code;
}

// Goes to the console alone, since the log is what failed.
int report_log_failure(LinkState& state, const char* log_path) {
  state.out.print_console("Err: write log file        <%s>.\n", log_path);
  return close_down(state, kLinkLineFailed);
}

void write_date(LinkState& state) {
  std::time_t now = std::time(nullptr);
  char text[32];
  std::tm local{};
  localtime_r(&now, &local);
  // The text is 24 characters, as in "Thu Jan  1 00:00:00 1970": %e pads the day with a blank,
  // which keeps the width fixed.
  std::strftime(text, sizeof text, "%a %b %e %H:%M:%S %Y", &local);
  state.out.print("%.24s\n\n", text);
}

// The script has run: the images take their places, all of them complete or none.
int finish_run(LinkState& state, const char* log_path) {
  state.output_file = nullptr;
  state.duplicate_file = nullptr;
  // Closing comes before any commit, so an image whose last bytes cannot be written stops the run
  // while the paths still hold their earlier files.
  for (const std::unique_ptr<toolio::ReplacingFile>& image : state.images) {
    if (!image->close()) {
      state.out.print("Err: write output file     <%s>.\n", image->path().c_str());
      return close_down(state, kLinkLineFailed);
    }
  }
  write_date(state);
  close_file(state.link_script);
  // The log must be closed with success before the commits, since a failed log fails the run.
  // Messages after this point use print_console.
  if (state.out.log_failed() || !state.out.close_log())
    return report_log_failure(state, log_path);
  for (const std::unique_ptr<toolio::ReplacingFile>& image : state.images) {
    if (!image->commit()) {
      state.out.print_console("Err: write output file     <%s>.\n", image->path().c_str());
      return close_down(state, kLinkLineFailed);
    }
  }
  state.images.clear();
  return kLinkOk;
}

// Options and the log name may come in either order, and a later log name replaces an earlier one.
void apply_arguments(LinkState& state, int argc, const char* const* argv, const char*& log_path) {
  for (int i = 2; i < argc; ++i) {
    const char* argument = argv[i];
    if (argument[0] == '+' || argument[0] == '-') {
      if (std::strlen(argument) >= 2 && (argument[1] == 'W' || argument[1] == 'w'))
        state.warning_mode = argument[0] == '+';
      // A signed argument is never taken as the log name: "-x" changes nothing, while "+Warning"
      // and "-w" set the mode by their sign.
      continue;
    }
    log_path = argument;
  }
}

int run_script(LinkState& state, const char* log_path) {
  char buffer[kLineBufferSize];
  int line_number = 0;
  while (std::fgets(buffer, sizeof buffer, state.link_script) != nullptr) {
    ++line_number;
    std::string_view line = trim_line_end(std::string_view(buffer, std::strlen(buffer)));
    // Anything without '%' in its first column is a comment, even a keyword after a leading blank.
    // It still counts in line_number.
    if (line.empty() || line[0] != '%')
      continue;
    const Keyword* keyword = find_keyword(line.substr(1));
    if (keyword == nullptr) {
      state.out.print("Unknow script at line %d.\n\n", line_number);
      return close_down(state, kLinkUnknownKeyword);
    }
    bool done = keyword->handler(state, line.substr(1 + std::strlen(keyword->name)));
    // A log failure ends the run at this line even when the handler succeeded.
    if (!done || state.out.log_failed()) {
      state.out.print("Error on link-script at line %d.\n\n", line_number);
      if (state.out.log_failed())
        return report_log_failure(state, log_path);
      return close_down(state, kLinkLineFailed);
    }
  }
  return finish_run(state, log_path);
}

}  // namespace

// Sets just the key reader; the other members keep what LinkerEnvironment gives them.
LinkerEnvironment default_linker_environment() {
  LinkerEnvironment environment;
  environment.read_key = [] { return toolio::read_console_key(stderr); };
  return environment;
}

int run_voxgen(int argc, const char* const* argv, const LinkerEnvironment& environment) {
  if (argc < 2 || argc > 4) {
    std::fprintf(environment.console, "Usage: %s link-script(*.lns) [log-fname] [+Warning]\n\n",
                 argc > 0 ? argv[0] : "voxgen");
    return kLinkUsage;
  }
  LinkState state(environment, environment.console);
  const char* log_path = nullptr;
  apply_arguments(state, argc, argv, log_path);
  // The log opens before the script, so that a missing script is reported there too.
  if (log_path != nullptr)
    state.out.open_log(log_path);
  state.out.print("\n");
  state.link_script = std::fopen(argv[1], "r");
  if (state.link_script == nullptr) {
    state.out.print("Err: open link-script      <%s>.\n\n", argv[1]);
    state.out.close_log();
    return kLinkScriptMissing;
  }
  state.out.print("Succ open link-script      <%s>.\n", argv[1]);
  return run_script(state, log_path != nullptr ? log_path : "");
}

}  // namespace linker
