// The attached writer boxes as the Writer page shows them, and running voxwriter on several of
// them at once.
//
// Contract:
// - ParseBoxListing reads `voxwriter Boxes` output: "Box SERIAL  firmware 01.10  chip 8C NAME",
//   "Box SERIAL  boot code 01.00  chip not asked", "Box SERIAL  cannot be opened" and the like.
//   Lines of any other shape are skipped; no line yields more than it holds.
// - RunBoxListing runs `voxwriter Boxes` and returns its output (at most 64 KB of it); empty when
//   the tool could not run.
// - RunWritersInParallel starts every command at once, each on its own ToolRunner on its own
//   thread, and returns when all have ended. On the calling thread it runs `pacing.step` every
//   `pacing.interval` and `finished` once per command as each ends; a Qt event loop on that thread
//   keeps processing events meanwhile, as ToolRunner::RunAndWait does.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "toolrunner/tool_runner.h"

namespace workbench {

struct BoxListingEntry {
  std::string serial;
  std::string firmware;  // "01.10", "boot code 01.00", or empty when the box did not say
  std::string chip;      // "8C _Nzz34112", "none", "not asked", or empty
  std::string remark;    // the listing's words for a box that did not open or answer
};

std::vector<BoxListingEntry> ParseBoxListing(const std::string& output);

// `program_folder` has no trailing separator; `scratch_file` receives the tool's output.
std::string RunBoxListing(const std::string& program_folder, const std::string& scratch_file);

struct WriterRunEnd {
  int32_t result = kToolNotStarted;
  bool timed_out = false;
  std::string time_out_text;
};

// `options` are those of the page's runner; in debug mode the command line box shows every
// command at once, before they start.
std::vector<WriterRunEnd> RunWritersInParallel(
    const std::vector<ToolCommand>& commands, const ToolRunOptions& options,
    const PacingStep& pacing, const std::function<void(size_t, const WriterRunEnd&)>& finished);

}  // namespace workbench
