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

FunctionOutcome BlankCheck(RunContext& run) {
  return CompareRun(run, nullptr, kBlankSystemInfoLength);
}

FunctionOutcome CompareWithImage(RunContext& run) {
  box::SetAddress(run.link, run.start);
  if (!run.image.SeekRom(run.start))
    return Aborted(run);
  return CompareRun(run, &run.image, run.image.SystemInfoLength());
}

FunctionOutcome ProgramAndCompare(RunContext& run, bool slave) {
  LinkTransfer transfer(run.link);
  run.tracker.Begin(run.start, "writing");
  const bool written = run.image.SeekRom(run.start) &&
                       WriteFromImage(transfer, run.image, run.start, run.end, slave, &run.tracker);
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
  const uint32_t last = run.start + std::min(run.end - run.start, kCheckedRegion - 1);
  run.tracker.Begin(run.start, "checking");
  if (!ReadAndCompare(transfer, nullptr, run.start, last, kSkipTestArea, kBlankSystemInfoLength,
                      check.blank))
    return check;
  box::RestartAccess(run.link);
  if (check.blank.error_count == 0) {
    check.content = ChipContent::kBlank;
    return check;
  }
  if (!run.image.SeekRom(run.start) ||
      !ReadAndCompare(transfer, &run.image, run.start, last, run.function->compare_flags,
                      run.image.SystemInfoLength(), check.with_image))
    return check;
  box::RestartAccess(run.link);
  check.content = check.with_image.error_count == 0 ? ChipContent::kThisImage : ChipContent::kOther;
  return check;
}

namespace {

// Program and Slave: a blank chip is written and read back; a chip that already holds this
// image is verified instead; any other chip is left as it is.
FunctionOutcome WriteUnlessWritten(RunContext& run, bool slave) {
  const ContentCheck check = CheckChipContent(run);
  switch (check.content) {
    case ChipContent::kUnread:
      run.progress.Plan(PlannedTransferBytes(run));
      return Aborted(run);
    case ChipContent::kBlank:
      run.progress.Plan(PlannedTransferBytes(run));
      return ProgramAndCompare(run, slave);
    case ChipContent::kThisImage: {
      std::fputs(
          "[  ] The chip is already programmed with this image: it is verified, not "
          "written again.\n",
          stdout);
      run.progress.Plan(uint64_t{run.end} - run.start + 1);
      FunctionOutcome outcome = VerifyAgainstImage(run);
      outcome.already_programmed = true;
      return outcome;
    }
    case ChipContent::kOther:
      break;
  }
  run.progress.Plan(PlannedTransferBytes(run));
  std::fputs("[XX] The chip is not blank: nothing was written.\n", stdout);
  TellReason(run,
             "The chip is not blank and holds no copy of this image: the first byte that "
             "is not FF is at address " +
                 AddressText(static_cast<uint64_t>(check.blank.first_error_address)) +
                 "; nothing was written.");
  return {false, check.with_image.error_count, 0};
}

FunctionOutcome TestAborted(int phase, int error_count) {
  std::printf("\n[XX] Operation Aborted with Test Write Phase %d!\n", phase);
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

std::string AddressText(uint64_t address) {
  char text[24];
  std::snprintf(text, sizeof text, "%06llX", static_cast<unsigned long long>(address));
  return text;
}

void TellReason(RunContext& run, const std::string& text) {
  std::printf("     %s\n", toolio::PrintableText(text).c_str());
  run.progress.Tell(kitformat::kNoteReason, text);
}

uint64_t PlannedTransferBytes(const RunContext& run) {
  const uint64_t range = uint64_t{run.end} - run.start + 1;
  switch (run.function->kind) {
    case FunctionKind::kTest:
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
