// The listing of a chip file, as text for people or as JSON for scripts; both show the same
// fields. wave_names, when not empty, holds the extracted file name of each entry in listing
// order (sections, then entries).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "chipdecode/chip_file.h"

namespace dumper {

void WriteTextListing(std::FILE* out, const std::string& path, const chipdecode::ChipFile& chip,
                      const std::vector<std::string>& wave_names);
void WriteJsonListing(std::FILE* out, const std::string& path, const chipdecode::ChipFile& chip,
                      const std::vector<std::string>& wave_names);

// Seconds the entry plays at its playback rate; negative when the divider gives no rate.
double EntryDurationSeconds(const chipdecode::GroupEntry& entry);

}  // namespace dumper
