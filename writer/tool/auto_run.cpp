/*
 * Polls one box's socket in a loop and hands each newly seated chip to WorkChip as a Program run.
 * RunAuto checks the arguments, blocks the stop signals and connects a session link, then
 * alternates between waiting for the next poll time and asking PollSocket what the socket holds.
 * The session link is closed before a chip's own run context takes over the box, and the next poll
 * opens it again. The armed flag tells a new chip from one already worked: it is cleared when a
 * chip is taken up and set again by consecutive empty polls.
 */
#include "tool/auto_run.h"

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>

#include "chips/chip_identification.h"
#include "kitformat/progress_words.h"
#include "protocol/box_commands.h"
#include "tool/run_context.h"
#include "tool/writer_run.h"

namespace writer {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kAutoFunction = "Auto";
constexpr std::string_view kProgramFunction = "Program";

// The stop signals stay blocked for the whole loop: one that comes while a chip is worked waits
// until the chip is done, and cannot cut a reply's wait short.
class StopSignals {
 public:
  // The signals must be blocked for sigtimedwait to collect them instead of their default action
  // ending the process. The caller's mask is kept so that the destructor can put it back.
  StopSignals() {
    sigemptyset(&set_);
    sigaddset(&set_, SIGINT);
    sigaddset(&set_, SIGTERM);
    sigprocmask(SIG_BLOCK, &set_, &previous_);
  }
  ~StopSignals() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // Waits until `until` or a stop signal; true when one came (now or before).
  bool WaitUntil(Clock::time_point until) {
    for (;;) {
      const auto left = until - Clock::now();
      // A deadline already past is clamped to zero, which still collects a pending signal but does
      // not sleep. With 250 ms left the timeout is 0 s and 250000000 ns.
      const auto nanoseconds = std::max<std::int64_t>(
          0, std::chrono::duration_cast<std::chrono::nanoseconds>(left).count());
      timespec timeout{static_cast<time_t>(nanoseconds / 1000000000),
                       static_cast<long>(nanoseconds % 1000000000)};
      const int signal = sigtimedwait(&set_, nullptr, &timeout);
      if (signal > 0)
        return true;
      // sigtimedwait can also return early when another signal's handler runs, so the clock
      // decides whether time is up, and otherwise the loop waits for the remainder.
      if (Clock::now() >= until)
        return false;
    }
  }

 private:
  sigset_t set_;
  sigset_t previous_;
};

enum class Socket { kEmpty, kSeated, kBoxGone };

// The idle box's chip check: read-only and without the pauses of a run.
Socket PollSocket(hidlink::WriterLink& link) {
  if (!link.IsOpen() &&
      !link.OpenWriterLinkWithFallback(hidlink::kBoxVendorId, hidlink::kBoxProductId,
                                       hidlink::kWantedInputBuffers, 0))
    return Socket::kBoxGone;
  // A missing identification alone does not tell an empty socket from a reply that never came. A
  // miss count that changes during the check therefore gives kBoxGone, so a silent box is not
  // taken for a removed chip.
  const int missed = link.MissedReplies();
  const auto detected = box::IdentifyChip(link, static_cast<uint8_t>(DefaultChip().command_id), 0);
  box::ReleaseChip(link, false);
  if (link.DeviceLost() || link.MissedReplies() != missed) {
    // Once closed, the link fails the IsOpen test on the next poll, which then tries a fresh open.
    link.CloseWriterLink();
    return Socket::kBoxGone;
  }
  return detected ? Socket::kSeated : Socket::kEmpty;
}

// Each worked chip adds one to chips and, through Verdict, one to exactly one of the other
// counters, so those five add up to chips when the loop ends.
struct Tally {
  int chips = 0;
  int passed = 0;
  int completed = 0;
  int same_image = 0;
  int failed = 0;
  int not_worked = 0;  // refused before writing, or the box failed before the function ran
};

// What became of one chip, counted and said in words.
std::string Verdict(int code, const FunctionOutcome& outcome, Tally& tally) {
  if (code == kExitSuccess) {
    // The outcome's kind is consulted only for a successful exit; a written chip leaves the switch
    // and is counted as passed below.
    switch (outcome.kind) {
      case PassKind::kAlreadyProgrammed:
        ++tally.same_image;
        return "SAME IMAGE (verified, not written; not counted)";
      case PassKind::kCompleted:
        ++tally.completed;
        return "COMPLETED (a cut-off chip finished and verified)";
      case PassKind::kWritten:
        break;
    }
    ++tally.passed;
    return "PASS";
  }
  if (code == kExitFunctionError) {
    ++tally.failed;
    return "FAIL (exit -6)";
  }
  ++tally.not_worked;
  char text[64];
  std::snprintf(text, sizeof text, "NOT WORKED (exit %d)", code);
  return text;
}

void PrintTally(const Tally& tally) {
  std::printf(
      "[AU] Stopped after %d chips: %d passed, %d completed, %d same image, %d failed, %d not "
      "worked.\n",
      tally.chips, tally.passed, tally.completed, tally.same_image, tally.failed, tally.not_worked);
}

// The checks that need no box, so a wrong image or chip name ends the loop before it waits.
int CheckArguments(const std::vector<std::string>& args) {
  if (args.size() < 2 || args.size() > 3) {
    std::fputs("Argument number error\n\n", stdout);
    return kExitParameterError;
  }
  if (args.size() == 3 && ChipForDetectionByte(MatchChipName(args[2]).detection_byte) == nullptr) {
    std::printf("Unknown chip name; known names: %s.\n\n", KnownChipNames().c_str());
    return kExitParameterError;
  }
  RunContext check;
  if (const int code = OpenImage(check, args); code != kExitSuccess)
    return code;
  check.image.Close();
  return kExitSuccess;
}

}  // namespace

bool IsAutoFunction(const std::string& word) {
  // Equal length plus a matching prefix means the whole word matches: "AUTO" is accepted, while
  // "Autos" has five letters against four and is not.
  return word.size() == kAutoFunction.size() && BeginsWithIgnoringCase(word, kAutoFunction);
}

int RunAuto(const AutoSettings& settings, const std::vector<std::string>& args) {
  if (const int code = CheckArguments(args); code != kExitSuccess)
    return code;
  // Blocking starts before the box is touched, so a stop signal during ConnectBox stays pending
  // until the first WaitUntil.
  StopSignals stop;
  RunContext session;
  session.box_serial = settings.box_serial;
  if (const int code = ConnectBox(session); code != kExitSuccess)
    return code;
  ProgressChannel channel(settings.progress_fd);
  std::vector<std::string> program_args = args;
  program_args[0] = std::string(kProgramFunction);

  Tally tally;
  bool armed = true;  // the next seated chip is a new one
  int empty_polls = 0;
  // Starts without a value, so the first poll differs from it and is reported whatever it finds.
  std::optional<Socket> shown;
  std::printf("[AU] Auto: a chip seated in the box is programmed; Ctrl+C stops.\n");
  std::fflush(stdout);
  for (Clock::time_point poll_at = Clock::now();;
       poll_at += std::chrono::milliseconds(kAutoPollMs)) {
    const Clock::time_point now = Clock::now();
    // Working a chip takes longer than a poll interval. After a 5 s run the schedule would be
    // about 20 polls behind, so it restarts from now instead of catching up in a burst. WaitUntil
    // still looks for a pending stop signal before the socket is asked again.
    if (poll_at < now)
      poll_at = now;
    if (stop.WaitUntil(poll_at))
      break;
    const Socket socket = PollSocket(session.link);
    if (socket != shown) {
      if (socket == Socket::kBoxGone)
        std::fputs("[AU] The writer box is gone: waiting for it to come back.\n", stdout);
      else
        channel.Tell(kitformat::kNoteSocket,
                     socket == Socket::kEmpty ? kitformat::kSocketEmpty : kitformat::kSocketSeated);
      // While not armed, this message is held back until the re-arming below, so a single empty
      // reading after a chip is not announced on the console.
      if (socket == Socket::kEmpty && armed)
        std::fputs("[AU] Socket empty: waiting for a chip.\n", stdout);
      std::fflush(stdout);
      shown = socket;
    }
    if (socket == Socket::kBoxGone) {
      // A lost box breaks the row of empty polls but leaves armed as it was, so a worked chip
      // still seated when the box returns is not worked again.
      empty_polls = 0;
      continue;
    }
    if (socket == Socket::kEmpty) {
      // With two polls needed, the readings empty, seated, empty, empty re-arm only at the last
      // one, because the seated reading sets the count back to zero.
      if (++empty_polls >= kEmptyPollsToRearm && !armed) {
        armed = true;
        std::fputs("[AU] Socket empty: waiting for a chip.\n", stdout);
        std::fflush(stdout);
      }
      continue;
    }
    empty_polls = 0;
    if (!armed)
      continue;
    armed = false;
    // Opening a link holds the box, so the session has to let go before the run below opens its
    // own.
    session.link.CloseWriterLink();
    ++tally.chips;
    RunContext run;
    run.box_serial = settings.box_serial;
    run.progress = ProgressChannel(settings.progress_fd);
    run.force_unidentified = settings.force_unidentified;
    FunctionOutcome outcome;
    const auto began = std::chrono::system_clock::now();
    const int code = WorkChip(run, program_args, &outcome);
    if (!settings.production_log.empty())
      LogChipRun(settings.production_log, run, program_args, began, code);
    channel.Tell(kitformat::kNoteExit, std::to_string(code));
    const double seconds = std::chrono::duration<double>(Clock::now() - run.started).count();
    // Verdict changes the tally while the arguments are evaluated, but it leaves chips alone, so
    // the order of evaluation does not affect the number printed.
    std::printf("[AU] Chip %d: %s, %.2f s. Take it out for the next one.\n", tally.chips,
                Verdict(code, outcome, tally).c_str(), seconds);
    std::fflush(stdout);
    shown = Socket::kSeated;  // the chip worked is still there: no second "seated"
  }
  session.link.CloseWriterLink();
  PrintTally(tally);
  std::fflush(stdout);
  // Failed chips do not change the exit code; they show in the tally and in each chip's own exit
  // note.
  return kExitSuccess;
}

}  // namespace writer
