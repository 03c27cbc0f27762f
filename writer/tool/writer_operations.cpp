#include <algorithm>
#include <array>
#include <cstdio>

#include "kitformat/progress_words.h"
#include "protocol/box_commands.h"
#include "tool/run_context.h"
#include "toolio/printable_text.h"

namespace writer {
namespace {

constexpr uint32_t kTestAreaFirst = 6;
constexpr uint32_t kTestAreaLast = 7;
// The region the check before writing reads: one chunk, which holds the system-information
// block of either level (16 or 44 bytes), so a programmed chip never reads blank there.
constexpr uint32_t kCheckedRegion = 48;

FunctionOutcome Aborted(RunContext& run) {
  PrintOperationAborted(run);
  return {};
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Why a completed compare run did not pass.
void TellMismatches(RunContext& run, const CompareResult& result, bool blank) {
  char text[160];
  if (blank)
    std::snprintf(
        text, sizeof text, "The chip is not blank: %d bytes are not FF, the first at address %s.",
        result.error_count, AddressText(static_cast<uint64_t>(result.first_error_address)).c_str());
  else
    std::snprintf(text, sizeof text,
                  "Verify found %d bytes that differ from the image, the first at address %s.",
                  result.error_count,
                  AddressText(static_cast<uint64_t>(result.first_error_address)).c_str());
  TellReason(run, text);
}

// Reads the chip from `start` and compares it with the image, or with 0xFF without one.
FunctionOutcome CompareRun(RunContext& run, ImageSource* image, int system_info_length) {
  LinkTransfer transfer(run.link);
  CompareResult result;
  run.tracker.Begin(run.start, image == nullptr ? "blank-checking" : "verifying");
  if (!ReadAndCompare(transfer, image, run.start, run.end, run.function->compare_flags,
                      system_info_length, result, &run.tracker)) {
    // The mismatches found before the abort still count; only the pass ratio drops to 0.
    PrintOperationAborted(run);
    return {false, result.error_count, 0};
  }
  if (result.error_count != 0)
    TellMismatches(run, result, image == nullptr);
  return {result.error_count == 0, result.error_count, result.pass_ratio};
}

// Sets no address, so it relies on the box's counter already standing at the start of the range.
// Blank and Empty differ only in their compare flags.
FunctionOutcome BlankCheck(RunContext& run) {
  return CompareRun(run, nullptr, kBlankSystemInfoLength);
}

FunctionOutcome CompareWithImage(RunContext& run) {
  box::SetAddress(run.link, run.start);
  if (!run.image.SeekRom(run.start))
    return Aborted(run);
  return CompareRun(run, &run.image, run.image.SystemInfoLength());
}

// Writes chip addresses first..last from the image (after a check that left the address
// counter anywhere), then reads the whole range back against the image.
FunctionOutcome WriteAndCompare(RunContext& run, bool slave, uint32_t first, uint32_t last) {
  LinkTransfer transfer(run.link);
  box::RestartAccess(run.link);
  box::SetAddress(run.link, first);
  run.tracker.Begin(first, "writing");
  const bool written = run.image.SeekRom(first) &&
                       WriteFromImage(transfer, run.image, first, last, slave, &run.tracker);
  box::RestartAccess(run.link);
  if (!written)
    return Aborted(run);
  return CompareWithImage(run);
}

FunctionOutcome VerifyAgainstImage(RunContext& run) {
  box::RestartAccess(run.link);
  return CompareWithImage(run);
}

}  // namespace

ContentCheck CheckChipContent(RunContext& run) {
  ContentCheck check;
  LinkTransfer transfer(run.link);
  const uint32_t first_last = run.start + std::min(run.end - run.start, kCheckedRegion - 1);
  const auto first_count = static_cast<int>(first_last - run.start + 1);
  std::array<uint8_t, kCheckedRegion> first{};
  run.tracker.Begin(run.start, "checking");
  if (!ReadIntoMemory(transfer, first.data(), run.start, first_last))
    return check;
  ChipComparison blank(nullptr, run.start, kSkipTestArea, kBlankSystemInfoLength);
  blank.Take(first.data(), first_count);
  ChipComparison with_image(&run.image, run.start, run.function->compare_flags,
                            run.image.SystemInfoLength());
  with_image.JudgeCompletion(run.function->kind == FunctionKind::kSlave);
  if (!run.image.SeekRom(run.start) || !with_image.Take(first.data(), first_count))
    return check;
  // A run writes the first chunk first, so a chip that is blank there, where the image is not,
  // holds nothing of it.
  if (blank.ErrorCount() == 0 && with_image.ErrorCount() != 0) {
    check.content = ChipContent::kBlank;
    return check;
  }
  // A chip cut off in the middle of a run can differ from the image anywhere after that.
  if (with_image.completion().first_unreachable < 0 && first_last < run.end) {
    run.tracker.BytesDone(static_cast<uint32_t>(first_count));
    const bool read = ReadAndCompare(transfer, with_image, first_last + 1, run.end, &run.tracker);
    check.error_count = with_image.ErrorCount();
    if (!read)
      return check;
  }
  check.error_count = with_image.ErrorCount();
  check.completion = with_image.completion();
  if (check.error_count == 0)
    check.content = ChipContent::kThisImage;
  else if (check.completion.first_unreachable < 0 && check.completion.first_to_write >= 0)
    check.content = ChipContent::kCompletable;
  else
    check.content = ChipContent::kOther;
  return check;
}

namespace {

FunctionOutcome RefuseToWrite(RunContext& run, const ContentCheck& check) {
  EndProgressLine();
  std::fputs("[XX] The chip is not blank: nothing was written.\n", stdout);
  const Completion& at = check.completion;
  char text[256];
  std::snprintf(
      text, sizeof text,
      "The chip is not blank and cannot become this image: address %s reads %02X where "
      "the image needs %02X (a bit that is 0 cannot become 1); nothing was written.",
      AddressText(static_cast<uint64_t>(std::max<int64_t>(at.first_unreachable, 0))).c_str(),
      at.chip_byte, at.image_byte);
  TellReason(run, text);
  return {false, check.error_count, 0};
}

// Program and Slave: a blank chip is written and read back; a chip that holds this image is
// only read and compared; a chip that holds part of it (a run cut off) gets the rest and is read
// back; any other chip is left as it is.
FunctionOutcome WriteUnlessWritten(RunContext& run, bool slave) {
  const uint64_t range = uint64_t{run.end} - run.start + 1;
  run.progress.Plan(PlannedTransferBytes(run));
  const ContentCheck check = CheckChipContent(run);
  switch (check.content) {
    case ChipContent::kUnread:
      return Aborted(run);
    case ChipContent::kBlank:
      return WriteAndCompare(run, slave, run.start, run.end);
    case ChipContent::kThisImage:
      run.progress.Replan(range);
      EndProgressLine();
      std::fputs(
          "[  ] The chip is already programmed with this image: it is verified, not "
          "written again.\n",
          stdout);
      return {true, 0, 100.0f, PassKind::kAlreadyProgrammed};
    case ChipContent::kCompletable: {
      const auto first = static_cast<uint32_t>(check.completion.first_to_write);
      const auto last = static_cast<uint32_t>(check.completion.last_to_write);
      run.progress.Replan(run.progress.Done() + (last - first + 1) + range);
      EndProgressLine();
      std::printf(
          "[  ] The chip holds part of this image (a run was cut off): addresses %s to %s are "
          "programmed, then the whole chip is verified.\n",
          AddressText(first).c_str(), AddressText(last).c_str());
      FunctionOutcome outcome = WriteAndCompare(run, slave, first, last);
      if (outcome.pass) {
        outcome.kind = PassKind::kCompleted;
        EndProgressLine();
        std::fputs("[  ] Completed: the chip now holds this image, read back whole.\n", stdout);
      }
      return outcome;
    }
    case ChipContent::kOther:
      break;
  }
  return RefuseToWrite(run, check);
}

FunctionOutcome TestAborted(int phase, int error_count) {
  std::printf("\n[XX] Operation Aborted with Test Write Phase %d!\n", phase);
  ProgressLineEnded();
  return {false, error_count, 0};
}

bool ReadTestArea(RunContext& run, uint16_t& word) {
  LinkTransfer transfer(run.link);
  std::array<uint8_t, 2> bytes{};
  box::SetAddress(run.link, kTestAreaFirst);
  run.tracker.Begin(kTestAreaFirst, "reading the test area");
  if (!ReadIntoMemory(transfer, bytes.data(), kTestAreaFirst, kTestAreaLast, &run.tracker))
    return false;
  word = static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
  return true;
}

// Turns the lowest set bit of the test area (addresses 6 and 7, 6 the low byte) from 1 to 0.
FunctionOutcome WriteTest(RunContext& run) {
  run.progress.Plan(PlannedTransferBytes(run));
  uint16_t old_word = 0;
  if (!ReadTestArea(run, old_word)) {
    const FunctionOutcome outcome = TestAborted(0, 4);
    PrintWhereItStopped(run);
    return outcome;
  }
  std::printf("Test Area [%d:%d] = %04Xh <Read Out>\n", kTestAreaFirst, kTestAreaLast, old_word);
  if (old_word == 0) {
    const FunctionOutcome outcome = TestAborted(1, 3);
    TellReason(run, "The test area is used up: every bit of addresses 6 and 7 is 0.");
    return outcome;
  }
  const auto new_word = static_cast<uint16_t>(old_word & (old_word - 1));

  LinkTransfer transfer(run.link);
  box::RestartAccess(run.link);
  box::SetAddress(run.link, kTestAreaFirst);
  const std::array<uint8_t, 2> bytes{static_cast<uint8_t>(new_word & 0xFF),
                                     static_cast<uint8_t>(new_word >> 8)};
  run.tracker.Begin(kTestAreaFirst, "writing the test area");
  const bool written =
      WriteFromMemory(transfer, bytes.data(), kTestAreaFirst, kTestAreaLast, &run.tracker);
  box::RestartAccess(run.link);
  if (!written) {
    const FunctionOutcome outcome = TestAborted(2, 2);
    PrintWhereItStopped(run);
    return outcome;
  }

  box::RestartAccess(run.link);
  uint16_t read_back = 0;
  const bool read = ReadTestArea(run, read_back);
  if (!read || read_back != new_word) {
    const FunctionOutcome outcome = TestAborted(3, 1);
    if (!read) {
      PrintWhereItStopped(run);
    } else {
      char text[96];
      std::snprintf(text, sizeof text, "The test area reads %04X after %04X was written.",
                    read_back, new_word);
      TellReason(run, text);
    }
    return outcome;
  }
  std::printf("Test Area [%d:%d] = %04Xh <Write In>\n", kTestAreaFirst, kTestAreaLast, new_word);
  return {true, 0, 100.0f};
}

}  // namespace

const char* ResultWord(const FunctionOutcome& outcome) {
  if (!outcome.pass)
    return kitformat::kResultFailed;
  switch (outcome.kind) {
    case PassKind::kAlreadyProgrammed:
      return kitformat::kResultAlreadyProgrammed;
    case PassKind::kCompleted:
      return kitformat::kResultCompleted;
    case PassKind::kWritten:
      break;
  }
  return kitformat::kResultPassed;
}

std::string AddressText(uint64_t address) {
  char text[24];
  std::snprintf(text, sizeof text, "%06llX", static_cast<unsigned long long>(address));
  return text;
}

void TellReason(RunContext& run, const std::string& text) {
  EndProgressLine();
  std::printf("     %s\n", toolio::PrintableText(text).c_str());
  run.progress.Tell(kitformat::kNoteReason, text);
}

uint64_t PlannedTransferBytes(const RunContext& run) {
  // Both ends are inclusive: 0 to FFFFFh is 100000h bytes. Widening first keeps the sum from
  // wrapping at 32 bits.
  const uint64_t range = uint64_t{run.end} - run.start + 1;
  switch (run.function->kind) {
    case FunctionKind::kTest:
      // Two bytes each for the first read, the write and the read-back, 6 in all.
      return 3 * (kTestAreaLast - kTestAreaFirst + 1);
    case FunctionKind::kProgram:
    case FunctionKind::kSlave:
      return 2 * range;
    case FunctionKind::kBlank:
    case FunctionKind::kEmpty:
    case FunctionKind::kVerify:
    case FunctionKind::kCheck:
      break;
  }
  return range;
}

void PrintWhereItStopped(RunContext& run) {
  char when[48];
  std::snprintf(when, sizeof when, "%.1f s into the run", SecondsSince(run.started));
  const std::string where = std::string(run.tracker.Doing()) + " address " +
                            AddressText(run.tracker.NextAddress()) + ", " + when;
  if (run.link.DeviceLost()) {
    TellReason(run,
               "The writer box vanished (unplugged, or taken over by another program) "
               "while " +
                   where + ".");
    return;
  }
  if (run.link.MissedReplies() > 0) {
    TellReason(run, "The writer box stopped answering while " + where + ".");
    return;
  }
  TellReason(run, "The image could not supply the bytes for " + where + ".");
}

void PrintOperationAborted(RunContext& run) {
  std::fputs("\n[XX] Operation Aborted with error!\n", stdout);
  ProgressLineEnded();
  PrintWhereItStopped(run);
}

FunctionOutcome RunFunction(RunContext& run) {
  switch (run.function->kind) {
    case FunctionKind::kBlank:
    case FunctionKind::kEmpty:
      run.progress.Plan(PlannedTransferBytes(run));
      return BlankCheck(run);
    case FunctionKind::kTest:
      return WriteTest(run);
    case FunctionKind::kProgram:
      return WriteUnlessWritten(run, false);
    case FunctionKind::kSlave:
      return WriteUnlessWritten(run, true);
    case FunctionKind::kVerify:
    case FunctionKind::kCheck:
      run.progress.Plan(PlannedTransferBytes(run));
      return VerifyAgainstImage(run);
  }
  return {};
}

}  // namespace writer
