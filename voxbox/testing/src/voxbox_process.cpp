#include "voxbox/voxbox_process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "control_socket.h"

extern char** environ;

namespace voxbox::testing {
namespace {

constexpr auto kStartLimit = std::chrono::seconds(5);

// Compares whole arguments, so "--chip-file" does not count as naming "--chip".
bool Names(const std::vector<std::string>& arguments, const std::string& option) {
  return std::find(arguments.begin(), arguments.end(), option) != arguments.end();
}

}  // namespace

VoxboxProcess::VoxboxProcess() {
  std::string pattern = (std::filesystem::temp_directory_path() / "voxbox-XXXXXX").string();
  if (mkdtemp(pattern.data()) != nullptr)
    folder_ = pattern;
  socket_path_ = folder_ + "/box.sock";
}

VoxboxProcess::~VoxboxProcess() {
  // The emulator must be gone before its folder is removed, since it keeps files there.
  Stop();
  if (!folder_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
}

std::string VoxboxProcess::Program() { return VOXBOX_PROGRAM; }

bool VoxboxProcess::Start(const std::vector<std::string>& arguments) {
  Stop();
  if (folder_.empty())
    return false;
  std::vector<std::string> command = {Program(), "--socket", socket_path_};
  if (!Names(arguments, "--chip"))
    command.insert(command.end(), {"--chip", "_Nzz341"});
  if (!Names(arguments, "--chip-file"))
    command.insert(command.end(), {"--chip-file", ChipFile()});
  if (!Names(arguments, "--report-us"))
    command.insert(command.end(), {"--report-us", "0"});
  if (!Names(arguments, "--reenumerate-ms"))
    command.insert(command.end(), {"--reenumerate-ms", "50"});
  if (!Names(arguments, "--control"))
    command.insert(command.end(), {"--control", ControlPath()});
  command.insert(command.end(), arguments.begin(), arguments.end());

  std::vector<char*> argv;
  argv.reserve(command.size() + 1);
  for (std::string& argument : command)
    argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::filesystem::remove(socket_path_);
  if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
    pid_ = -1;
    return false;
  }
  setenv("VOXBOX_SOCKET", socket_path_.c_str(), 1);

  auto deadline = std::chrono::steady_clock::now() + kStartLimit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (std::filesystem::exists(socket_path_))
      return true;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  Stop();
  return false;
}

bool VoxboxProcess::Tell(const std::string& line, std::string* answer) const {
  std::string text;
  const bool reached = SendControlLine(ControlPath(), line, text);
  if (answer != nullptr)
    *answer = text;
  return reached && text == "ok";
}

int VoxboxProcess::Stop() {
  if (pid_ <= 0)
    return -1;
  kill(pid_, SIGTERM);
  int status = 0;
  // Waits again when a signal interrupts the call, so that the child is reaped and its status is
  // valid.
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  unsetenv("VOXBOX_SOCKET");
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace voxbox::testing
