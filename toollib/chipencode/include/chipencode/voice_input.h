// Opening a voice's WAV file the way qv7gen does: only when it is a regular file. Which files
// are voices is wavefile::IsVoiceWave's rule.
#pragma once

#include <cstdio>
#include <string>

#include "wavefile/wave_layout.h"

namespace chipencode {

// Opens `path` for reading when it names a regular file; nullptr otherwise. A FIFO or device
// would block the reader or could not be read twice, so it counts as a file that cannot be
// opened.
std::FILE* OpenRegularInput(const std::string& path);

}  // namespace chipencode
