// The writer tool `voxwriter`: one run works one chip in the writer box.
//
//   voxwriter [--box SERIAL] [--progress-fd N] [--force-unidentified] Function [image] [chip name]
//   voxwriter [--box SERIAL] Boxes
//
// --box names the writer box to work with when several are attached (without it the tool then
// refuses with -4, listing their serial numbers). "Boxes" lists the attached boxes.
// --progress-fd N writes "DONE/TOTAL" lines of the transfer to descriptor N, which the caller
// opened for writing (transfer/transfer_progress.h); a descriptor that is not open for writing,
// or is standard input or output, is a parameter error (-1) before any box is touched. The
// console output and the exit code are the same with or without it.
//
// Functions: Blank, Empty, Test (no image), Program, Slave, Verify, Check (with an image). A
// chip name forces that chip type unless the socket is empty, the seated chip identifies itself
// as another type, or its detection byte names no chip this tool knows and
// --force-unidentified was not given (then -7); without one the box identifies it. The result is
// the process exit code: 0 success, -1 parameter error, -3 image cannot be opened or is not an OTP
// image, -4 box not connected or wrong firmware, -5 link test failed, -6 the function's verdict is
// fail, -7 no supported chip, image too large or chip check failed.
#pragma once

#include "kitformat/tool_exit_codes.h"

namespace writer {

// The application firmware's major version this tool works with; a box with another one is
// refused (-4) and its chip left alone.
inline constexpr int kFirmwareMajor = 1;

// Runs the tool on its arguments (argv[0] is the program) and returns the exit code.
int RunVoxwriter(int argc, char** argv);

}  // namespace writer
