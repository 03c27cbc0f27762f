/*
 * Turns the text listing of writer boxes into entries, fetches that listing by running the tool
 * with its console sent to a scratch file, and runs several commands side by side. In the parallel
 * run each worker thread drives one tool and posts counts and its end into a shared state under a
 * mutex. The calling thread sleeps on a wait object, collects what was posted and makes the
 * callbacks itself, so callers need no locking of their own.
 */
#include "writerpage/writer_boxes.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "toolrunner/main_thread_wait.h"
#include "writerpage/voxwriter_command.h"

namespace workbench {

namespace {

constexpr size_t kListingLimit = 64 * 1024;
constexpr std::chrono::seconds kListingTimeLimit{60};

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

// Cuts each line at its double blanks. "Box 0012  firmware 01.10  chip 8C NAME" has its gap at 8,
// which gives serial "0012"; in the rest, "  chip " is found at 14, which gives firmware "01.10"
// and chip "8C NAME". A boot code line keeps the words "boot code" in the firmware field, and any
// other rest becomes the remark.
std::vector<BoxListingEntry> ParseBoxListing(const std::string& output) {
  std::vector<BoxListingEntry> entries;
  size_t start = 0;
  while (start < output.size()) {
    size_t end = output.find('\n', start);
    if (end == std::string::npos)
      end = output.size();
    std::string line = output.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (!StartsWith(line, "Box "))
      continue;
    // The serial ends at the first double blank.
    const size_t gap = line.find("  ", 4);
    // No double blank, or one directly after "Box ", means there is no serial to name the entry
    // by.
    if (gap == std::string::npos || gap == 4)
      continue;
    BoxListingEntry entry;
    entry.serial = line.substr(4, gap - 4);
    const std::string rest = line.substr(gap + 2);
    const size_t chip = rest.find("  chip ");
    if (StartsWith(rest, "firmware ") && chip != std::string::npos) {
      entry.firmware = rest.substr(9, chip - 9);
      entry.chip = rest.substr(chip + 7);
    } else if (StartsWith(rest, "boot code ") && chip != std::string::npos) {
      entry.firmware = rest.substr(0, chip);
      entry.chip = rest.substr(chip + 7);
    } else {
      entry.remark = rest;
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::string RunBoxListing(const std::string& program_folder, const std::string& scratch_file) {
  std::error_code ignored;
  // A file left by an earlier run would otherwise be read as this run's output if the tool wrote
  // nothing.
  std::filesystem::remove(scratch_file, ignored);
  // The listing's output is wanted: the tool's console goes to the scratch file.
  ToolRunOptions options;
  options.debug_mode = true;
  options.debug_output_path = scratch_file;
  ToolRunner runner(options);
  kitformat::VoxwriterCall call;
  call.function = kitformat::kBoxesFunction;
  ToolCommand command = VoxwriterCommand(program_folder, call, false);
  command.SetTimeLimit(kListingTimeLimit);
  const int32_t result = runner.RunAndWait(command);
  std::string output;
  if (result != kToolNotStarted) {
    std::ifstream in(scratch_file, std::ios::binary);
    // The buffer is made as large as the limit and then cut to the bytes really read, so a longer
    // file is truncated and one that cannot be opened gives an empty string.
    output.resize(kListingLimit);
    in.read(output.data(), static_cast<std::streamsize>(output.size()));
    output.resize(static_cast<size_t>(in.gcount()));
  }
  std::filesystem::remove(scratch_file, ignored);
  return output;
}

namespace {

// What the workers and the calling thread share. A fresh wait object per round: a wait once
// woken stays woken.
struct ParallelState {
  // Guards all the members below. Even workers with different indices need it for `ended`, because
  // vector<bool> packs neighbouring flags into the same bytes.
  std::mutex mutex;
  std::vector<WriterRunEnd> ends;
  std::vector<bool> ended;
  std::vector<std::optional<std::pair<uint64_t, uint64_t>>> counts;  // newest, not yet handed on
  std::shared_ptr<MainThreadWait> wait = std::make_shared<MainThreadWait>();
};

}  // namespace

std::vector<WriterRunEnd> RunWritersInParallel(
    const std::vector<ToolCommand>& commands, const ToolRunOptions& options,
    const PacingStep& pacing, const std::function<void(size_t, const WriterRunEnd&)>& finished,
    const ParallelProgress& progress) {
  // How often a worker looks at its tool's progress channel.
  static constexpr std::chrono::milliseconds kCountsInterval{100};
  auto state = std::make_shared<ParallelState>();
  state->ends.resize(commands.size());
  state->counts.resize(commands.size());
  state->ended.assign(commands.size(), false);
  // In debug mode the command lines are shown together before any starts; the workers, off the
  // user-interface thread, show nothing.
  if (options.debug_mode && options.show_command_line && !commands.empty()) {
    std::string lines;
    for (const ToolCommand& command : commands)
      lines += (lines.empty() ? "" : "\n") + command.Text();
    options.show_command_line(lines);
  }
  ToolRunOptions worker_options = options;
  worker_options.show_command_line = nullptr;

  std::vector<std::thread> workers;
  std::vector<bool> reported(commands.size(), false);
  for (size_t i = 0; i < commands.size(); ++i) {
    try {
      workers.emplace_back([state, i, command = commands[i], worker_options] {
        ToolRunner runner(worker_options);
        WriterRunEnd end;
        PacingStep rounds;
        rounds.interval = kCountsInterval;
        // Overwrites the previous pair, so a slow calling thread gets the newest count and not a
        // backlog.
        end.result = runner.RunAndWait(command, rounds, [&state, i](uint64_t done, uint64_t total) {
          std::lock_guard lock(state->mutex);
          state->counts[i] = std::make_pair(done, total);
        });
        end.timed_out = runner.TimedOut();
        end.time_out_text = runner.TimeOutText();
        end.notes = runner.ChannelNotes();
        std::lock_guard lock(state->mutex);
        state->ends[i] = std::move(end);
        state->ended[i] = true;
        state->wait->Wake();
      });
    } catch (const std::system_error&) {
      // No thread, no tool: this run did not start.
      std::lock_guard lock(state->mutex);
      // The run still counts in `remaining`; marking it ended lets the loop below report it
      // through `finished` like the others.
      state->ends[i] = WriterRunEnd{};
      state->ended[i] = true;
    }
  }

  size_t remaining = commands.size();
  while (remaining > 0) {
    std::vector<size_t> now_ended;
    std::vector<std::pair<size_t, std::pair<uint64_t, uint64_t>>> new_counts;
    std::shared_ptr<MainThreadWait> wait;
    {
      std::lock_guard lock(state->mutex);
      for (size_t i = 0; i < commands.size(); ++i) {
        if (state->counts[i])
          new_counts.emplace_back(i, *state->counts[i]);
        state->counts[i].reset();
      }
      for (size_t i = 0; i < commands.size(); ++i)
        if (state->ended[i] && !reported[i])
          now_ended.push_back(i);
      // The new wait object is put in place under the same lock that found nothing ended. A worker
      // ending later must take the lock first and so wakes this object; one that ended earlier was
      // already seen. No end can slip between the look and the sleep.
      if (now_ended.empty()) {
        state->wait = std::make_shared<MainThreadWait>();
        wait = state->wait;
      }
    }
    // The callbacks run with the mutex released, so workers can go on posting meanwhile. A
    // command's last count is handed on before its end.
    if (progress) {
      for (const auto& [i, counts] : new_counts)
        progress(i, counts.first, counts.second);
    }
    for (size_t i : now_ended) {
      reported[i] = true;
      --remaining;
      // Reading without the lock is sound here: a worker writes its end before setting `ended` and
      // does not touch it afterwards.
      if (finished)
        finished(i, state->ends[i]);
    }
    if (wait) {
      wait->WaitRound(pacing.interval);
      if (pacing.interval.count() > 0 && pacing.step)
        pacing.step();
    }
  }
  for (std::thread& worker : workers)
    worker.join();
  return state->ends;
}

}  // namespace workbench
