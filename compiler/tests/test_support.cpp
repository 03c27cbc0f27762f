/*
 * Runs the compiler inside the test process and collects what it leaves behind. Compile writes the
 * script into the scratch folder and hands the two paths to Run, which calls RunQv7gen with
 * temporary files as its console and error streams, then reads those and the output file into a
 * RunResult. WaveBytes builds the input files, including ones whose header disagrees with their
 * data.
 */
#include "test_support.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "driver.h"

namespace qv7::test {
namespace {

// Low byte first, and bits above the width are dropped: 0xFFFFFFF0 in four bytes becomes F0 FF FF
// FF.
void PutLe(std::vector<uint8_t>& bytes, uint64_t value, int width) {
  for (int i = 0; i < width; ++i)
    bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

std::string ReadStream(std::FILE* stream) {
  std::string text;
  // The stream was just written to; C requires a reposition or flush before reading it, and
  // reading has to start at the beginning.
  std::rewind(stream);
  // An int, so that a byte of 0xFF stays distinct from EOF.
  int c;
  while ((c = std::fgetc(stream)) != EOF)
    text.push_back(static_cast<char>(c));
  return text;
}

}  // namespace

std::vector<uint8_t> WaveBytes(const std::vector<uint8_t>& samples, const WaveShape& shape) {
  std::vector<uint8_t> bytes = {'R', 'I', 'F', 'F'};
  // The RIFF size leaves out its own first 8 bytes, hence 44 - 8 = 36. It follows the real data
  // even when declared_samples does not.
  PutLe(bytes, 36 + samples.size(), 4);
  for (char c : std::string("WAVEfmt "))
    bytes.push_back(static_cast<uint8_t>(c));
  int block_align = shape.channels * shape.bits / 8;
  PutLe(bytes, 16, 4);
  PutLe(bytes, 1, 2);
  PutLe(bytes, static_cast<uint64_t>(shape.channels), 2);
  PutLe(bytes, static_cast<uint64_t>(shape.rate), 4);
  PutLe(bytes, static_cast<uint64_t>(shape.rate) * static_cast<uint64_t>(block_align), 4);
  PutLe(bytes, static_cast<uint64_t>(block_align), 2);
  PutLe(bytes, static_cast<uint64_t>(shape.bits), 2);
  for (char c : std::string("data"))
    bytes.push_back(static_cast<uint8_t>(c));
  // Any negative value selects the real size, while 0 is written as a declared size of zero.
  int64_t declared =
      shape.declared_samples < 0 ? static_cast<int64_t>(samples.size()) : shape.declared_samples;
  PutLe(bytes, static_cast<uint64_t>(declared), 4);
  bytes.insert(bytes.end(), samples.begin(), samples.end());
  return bytes;
}

ScratchFolder::ScratchFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "qv7gen-test-XXXXXX").string();
  if (char* made = mkdtemp(pattern.data()))
    root_ = made;
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  // The error_code overload reports failure without throwing, which a destructor must not do.
  std::filesystem::remove_all(root_, ignored);
}

void ScratchFolder::Write(const std::string& name, const std::string& text) const {
  std::ofstream(Path(name), std::ios::binary) << text;
}

void ScratchFolder::Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
  std::ofstream file(Path(name), std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

void ScratchFolder::WriteWave(const std::string& name, const std::vector<uint8_t>& samples,
                              const WaveShape& shape) const {
  Write(name, WaveBytes(samples, shape));
}

RunResult ScratchFolder::Compile(const std::string& script,
                                 const std::vector<std::string>& extra) const {
  Write("Script.txt", script);
  std::vector<std::string> arguments = {Path("Script.txt").string(), Path("Script.qv7").string()};
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  return Run(arguments);
}

RunResult ScratchFolder::Run(const std::vector<std::string>& arguments) const {
  // The first slot stands for the program path. The pointers borrow from the caller's strings,
  // which stay unchanged during the call.
  std::vector<const char*> argv = {"qv7gen"};
  for (const std::string& argument : arguments)
    argv.push_back(argument.c_str());
  std::FILE* console = std::tmpfile();
  std::FILE* errors = std::tmpfile();
  RunResult result;
  result.exit_code = RunQv7gen(static_cast<int>(argv.size()), argv.data(), console, errors);
  result.console = ReadStream(console);
  result.errors = ReadStream(errors);
  std::fclose(console);
  std::fclose(errors);
  // The second argument is taken as the output path; with fewer arguments the output stays empty.
  if (arguments.size() >= 2)
    result.output = ReadFile(arguments[1]);
  return result;
}

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  // Stream buffer iterators keep whitespace bytes, which formatted reading would skip. A file that
  // cannot be opened gives an empty vector.
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string AfterBanner(const std::string& console) {
  const std::string marker = "=<< PASS 1 >>==\n";
  auto at = console.find(marker);
  return at == std::string::npos ? console : console.substr(at + marker.size());
}

}  // namespace qv7::test
