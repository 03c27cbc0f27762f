// Compares a whole compile through the pipeline with the three tools run by hand on the same
// files, for a project that fills the 1 MB device eVOX341. Usage: pipeline_compile_speed
// [rounds] [format index: 0 ADPCM, 1 EQ01, -1 raw only]. Prints the median and best wall times of
// both.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "testing/real_tools_fixture.h"
#include "testing/test_support.h"

// POSIX leaves this declaration to the program; RunDirect uses it to pass its own environment on
// to the tools.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// Starts a program without a shell, so spaces in paths need no quoting, and waits for it to end.
// Returns its exit code, 97 if it could not be started or 98 if it did not exit normally. The
// arguments are taken by value because argv needs writable char pointers, which stay valid while
// the strings live here.
int RunDirect(std::vector<std::string> arguments) {
  std::vector<char*> argv;
  for (std::string& argument : arguments)
    argv.push_back(argument.data());
  // The argument list must end with a null pointer.
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Sends the tools' input and output to /dev/null, so terminal output does not add to the
  // measured time.
  for (int fd = 0; fd <= 2; ++fd)
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  pid_t child = 0;
  const int started = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0)
    return 97;
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 98;
}

double Milliseconds(std::chrono::steady_clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

// Works on its own copy because it sorts. The median is the element at size / 2: the third of five
// times, or the upper of the two middle ones for an even count.
void Report(const char* what, std::vector<double> times) {
  std::sort(times.begin(), times.end());
  std::printf("%-28s median %8.1f ms  best %8.1f ms  (%zu runs)\n", what, times[times.size() / 2],
              times.front(), times.size());
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
  const int format = argc > 2 ? std::atoi(argv[2]) : 0;
  const workbench::testing::ScratchFolder scratch;
  const fs::path root = scratch.Path();
  // The space in the folder name makes every tool path contain one, in the pipeline as well as by
  // hand.
  const fs::path folder = root / "Kit Ordner";
  if (!workbench::MakeRealProgramFolder(root, folder)) {
    std::fprintf(stderr, "the kit's tools and data are not built\n");
    return 1;
  }
  const std::string s = folder.string() + "/";
  const std::string dat = (root / "full.dat").string();

  workbench::RealCompile compile(s);
  // Two WAV files, the second compressed (or raw too for format -1), filling about 1 040 000
  // bytes of the device.
  const uint32_t samples = format < 0 ? 520000 : format == 0 ? 693000 : 640000;
  fs::create_directories(root / "wav");
  // Format -1 is passed on as 0, and the second voice is switched to raw just below. At one byte a
  // raw sample, two files of 520000 samples give the 1 040 000 bytes; the compressed formats take
  // more samples to reach about the same.
  compile.MakeProject((root / "wav").string(), format < 0 ? 0 : format, samples);
  if (format < 0)
    compile.project.MutableItem(1).kind = workbench::VoiceKind::kRaw;
  const workbench::CompileSelection selection = {"eVOX341", format < 0 ? 0 : format, "1",
                                                 "VOUT[PWM] - Level 1"};

  std::vector<double> pipeline;
  std::vector<double> by_hand;
  for (int round = 0; round < rounds; ++round) {
    auto start = std::chrono::steady_clock::now();
    // The whole pipeline is timed, including writing the scripts and the setup log, which the runs
    // by hand leave out.
    const workbench::CompileOutcome outcome = compile.Run(selection, dat);
    pipeline.push_back(Milliseconds(std::chrono::steady_clock::now() - start));
    if (outcome.result != 0) {
      std::fprintf(stderr, "compile failed in step %d with %d\n",
                   static_cast<int>(outcome.failed_step), outcome.result);
      return 1;
    }

    // The pipeline must have run first in each round: the tools by hand read the Script.txt and
    // result.lns it left in the temp folder.
    start = std::chrono::steady_clock::now();
    const int compiled =
        RunDirect({s + "bin/qv7gen", s + "temp/Script.txt", s + "temp/Script.qv7"});
    const int linked =
        RunDirect({s + "bin/voxgen", s + "temp/result.lns", s + "temp/VoxGen.log", "+w"});
    // The size is hexadecimal: 100000 is 1048576 bytes, the same six-digit form WriteSetupLog
    // hands to CheckImage.
    const int checked = RunDirect({s + "bin/voxchk", dat, "100000", s + "temp/temp.csm"});
    by_hand.push_back(Milliseconds(std::chrono::steady_clock::now() - start));
    // A tool that fails may stop early and look fast, so one nonzero result ends the comparison
    // without printing times.
    if (compiled != 0 || linked != 0 || checked != 0) {
      std::fprintf(stderr, "tools by hand failed: %d %d %d\n", compiled, linked, checked);
      return 1;
    }
  }
  // These sizes describe the files left by the last round's tools by hand.
  std::printf("DAT file: %ju bytes, Script.qv7: %ju bytes\n",
              static_cast<uintmax_t>(fs::file_size(dat)),
              static_cast<uintmax_t>(fs::file_size(s + "temp/Script.qv7")));
  Report("pipeline (whole compile)", pipeline);
  Report("three tools by hand", by_hand);
  return 0;
}
