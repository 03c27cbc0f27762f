// `Velmora_Sound_Compiler --fit PROJECT --out FITTED.vvp [--device NAME] [--min-q Q]
// [--language LANG]`: fits a saved voice project (for a project of languages, the voices of one
// language; a prompt's chosen type and rate then apply in every language) to a chip without a
// window and writes the fitted project beside it.
//
// Contract:
// - Each voice item gets the rate and type of the best sound that fits the device (see
//   fit/voice_fit.h); everything else of the project stays. The device is --device, else the
//   project's own; with --min-q and no --device, the smallest device of the catalogue (offering
//   the project's trigger mode and voice output) whose fit reaches Q (fit/voice_quality.h).
// - It writes only FITTED.vvp (whole or not at all) and the Q cache in the user's cache folder.
//   An --out that is the project file itself or one of its voice files (the same file by device
//   and inode, or the same path) is refused.
// - It prints one line per voice (id, rate, type, bytes, Q) and the totals with the voice that
//   limits the smallest Q. A voice that cannot be measured (a damaged file) is named on the
//   error stream and left as it is; an item no group plays gets its cheapest choice.
// - Exit codes: 0 fitted; 1 bad command line; 2 the project cannot be used (unreadable,
//   malformed, a choice the kit does not offer, a voice file missing); 3 the fitted project
//   cannot be written; 4 nothing fits (the cheapest choices exceed the device, or no device
//   reaches --min-q), with a line saying by how many bytes or how far short.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace workbench {

inline constexpr int kFitSucceeded = 0;
inline constexpr int kFitUsageError = 1;
inline constexpr int kFitProjectError = 2;
inline constexpr int kFitWriteFailed = 3;
inline constexpr int kFitNothingFits = 4;

struct FitOptions {
  std::string project_path;
  std::string out_path;
  std::string device;           // empty: the project's, or the smallest reaching --min-q
  std::optional<double> min_q;  // --min-q
  std::string cache_folder;     // the Q cache; empty: none
  std::string language;         // --language: for a project of languages, the one to fit
};

// True when the command line asks for a fit (it holds --fit).
bool IsFitCommand(const std::vector<std::string>& arguments);

// Reads the arguments after the program name; false with the reason in `error`.
bool ParseFitArguments(const std::vector<std::string>& arguments, FitOptions& options,
                       std::string& error);
std::string FitUsageText();

int RunFit(const FitOptions& options, const std::string& program_folder, std::ostream& out,
           std::ostream& err);

// The whole command line: parsing, the user's cache folder, the fit.
int RunFitCommand(const std::vector<std::string>& arguments, const std::string& program_folder,
                  std::ostream& out, std::ostream& err);

}  // namespace workbench
