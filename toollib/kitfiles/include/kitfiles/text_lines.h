// Line splitting for the kit's text files, which come with CR LF, LF or CR line ends.
#pragma once

#include <string_view>
#include <vector>

namespace kitfiles {

// The lines of `text` without their ends. A last line without an end counts; an end at the
// very end of the text does not start another (empty) line.
std::vector<std::string_view> SplitLines(std::string_view text);

}  // namespace kitfiles
