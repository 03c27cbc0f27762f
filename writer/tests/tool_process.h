// Runs the built voxwriter as a child process and collects what it printed and its exit code.
#pragma once

#include <string>
#include <vector>

namespace writer::testing_support {

struct ToolRun {
  int exit_code = 0;   // the specified negative codes come back negative
  std::string output;  // standard output and standard error
  bool timed_out = false;
  double seconds = 0;
};

struct ToolRunOptions {
  int time_limit_seconds = 60;
  bool unprivileged = false;  // drop root (to nobody) so file permissions apply
};

ToolRun RunVoxwriterProcess(const std::vector<std::string>& arguments,
                            const ToolRunOptions& options = {});

}  // namespace writer::testing_support
