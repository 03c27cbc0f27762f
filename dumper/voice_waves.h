// Extraction: every group entry's voice, decoded, as the kit's canonical 8-bit mono WAV file
// at its playback rate (Rck / 8 / divider, rounded to whole Hz).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "chipdecode/compiled_section.h"

namespace dumper {

// "section0001-entry001.wav": the entry's place, so a voice listed twice is written twice.
std::string WaveName(int section, std::size_t entry);

// The WAV file of ExtractVoices that would be `input` itself (the same file by device and
// inode), or empty text.
std::string WaveAtInput(const chipdecode::CompiledSection& section,
                        const std::filesystem::path& folder, const std::string& input);

// Creates folder when needed and writes one file per entry; names receives them in listing
// order. An entry with rate divider 0 has no playback rate: it is not written, its name is
// empty and skipped counts it. Each file is written whole or not at all. False with a reason
// naming the file on the first failure.
bool ExtractVoices(const chipdecode::CompiledSection& section, const std::filesystem::path& folder,
                   std::vector<std::string>& names, int& skipped, std::string& error);

}  // namespace dumper
