// Measures what the workbench spends while it waits for a long tool run: runs `/bin/sleep 2`
// (or the given program and arguments) through the tool runner inside a Qt event loop and
// prints the waiting thread's and the whole process's CPU time against the wall time.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <ctime>

#include <QCoreApplication>
#include <QEventLoop>

#include "toolrunner/process_tool_runner.h"

namespace {

double CpuMilliseconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  workbench::ToolCommand command;
  if (argc > 1) {
    for (int i = 1; i < argc; ++i)
      command.AddQuotedPath(argv[i]);
  } else {
    command.AddQuotedPath("/bin/sleep");
    command.AddWord("2", false);
  }
  workbench::ProcessToolRunner runner;
  const double thread_before = CpuMilliseconds(CLOCK_THREAD_CPUTIME_ID);
  const double process_before = CpuMilliseconds(CLOCK_PROCESS_CPUTIME_ID);
  const auto wall_before = std::chrono::steady_clock::now();
  int32_t result = workbench::kToolNotStarted;
  QEventLoop loop;
  runner.Start(command, workbench::OnFinished([&](const workbench::ToolRunEnd& end) {
                 result = end.result;
                 loop.quit();
               }));
  loop.exec();
  const double wall =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall_before)
          .count();
  const double thread = CpuMilliseconds(CLOCK_THREAD_CPUTIME_ID) - thread_before;
  const double process = CpuMilliseconds(CLOCK_PROCESS_CPUTIME_ID) - process_before;
  std::printf(
      "command: %s\nresult: %d\nwall: %.1f ms\nwaiting thread CPU: %.3f ms (%.3f %%)\n"
      "workbench process CPU: %.3f ms (%.3f %%)\n",
      command.Text().c_str(), result, wall, thread, 100.0 * thread / wall, process,
      100.0 * process / wall);
  return 0;
}
