// Fuzzes everything that reads an image: header validation, the header text dump, the
// region-aware reader and both checksum variants, driven through voxchk and directly.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "checker/voxchk.h"
#include "cipher/cipher.h"
#include "image/image_format.h"

namespace {
std::string g_folder;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A memory file system keeps each run's file traffic cheap.
  char pattern[] = "/dev/shm/fuzz_image_reader_XXXXXX";
  char fallback[] = "/tmp/fuzz_image_reader_XXXXXX";
  char* folder = mkdtemp(pattern);
  g_folder = folder != nullptr ? folder : mkdtemp(fallback);
  setenv(cipher::kKeyFileVariable, KIT_CIPHER_KEY_SOURCE, 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string path = g_folder + "/image.dat";
  std::string report = g_folder + "/temp.csm";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  // An odd first byte stands for the magic, so most runs get past it to the deeper code.
  if (size > 0 && (data[0] & 1) != 0) {
    std::fwrite("_Nzz", 1, 4, file);
    ++data;
    --size;
  }
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  std::remove(report.c_str());

  static std::FILE* null_stream = std::fopen("/dev/null", "w");
  const char* rom_sizes[] = {"1000", "FFFFFFFF", "7FFFFFFF", "FFFFFE"};
  const char* argv[] = {"voxchk", path.c_str(), rom_sizes[size % 4], report.c_str()};
  checker::RunVoxchk(4, argv, null_stream);

  static const cipher::CipherContext kContext = [] {
    cipher::CipherContext loaded;
    std::string error;
    cipher::LoadCipherContext(KIT_CIPHER_KEY_SOURCE, loaded, error);
    return loaded;
  }();
  file = std::fopen(path.c_str(), "rb");
  image::ImageHeader header;
  if (image::ReadImageHeader(file, header))
    image::ExamineImage(kContext, file, header, 0x10000, image::FirstReadAfterLength::kWhole);
  // Reads from every start offset of a short file, in odd piece sizes.
  std::uint8_t buffer[1031];
  for (long offset = 0; offset < static_cast<long>(size) && offset < 64; offset += 3) {
    std::fseek(file, offset, SEEK_SET);
    cipher::read_image_bytes(kContext, buffer, 1 + static_cast<std::size_t>(offset) * 16, file,
                             header.image_base, header.cipher_start, header.cipher_end);
  }
  std::fclose(file);
  return 0;
}
