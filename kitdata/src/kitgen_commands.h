// The kit data generator's commands. Each takes its arguments (after the command word),
// writes its files, and returns 0, or prints a message to standard error and returns 1.
#pragma once

#include <string>
#include <vector>

namespace kitdata {

using Arguments = std::vector<std::string>;

// Prints "kitgen: " and the message to standard error; returns the commands' failure code 1.
int ReportFailure(const std::string& message);

// text <devices.ini> <setup template> <language file> <kit dir>
//   setup.ini, Language/<language file name>, and each device folder's description file.
int RunTextCommand(const Arguments& args);
// programs <devices.ini> <key file> <kit dir>
//   both device program files of each device folder.
int RunProgramsCommand(const Arguments& args);
// sounds <bin dir>
//   Play.wav, SystemDefault.wav, SystemHand.wav.
int RunSoundsCommand(const Arguments& args);
// firmware <key file> <major hex> <minor hex> <image out> <C++ source out>
//   the updater's enciphered firmware image, raw and as a C++ array.
int RunFirmwareCommand(const Arguments& args);
// chklist <bin dir> <out file> <file>... [--programs]
//   ChkList.ini over the files given, plus every device program file under bin with
//   --programs.
int RunCheckListCommand(const Arguments& args);

}  // namespace kitdata
