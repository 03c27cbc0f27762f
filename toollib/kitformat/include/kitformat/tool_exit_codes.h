// The exit codes of the console tools that the workbench acts on, named once for the tools
// that return them and the workbench that reads them, with what each code means in words.
#pragma once

#include <array>
#include <string_view>

namespace writer {

// voxwriter: 0 success, -1 parameter error, -3 image cannot be opened or is not an OTP image,
// -4 box not connected or wrong firmware, -5 link test failed, -6 the function's verdict is
// fail, -7 no supported chip, image too large or chip check failed.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitParameterError = -1;
inline constexpr int kExitOutputFileError = -2;  // named in the usage text only
inline constexpr int kExitInputFileError = -3;
inline constexpr int kExitConnectionError = -4;
inline constexpr int kExitOperationError = -5;
inline constexpr int kExitFunctionError = -6;
inline constexpr int kExitChipError = -7;

}  // namespace writer

namespace kitformat {

// One voxwriter exit code and its texts.
struct VoxwriterExit {
  int code;
  // The code's line in the tool's usage box ("-4 = USB Connection error.").
  std::string_view usage_meaning;
  // What the Writer page's status shows for it; empty where the page shows the operation's
  // own "Finish!" text or "Unknown Failed!".
  std::string_view page_status;
  // Why a run with this code failed, for a reader of the production log; empty for success
  // and for codes whose runs always say why themselves.
  std::string_view reason;
};

inline constexpr std::array<VoxwriterExit, 8> kVoxwriterExits{{
    {writer::kExitSuccess, "success", "", ""},
    {writer::kExitParameterError, "parameter error", "", ""},
    {writer::kExitOutputFileError, "output file open error.", "", ""},
    {writer::kExitInputFileError, "input file open error.", "", ""},
    {writer::kExitConnectionError, "USB Connection error.", "USB writer not found!",
     "No writer box could be opened."},
    {writer::kExitOperationError, "USB Operatin error.", "", ""},
    {writer::kExitFunctionError, "function error.", "", "The chip failed the operation."},
    {writer::kExitChipError, "IC Detector Error", "IC detection failed!",
     "No chip this tool can work was found in the socket."},
}};

// The row of `code`, or nullptr for a code voxwriter never returns.
constexpr const VoxwriterExit* VoxwriterExitOf(int code) {
  for (const VoxwriterExit& row : kVoxwriterExits) {
    if (row.code == code)
      return &row;
  }
  return nullptr;
}

}  // namespace kitformat

namespace updater {

// Exit codes of the firmware updater (Update + FwVer).
enum ExitCode : int {
  kSuccess = 0,
  kArgumentError = -1,      // also a platform family other than 1 and 2
  kConnectFailed = -4,      // box not opened, not reopened in its boot code, or boot code mute
  kLinkFailed = -5,         // link test failed in both link modes, or the user declined
  kVersionUnreadable = -6,  // version mode: the application gave no version
  kOlderRelease = -7,       // version mode: the box runs a release older than the carried one
  kNewerRelease = -8,       // version mode: the box runs a release newer than the carried one
  kDownloadFailed = -9
};

}  // namespace updater
