/*
 * Runs one command of the writer tool from its argument list to its exit code. Leading options are
 * stripped first, then the first remaining word sends the run to the box listing, the automatic
 * mode or a single chip run. A single run goes through fixed stages that share one RunContext:
 * open the image, connect the box, select and check the chip, run the function, report. Each stage
 * returns kExitSuccess to let the next one start, and another code ends the run. Notes told to
 * run.progress on the way are read back afterwards to fill the production log record.
 */
#include "tool/writer_run.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "cipher/cipher.h"
#include "kitformat/progress_words.h"
#include "kitformat/voxwriter_command.h"
#include "prodlog/production_log.h"
#include "protocol/box_commands.h"
#include "tool/auto_run.h"
#include "tool/box_listing.h"
#include "tool/run_context.h"
#include "toolio/printable_text.h"

namespace writer {
namespace {

// The end address a run starts with, before the chip lookups and the image's last address bound
// it. It is inclusive: 0xFFFFF is the last byte of 1 MB.
constexpr uint32_t kFirstEnd = 0xFFFFF;
// Last address of a 16 MB space. SelectChip refuses an image only when it reaches past this
// address and also past the selected chip's size.
constexpr uint32_t kLargestImageAddress = 0xFFFFFF;
// Lists the attached boxes instead of working a chip; letter case ignored as for functions.
constexpr std::string_view kListFunction = kitformat::kBoxesFunction;
constexpr std::string_view kJsonOption = kitformat::kJsonOption;

// Left out for a JSON listing, whose reader expects nothing but the array on standard output.
void PrintBanner() {
  std::fputs("\n", stdout);
  std::fputs("***********************************************************************\n", stdout);
  std::fputs("\n", stdout);
  std::fputs("***********************************************************************\n", stdout);
}

void PrintUsage() {
  static const char* const kLines[] = {
      "  *******************************************************************\n",
      "  *  Usage: _NzzWriter.exe Func [input-file(for program & verify)]  *\n",
      "  *         Func:   Empty/Blank/Test/Program/Slave/Verify/Check     *\n",
      "  *         return: (ERRORLEVEL)                                    *\n",
  };
  for (const char* line : kLines)
    std::fputs(line, stdout);
  for (const kitformat::VoxwriterExit& exit : kitformat::kVoxwriterExits) {
    // The text is padded to 43 columns so that the closing star lines up with the frame; a longer
    // meaning would push it out. The precision comes from the view's size because a string view
    // need not end in a null character.
    std::printf("  *                 %2d = %-43.*s*\n", exit.code,
                static_cast<int>(exit.usage_meaning.size()), exit.usage_meaning.data());
  }
  std::fputs("  *******************************************************************\n", stdout);
  std::fputs(
      "\n"
      "  Also:  voxwriter [--box SERIAL] [--progress-fd N] [--force-unidentified]\n"
      "                   [--production-log FILE] Func [input-file] [chip name]\n"
      "         voxwriter [--box SERIAL] Boxes [--json]\n"
      "         voxwriter [--box SERIAL] [--progress-fd N] Auto input-file [chip name]\n"
      "         Boxes            lists the attached writer boxes: serial number, firmware\n"
      "                          and the chip in the socket; touches no chip. --json\n"
      "                          prints the list alone, as one JSON array.\n"
      "         Auto             programs every chip seated in the box, one after another,\n"
      "                          until Ctrl+C (which waits for the chip being worked):\n"
      "                          the socket is checked every 250 ms, each chip is worked\n"
      "                          as Program works it and gets a line \"[AU] Chip N: ...\";\n"
      "                          a chip left seated is not worked again.\n"
      "         --box SERIAL     works the box with this serial number (needed when several\n"
      "                          boxes are attached).\n"
      "         --progress-fd N  writes the transfer's progress (DONE/TOTAL lines), the chip\n"
      "                          found and the reason of a failure to descriptor N.\n"
      "         --force-unidentified  with a chip name, also writes a chip that answers with\n"
      "                          a detection byte of no chip this tool knows (a chip of\n"
      "                          another family, or none answering, is still refused).\n"
      "         --production-log FILE  appends the run's line to the production log FILE\n"
      "                          (the workbench's columns: time, station, box, chip, result).\n"
      "         chip name        _Nzz10 ... _Nzz341, or the device name (eVOX10 ... eVOX341).\n",
      stdout);
}

// Closing the image ends every exit once the image may have been opened.
int CloseImageAndExit(RunContext& run, int code) {
  // Also reached when opening failed and when the function takes no image, so Close must accept an
  // image that was never opened.
  run.image.Close();
  std::fputs("\n", stdout);
  return code;
}

// Every caller releases the chip first, because ReleaseChip still needs the link that is closed
// here. The code is handed through unchanged, so a caller can return this call directly.
int EndWithLink(RunContext& run, int code) {
  run.link.CloseWriterLink();
  return CloseImageAndExit(run, code);
}

// ctime's fixed 24-character layout with its own newline, e.g. "Wed Dec 16 10:20:42 2026\n".
std::string LocalDateAndTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  // strftime returns 0 when the text does not fit and then leaves the buffer's contents
  // unspecified. The fallback is a bare newline, since the final report relies on this text to end
  // its line.
  if (std::strftime(text, sizeof text, "%a %b %e %H:%M:%S %Y\n", &local) == 0)
    return "\n";
  return text;
}

}  // namespace

// Runs before the box is connected, so a bad image ends the run without touching a chip. All
// failures give the same exit code and close the image; only the printed text tells them apart.
int OpenImage(RunContext& run, const std::vector<std::string>& args) {
  // The size test comes first, so args[1] is read only when a path was given; a missing path
  // counts as an input file error, not a parameter error.
  if (args.size() < 2 || !run.image.Open(args[1]))
    return CloseImageAndExit(run, kExitInputFileError);
  if (!run.image.ReadHeader()) {
    std::fputs("Error Velmora OTP file !!\n\n", stdout);
    return CloseImageAndExit(run, kExitInputFileError);
  }
  std::string key_error;
  if (!run.image.LoadCipherKey("", key_error)) {
    std::printf("%s\n", toolio::PrintableText(key_error).c_str());
    return CloseImageAndExit(run, kExitInputFileError);
  }
  run.system_info_length = run.image.SystemInfoLength();
  return kExitSuccess;
}

namespace {

// `reason`, when given, is a second line that says why.
int DetectionError(RunContext& run, const std::string& reason = {}) {
  std::fputs("[??] Velmora OTP series auto detect error.\n", stdout);
  if (!reason.empty())
    TellReason(run, reason);
  box::ReleaseChip(run.link);
  return EndWithLink(run, kExitChipError);
}

// Why a chip name on the command line selects no chip.
std::string UnknownChipNameReason(const std::string& chip_name, const ChipNameMatch& match) {
  // A forced match can still lead here when its detection byte has no chip record, so the two
  // cases are worded differently.
  if (match.forced)
    return "The chip name " + chip_name +
           " names no chip this tool can work; known names: " + KnownChipNames() + ".";
  return "Unknown chip name \"" + chip_name + "\"; known names: " + KnownChipNames() + ".";
}

// Why identification found no chip this tool can work.
std::string UnknownSeatedChipReason(const std::optional<uint8_t>& detected) {
  // An empty optional means that nothing answered, while a value means that a chip answered with a
  // byte that has no record.
  if (!detected)
    return "No chip answers in the socket.";
  char text[96];
  // The finished sentence has 88 characters and fits with its end mark; snprintf would cut a
  // wording longer than 95.
  std::snprintf(text, sizeof text,
                "The chip in the socket answers with detection byte %02X, which is no chip this "
                "tool knows.",
                *detected);
  return text;
}

// LogChipRun later reads these notes back for the chip and detection columns. The chip note is
// told even without an answer, as "none"; the detection note only when there is a byte to show, as
// two hex digits such as "0A".
void TellChip(RunContext& run, const std::optional<uint8_t>& detected) {
  run.progress.Tell(kitformat::kNoteChip, detected ? ChipNameOf(*detected) : std::string("none"));
  if (detected) {
    char byte[4];
    std::snprintf(byte, sizeof byte, "%02X", *detected);
    run.progress.Tell(kitformat::kNoteDetection, byte);
  }
}

// A forced chip type is burnt only into a chip that says it is one, in its answer to the chip
// check: an empty socket (no answer) or a chip of another family is refused before the first
// byte is written, and a chip answering with a byte of no chip the kit knows is written only
// when the command line says so.
int RefuseUnlessSeatedChipIsNamed(RunContext& run, const ChipNameMatch& forced,
                                  const std::optional<uint8_t>& seated) {
  // Told before any refusal, so that the caller and the log learn which chip was found even when
  // the run stops here.
  TellChip(run, seated);
  if (!seated)
    return DetectionError(run, "No chip answers in the socket.");
  if (*seated == forced.detection_byte)
    return kExitSuccess;
  // This test stands before the --force-unidentified test on purpose: a chip that is known to be
  // another type stays refused even with that option.
  if (ChipForDetectionByte(*seated) != nullptr)
    return DetectionError(run, "The socket holds [" + ChipNameOf(*seated) + "], not [" +
                                   ChipNameOf(forced.detection_byte) + "].");
  if (run.force_unidentified)
    return kExitSuccess;
  char text[200];
  std::snprintf(text, sizeof text,
                "The chip in the socket answers with detection byte %02X, which is no chip this "
                "tool knows: it is not written as [%s] (%.*s writes it anyway).",
                *seated, ChipNameOf(forced.detection_byte).c_str(),
                static_cast<int>(kitformat::kForceUnidentifiedOption.size()),
                kitformat::kForceUnidentifiedOption.data());
  return DetectionError(run, text);
}

// An image is written only into a chip of its own family; an image whose header names no
// family the kit knows is written into the chip the run selected.
int RefuseImageOfAnotherFamily(RunContext& run, uint8_t chip_detection_byte) {
  // The function must already be set. Functions that do not write the image pass without a
  // comparison, so they can run against a chip of another family.
  const std::string& family = run.image.FamilyCode();
  if (!run.function->WritesImage() || family.empty())
    return kExitSuccess;
  // The header's family code goes through the same name matching as a chip name from the command
  // line, so both sides are compared as detection bytes.
  const uint8_t image_detection_byte = MatchChipName(family).detection_byte;
  if (image_detection_byte == chip_detection_byte)
    return kExitSuccess;
  return DetectionError(run, "The image is for [" + ChipNameOf(image_detection_byte) +
                                 "], the socket holds [" + ChipNameOf(chip_detection_byte) + "].");
}

// Identifies or forces the chip, bounds the range by chip and image, and checks the chip.
int SelectChip(RunContext& run, const std::vector<std::string>& args) {
  // The chip name follows the image path where there is one: index 2 in "Program file _Nzz10",
  // index 1 in "Blank _Nzz10".
  const size_t chip_argument = run.function->needs_image ? 2 : 1;
  const bool named = args.size() > chip_argument;
  ChipNameMatch match{kNoChipDetectionByte, false};
  std::optional<uint8_t> detected;
  if (named) {
    match = MatchChipName(args[chip_argument]);
  } else {
    // Only an unnamed chip is identified here, with the default chip's command, as no type is
    // known yet. With a name, `detected` stays empty and the chip check below supplies the answer
    // instead.
    detected = box::IdentifyChip(run.link, static_cast<uint8_t>(DefaultChip().command_id));
    TellChip(run, detected);
    match.detection_byte = detected.value_or(kNoChipDetectionByte);
  }
  const ChipRecord* chip = ChipForDetectionByte(match.detection_byte);
  if (chip == nullptr)
    return DetectionError(run, named ? UnknownChipNameReason(args[chip_argument], match)
                                     : UnknownSeatedChipReason(detected));
  if (!LookUpChip(*chip, run.start, run.end, run.chip)) {
    box::ReleaseChip(run.link);
    std::fputs("\n", stdout);
    return kExitParameterError;
  }
  if (run.image.IsOpen()) {
    const uint32_t last = run.image.LastRomAddress();
    // Both conditions must hold. An image that is larger than the chip but ends within 16 MB is
    // not refused; the range below then simply keeps the earlier end.
    if (last > kLargestImageAddress && last >= run.chip.size) {
      std::fputs("[??] Input file greater then chip Size.\n", stdout);
      TellReason(run, "The image is larger than the largest chip address space (16 MB).");
      box::ReleaseChip(run.link);
      return EndWithLink(run, kExitChipError);
    }
    // The image can only shorten the range. With run.end at 0x7FFFF, an image ending at 0x3FFFF
    // lowers it to 0x3FFFF, while one ending at 0xFFFFF leaves it alone.
    if (last < run.end)
      run.end = last;
  }
  // The check's own answer tells which chip a forced run met, so no second identification
  // (three more exchanges and their pauses) is needed.
  std::optional<uint8_t> seated;
  if (!box::CheckChip(run.link, static_cast<uint8_t>(run.chip.command_id), run.start, match.forced,
                      &seated)) {
    box::ReleaseChip(run.link);
    std::printf("[03] IC Detector [%.*s] Fail.\n", static_cast<int>(run.chip.label.size()),
                run.chip.label.data());
    TellReason(run, "The chip " + ChipNameOf(match.detection_byte) +
                        " did not answer the chip check (is it seated the right way round?).");
    return EndWithLink(run, kExitChipError);
  }
  // Both refusals must come before success is returned, because WorkChip starts the function, and
  // with it any writing, right after that.
  if (match.forced) {
    if (const int code = RefuseUnlessSeatedChipIsNamed(run, match, seated); code != kExitSuccess)
      return code;
  }
  if (const int code = RefuseImageOfAnotherFamily(run, match.detection_byte); code != kExitSuccess)
    return code;
  if (match.forced)
    std::printf("[03] Force with  [%s]     .\n",
                toolio::PrintableText(args[chip_argument]).c_str());
  else
    std::printf("[03] IC Detector [%.*s] Succ.\n", static_cast<int>(run.chip.label.size()),
                run.chip.label.data());
  return kExitSuccess;
}

// The date ends its own line, so the five closing blanks stand on a line of their own.
void PrintFinalReport(const RunContext& run, const FunctionOutcome& outcome, double seconds) {
  // The seconds come from whole milliseconds, so the last three of the six decimals are zeros, as
  // in 12.345000.
  std::printf("[  ] It takes about %f seconds for %.*s operation.\n", seconds,
              static_cast<int>(run.function->phase_name.size()), run.function->phase_name.data());
  std::printf("     End of operation [%06X:%06X] at %s     \n", run.start, run.end,
              LocalDateAndTime().c_str());
  std::printf("     Pass Ratio = %f. (%d Errors) \n", static_cast<double>(outcome.pass_ratio),
              outcome.error_count);
}

// A leading "--box SERIAL" is taken off the arguments; false when the serial is missing.
bool TakeBoxOption(std::vector<std::string>& args, std::string& serial) {
  // Another word in front is no error: the arguments stay as they are and true is returned, so the
  // caller can try the option parsers one after another.
  if (args.empty() || args[0] != kitformat::kBoxOption)
    return true;
  if (args.size() < 2 || args[1].empty())
    return false;
  serial = args[1];
  args.erase(args.begin(), args.begin() + 2);
  return true;
}

// A leading "--progress-fd N" is taken off the arguments; false when N is no usable descriptor.
// The option is refused before any box is touched, so a chip is never worked without the
// channel its caller asked for.
bool TakeProgressOption(std::vector<std::string>& args, int& fd) {
  if (args.empty() || args[0] != kitformat::kProgressOption)
    return true;
  if (args.size() < 2)
    return false;
  const std::string& text = args[1];
  int value = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole word must be a number: "3x" stops at the x, an empty word is invalid and 99999999999
  // is out of range for an int, so all three are refused. A number that parses must still pass
  // Usable.
  if (error != std::errc() || end != text.data() + text.size() || !ProgressChannel::Usable(value))
    return false;
  fd = value;
  args.erase(args.begin(), args.begin() + 2);
  return true;
}

// The options in front of the function, in any order.
int TakeLeadingOptions(std::vector<std::string>& args, std::string& serial, int& progress_fd,
                       bool& force_unidentified, std::string& production_log) {
  // Each pass removes at least one word or returns, so the loop ends. A repeated option overrides
  // the earlier one, and the first word that is no option stops the search; options after the
  // function are not taken here.
  while (!args.empty() &&
         (args[0] == kitformat::kBoxOption || args[0] == kitformat::kProgressOption ||
          args[0] == kitformat::kForceUnidentifiedOption ||
          args[0] == kitformat::kProductionLogOption)) {
    if (args[0] == kitformat::kProductionLogOption) {
      // Only the presence of a path is checked; whether the file can be written shows when the
      // record is appended, after the run.
      if (args.size() < 2 || args[1].empty()) {
        std::fputs("--production-log needs the path of the log file\n\n", stdout);
        return kExitParameterError;
      }
      production_log = args[1];
      args.erase(args.begin(), args.begin() + 2);
      continue;
    }
    if (args[0] == kitformat::kForceUnidentifiedOption) {
      force_unidentified = true;
      args.erase(args.begin());
      continue;
    }
    // At least one of the two parsers has work here. For "--box A --progress-fd 3" both take their
    // words in one pass; in the reverse order the second option waits for the next pass.
    if (!TakeBoxOption(args, serial)) {
      std::fputs("--box needs the serial number of a writer box\n\n", stdout);
      return kExitParameterError;
    }
    if (!TakeProgressOption(args, progress_fd)) {
      std::fputs("--progress-fd needs a file descriptor open for writing\n\n", stdout);
      return kExitParameterError;
    }
  }
  return kExitSuccess;
}

bool IsListFunction(const std::string& word) {
  // Equal length plus a matching beginning makes this a comparison of the whole word, so "BOXES"
  // matches but "Boxes2" does not.
  return word.size() == kListFunction.size() && BeginsWithIgnoringCase(word, kListFunction);
}

// "Boxes --json" as the last two words: a program reads the output, which holds only the list.
bool AsksForJsonListing(const std::vector<std::string>& args) {
  // Looks at the end of the arguments because it is asked before the leading options are removed:
  // in "--box A Boxes --json" the function is not yet the first word.
  return args.size() >= 2 && args.back() == kJsonOption && IsListFunction(args[args.size() - 2]);
}

// The operation's name as the Writer page logs it.
std::string OperationName(const WriterFunction& function, const std::string& given) {
  switch (function.kind) {
    case FunctionKind::kBlank:
      return "Blank Check";
    case FunctionKind::kProgram:
      return "Program";
    case FunctionKind::kVerify:
      return "Verify";
    // Other functions are logged as typed, including their letter case.
    default:
      return given;
  }
}

}  // namespace

int RunVoxwriter(int argc, char** argv) {
  RunContext run;
  // Wall clock time for the log's time column; the duration is measured separately on the steady
  // clock, which clock adjustments do not disturb.
  const auto began = std::chrono::system_clock::now();
  // Skips the program name. With argc 0 the minimum is 0, so the range is empty instead of
  // starting past its end.
  std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
  const bool json_listing = AsksForJsonListing(args);
  // Removed so that the listing branch finds the function as the only word left once the options
  // are gone.
  if (json_listing)
    args.pop_back();
  else
    PrintBanner();
  std::string box_serial;
  int progress_fd = -1;
  std::string production_log;
  if (const int code =
          TakeLeadingOptions(args, box_serial, progress_fd, run.force_unidentified, production_log);
      code != kExitSuccess)
    return code;
  if (!args.empty() && IsListFunction(args[0])) {
    if (args.size() != 1) {
      std::fputs("Argument number error\n\n", stdout);
      return kExitParameterError;
    }
    return ListBoxes(box_serial, json_listing ? ListingForm::kJson : ListingForm::kText);
  }
  if (args.empty()) {
    PrintUsage();
    return kExitParameterError;
  }
  // Decided before the argument count check; the automatic mode receives the options, log path
  // included, and judges its own arguments.
  if (IsAutoFunction(args[0]))
    return RunAuto({box_serial, progress_fd, run.force_unidentified, production_log}, args);
  if (args.size() > 3) {
    std::fputs("Argument number error\n\n", stdout);
    return kExitParameterError;
  }
  run.box_serial = box_serial;
  run.progress = ProgressChannel(progress_fd);
  // The record is written after this call because it needs the notes and the exit code. A failed
  // log write does not change the code returned.
  const int code = WorkChip(run, args);
  // A run that never reached a function (bad arguments) worked no chip.
  if (!production_log.empty() && run.function != nullptr)
    LogChipRun(production_log, run, args, began, code);
  return code;
}

// Needs run.function set and at least one argument, as both are used without a check. Runs that
// failed after the function was found, for example on a bad image, are logged too.
void LogChipRun(const std::string& path, const RunContext& run,
                const std::vector<std::string>& args, std::chrono::system_clock::time_point began,
                int code) {
  const ProgressChannel& told = run.progress;
  prodlog::ProductionRecord record;
  record.time = began;
  record.duration_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now() - run.started)
                           .count();
  record.kit_version = prodlog::KitVersion();
  record.host = prodlog::HostName();
  record.operator_name = prodlog::OperatorName();
  record.box_serial = told.Told(kitformat::kNoteBox);
  record.box_firmware = told.Told(kitformat::kNoteFirmware);
  record.chip = told.Told(kitformat::kNoteChip);
  record.detection_byte = told.Told(kitformat::kNoteDetection);
  if (const std::string& family = run.image.FamilyCode(); !family.empty())
    if (const ChipNameMatch match = MatchChipName(family);
        match.detection_byte != kNoChipDetectionByte)
      record.dat_device = ChipNameOf(match.detection_byte);
  record.operation = OperationName(*run.function, args[0]);
  record.result = prodlog::ResultOfRun(code, record.chip, told.Told(kitformat::kNoteResult));
  if (code != kExitSuccess)
    record.reason = told.Told(kitformat::kNoteReason);
  // The size test matters because a run that failed for want of an image path is logged as well.
  if (run.function->needs_image && args.size() >= 2)
    record.dat_file = args[1];
  if (const std::string error = prodlog::AppendProductionRecord(path, record); !error.empty())
    std::fprintf(stderr, "Production log not written: %s\n", toolio::PrintableText(error).c_str());
}

// On success or a failed verdict `result` receives the outcome; when an earlier stage ends the run
// it is left untouched, so a caller must not read it as a verdict then.
int WorkChip(RunContext& run, const std::vector<std::string>& args, FunctionOutcome* result) {
  const auto started = run.started;
  run.end = kFirstEnd;
  // Gives the run a valid chip and range before anything is identified; SelectChip looks up the
  // real chip later and replaces them.
  if (!LookUpChip(DefaultChip(), run.start, run.end, run.chip)) {
    std::fputs("\n", stdout);
    return kExitParameterError;
  }
  run.function = FindFunction(args[0]);
  if (run.function == nullptr) {
    std::fputs("Unknow function\n\n", stdout);
    return kExitParameterError;
  }
  // A function without an image takes at most a chip name, so "Blank file _Nzz10" is refused
  // before the box is connected.
  if (!run.function->needs_image && args.size() == 3) {
    std::fputs("Argument number error\n\n", stdout);
    return kExitParameterError;
  }
  if (run.function->needs_image) {
    if (const int code = OpenImage(run, args); code != kExitSuccess)
      return code;
  }
  if (const int code = ConnectBox(run); code != kExitSuccess)
    return CloseImageAndExit(run, code);
  if (const int code = SelectChip(run, args); code != kExitSuccess)
    return code;

  const FunctionOutcome outcome = RunFunction(run);
  if (result != nullptr)
    *result = outcome;
  run.progress.Tell(kitformat::kNoteResult, ResultWord(outcome));
  // Position and end are the same, so the line closes at the end of the range even after a
  // failure; only the state passed along tells the two apart.
  PrintProgress(run.end, run.end, outcome.pass ? kProgressComplete : kProgressError);
  EndProgressLine();
  box::ReleaseChip(run.link);
  // Whole milliseconds of wall time: a process clock would count only CPU time, about 0 for a
  // run that mostly waits on the box.
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - started);
  PrintFinalReport(run, outcome, static_cast<double>(elapsed.count()) / 1000.0);
  // Standard output is usually buffered in full when it goes to a pipe or file, so the report is
  // pushed out before the link is closed.
  std::fflush(stdout);
  return EndWithLink(run, outcome.pass ? kExitSuccess : kExitFunctionError);
}

}  // namespace writer
