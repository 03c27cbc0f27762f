// Reading a compiled section from a file: either qv7gen's compiled-section file (its first
// byte at ROM address section table address - 48) or a DAT image, whose ROM is read through
// the cipher reader and searched for the section header (the compiled section lies at the
// device's Offset, which the image does not store; its header names its own address).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "chipdecode/compiled_section.h"
#include "cipher/cipher.h"

namespace chipdecode {

// Files above this size are refused before anything is read into memory.
inline constexpr long kMaxChipFileSize = 32L << 20;

struct ImageSummary {
  std::int16_t image_base = 0;
  std::int32_t cipher_start = 0;
  std::int32_t cipher_end = 0;
  std::string header_text;  // the text pairs of the header text, filler left out
  std::int16_t level = -1;  // 1, 2 or -1 for an unknown system-information length
  std::uint16_t sys_info_length = 0;
  bool frequency_defined = false;
  std::int32_t frequency_hz = 0;
  std::uint32_t rom_bytes = 0;  // ROM bytes the file holds
};

struct ChipFile {
  bool is_image = false;  // a DAT image, else a compiled-section file
  ImageSummary image;     // only for an image
  CompiledSection section;
};

// Reads the open file from its start. A file beginning with "_Nzz" is taken as a DAT image;
// reading one deciphers it with `context`, or without one with the kit's key loaded from its
// default place. False with one line in error (without the file name) when the file cannot be
// read, is too large, or holds no valid section.
bool ReadChipFile(std::FILE* file, ChipFile& chip, std::string& error,
                  const cipher::CipherContext* context = nullptr);

// Opens path for binary reading and reads it as above; error names the file.
bool ReadChipFile(const std::string& path, ChipFile& chip, std::string& error,
                  const cipher::CipherContext* context = nullptr);

}  // namespace chipdecode
