// Writes the DAT files the test guest programs, each beside the ROM bytes a chip must hold after
// it: image-a.dat and rom-a.bin, image-b.dat and rom-b.bin (eVOX21 images, different bytes).
#include <cstdio>
#include <string>

#include "test_image.h"

int main(int argc, char** argv) {
  using namespace writer::testing_support;
  if (argc != 2) {
    std::fputs("usage: guest_image FOLDER\n", stderr);
    return 2;
  }
  if (!UseKitCipherKey()) {
    std::fputs("guest_image: cannot read the kit's cipher key\n", stderr);
    return 1;
  }
  const std::string folder = argv[1];
  const struct {
    const char* name;
    std::uint8_t seed;
  } images[] = {{"a", 7}, {"b", 9}};
  for (const auto& image : images) {
    const std::vector<uint8_t> rom = PatternRom(4096, 16, image.seed);
    WriteFileBytes(folder + "/image-" + image.name + ".dat",
                   ImageFileBytes(rom, {16, 1024, "_Nzz21"}));
    WriteFileBytes(folder + "/rom-" + image.name + ".bin", rom);
  }
  return 0;
}
