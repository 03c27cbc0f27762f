// What the status bar says after a successful compile: the DAT file and its checksum, read
// back from the setup log written beside it; and after a cancelled one.
#pragma once

#include <string>

namespace workbench {

// The four checksum digits of a setup log ("Check Sum   : 1A2B"); empty when the log cannot be
// read or has no such line.
std::string SetupLogCheckSum(const std::string& log_path);

// "Compiled /x/demo.dat, checksum 1A2B."; without a checksum "Compiled /x/demo.dat.".
std::string CompiledText(const std::string& dat_path, const std::string& checksum);

// "Compile cancelled; /x/demo.dat was not written." (a file there before keeps its bytes).
std::string CancelledText(const std::string& dat_path);

}  // namespace workbench
