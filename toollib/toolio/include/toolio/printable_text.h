// Names that came from outside (file names, chip names, box serials, header texts) as they are
// shown on a console or stored in a line-based file: a terminal escape, a line break or any
// other control character in them must not act on the terminal or start another line.
#pragma once

#include <string>
#include <string_view>

namespace toolio {

// `text` with every control character (C0, DEL and the C1 characters U+0080..U+009F) and every
// byte that is not part of valid UTF-8 written as \xNN (two upper-case hexadecimal digits, one
// escape per byte). Any other text, a plain name among it, comes back byte for byte.
std::string PrintableText(std::string_view text);

}  // namespace toolio
