// Reading a voice's WAV file the way qv7gen does: opened only when it is a regular file, and
// accepted only with the header checks the compiler makes.
#pragma once

#include <cstdio>
#include <string>

#include "wavefile/wave_layout.h"

namespace chipencode {

// Opens `path` for reading when it names a regular file; nullptr otherwise. A FIFO or device
// would block the reader or could not be read twice, so it counts as a file that cannot be
// opened.
std::FILE* OpenRegularInput(const std::string& path);

// The compiler's header checks: "RIFF", a "fmt " and a "data" chunk, mono, 8 bits per sample,
// and a sample count that its 32-bit reading keeps non-negative. Samples missing at the end are
// not checked here: the encoder reports the short read.
bool IsVoiceWave(const wavefile::WaveLayout& layout);

}  // namespace chipencode
