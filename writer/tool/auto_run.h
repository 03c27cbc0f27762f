// voxwriter's "Auto": a production station's loop over one box, until interrupted.
//
//   voxwriter [--box SERIAL] [--progress-fd N] [--production-log FILE] Auto IMAGE [chip name]
//
// While the box is idle its chip check is asked every kAutoPollMs (it only reads: the chip is
// selected, powered, identified and let go). A chip found seated is worked as "Program IMAGE
// [chip name]" works it, with every one of its checks and texts, then one line "[AU] Chip N ..."
// says what became of it. The next chip is worked only after the socket was seen empty (on
// kEmptyPollsToRearm checks in a row), so a chip left seated is never worked twice. SIGINT or
// SIGTERM ends the loop after the chip being worked, never in the middle of one, with a line of
// the counts and exit code 0. A box that goes away is waited for; an image that is no OTP image
// (-3), a box that is not there at the start (-4, -5) or wrong arguments (-1) end it at once.
//
// On the progress channel, besides each chip's counts and notes, "socket empty" and
// "socket seated" say when the socket changes, so a watching program can clear a chip's verdict,
// and "exit N" follows each chip's notes with the exit code its Program run gives.
#pragma once

#include <string>
#include <vector>

namespace writer {

inline constexpr int kAutoPollMs = 250;
inline constexpr int kEmptyPollsToRearm = 2;

struct AutoSettings {
  std::string box_serial;
  int progress_fd = -1;
  bool force_unidentified = false;
  std::string production_log;  // a line per chip worked, when not empty
};

// True for the word "Auto", letter case ignored.
bool IsAutoFunction(const std::string& word);

// Runs the loop on `args` ("Auto", the image, optionally a chip name); the exit code.
int RunAuto(const AutoSettings& settings, const std::vector<std::string>& args);

}  // namespace writer
