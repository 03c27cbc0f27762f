// `Velmora_Sound_Compiler --quality PROJECT [--device NAME]`: the Q table of a saved project for
// scripts, without a window.
//
// Contract:
// - It prints a header line `id,rate,type,bytes,q` and one line per voice item and choice that
//   the fit considers (fit/voice_fit.h: every exact chip rate up to the source's, 8-bit PCM and
//   the project's compression; an item no group plays: its setting and its cheapest choice),
//   the present setting first. q has two decimals; a voice that cannot be measured (a damaged
//   file) has its present setting with an empty q and is named on the error stream.
// - It reads and writes nothing but the project, its voice files and the fit's Q cache.
// - Exit codes as --fit's: 0 printed; 1 bad command line (or a device that does not take the
//   project); 2 the project cannot be used.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace workbench {

struct QualityOptions {
  std::string project_path;
  std::string device;        // empty: the project's
  std::string cache_folder;  // the Q cache; empty: none
};

// True when the command line asks for the Q table (it holds --quality).
bool IsQualityCommand(const std::vector<std::string>& arguments);

// Reads the arguments after the program name; false with the reason in `error`.
bool ParseQualityArguments(const std::vector<std::string>& arguments, QualityOptions& options,
                           std::string& error);
std::string QualityUsageText();

int RunQuality(const QualityOptions& options, const std::string& program_folder, std::ostream& out,
               std::ostream& err);

// The whole command line: parsing, the user's cache folder, the table.
int RunQualityCommand(const std::vector<std::string>& arguments, const std::string& program_folder,
                      std::ostream& out, std::ostream& err);

}  // namespace workbench
