// Helpers of the workbench tests: a prompts double that records every box and
// answers from a script, WAV and INI fixtures written into a scratch folder.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "core/prompts.h"

namespace workbench::testing {

struct ShownMessage {
  std::string text;
  std::string caption;
  PromptIcon icon;
  PromptButtons buttons;
};

class ScriptedPrompts : public Prompts {
 public:
  std::vector<ShownMessage> shown;
  std::deque<PromptAnswer> answers;  // next box answers; OK/Yes when empty
  std::deque<std::vector<std::string>> files_to_open;
  std::deque<std::optional<std::string>> files_to_save;
  std::vector<std::string> opened_urls;

  PromptAnswer ShowMessage(const std::string& text, const std::string& caption, PromptIcon icon,
                           PromptButtons buttons) override {
    shown.push_back({text, caption, icon, buttons});
    if (answers.empty())
      return buttons == PromptButtons::kYesNo ? PromptAnswer::kYes : PromptAnswer::kOk;
    PromptAnswer answer = answers.front();
    answers.pop_front();
    return answer;
  }
  std::vector<std::string> ChooseFilesToOpen(const std::string&) override {
    if (files_to_open.empty())
      return {};
    auto files = files_to_open.front();
    files_to_open.pop_front();
    return files;
  }
  std::optional<std::string> ChooseFileToOpen(const std::string&) override {
    auto files = ChooseFilesToOpen("");
    if (files.empty())
      return std::nullopt;
    return files.front();
  }
  std::vector<std::string> suggested_names;  // of every save dialog, in order
  std::optional<std::string> ChooseFileToSave(const std::string&, const std::string&,
                                              const std::string& suggested_name) override {
    suggested_names.push_back(suggested_name);
    if (files_to_save.empty())
      return std::nullopt;
    auto file = files_to_save.front();
    files_to_save.pop_front();
    return file;
  }
  bool opens_externally = true;  // whether the desktop has a program for what is opened
  bool OpenExternally(const std::string& url) override {
    opened_urls.push_back(url);
    return opens_externally;
  }
};

// Sets (or, for nullptr, removes) an environment variable until the end of the scope.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name))
      old_ = old;
    if (value != nullptr)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnvironment() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A scratch folder removed with the object.
class ScratchFolder {
 public:
  ScratchFolder() {
    static int counter = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("workbench_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string Path() const { return path_.string(); }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

inline void WriteText(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

inline std::string ReadText(const std::string& path) {
  std::ifstream stream(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
}

// A /proc file's text, empty when the process ended meanwhile: a read of a vanished process
// fails (ESRCH), and a stream would throw on that failure.
inline std::string ReadProcFile(const std::string& path) {
  std::string text;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return text;
  char buffer[4096];
  for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<size_t>(got));
  close(fd);
  return text;
}

// Processes (zombies aside) whose command line holds `text`.
inline std::vector<std::string> LiveProcessesNaming(const std::string& text) {
  std::vector<std::string> found;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored)) {
    const std::string pid = entry.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos || pid == std::to_string(getpid()))
      continue;
    std::string command = ReadProcFile((entry.path() / "cmdline").string());
    const std::string stat = ReadProcFile((entry.path() / "stat").string());
    const size_t state = stat.rfind(") ");
    if (command.find(text) == std::string::npos ||
        (state != std::string::npos && stat.compare(state + 2, 1, "Z") == 0))
      continue;
    std::replace(command.begin(), command.end(), '\0', ' ');
    found.push_back(pid + ": " + command);
  }
  return found;
}

inline void PutLittleEndian(std::string& bytes, size_t offset, uint32_t value, int count) {
  for (int i = 0; i < count; ++i)
    bytes[offset + static_cast<size_t>(i)] = static_cast<char>(value >> (8 * i));
}

// Canonical 44-byte header of an 8-bit mono PCM file plus `data_size` samples
// of silence; channels/bits can be changed to make a file the kit refuses.
inline void WriteWave(const std::string& path, uint32_t sample_rate, uint32_t data_size,
                      int channels = 1, int bits = 8) {
  std::string bytes(44, '\0');
  bytes.replace(0, 4, "RIFF");
  PutLittleEndian(bytes, 4, 36 + data_size, 4);
  bytes.replace(8, 4, "WAVE");
  bytes.replace(12, 4, "fmt ");
  PutLittleEndian(bytes, 16, 16, 4);
  PutLittleEndian(bytes, 20, 1, 2);
  PutLittleEndian(bytes, 22, static_cast<uint32_t>(channels), 2);
  PutLittleEndian(bytes, 24, sample_rate, 4);
  PutLittleEndian(bytes, 28, sample_rate * static_cast<uint32_t>(channels * bits / 8), 4);
  PutLittleEndian(bytes, 32, static_cast<uint32_t>(channels * bits / 8), 2);
  PutLittleEndian(bytes, 34, static_cast<uint32_t>(bits), 2);
  bytes.replace(36, 4, "data");
  PutLittleEndian(bytes, 40, data_size, 4);
  bytes.append(data_size, '\x80');
  WriteText(path, bytes);
}

// A program folder with setup.ini, a language-less catalogue and device
// folders: Z1 "VX10" (32 KB, pack 1 and 2, 3 PWM levels + DAC, MaxSec 8) and
// Z4 "VX85" (256 KB, pack 1, 3 PWM levels + DAC, MaxSec 4).
inline void WriteProgramFolder(const std::string& folder) {
  WriteText(folder + "/setup.ini",
            "[System]\r\nSwVer=V1.2.3\r\n\r\n"
            "[PackName]\r\nPack01=Key Trigger\r\nPack02=Busy Output\r\n\r\n"
            "[Z1]\r\nSymbol=VX10\r\nSize=32768\r\nVout=3\r\nCout=1\r\nPack=3\r\n\r\n"
            "[Z4]\r\nSymbol=VX85\r\nSize=262144\r\nVout=3\r\nCout=1\r\nPack=1\r\n");
  std::string pins_header, pins_values;
  for (int cell = 0; cell < 11; ++cell) {
    std::string name = "Cell" + std::string(cell < 10 ? "0" : "") + std::to_string(cell);
    pins_header += name + "=PA" + std::to_string(cell) + "\r\n";
    pins_values += name + "=S" + std::to_string(cell + 1) + "\r\n";
  }
  auto description = [&](const std::string& max_sec) {
    return "[Global]\r\nOffset=600\r\nFixed=1\r\nMaxSec=" + max_sec + "\r\n[Line0]\r\n" +
           pins_header + "[Line1]\r\n" + pins_values;
  };
  WriteText(folder + "/bin/1x1/1x1.ini", description("8"));
  WriteText(folder + "/bin/1x2/1x2.ini", description("4"));
  WriteText(folder + "/bin/4x1/4x1.ini", description("4"));
  std::filesystem::create_directories(folder + "/temp");
  std::filesystem::create_directories(folder + "/Language");
}

}  // namespace workbench::testing
