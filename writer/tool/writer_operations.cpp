/*
 * Carries out the selected function as passes over the chip: write, read or compare. RunFunction
 * dispatches by kind; every function but the write test ends in a compare pass, whose flags come
 * from the function's table row. The passes share the run's range, the image's file position and
 * the box's address counter, so the order of restart, address and seek matters.
 */
#include <array>
#include <cstdio>

#include "protocol/box_commands.h"
#include "tool/run_context.h"

namespace writer {
namespace {

constexpr uint32_t kTestAreaFirst = 6;
constexpr uint32_t kTestAreaLast = 7;

// The empty outcome reports no errors yet is a failure: `pass` is false and the ratio 0.
FunctionOutcome Aborted() {
  PrintOperationAborted();
  return {};
}

// Reads the chip from `start` and compares it with the image, or with 0xFF without one.
FunctionOutcome CompareRun(RunContext& run, ImageSource* image, int system_info_length) {
  LinkTransfer transfer(run.link);
  CompareResult result;
  if (!ReadAndCompare(transfer, image, run.start, run.end, run.function->compare_flags,
                      system_info_length, result, &run.progress)) {
    // The mismatches found before the abort still count; only the pass ratio drops to 0.
    PrintOperationAborted();
    return {false, result.error_count, 0};
  }
  return {result.error_count == 0, result.error_count, result.pass_ratio};
}

// Sets no address, so it relies on the box's counter already standing at the start of the range.
// Blank and Empty differ only in their compare flags.
FunctionOutcome BlankCheck(RunContext& run) {
  return CompareRun(run, nullptr, kBlankSystemInfoLength);
}

// Chip counter and file position must both stand at the start, or bytes of different addresses
// would be compared.
FunctionOutcome CompareWithImage(RunContext& run) {
  box::SetAddress(run.link, run.start);
  if (!run.image.SeekRom(run.start))
    return Aborted();
  return CompareRun(run, &run.image, run.image.SystemInfoLength());
}

FunctionOutcome ProgramAndCompare(RunContext& run, bool slave) {
  LinkTransfer transfer(run.link);
  // A failed seek skips the write, so nothing is burnt from a wrong file position.
  const bool written =
      run.image.SeekRom(run.start) &&
      WriteFromImage(transfer, run.image, run.start, run.end, slave, &run.progress);
  // Done after a failed write as well, before the result is looked at.
  box::RestartAccess(run.link);
  if (!written)
    return Aborted();
  // The write moved the file position on; this call seeks back to the start before comparing.
  return CompareWithImage(run);
}

FunctionOutcome VerifyAgainstImage(RunContext& run) {
  box::RestartAccess(run.link);
  return CompareWithImage(run);
}

// The error count falls as the test gets further: phase 0 reports 4, phase 3 reports 1.
FunctionOutcome TestAborted(int phase, int error_count) {
  std::printf("\n[XX] Operation Aborted with Test Write Phase %d!\n", phase);
  return {false, error_count, 0};
}

bool ReadTestArea(RunContext& run, uint16_t& word) {
  LinkTransfer transfer(run.link);
  std::array<uint8_t, 2> bytes{};
  box::SetAddress(run.link, kTestAreaFirst);
  if (!ReadIntoMemory(transfer, bytes.data(), kTestAreaFirst, kTestAreaLast, &run.progress))
    return false;
  // Bytes 34 12 become 1234h; on a failed read `word` keeps its old value.
  word = static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
  return true;
}

// Turns the lowest set bit of the test area (addresses 6 and 7, 6 the low byte) from 1 to 0.
FunctionOutcome WriteTest(RunContext& run) {
  uint16_t old_word = 0;
  if (!ReadTestArea(run, old_word))
    return TestAborted(0, 4);
  std::printf("Test Area [%d:%d] = %04Xh <Read Out>\n", kTestAreaFirst, kTestAreaLast, old_word);
  // With every bit already 0 there is nothing left to turn, so the test ends before writing.
  if (old_word == 0)
    return TestAborted(1, 3);
  // FFFFh becomes FFFEh, the next test makes it FFFCh. Each successful test uses up one bit, so an
  // area at FFFFh lasts for 16.
  const auto new_word = static_cast<uint16_t>(old_word & (old_word - 1));

  LinkTransfer transfer(run.link);
  box::RestartAccess(run.link);
  box::SetAddress(run.link, kTestAreaFirst);
  const std::array<uint8_t, 2> bytes{static_cast<uint8_t>(new_word & 0xFF),
                                     static_cast<uint8_t>(new_word >> 8)};
  const bool written =
      WriteFromMemory(transfer, bytes.data(), kTestAreaFirst, kTestAreaLast, &run.progress);
  box::RestartAccess(run.link);
  if (!written)
    return TestAborted(2, 2);

  box::RestartAccess(run.link);
  uint16_t read_back = 0;
  if (!ReadTestArea(run, read_back) || read_back != new_word)
    return TestAborted(3, 1);
  std::printf("Test Area [%d:%d] = %04Xh <Write In>\n", kTestAreaFirst, kTestAreaLast, new_word);
  return {true, 0, 100.0f};
}

}  // namespace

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

void PrintOperationAborted() { std::fputs("\n[XX] Operation Aborted with error!\n", stdout); }

FunctionOutcome RunFunction(RunContext& run) {
  switch (run.function->kind) {
    case FunctionKind::kBlank:
    case FunctionKind::kEmpty:
      return BlankCheck(run);
    case FunctionKind::kTest:
      return WriteTest(run);
    case FunctionKind::kProgram:
      return ProgramAndCompare(run, false);
    case FunctionKind::kSlave:
      return ProgramAndCompare(run, true);
    case FunctionKind::kVerify:
    case FunctionKind::kCheck:
      return VerifyAgainstImage(run);
  }
  // Reached only by a kind outside the enumeration, which then counts as failed.
  return {};
}

}  // namespace writer
