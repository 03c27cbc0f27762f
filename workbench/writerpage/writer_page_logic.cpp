#include "writerpage/writer_page_logic.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "core/device_catalogue.h"
#include "core/message_catalogue.h"
#include "core/prompts.h"
#include "core/system_sound.h"
#include "kitformat/progress_words.h"
#include "kitformat/tool_exit_codes.h"
#include "pipeline/compile_pipeline.h"
#include "toolrunner/tool_runner.h"
#include "userfolders/user_folders.h"
#include "writerpage/production_log.h"
#include "writerpage/transfer_meter.h"
#include "writerpage/voxwriter_command.h"
#include "writerpage/writer_boxes.h"

namespace workbench {

namespace {

// The ROM size as voxchk takes it: upper-case hexadecimal, at least six digits. A size the
// catalogue does not know becomes "NULL", which the image check refuses at once.
std::string RomSizeText(int32_t size) {
  if (size <= 0)
    return "NULL";
  char text[16];
  std::snprintf(text, sizeof text, "%06X", static_cast<unsigned>(size));
  return text;
}

// A row's verdict as ShowWriterResult would put the outcome of a single run.
BoxRunView BoxVerdict(const std::string& operation, const WriterRunEnd& end) {
  BoxRunView row;
  row.chip = ParseWriterRunNotes(end.notes).chip;
  row.progress = 100;
  if (end.result == writer::kExitSuccess || end.result == writer::kExitFunctionError) {
    const bool passed = end.result == writer::kExitSuccess;
    row.state = operation + "Finish!";
    row.progress = 100;
    row.verdict = operation + (passed ? "Passed!" : "Failed!");
    row.colour = passed ? VerdictColour::kBlue : VerdictColour::kRed;
    return row;
  }
  const kitformat::VoxwriterExit* exit = kitformat::VoxwriterExitOf(end.result);
  if (exit != nullptr && !exit->page_status.empty())
    row.verdict = exit->page_status;
  else if (end.result == workbench::kToolNoExitCode && end.timed_out)
    row.verdict = "Unknown Failed! " + end.time_out_text;
  else
    row.verdict = "Unknown Failed!";
  row.state = "Stopped";
  row.progress = 0;
  row.colour = VerdictColour::kRed;
  return row;
}

WriterRunEnding EndingOf(const WriterRunEnd& end) {
  return {end.result, end.timed_out, end.time_out_text, ParseWriterRunNotes(end.notes)};
}

}  // namespace

std::chrono::milliseconds WriterTimeLimit(int64_t chip_bytes, int passes) {
  constexpr int64_t kLargestRom = int64_t{1} << 24;
  constexpr int64_t kChunkBytes = 48;
  constexpr int64_t kMarginTimes = 10;
  const int64_t bytes = chip_bytes > 0 ? std::min(chip_bytes, kLargestRom) : kLargestRom;
  const int64_t chunks = (bytes + kChunkBytes - 1) / kChunkBytes;
  return std::chrono::seconds(60) +
         std::chrono::milliseconds(chunks * std::max(passes, 1) * kMarginTimes);
}

WriterPageLogic::WriterPageLogic(WriterView& view, Prompts& prompts, workbench::SystemSound& sound,
                                 workbench::ToolRunner& runner, const DeviceCatalogue& devices,
                                 const MessageCatalogue& messages, std::string program_folder)
    : view_(view), prompts_(prompts), sound_(sound), runner_(runner), devices_(devices),
      messages_(messages), program_folder_(std::move(program_folder)) {
  SetProductionLogPath(ProductionLogPath());
}

void WriterPageLogic::SetProductionLogPath(std::string path) {
  production_log_path_ = std::move(path);
  const auto now = std::chrono::system_clock::now();
  counted_day_ = LocalDay(now);
  const ProgramCounts today = CountProgramsOfDay(production_log_path_, now);
  counts_.passed_today = today.passed;
  counts_.failed_today = today.failed;
}

void WriterPageLogic::ShowCounts() { view_.SetProductionCounts(counts_); }

std::string WriterPageLogic::LoadedDevice() const {
  if (view_.FileName().empty())
    return {};
  return devices_.DeviceSymbolOf(SectionOfFamily(workbench::ReadImageFamily(view_.FileName())));
}

std::string WriterPageLogic::SelectedFamily() const {
  return FamilyOfSection(devices_.DeviceSectionOf(view_.DeviceText()));
}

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

bool WriterPageLogic::ReloadIfChanged() {
  const std::string path = view_.FileName();
  if (path.empty() || FileStamp(path) == loaded_stamp_)
    return false;
  LoadChosenFile(path, "The DAT file changed since it was loaded and has been loaded again.\n\n");
  return true;
}

void WriterPageLogic::LoadChosenFile(const std::string& path, const std::string& status_prefix) {
  loaded_stamp_ = FileStamp(path);
  const std::string family = workbench::ReadImageFamily(path);
  const int previous_index = view_.DeviceIndex();
  view_.SetDeviceIndex(view_.IndexOfDevice(devices_.DeviceSymbolOf(SectionOfFamily(family))));
  if (family.empty() || view_.DeviceIndex() < 0) {
    view_.SetDeviceIndex(previous_index);
    view_.SetStatus(status_prefix + messages_.MessageText("Msg021"));
    return;
  }

  view_.SetFileName(path);
  const std::string section = SectionOfFamily(family);
  workbench::CompilePipeline pipeline(devices_, messages_, runner_, program_folder_ + "/",
                                      KitWorkFolder(program_folder_));
  const workbench::ImageCheck check =
      pipeline.CheckImage(view_.FileName(), RomSizeText(devices_.DeviceSizeOf(section)));
  if (!check.ok) {
    view_.SetCheckSum("");
    view_.SetStatus(status_prefix + (runner_.TimedOut()
                                         ? check.text + "\n\n" + runner_.TimeOutText()
                                         : check.text));
    return;
  }
  view_.SetCheckSum(check.text);
  counts_.passed_since_load = 0;
  counts_.failed_since_load = 0;
  ShowCounts();
  view_.SetStatus(status_prefix + "Load file finished!\n\n" + messages_.MessageText("Msg023") +
                  view_.DeviceText() + "\n\n" + messages_.MessageText("Msg024") + check.text);
}

WriterRunEnding WriterPageLogic::RunWriter(workbench::ToolCommand& command, int passes) {
  command.SetTimeLimit(
      WriterTimeLimit(devices_.DeviceSizeOf(devices_.DeviceSectionOf(view_.DeviceText())), passes));
  view_.WaitForBoxes();
  const int index = view_.DeviceIndex();
  TransferMeter meter;
  bool counted = false;
  workbench::PacingStep pacing;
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
  WriterRunEnding ending;
  ending.result = runner_.RunAndWait(command, pacing, progress);
  ending.timed_out = runner_.TimedOut();
  ending.time_out_text = runner_.TimeOutText();
  ending.notes = ParseWriterRunNotes(runner_.ChannelNotes());
  return ending;
}

void WriterPageLogic::RunOnSingleBox(const std::string& operation, workbench::ToolCommand& command,
                                     int passes) {
  view_.SetReason("");
  const auto started = std::chrono::system_clock::now();
  const auto clock_started = std::chrono::steady_clock::now();
  const WriterRunEnding ending = RunWriter(command, passes);
  view_.FillProgress();
  const std::string reason = LogChipOperation(SingleBoxSerial(), operation, ending, started,
                                              std::chrono::steady_clock::now() - clock_started);
  ShowWriterResult(operation, ending.result);
  if (OutcomeWord(ending) == kitformat::kResultAlreadyProgrammed)
    view_.SetReason("Already programmed: the chip held this image and was verified, not written.");
  else
    view_.SetReason(reason);
  view_.FocusOperation(operation);
}

void WriterPageLogic::B_BlankCheckClick() {
  view_.DisableWriterControls();
  view_.ClearVerdict();
  view_.ResetProgress();
  view_.SetStatus("Blank Checking...");

  if (view_.ListedBoxes().size() >= 2) {
    RunOnBoxes("Blank Check", "Blank", "Blank Checking...", false, 1);
    return;
  }
  // Without a selected device no chip name goes on the line and the tool identifies the chip.
  workbench::ToolCommand command =
      VoxwriterCommand(program_folder_, {"", "Blank", "", SelectedFamily()}, true);
  RunOnSingleBox("Blank Check", command, 1);
}

void WriterPageLogic::B_ProgramClick() {
  RunWriterFunction("Program", "Program", "Programming...");
}

void WriterPageLogic::B_VerifyClick() { RunWriterFunction("Verify", "Verify", "Verifying..."); }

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
  workbench::ToolCommand command =
      VoxwriterCommand(program_folder_, {"", function, view_.FileName(), family}, true);
  RunOnSingleBox(operation, command, passes);
}

std::string WriterPageLogic::SingleBoxSerial() const {
  const std::vector<std::string> listed = view_.ListedBoxes();
  return listed.size() == 1 ? listed.front() : std::string();
}

std::string WriterPageLogic::LogChipOperation(const std::string& serial,
                                              const std::string& operation,
                                              const WriterRunEnding& ending,
                                              std::chrono::system_clock::time_point started,
                                              std::chrono::steady_clock::duration took) {
  const std::string outcome = OutcomeWord(ending);
  if (operation == "Program" && outcome != kitformat::kResultAlreadyProgrammed) {
    const bool passed = outcome == kitformat::kResultPassed;
    if (const int today = LocalDay(std::chrono::system_clock::now()); today != counted_day_) {
      counted_day_ = today;
      counts_.passed_today = 0;
      counts_.failed_today = 0;
    }
    ++(passed ? counts_.passed_since_load : counts_.failed_since_load);
    ++(passed ? counts_.passed_today : counts_.failed_today);
    ShowCounts();
  }
  ProductionRecord record;
  record.time = started;
  record.duration_ms = std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
  record.box_serial = serial;
  record.chip = ending.notes.chip;
  record.dat_device = LoadedDevice();
  record.checksum = view_.FileName().empty() ? std::string() : view_.CheckSum();
  record.operation = operation;
  record.result = outcome;
  record.reason = FailureReason(ending);
  record.dat_file = view_.FileName();
  AppendProductionRecord(production_log_path_, record);
  return record.reason;
}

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
  const auto limit =
      WriterTimeLimit(devices_.DeviceSizeOf(devices_.DeviceSectionOf(view_.DeviceText())), passes);
  std::vector<workbench::ToolCommand> commands;
  for (const std::string& serial : ticked) {
    workbench::ToolCommand command = VoxwriterCommand(
        program_folder_, {serial, function, file_too ? view_.FileName() : "", family}, true);
    command.SetTimeLimit(limit);
    commands.push_back(std::move(command));
  }

  std::vector<BoxRunView> rows(ticked.size());
  std::vector<bool> running(ticked.size(), true);
  std::vector<uint64_t> done(ticked.size(), 0);
  std::vector<uint64_t> total(ticked.size(), 0);
  view_.SetReason("");
  for (size_t i = 0; i < ticked.size(); ++i) {
    rows[i].state = busy_text;
    view_.SetBoxRun(ticked[i], rows[i]);
  }
  // The overall bar: the bytes of every box together once they count.
  auto show_overall = [&] {
    uint64_t all_done = 0;
    uint64_t all_total = 0;
    for (size_t i = 0; i < ticked.size(); ++i) {
      all_done += done[i];
      all_total += total[i];
    }
    if (all_total == 0)
      return false;
    const int percent = static_cast<int>(all_done * 100 / all_total);
    char text[160];
    std::snprintf(text, sizeof text, "%s on %zu boxes: %d%%", busy_text.c_str(), ticked.size(),
                  percent);
    view_.ShowTransferProgress(percent, text);
    return true;
  };
  workbench::PacingStep pacing;
  pacing.interval = std::chrono::milliseconds(250 * (view_.DeviceIndex() + 1));
  pacing.step = [&] {
    if (!show_overall())
      view_.AdvanceProgress();
  };
  const auto started = std::chrono::system_clock::now();
  const auto clock_started = std::chrono::steady_clock::now();
  const std::vector<WriterRunEnd> ends = RunWritersInParallel(
      commands, runner_.Options(), pacing,
      [&](size_t i, const WriterRunEnd& end) {
        running[i] = false;
        done[i] = total[i];
        // A failed box's bar stays where its transfer stopped.
        const int reached = rows[i].progress;
        rows[i] = BoxVerdict(operation, end);
        if (end.result != writer::kExitSuccess)
          rows[i].progress = reached;
        const WriterRunEnding ending = EndingOf(end);
        rows[i].reason = LogChipOperation(ticked[i], operation, ending, started,
                                          std::chrono::steady_clock::now() - clock_started);
        if (OutcomeWord(ending) == kitformat::kResultAlreadyProgrammed)
          rows[i].reason = "Already programmed: verified, not written.";
        view_.SetBoxRun(ticked[i], rows[i]);
        sound_.Play(end.result == writer::kExitSuccess ? workbench::SystemSoundAlias::kSystemDefault
                                                       : workbench::SystemSoundAlias::kSystemHand);
      },
      [&](size_t i, uint64_t now_done, uint64_t now_total) {
        if (!running[i])
          return;
        done[i] = now_done;
        total[i] = now_total;
        rows[i].progress = static_cast<int>(now_done * 100 / now_total);
        view_.SetBoxRun(ticked[i], rows[i]);
      });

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
  if (!all_passed) {
    size_t failed = 0;
    for (const WriterRunEnd& end : ends)
      failed += end.result == writer::kExitSuccess ? 0 : 1;
    view_.SetReason(std::to_string(failed) + " of " + std::to_string(ticked.size()) +
                    " boxes failed; each row says why.");
  }
  view_.EnableWriterControls();
  view_.FocusOperation(operation);
}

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
  const kitformat::VoxwriterExit* exit = kitformat::VoxwriterExitOf(result);
  if (exit != nullptr && !exit->page_status.empty())
    view_.SetStatus(std::string(exit->page_status));
  else if (result == workbench::kToolNoExitCode && runner_.TimedOut())
    view_.SetStatus("Unknown Failed!\n\n" + runner_.TimeOutText());
  else
    view_.SetStatus("Unknown Failed!");
  sound_.Play(workbench::SystemSoundAlias::kSystemHand);
  view_.ResetProgress();
  view_.EnableWriterControls();
}

}  // namespace workbench
