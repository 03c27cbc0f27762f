// The header text part of the checker's report.
#pragma once

#include <cstdio>

#include "toolio/tool_output.h"

namespace checker {

// Prints the header text between the Header Begin and Header End markers: one line for each
// group of up to 64 bytes that holds a pair with no 0xFF byte. Prints nothing for an invalid
// header; stops without the end marker when the file ends inside the text. A last odd byte
// has no partner and is not printed. Leaves the file at its end.
void DumpHeaderText(toolio::ToolOutput& out, std::FILE* image_file);

}  // namespace checker
