// The kit's INI reader (profile semantics, 32-bit integer rule) lives in toollib/kitfiles,
// shared with the tools and the kit data generator.
#pragma once

#include "kitfiles/ini_file.h"

namespace workbench {

using kitfiles::IniFile;

}  // namespace workbench
