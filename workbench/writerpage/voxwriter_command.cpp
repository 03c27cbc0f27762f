/*
 * Builds the voxwriter command: the program's quoted path, then the call's words in the order
 * given, paths quoted and other words with their own blank_after flag, and last the progress
 * option when progress_channel is set.
 */
#include "writerpage/voxwriter_command.h"

namespace workbench {

ToolCommand VoxwriterCommand(const std::string& program_folder,
                             const kitformat::VoxwriterCall& call, bool progress_channel) {
  ToolCommand command;
  command.AddQuotedPath(ToolProgramPath(program_folder + "/", "voxwriter"));
  for (const kitformat::CommandWord& word : kitformat::VoxwriterWords(call)) {
    if (word.is_path)
      command.AddQuotedPath(word.text);
    else
      command.AddWord(word.text, word.blank_after);
  }
  if (progress_channel)
    command.AddProgressChannel(std::string(kitformat::kProgressOption));
  return command;
}

}  // namespace workbench
