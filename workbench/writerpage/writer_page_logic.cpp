/*
 * Carries out the Writer page's load, blank check, program and verify actions, from the click to
 * the final status. Loading selects the device by the file's family, has the image checked and
 * remembers a stamp of the file, which program and verify compare before they run. With fewer than
 * two boxes listed, an action runs one tool through the page's runner; otherwise it runs one tool
 * per ticked box in parallel. Both ways write the production log and show a verdict. Each action
 * disables the controls first, so each way out has to enable them again.
 */
#include "writerpage/writer_page_logic.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "core/device_catalogue.h"
#include "core/message_catalogue.h"
#include "core/prompts.h"
#include "core/system_sound.h"
#include "kitfiles/tool_exit_codes.h"
#include "pipeline/compile_pipeline.h"
#include "toolrunner/tool_runner.h"
#include "userfolders/user_folders.h"
#include "writerpage/production_log.h"
#include "writerpage/transfer_meter.h"
#include "writerpage/writer_boxes.h"

namespace workbench {

namespace {

// The ROM size as voxchk takes it: upper-case hexadecimal, at least six digits. A size the
// catalogue does not know becomes "NULL", which the image check refuses at once.
std::string RomSizeText(int32_t size) {
  if (size <= 0)
    return "NULL";
  // A positive 32-bit size takes at most eight digits, so the buffer is ample. 32768 gives
  // "008000" and 524288 gives "080000".
  char text[16];
  std::snprintf(text, sizeof text, "%06X", static_cast<unsigned>(size));
  return text;
}

// A writer result in the words of the production log.
std::string ResultWords(int32_t result, bool timed_out) {
  if (result == writer::kExitSuccess)
    return "Passed";
  if (result == writer::kExitFunctionError)
    return "Failed";
  if (result == writer::kExitConnectionError)
    return "USB writer not found";
  if (result == writer::kExitChipError)
    return "IC detection failed";
  // A missing exit code without a time-out falls through to the unknown failure, which records the
  // number itself.
  if (result == workbench::kToolNoExitCode && timed_out)
    return "Timed out";
  return "Unknown failure (" + std::to_string(result) + ")";
}

// A row's verdict as ShowWriterResult would put the outcome of a single run.
BoxRunView BoxVerdict(const std::string& operation, const WriterRunEnd& end) {
  BoxRunView row;
  // These two codes mean the tool finished its job and judged the chip, so the row is full either
  // way. The others mean there is no verdict on the chip, and the row says "Stopped".
  if (end.result == writer::kExitSuccess || end.result == writer::kExitFunctionError) {
    const bool passed = end.result == writer::kExitSuccess;
    row.state = operation + "Finish!";
    row.progress = 100;
    row.verdict = operation + (passed ? "Passed!" : "Failed!");
    row.colour = passed ? VerdictColour::kBlue : VerdictColour::kRed;
    return row;
  }
  if (end.result == writer::kExitConnectionError)
    row.verdict = "USB writer not found!";
  else if (end.result == writer::kExitChipError)
    row.verdict = "IC detection failed!";
  else if (end.result == workbench::kToolNoExitCode && end.timed_out)
    row.verdict = "Unknown Failed! " + end.time_out_text;
  else
    row.verdict = "Unknown Failed!";
  row.state = "Stopped";
  row.colour = VerdictColour::kRed;
  return row;
}

}  // namespace

// Allows 10 ms per 48-byte chunk and pass, plus a minute. For 1,048,576 bytes that is 21,846
// chunks after rounding up; two passes give 436,920 ms, so the limit is about 497 s. An unknown
// size counts as the largest ROM, so a chip the catalogue can't size gets the longest limit and
// not the shortest. A pass count below 1 is taken as 1.
std::chrono::milliseconds WriterTimeLimit(int64_t chip_bytes, int passes) {
  constexpr int64_t kLargestRom = int64_t{1} << 24;
  constexpr int64_t kChunkBytes = 48;
  constexpr int64_t kMarginTimes = 10;
  const int64_t bytes = chip_bytes > 0 ? std::min(chip_bytes, kLargestRom) : kLargestRom;
  const int64_t chunks = (bytes + kChunkBytes - 1) / kChunkBytes;
  return std::chrono::seconds(60) +
         std::chrono::milliseconds(chunks * std::max(passes, 1) * kMarginTimes);
}

// The view, prompts, sound, runner and catalogues are held by reference and must outlive this
// object. The program folder comes without a trailing separator, as the methods add "/"
// themselves. The log path is fetched once here and used for each record.
WriterPageLogic::WriterPageLogic(WriterView& view, Prompts& prompts, workbench::SystemSound& sound,
                                 workbench::ToolRunner& runner, const DeviceCatalogue& devices,
                                 const MessageCatalogue& messages, std::string program_folder)
    : view_(view), prompts_(prompts), sound_(sound), runner_(runner), devices_(devices),
      messages_(messages), program_folder_(std::move(program_folder)),
      production_log_path_(ProductionLogPath()) {}

std::string WriterPageLogic::SelectedFamily() const {
  return FamilyOfSection(devices_.DeviceSectionOf(view_.DeviceText()));
}

// Clears the page before a file is chosen. The old file name is gone from here on, so a cancelled
// or refused load leaves no file, and program and verify then ask for one. The controls stay
// disabled until the caller enables them.
void WriterPageLogic::BeginLoad() {
  view_.DisableWriterControls();
  view_.ResetProgress();
  view_.SetFileName("");
  view_.SetCheckSum("");
  view_.ClearVerdict();
  view_.SetStatus("Loading file...");

  // A report that cannot be deleted stays; the image check empties it before it runs.
  std::error_code ignored;
  std::filesystem::remove(KitWorkFolder(program_folder_) + "temp/temp.csm", ignored);
}

void WriterPageLogic::LoadDatFile(const std::string& path) {
  BeginLoad();
  LoadChosenFile(path);
  view_.EnableWriterControls();
}

void WriterPageLogic::B_LoadFileClick() {
  BeginLoad();
  const std::optional<std::string> chosen = prompts_.ChooseFileToOpen(kDatFileOpenFilter);
  if (!chosen) {
    view_.SetStatus("Load File Cancelled!");
    view_.EnableWriterControls();
    return;
  }
  LoadChosenFile(*chosen);
  view_.EnableWriterControls();
}

namespace {

// Size and modification time stand for the content, which is not read. An error gives an empty
// stamp, so a file that disappears after loading differs from its stored stamp and counts as
// changed.
std::string FileStamp(const std::string& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  if (error)
    return {};
  const auto time = std::filesystem::last_write_time(path, error);
  if (error)
    return {};
  return std::to_string(size) + "/" + std::to_string(time.time_since_epoch().count());
}

}  // namespace

// True means a reload was tried, not that it succeeded. The caller must stop in both cases,
// because the status now shows the outcome of the load.
bool WriterPageLogic::ReloadIfChanged() {
  const std::string path = view_.FileName();
  if (path.empty() || FileStamp(path) == loaded_stamp_)
    return false;
  LoadChosenFile(path, "The DAT file changed since it was loaded and has been loaded again.\n\n");
  return true;
}

// Loads in two stages: the family must lead to a listed device, then the image check must return a
// checksum. The status prefix goes before whichever message results, so after an automatic reload
// the user also learns why the page changed.
void WriterPageLogic::LoadChosenFile(const std::string& path, const std::string& status_prefix) {
  // Taken before the file is read, so a write during the load shows up as a change at the next
  // operation.
  loaded_stamp_ = FileStamp(path);
  const std::string family = workbench::ReadImageFamily(path);
  const int previous_index = view_.DeviceIndex();
  // The selection is made first and then read back to learn whether the device is in the list. If
  // not, the earlier selection is put back.
  view_.SetDeviceIndex(view_.IndexOfDevice(devices_.DeviceSymbolOf(SectionOfFamily(family))));
  if (family.empty() || view_.DeviceIndex() < 0) {
    view_.SetDeviceIndex(previous_index);
    view_.SetStatus(status_prefix + messages_.MessageText("Msg021"));
    return;
  }

  view_.SetFileName(path);
  const std::string section = SectionOfFamily(workbench::ReadImageFamily(view_.FileName()));
  workbench::CompilePipeline pipeline(devices_, messages_, runner_, program_folder_ + "/",
                                      KitWorkFolder(program_folder_));
  const workbench::ImageCheck check =
      pipeline.CheckImage(view_.FileName(), RomSizeText(devices_.DeviceSizeOf(section)));
  // The check returns one text for both outcomes: four characters are the checksum, any other
  // length is a message for the user. After a refusal the file name stays on the page with an
  // empty checksum.
  if (check.text.size() != 4) {
    view_.SetCheckSum("");
    view_.SetStatus(status_prefix + (runner_.TimedOut()
                                         ? check.text + "\n\n" + runner_.TimeOutText()
                                         : check.text));
    return;
  }
  view_.SetCheckSum(check.text);
  // A successful load starts a new production count, and so does an automatic reload. A refused
  // load leaves the counts alone.
  chips_passed_ = 0;
  chips_failed_ = 0;
  view_.SetProductionCounts(0, 0);
  view_.SetStatus(status_prefix + "Load file finished!\n\n" + messages_.MessageText("Msg023") +
                  view_.DeviceText() + "\n\n" + messages_.MessageText("Msg024") + check.text);
}

// Starts the line with the program and the function. Callers add the file, if there is one, and
// then the family, in that order.
workbench::ToolCommand WriterPageLogic::WriterCommand(const std::string& function) const {
  workbench::ToolCommand command;
  command.AddQuotedPath(workbench::ToolProgramPath(program_folder_ + "/", "voxwriter"));
  command.AddWord(function, true);
  return command;
}

// Runs one tool and returns when it has ended. The time-out state stays in runner_, where the
// callers read it for the log and the status, so no other command may run in between.
int32_t WriterPageLogic::RunWriter(workbench::ToolCommand& command, int passes) {
  command.SetTimeLimit(
      WriterTimeLimit(devices_.DeviceSizeOf(devices_.DeviceSectionOf(view_.DeviceText())), passes));
  view_.WaitForBoxes();
  const int index = view_.DeviceIndex();
  command.AddProgressChannel("--progress-fd");
  TransferMeter meter;
  // Both callbacks hold references to these locals, which works because RunAndWait returns only
  // after the run.
  bool counted = false;
  workbench::PacingStep pacing;
  // Devices further down the list advance the bar more slowly: index 0 steps every 250 ms, index 3
  // every 1000 ms. An index of -1 gives an interval of 0.
  pacing.interval = std::chrono::milliseconds(250 * (index + 1));
  // The paced steps stand in only until the tool's own counts arrive.
  pacing.step = [this, &counted] {
    if (!counted)
      view_.AdvanceProgress();
  };
  auto progress = [this, &counted, &meter](uint64_t done, uint64_t total) {
    counted = true;
    const TransferDisplay display = meter.Update(done, total, TransferMeter::Clock::now());
    view_.ShowTransferProgress(display.percent, display.text);
  };
  return runner_.RunAndWait(command, pacing, progress);
}

// Needs no file, so nothing is reloaded or compared here.
void WriterPageLogic::B_BlankCheckClick() {
  view_.DisableWriterControls();
  view_.ClearVerdict();
  view_.ResetProgress();
  view_.SetStatus("Blank Checking...");

  // The number of listed boxes decides, not the number ticked. With two listed and one ticked, the
  // run still goes through RunOnBoxes, which names the box on the command line; the single run
  // below names none.
  if (view_.ListedBoxes().size() >= 2) {
    RunOnBoxes("Blank Check", "Blank", "Blank Checking...", false, 1);
    return;
  }
  workbench::ToolCommand command = WriterCommand("Blank");
  // Without a selected device no chip name goes on the line and the tool identifies the chip.
  if (const std::string family = SelectedFamily(); !family.empty())
    command.AddWord(family, false);
  const int32_t result = RunWriter(command, 1);
  // The bar is filled for any outcome. ShowWriterResult empties it again when the run gave no
  // verdict, so it has to come after this.
  view_.FillProgress();
  LogChipOperation(SingleBoxSerial(), "Blank Check", result, runner_.TimedOut());
  ShowWriterResult("Blank Check", result);
}

void WriterPageLogic::B_ProgramClick() {
  RunWriterFunction("Program", "Program", "Programming...");
}

void WriterPageLogic::B_VerifyClick() { RunWriterFunction("Verify", "Verify", "Verifying..."); }

// The checks run from cheap to specific: file unchanged, file present, family matching the
// selected device. Each failing check explains itself in the status, enables the controls and
// starts no tool.
void WriterPageLogic::RunWriterFunction(const std::string& operation, const std::string& function,
                                        const std::string& busy_text) {
  view_.DisableWriterControls();
  view_.ClearVerdict();
  view_.ResetProgress();
  view_.SetStatus(busy_text);

  // What is written must be what the page shows: a file compiled again is reloaded first and
  // the user starts the operation again after seeing its new checksum.
  if (ReloadIfChanged()) {
    view_.EnableWriterControls();
    return;
  }
  if (view_.FileName().empty()) {
    prompts_.ShowMessage(messages_.MessageText("Msg009"), "Warning!", PromptIcon::kInformation,
                         PromptButtons::kOk);
    view_.SetStatus(messages_.MessageText("Msg010"));
    view_.EnableWriterControls();
    return;
  }

  const std::string family = SelectedFamily();
  // The family is read from the file again, because the user can select another device after
  // loading. A mismatch is stopped here, before a chip is touched, and the status names both
  // devices.
  const std::string loaded_family = workbench::ReadImageFamily(view_.FileName());
  if (family != loaded_family) {
    prompts_.ShowMessage(messages_.MessageText("Msg011"), "Warning!", PromptIcon::kInformation,
                         PromptButtons::kOk);
    view_.SetStatus(messages_.MessageText("Msg012") + "\n\n" + messages_.MessageText("Msg013") +
                    devices_.DeviceSymbolOf(SectionOfFamily(loaded_family)) + "\n" +
                    messages_.MessageText("Msg014") + view_.DeviceText() + "\n\n" +
                    messages_.MessageText("Msg015"));
    view_.EnableWriterControls();
    return;
  }

  // Program writes the chip and reads it back.
  const int passes = function == "Program" ? 2 : 1;
  if (view_.ListedBoxes().size() >= 2) {
    RunOnBoxes(operation, function, busy_text, true, passes);
    return;
  }
  workbench::ToolCommand command = WriterCommand(function);
  command.AddQuotedPath(view_.FileName());
  if (!family.empty())
    command.AddWord(family, false);
  const int32_t result = RunWriter(command, passes);
  view_.FillProgress();
  LogChipOperation(SingleBoxSerial(), operation, result, runner_.TimedOut());
  ShowWriterResult(operation, result);
}

// With no box or several listed, the single run can't be tied to one box, so the log gets an empty
// serial.
std::string WriterPageLogic::SingleBoxSerial() const {
  const std::vector<std::string> listed = view_.ListedBoxes();
  return listed.size() == 1 ? listed.front() : std::string();
}

// Called once per chip by both ways of running. The time-out flag is a parameter because in a
// parallel run it comes from the box's own result and not from runner_. In a parallel run the
// calls come through the finished callback on the calling thread, so the counters need no lock.
void WriterPageLogic::LogChipOperation(const std::string& serial, const std::string& operation,
                                       int32_t result, bool timed_out) {
  if (operation == "Program") {
    // Anything but success counts as failed, including a writer that was not found. Blank checks
    // and verifies are logged without being counted.
    if (result == writer::kExitSuccess)
      ++chips_passed_;
    else
      ++chips_failed_;
    view_.SetProductionCounts(chips_passed_, chips_failed_);
  }
  ProductionRecord record;
  // This is the time at which the run ended, since the record is made after it.
  record.time = std::chrono::system_clock::now();
  record.box_serial = serial;
  record.dat_file = view_.FileName();
  record.checksum = view_.CheckSum();
  record.chip = view_.DeviceText();
  record.operation = operation;
  record.result = ResultWords(result, timed_out);
  AppendProductionRecord(production_log_path_, record);
}

// The callers have already disabled the controls and set the busy status. The vectors below all
// follow the order of the ticked serials, so one index means the same box in the commands, rows
// and results.
void WriterPageLogic::RunOnBoxes(const std::string& operation, const std::string& function,
                                 const std::string& busy_text, bool file_too, int passes) {
  view_.WaitForBoxes();
  const std::vector<std::string> ticked = view_.TickedBoxes();
  if (ticked.empty()) {
    view_.SetStatus("No writer box is ticked.");
    view_.EnableWriterControls();
    return;
  }
  const std::string family = SelectedFamily();
  // One limit serves each box, as they all work on the selected device with the same number of
  // passes.
  const auto limit =
      WriterTimeLimit(devices_.DeviceSizeOf(devices_.DeviceSectionOf(view_.DeviceText())), passes);
  std::vector<workbench::ToolCommand> commands;
  for (const std::string& serial : ticked) {
    workbench::ToolCommand command;
    command.AddQuotedPath(workbench::ToolProgramPath(program_folder_ + "/", "voxwriter"));
    // The serial ties each command to its box; without it, parallel tools could not be told which
    // writer to use.
    command.AddWord("--box", true);
    command.AddWord(serial, true);
    command.AddWord(function, true);
    if (file_too)
      command.AddQuotedPath(view_.FileName());
    if (!family.empty())
      command.AddWord(family, false);
    command.SetTimeLimit(limit);
    commands.push_back(std::move(command));
  }

  std::vector<BoxRunView> rows(ticked.size());
  // Marks the rows that still move. Without it, the next paced step would overwrite the full bar
  // of a box that has its verdict.
  std::vector<bool> running(ticked.size(), true);
  for (size_t i = 0; i < ticked.size(); ++i) {
    rows[i].state = busy_text;
    view_.SetBoxRun(ticked[i], rows[i]);
  }
  workbench::PacingStep pacing;
  pacing.interval = std::chrono::milliseconds(250 * (view_.DeviceIndex() + 1));
  pacing.step = [&] {
    view_.AdvanceProgress();
    for (size_t i = 0; i < ticked.size(); ++i) {
      if (!running[i])
        continue;
      // The row's bar shows activity, not a measured share: after 100 it starts again at 0.
      rows[i].progress = rows[i].progress >= 100 ? 0 : rows[i].progress + 1;
      view_.SetBoxRun(ticked[i], rows[i]);
    }
  };
  // Options are taken from the page's runner, but it does not run these commands itself. The
  // callbacks use this method's locals by reference, which holds because the call returns after
  // the last one.
  const std::vector<WriterRunEnd> ends = RunWritersInParallel(
      commands, runner_.Options(), pacing, [&](size_t i, const WriterRunEnd& end) {
        // Stops the row's movement before the verdict is shown. Sound and log entry follow as each
        // box ends, so an operator can change that chip while others are still running.
        running[i] = false;
        rows[i] = BoxVerdict(operation, end);
        view_.SetBoxRun(ticked[i], rows[i]);
        sound_.Play(end.result == writer::kExitSuccess ? workbench::SystemSoundAlias::kSystemDefault
                                                       : workbench::SystemSoundAlias::kSystemHand);
        LogChipOperation(ticked[i], operation, end.result, end.timed_out);
      });

  // One box without success makes the overall verdict red, while its own line gives the reason.
  // With three boxes and one failure the status has two passes and the page still says failed.
  bool all_passed = true;
  std::string lines;
  for (size_t i = 0; i < ticked.size(); ++i) {
    all_passed = all_passed && ends[i].result == writer::kExitSuccess;
    lines += "\n" + ticked[i] + ": " + rows[i].verdict;
  }
  view_.FillProgress();
  view_.SetStatus(operation + "Finish!\n" + lines);
  view_.SetVerdict(operation + (all_passed ? "Passed!" : "Failed!"),
                   all_passed ? VerdictColour::kBlue : VerdictColour::kRed);
  view_.EnableWriterControls();
}

// Finishes a single run. A pass or failure of the chip gets a verdict and keeps the full bar. Any
// other result gets a status text alone and an empty bar, since nothing was established about the
// chip.
void WriterPageLogic::ShowWriterResult(const std::string& operation, int32_t result) {
  if (result == writer::kExitSuccess || result == writer::kExitFunctionError) {
    const bool passed = result == writer::kExitSuccess;
    view_.SetStatus(operation + "Finish!");
    view_.SetVerdict(operation + (passed ? "Passed!" : "Failed!"),
                     passed ? VerdictColour::kBlue : VerdictColour::kRed);
    sound_.Play(passed ? workbench::SystemSoundAlias::kSystemDefault
                       : workbench::SystemSoundAlias::kSystemHand);
    view_.EnableWriterControls();
    return;
  }
  if (result == writer::kExitConnectionError)
    view_.SetStatus("USB writer not found!");
  else if (result == writer::kExitChipError)
    view_.SetStatus("IC detection failed!");
  else if (result == workbench::kToolNoExitCode && runner_.TimedOut())
    view_.SetStatus("Unknown Failed!\n\n" + runner_.TimeOutText());
  else
    view_.SetStatus("Unknown Failed!");
  sound_.Play(workbench::SystemSoundAlias::kSystemHand);
  view_.ResetProgress();
  view_.EnableWriterControls();
}

}  // namespace workbench
