// chipgen <devices.ini> <chip_rows.h>: writes the chip table of the device catalogue. The
// header is rewritten only when its text changes, so an edit elsewhere in the catalogue does
// not rebuild every program.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "chip_source.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: chipgen <devices.ini> <chip_rows.h>\n", stderr);
    return 2;
  }
  const std::optional<kitfiles::IniFile> catalogue = kitfiles::IniFile::Load(argv[1]);
  if (!catalogue) {
    std::fprintf(stderr, "chipgen: %s: cannot be read\n", argv[1]);
    return 1;
  }
  std::vector<kitfiles::ChipSource> chips;
  std::string error;
  if (!kitfiles::ReadChipSource(*catalogue, chips, error)) {
    std::fprintf(stderr, "chipgen: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  const std::string header = kitfiles::ChipRowsHeader(chips);
  std::ifstream old(argv[2], std::ios::binary);
  const std::string old_text((std::istreambuf_iterator<char>(old)),
                             std::istreambuf_iterator<char>());
  if (old && old_text == header)
    return 0;
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << header;
  out.close();
  if (!out) {
    std::fprintf(stderr, "chipgen: %s: cannot be written\n", argv[2]);
    return 1;
  }
  return 0;
}
