// VoxboxProcess: a writer box emulator for one test. Start() runs build/kit/bin/voxbox on a
// socket in a fresh temporary folder and sets VOXBOX_SOCKET so the writer link of this process
// (and of the tools it starts) talks to it; Stop() or the destructor ends it with SIGTERM.
//
// Defaults added unless the arguments name them: --chip _Nzz341, --chip-file <folder>/chip.bin,
// --report-us 0, --reenumerate-ms 50, --control <folder>/control.sock. The folder and its files are
// removed by the destructor, so a test may stop and start again to see what a chip kept.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace voxbox::testing {

class VoxboxProcess {
 public:
  VoxboxProcess();
  ~VoxboxProcess();
  VoxboxProcess(const VoxboxProcess&) = delete;
  VoxboxProcess& operator=(const VoxboxProcess&) = delete;

  // Starts voxbox with `arguments` (options after --socket) and waits until its socket is
  // there. False when it did not come up within 5 s (it is then stopped).
  bool Start(const std::vector<std::string>& arguments = {});
  // SIGTERM and wait; returns voxbox's exit status (-1 when it was not running or was killed).
  int Stop();
  bool Running() const { return pid_ > 0; }

  const std::string& Folder() const { return folder_; }
  const std::string& SocketPath() const { return socket_path_; }
  // The control socket, through which Tell swaps the chip while the box runs.
  std::string ControlPath() const { return folder_ + "/control.sock"; }
  // Sends one control line ("seat FILE [CODE] [BYTE]", "empty"); true when voxbox answered "ok".
  // The answer goes to `answer` when given.
  bool Tell(const std::string& line, std::string* answer = nullptr) const;
  // The default chip file (used unless --chip-file is given).
  std::string ChipFile() const { return folder_ + "/chip.bin"; }
  // The voxbox program.
  static std::string Program();

 private:
  std::string folder_;
  std::string socket_path_;
  pid_t pid_ = -1;
};

}  // namespace voxbox::testing
