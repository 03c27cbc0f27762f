// Opening the compiler's input files (the script, WAV files) for reading.
#pragma once

#include <cstdio>
#include <string>

namespace qv7 {

// Opens `path` for reading when it names a regular file; nullptr otherwise. A FIFO or device
// would block the compiler or could not be read twice, so it counts as a file that cannot be
// opened.
std::FILE* OpenRegularInput(const std::string& path);

}  // namespace qv7
