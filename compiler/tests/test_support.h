// Helpers for qv7gen tests: a scratch folder, WAV files built in code, and a captured run.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace qv7::test {

struct WaveShape {
  int channels = 1;
  int bits = 8;
  int32_t rate = 8000;
  int64_t declared_samples = -1;  // data size field; -1: the real sample count
};

// The 44-byte canonical header followed by the samples.
std::vector<uint8_t> WaveBytes(const std::vector<uint8_t>& samples, const WaveShape& shape = {});

struct RunResult {
  int exit_code = 0;
  std::string console;  // standard output
  std::string errors;   // error stream
  std::vector<uint8_t> output;
};

class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  std::filesystem::path Path(const std::string& name) const { return root_ / name; }
  void Write(const std::string& name, const std::string& text) const;
  void Write(const std::string& name, const std::vector<uint8_t>& bytes) const;
  void WriteWave(const std::string& name, const std::vector<uint8_t>& samples,
                 const WaveShape& shape = {}) const;

  // Writes `script` to Script.txt and runs qv7gen on it with output Script.qv7 and `extra`
  // arguments after the two paths.
  RunResult Compile(const std::string& script, const std::vector<std::string>& extra = {}) const;
  // Runs qv7gen with exactly these arguments after the program path.
  RunResult Run(const std::vector<std::string>& arguments) const;

 private:
  std::filesystem::path root_;
};

std::vector<uint8_t> ReadFile(const std::filesystem::path& path);

// The console text after the "=<< PASS 1 >>==" line (the banner is left out).
std::string AfterBanner(const std::string& console);

}  // namespace qv7::test
