// Fuzzes the link-script interpreter: any script text, run as voxgen would. Every path the
// script names is mapped into a private folder, so nothing is written elsewhere, and file
// sizes are capped so a runaway append fails its write instead of filling the disk.
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "cipher/cipher.h"
#include "image/image_format.h"
#include "linker/voxgen.h"

namespace {

std::string g_folder;

std::string MappedPath(const std::string& path) {
  return g_folder + "/f" + std::to_string(std::hash<std::string>{}(path) % 4);
}

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr)
    return;
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

// A small device program file with an enciphered region, so appends and checksums see one.
std::vector<std::uint8_t> SeedImage() {
  image::ImageHeader header;
  header.image_base = 64;
  header.cipher_start = 48;
  header.cipher_end = 48 + 64;
  auto head = image::EncodeImageHeader(header);
  std::vector<std::uint8_t> bytes(head.begin(), head.end());
  bytes.resize(64, 0xFF);
  std::vector<std::uint8_t> rom = image::BuildSysInfoBlock(image::kLevelTwoLength, 99);
  rom.resize(256, 0x5A);
  bytes.insert(bytes.end(), rom.begin(), rom.end());
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A memory file system keeps each run's file traffic cheap.
  char pattern[] = "/dev/shm/fuzz_link_script_XXXXXX";
  char fallback[] = "/tmp/fuzz_link_script_XXXXXX";
  char* folder = mkdtemp(pattern);
  g_folder = folder != nullptr ? folder : mkdtemp(fallback);
  setenv(cipher::kKeyFileVariable, KIT_CIPHER_KEY_SOURCE, 1);
  rlimit limit{1 << 20, 1 << 20};
  setrlimit(RLIMIT_FSIZE, &limit);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // libFuzzer installs its own handlers after initialisation; a write past the size cap must
  // fail with EFBIG (which the linker reports) instead of raising SIGXFSZ.
  static bool size_signal_ignored = [] { return std::signal(SIGXFSZ, SIG_IGN) != SIG_ERR; }();
  (void)size_signal_ignored;
  std::string script = g_folder + "/script.lns";
  WriteFile(script, std::vector<std::uint8_t>(data, data + size));
  for (int i = 0; i < 4; ++i)
    WriteFile(g_folder + "/f" + std::to_string(i),
              i % 2 == 0 ? SeedImage() : std::vector<std::uint8_t>(300, 0xFF));
  std::string log = g_folder + "/link.log";
  std::remove(log.c_str());

  static std::FILE* null_stream = std::fopen("/dev/null", "w");
  linker::LinkerEnvironment environment;
  environment.console = null_stream;
  environment.error_stream = null_stream;
  int answer = size > 0 && (data[size - 1] & 1) ? 'y' : -1;
  environment.read_key = [answer] { return answer; };
  environment.map_path = MappedPath;
  const char* argv[] = {"voxgen", script.c_str(), log.c_str(), "+w"};
  linker::RunVoxgen(4, argv, environment);
  return 0;
}
