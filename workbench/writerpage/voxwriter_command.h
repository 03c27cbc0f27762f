// The one way the workbench starts voxwriter: the program of the kit's bin/ folder with the
// words of kitformat::VoxwriterWords, and the progress channel when the caller reads one.
#pragma once

#include <string>

#include "kitformat/voxwriter_command.h"
#include "toolrunner/tool_runner.h"

namespace workbench {

// `program_folder` is the kit's program folder, without a trailing '/'.
ToolCommand VoxwriterCommand(const std::string& program_folder,
                             const kitformat::VoxwriterCall& call, bool progress_channel);

}  // namespace workbench
