// A stand-in console tool for the tool runner's tests.
//   exit N          ends with exit code N (N may be negative)
//   signal N        kills itself with signal N
//   sleep MS        sleeps, then ends with 0
//   args FILE ...   writes its arguments to FILE, each followed by a zero byte
//   say TEXT        writes TEXT to standard output and "err:" TEXT to standard error
//   isopen FD       ends with 1 when descriptor FD is open, else 0
//   read            ends with the first byte read from standard input, or -1 at end of input
//   hang PIDFILE     writes its process id to PIDFILE, then sleeps 60 s (a tool that never ends)
//   stubborn PIDFILE the same, ignoring SIGTERM
//   --progress-fd FD progress LINE...  writes each LINE and a line end to descriptor FD, 30 ms
//                    apart, then ends with 0 (the progress channel a runner passes in front)
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

int WriteArguments(int argc, char** argv) {
  std::FILE* file = std::fopen(argv[2], "wb");
  if (file == nullptr)
    return 1;
  for (int i = 0; i < argc; ++i)
    std::fwrite(argv[i], 1, std::strlen(argv[i]) + 1, file);
  std::fclose(file);
  return 0;
}

int Hang(const char* pid_file, bool ignore_terminate) {
  if (ignore_terminate)
    std::signal(SIGTERM, SIG_IGN);
  std::FILE* file = std::fopen(pid_file, "wb");
  if (file == nullptr)
    return 1;
  std::fprintf(file, "%ld", static_cast<long>(getpid()));
  std::fclose(file);
  std::this_thread::sleep_for(std::chrono::seconds(60));
  return 0;
}

}  // namespace

int WriteProgress(int fd, int argc, char** argv) {
  for (int i = 4; i < argc; ++i) {
    const std::string line = std::string(argv[i]) + "\n";
    if (write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
      return 2;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc < 2)
    return 1;
  if (std::string(argv[1]) == "--progress-fd" && argc > 3 && std::string(argv[3]) == "progress")
    return WriteProgress(std::atoi(argv[2]), argc, argv);
  const std::string mode = argv[1];
  if (mode == "exit" && argc > 2)
    return std::atoi(argv[2]);
  if (mode == "signal" && argc > 2) {
    std::raise(std::atoi(argv[2]));
    return 1;
  }
  if (mode == "sleep" && argc > 2) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[2])));
    return 0;
  }
  if (mode == "args" && argc > 2)
    return WriteArguments(argc, argv);
  if (mode == "say" && argc > 2) {
    std::printf("%s\n", argv[2]);
    std::fflush(stdout);
    std::fprintf(stderr, "err:%s\n", argv[2]);
    return 0;
  }
  if (mode == "isopen" && argc > 2)
    return fcntl(std::atoi(argv[2]), F_GETFD) == -1 ? 0 : 1;
  if ((mode == "hang" || mode == "stubborn") && argc > 2)
    return Hang(argv[2], mode == "stubborn");
  if (mode == "read") {
    const int key = std::getchar();
    return key == EOF ? -1 : key;
  }
  return 1;
}
