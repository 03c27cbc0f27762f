/*
 * Runs the Writer page: loads and checks a DAT file, then blank-checks, programs or verifies chips
 * on one or several writer boxes, and shows and logs each outcome. An operation marks the page
 * busy, passes its checks, and StartRun builds a Batch with one tool run per box. Progress and end
 * handlers fill that Batch by index, and the last end calls BatchEnded, which frees the page
 * through Finish. Finish also starts the work queued by WhenIdle. The session holds the state that
 * outlives a run: file, device, boxes, verdict and counts.
 */
#include "writerpage/writer_page_logic.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "core/device_catalogue.h"
#include "core/message_catalogue.h"
#include "core/prompts.h"
#include "core/system_sound.h"
#include "kitformat/progress_words.h"
#include "kitformat/tool_exit_codes.h"
#include "pipeline/compile_pipeline.h"
#include "toolio/file_identity.h"
#include "userfolders/user_folders.h"
#include "writerpage/production_log.h"
#include "writerpage/transfer_meter.h"
#include "writerpage/voxwriter_command.h"

namespace workbench {

namespace {

constexpr size_t kListingLimit = 64 * 1024;
constexpr std::chrono::seconds kListingTimeLimit{60};

// The ROM size as voxchk takes it: upper-case hexadecimal, at least six digits. A size the
// catalogue does not know becomes "NULL", which the image check refuses at once.
std::string RomSizeText(int32_t size) {
  if (size <= 0)
    return "NULL";
  // 131072 becomes "020000". Sixteen characters leave room for the eight digits a 32-bit value can
  // need and the terminator.
  char text[16];
  std::snprintf(text, sizeof text, "%06X", static_cast<unsigned>(size));
  return text;
}

WriterRunEnding EndingOf(const ToolRunEnd& end) {
  return {end.result, end.timed_out, end.time_out_text, ParseWriterRunNotes(end.notes)};
}

// What a good verdict that is not a plain pass means, for the line under it.
std::string MeaningOf(VerdictKind kind, bool several) {
  // Other kinds, failures included, give an empty text, so the line under the verdict stays blank
  // unless there is a failure reason.
  if (kind == VerdictKind::kSameImage)
    return several ? "Already programmed: verified, not written."
                   : "Already programmed: the chip held this image and was verified, not written.";
  if (kind == VerdictKind::kCompleted)
    return "Completed: the chip was cut off before; the rest was programmed and verified.";
  return {};
}

// A missing key or a value that is not a string gives an empty string, as Qt's toString does.
std::string JsonText(const QJsonObject& object, const char* key) {
  return object.value(QLatin1String(key)).toString().toStdString();
}

}  // namespace

// Makes the row for one box of several; ShowWriterResult is its counterpart for a single box.
// Success and function error both count as a finished operation: "Program" gives the state
// "ProgramFinish!" and the verdict "ProgramPassed!" or "ProgramFailed!". Any other result is a
// stop.
BoxRunView BoxVerdict(const std::string& operation, const ToolRunEnd& end) {
  BoxRunView row;
  row.chip = ParseWriterRunNotes(end.notes).chip;
  row.kind = VerdictOf(EndingOf(end));
  row.progress = 100;
  if (end.result == writer::kExitSuccess || end.result == writer::kExitFunctionError) {
    const bool passed = end.result == writer::kExitSuccess;
    row.state = operation + "Finish!";
    row.verdict = operation + (passed ? "Passed!" : "Failed!");
    row.colour = passed ? VerdictColour::kBlue : VerdictColour::kRed;
    return row;
  }
  // The exit table's own words come first, then the time-out text, then the bare "Unknown
  // Failed!".
  const kitformat::VoxwriterExit* exit = kitformat::VoxwriterExitOf(end.result);
  if (exit != nullptr && !exit->page_status.empty())
    row.verdict = exit->page_status;
  else if (end.result == kToolNoExitCode && end.timed_out)
    row.verdict = "Unknown Failed! " + end.time_out_text;
  else
    row.verdict = "Unknown Failed!";
  row.state = "Stopped";
  row.progress = 0;
  row.colour = VerdictColour::kRed;
  return row;
}

// Text that is not JSON, or not a JSON array, gives no boxes, because Qt then returns an empty
// array. The order of the JsonText calls must match the order of the fields in BoxDetails.
std::vector<BoxDetails> ParseBoxListing(const std::string& json) {
  std::vector<BoxDetails> boxes;
  const QJsonDocument document =
      QJsonDocument::fromJson(QByteArray(json.data(), static_cast<qsizetype>(json.size())));
  for (const QJsonValue& value : document.array()) {
    if (!value.isObject())
      continue;
    const QJsonObject object = value.toObject();
    boxes.push_back({JsonText(object, "serial"), JsonText(object, "state"),
                     JsonText(object, "firmware"), JsonText(object, "chip"),
                     JsonText(object, "holder")});
  }
  return boxes;
}

// Allows 60 s plus 10 ms for each started chunk of 48 bytes and each pass. 131,072 bytes in two
// passes are 2,731 chunks, so 54.62 s are added and the limit is 114.62 s. A size of zero or less
// is taken as the largest ROM, and bigger sizes are capped to it; passes below 1 count as 1.
std::chrono::milliseconds WriterTimeLimit(int64_t chip_bytes, int passes) {
  constexpr int64_t kLargestRom = int64_t{1} << 24;
  constexpr int64_t kChunkBytes = 48;
  constexpr int64_t kMarginTimes = 10;
  const int64_t bytes = chip_bytes > 0 ? std::min(chip_bytes, kLargestRom) : kLargestRom;
  const int64_t chunks = (bytes + kChunkBytes - 1) / kChunkBytes;
  return std::chrono::seconds(60) +
         std::chrono::milliseconds(chunks * std::max(passes, 1) * kMarginTimes);
}

// One writer operation over its boxes: a single box (not named on the line, the page's bar and
// texts) or several (a row each).
struct WriterPageLogic::Batch {
  std::string operation;
  std::string busy_text;
  bool several = false;
  uint64_t run = 0;  // the session's number of this run
  // This vector and the others below share one index, the box's position in the run. StartRun
  // sizes them all before the first tool starts, so the handlers can index them without a check.
  std::vector<std::string> serials;
  std::vector<ToolRunId> ids;
  std::vector<bool> running;
  std::vector<ToolRunEnd> ends;
  std::vector<BoxRunView> rows;
  std::vector<uint64_t> done;
  std::vector<uint64_t> total;
  size_t remaining = 0;
  bool counted = false;  // the single box's tool counts: the paced steps stop
  TransferMeter meter;
  // When each box's run started: each chip's line has its own start and duration.
  std::vector<std::chrono::system_clock::time_point> started;
  // The steady clock gives the duration, which a change of the system time during the run would
  // distort; the system clock above gives the time written to the log.
  std::vector<std::chrono::steady_clock::time_point> clock_started;
};

WriterPageLogic::WriterPageLogic(WriterView& view, Prompts& prompts, SystemSound& sound,
                                 ToolRunner& runner, const DeviceCatalogue& devices,
                                 const MessageCatalogue& messages, std::string program_folder)
    : view_(view), prompts_(prompts), sound_(sound), runner_(runner), devices_(devices),
      messages_(messages), program_folder_(std::move(program_folder)),
      station_host_(prodlog::HostName()), station_operator_(prodlog::OperatorName()),
      auto_(std::make_unique<AutoStation>(session_, runner_, AutoHooks())) {
  // An empty catalogue leaves no device selected, which DeviceText turns into an empty symbol.
  session_.SelectDevice(devices_.Entries().empty() ? -1 : 0);
  QObject::connect(&pacer_, &QTimer::timeout, [this] { Paced(); });
  SetProductionLogFolder(ProductionLogFolder());
}

// Defined here because destroying the Batch pointer needs the complete type, which only this
// source file has.
WriterPageLogic::~WriterPageLogic() = default;

// A fixed path and a folder exclude each other: each setter clears the other's value, and
// LogPathFor prefers the folder. Both recount today's chips, since the count is read from the log
// now in use.
void WriterPageLogic::SetProductionLogPath(std::string path) {
  production_log_path_ = std::move(path);
  production_log_folder_.clear();
  CountToday();
}

void WriterPageLogic::SetProductionLogFolder(std::string folder) {
  production_log_path_.clear();
  production_log_folder_ = std::move(folder);
  CountToday();
}

// An empty result means that no log is set, and LogChipOperation then keeps no row.
std::string WriterPageLogic::LogPathFor(std::chrono::system_clock::time_point time) const {
  return production_log_folder_.empty() ? production_log_path_
                                        : MonthlyLogPath(production_log_folder_, time);
}

// The day is remembered with the count so that LogChipOperation notices when a new day has begun.
void WriterPageLogic::CountToday() {
  const auto now = std::chrono::system_clock::now();
  counted_day_ = prodlog::LocalDay(now);
  session_.Counts().today = prodlog::CountProgramsOfDay(LogPathFor(now), now);
}

void WriterPageLogic::ShowCounts() { view_.SetProductionCounts(session_.Counts()); }

// An empty symbol matches nothing, so a family without a known device gives -1 even if the
// catalogue holds an entry without a symbol.
int WriterPageLogic::IndexOfDevice(const std::string& symbol) const {
  const std::vector<DeviceEntry>& entries = devices_.Entries();
  for (size_t i = 0; i < entries.size(); ++i)
    if (!symbol.empty() && entries[i].symbol == symbol)
      return static_cast<int>(i);
  return -1;
}

std::string WriterPageLogic::DeviceText() const {
  const int index = session_.DeviceIndex();
  const std::vector<DeviceEntry>& entries = devices_.Entries();
  return index >= 0 && static_cast<size_t>(index) < entries.size() ? entries[index].symbol
                                                                   : std::string();
}

// Comes from the loaded file's family, not from the device selected on the page; DeviceText gives
// the latter.
std::string WriterPageLogic::LoadedDevice() const {
  if (session_.File().path.empty())
    return {};
  return devices_.DeviceSymbolOf(SectionOfFamily(session_.File().family));
}

std::string WriterPageLogic::SelectedFamily() const {
  return FamilyOfSection(devices_.DeviceSectionOf(DeviceText()));
}

void WriterPageLogic::SetControlsBusy(bool busy) {
  session_.SetBusy(busy);
  view_.SetControlsEnabled(!busy);
  // Programs and verifies go to the loaded file's device only; a new load chooses another.
  if (!busy && !session_.File().path.empty())
    view_.SetDeviceChangeable(false);
  // What a handler says next stands alone.
  if (busy)
    view_.SetReason("");
}

void WriterPageLogic::ShowVerdict(PageVerdict verdict) {
  session_.SetVerdict(std::move(verdict));
  view_.ShowPageVerdict(session_.Verdict());
}

// The busy flag must go first, as RunWhenIdle starts nothing while the page is busy.
void WriterPageLogic::Finish() {
  SetControlsBusy(false);
  RunWhenIdle();
}

// Runs `then` at once when the page is idle and nothing is queued before it; otherwise it waits
// its turn.
void WriterPageLogic::WhenIdle(std::function<void()> then) {
  when_idle_.push_back(std::move(then));
  RunWhenIdle();
}

void WriterPageLogic::RunWhenIdle() {
  // Busy is asked again before each entry because the one before may have started a run; the rest
  // then wait for the next Finish. An entry leaves the queue before it is called, so it may itself
  // call WhenIdle.
  while (!Busy() && !when_idle_.empty()) {
    std::function<void()> next = std::move(when_idle_.front());
    when_idle_.erase(when_idle_.begin());
    next();
  }
}

void WriterPageLogic::BeginLoad() {
  SetControlsBusy(true);
  view_.ResetProgress();
  // The old file is dropped before the new one is chosen, so a cancelled or refused load leaves no
  // file to program.
  session_.SetFile({});
  view_.ShowFileName("");
  view_.ShowCheckSum("");
  view_.ClearVerdict();
  ShowVerdict({});
  view_.SetStatus("Loading file...");

  // A report that cannot be deleted stays; the image check empties it before it runs.
  std::error_code ignored;
  std::filesystem::remove(KitWorkFolder(program_folder_) + "temp/temp.csm", ignored);
}

void WriterPageLogic::LoadDatFile(const std::string& path) {
  if (session_.Busy())
    return;
  BeginLoad();
  LoadChosenFile(path, {}, [this] { FinishLoad(); });
}

void WriterPageLogic::FinishLoad() {
  // The controls are enabled before the focus is set, since a disabled Qt widget cannot take it.
  Finish();
  // The next key the technician presses programs; none is left on a box's tick.
  if (!session_.File().path.empty())
    view_.FocusOperation("Program");
}

void WriterPageLogic::B_LoadFileClick() {
  if (session_.Busy())
    return;
  BeginLoad();
  const std::optional<std::string> chosen = prompts_.ChooseFileToOpen(kDatFileOpenFilter);
  if (!chosen) {
    view_.SetStatus("Load File Cancelled!");
    Finish();
    return;
  }
  LoadChosenFile(*chosen, {}, [this] { FinishLoad(); });
}

// True means a reload has started and the caller must give up its operation; the reload calls
// Finish when its check has ended. An unchanged file, or none, gives false and has no effect.
bool WriterPageLogic::ReloadIfChanged() {
  // A copy, because LoadChosenFile replaces the session's file and a reference into it would
  // change underway.
  const std::string path = session_.File().path;
  if (path.empty() || toolio::FileVersionAt(path) == loaded_version_)
    return false;
  LoadChosenFile(path, "The DAT file changed since it was loaded and has been loaded again.\n\n",
                 [this] { Finish(); });
  return true;
}

// Every path through here ends in one call of `then`, at once or when the image check has ended;
// callers rely on it to leave the busy state. The caller must have set the page busy.
void WriterPageLogic::LoadChosenFile(const std::string& path, const std::string& status_prefix,
                                     std::function<void()> then) {
  // Taken before the file is read, so a compile that rewrites it during the load still shows as a
  // change at the next ReloadIfChanged.
  loaded_version_ = toolio::FileVersionAt(path);
  const std::string family = ReadImageFamily(path);
  const int index = IndexOfDevice(devices_.DeviceSymbolOf(SectionOfFamily(family)));
  if (family.empty() || index < 0) {
    session_.SetFile({});
    view_.SetStatus(status_prefix + messages_.MessageText("Msg021"));
    then();
    return;
  }
  session_.SelectDevice(index);
  view_.ShowDevice(index);
  session_.SetFile({path, family, ""});
  view_.ShowFileName(path);
  const std::string report = KitWorkFolder(program_folder_) + "temp/temp.csm";
  const std::optional<ToolCommand> command =
      ImageCheckCommand(program_folder_ + "/", report, path,
                        RomSizeText(devices_.DeviceSizeOf(SectionOfFamily(family))));
  // Captures copies of the path, prefix and continuation, because the check can end after this
  // function has returned.
  const auto checked = [this, report, status_prefix, then](const ToolRunEnd& end) {
    const ImageCheck check = ImageCheckAnswer(messages_, report, end.result);
    if (!check.ok) {
      view_.ShowCheckSum("");
      view_.SetStatus(status_prefix +
                      (end.timed_out ? check.text + "\n\n" + end.time_out_text : check.text));
      then();
      return;
    }
    session_.SetChecksum(check.text);
    view_.ShowCheckSum(check.text);
    // The count since loading restarts only when the image check has passed.
    session_.Counts().since_load = {};
    ShowCounts();
    view_.SetStatus(status_prefix + "Load file finished!\n\n" + messages_.MessageText("Msg023") +
                    DeviceText() + "\n\n" + messages_.MessageText("Msg024") + check.text);
    then();
  };
  if (!command) {
    // Without a command a default end goes through the same handler, so the page still gets a
    // message and `then` still runs.
    checked(ToolRunEnd{});
    return;
  }
  runner_.Start(*command, OnFinished(checked));
}

void WriterPageLogic::B_BlankCheckClick() {
  if (session_.Busy())
    return;
  // Needs no loaded file, so ReadyToWrite is not asked and no path goes on the command line.
  SetControlsBusy(true);
  view_.ClearVerdict();
  view_.ResetProgress();
  view_.SetStatus("Blank Checking...");
  StartRun("Blank Check", "Blank", "Blank Checking...", false, 1);
}

void WriterPageLogic::B_ProgramClick() {
  RunWriterFunction("Program", "Program", "Programming...");
}

void WriterPageLogic::B_VerifyClick() { RunWriterFunction("Verify", "Verify", "Verifying..."); }

void WriterPageLogic::RunWriterFunction(const std::string& operation, const std::string& function,
                                        const std::string& busy_text) {
  if (session_.Busy())
    return;
  SetControlsBusy(true);
  view_.ClearVerdict();
  view_.ResetProgress();
  view_.SetStatus(busy_text);

  if (!ReadyToWrite())
    return;
  // Program writes the chip and reads it back.
  StartRun(operation, function, busy_text, true, function == "Program" ? 2 : 1);
}

// On false the caller just returns: this function has already called Finish, or the reload it
// started will. The busy state must be set before the call.
bool WriterPageLogic::ReadyToWrite() {
  // What is written must be what the page shows: a file compiled again is reloaded first and
  // the user starts the operation again after seeing its new checksum.
  if (ReloadIfChanged())
    return false;
  const LoadedDatFile& file = session_.File();
  if (file.path.empty()) {
    prompts_.ShowMessage(messages_.MessageText("Msg009"), "Warning!", PromptIcon::kInformation,
                         PromptButtons::kOk);
    view_.SetStatus(messages_.MessageText("Msg010"));
    Finish();
    return false;
  }
  // The family goes on the command line from the selected device, so it has to agree with that of
  // the file.
  if (SelectedFamily() != file.family) {
    prompts_.ShowMessage(messages_.MessageText("Msg011"), "Warning!", PromptIcon::kInformation,
                         PromptButtons::kOk);
    view_.SetStatus(messages_.MessageText("Msg012") + "\n\n" + messages_.MessageText("Msg013") +
                    devices_.DeviceSymbolOf(SectionOfFamily(file.family)) + "\n" +
                    messages_.MessageText("Msg014") + DeviceText() + "\n\n" +
                    messages_.MessageText("Msg015"));
    Finish();
    return false;
  }
  return true;
}

void WriterPageLogic::StartRun(const std::string& operation, const std::string& function,
                               const std::string& busy_text, bool file_too, int passes) {
  // A run must not take a box from the listing halfway through its questions.
  if (listing_) {
    view_.SetStatus("Waiting for the writer boxes to answer...");
    // One slot is enough, as the page stays busy and no second operation can begin. The arguments
    // are copied, and the boxes and their ticks are read only when StartRun is called again, with
    // the listing's answer in place.
    after_listing_ = [this, operation, function, busy_text, file_too, passes] {
      view_.SetStatus(busy_text);
      StartRun(operation, function, busy_text, file_too, passes);
    };
    return;
  }
  auto batch = std::make_unique<Batch>();
  batch->operation = operation;
  batch->busy_text = busy_text;
  // Decided by the boxes attached, not by those ticked: with two attached and one ticked the run
  // still names its box and reports in that box's row.
  batch->several = session_.Rows().size() >= 2;
  if (batch->several) {
    batch->serials = session_.TickedSerials();
    if (batch->serials.empty()) {
      view_.SetStatus("No writer box is ticked.");
      Finish();
      return;
    }
  } else {
    // Unnamed on the line: the tool works the one box there is.
    batch->serials = {session_.SingleSerial()};
  }
  const std::string family = SelectedFamily();
  const auto limit =
      WriterTimeLimit(devices_.DeviceSizeOf(devices_.DeviceSectionOf(DeviceText())), passes);
  std::vector<ToolCommand> commands;
  for (const std::string& serial : batch->serials) {
    // Without a selected device no chip name goes on the line and the tool identifies the chip.
    ToolCommand command = VoxwriterCommand(
        program_folder_,
        {batch->several ? serial : "", function, file_too ? session_.File().path : "", family},
        true);
    command.SetTimeLimit(limit);
    commands.push_back(std::move(command));
  }
  const size_t count = commands.size();
  batch->ids.resize(count);
  batch->running.assign(count, true);
  batch->ends.resize(count);
  batch->rows.resize(count);
  batch->done.assign(count, 0);
  batch->total.assign(count, 0);
  batch->remaining = count;
  batch->started.resize(count);
  batch->clock_started.resize(count);
  // The number returned goes with each SetOutcome call, so the session can tell which run an
  // outcome belongs to. A single box passes an empty list.
  batch->run = session_.BeginRun(batch->several ? batch->serials : std::vector<std::string>{});
  view_.ShowPageVerdict(session_.Verdict());
  if (batch->several) {
    view_.ShowBoxes(session_.Rows());
    for (size_t i = 0; i < count; ++i) {
      batch->rows[i].state = busy_text;
      session_.SetOutcome(batch->run, batch->serials[i], batch->rows[i]);
      if (const BoxRow* row = session_.RowOf(batch->serials[i]))
        view_.ShowBoxRun(*row);
    }
  }
  // In debug mode the command lines are shown together before any starts.
  const ToolRunOptions& options = runner_.Options();
  if (options.debug_mode && options.show_command_line && count > 1) {
    std::string lines;
    for (ToolCommand& command : commands) {
      lines += (lines.empty() ? "" : "\n") + command.Text();
      // Marks the line as already shown, so the box below appears once for all commands.
      command.SetCommandLineShown(true);
    }
    options.show_command_line(lines);
  }
  // Must be in place before the timer and the tools start, because Paced and the handlers work
  // through batch_.
  batch_ = std::move(batch);
  // The paced steps come slower for devices further down the list: 250 ms at index 0, 1 s at index
  // 3.
  pacer_.start(std::chrono::milliseconds(250 * (session_.DeviceIndex() + 1)));
  for (size_t i = 0; i < count; ++i) {
    ToolRunHandlers handlers;
    handlers.progress = [this, i](uint64_t done, uint64_t total) {
      Batch& batch = *batch_;
      // A count that comes after the box's end would overwrite the row's verdict and progress.
      if (!batch.running[i])
        return;
      if (!batch.several) {
        // From now on Paced leaves the bar alone, so its steps and the real counts do not mix.
        batch.counted = true;
        const TransferDisplay display =
            batch.meter.Update(done, total, TransferMeter::Clock::now());
        view_.ShowTransferProgress(display.percent, display.text);
        return;
      }
      batch.done[i] = done;
      batch.total[i] = total;
      // Rounds down: 12,288 of 131,072 gives 9. The runner passes a total above 0.
      batch.rows[i].progress = static_cast<int>(done * 100 / total);
      session_.SetOutcome(batch.run, batch.serials[i], batch.rows[i]);
      if (const BoxRow* row = session_.RowOf(batch.serials[i]))
        view_.ShowBoxRun(*row);
    };
    handlers.finished = [this, i](const ToolRunEnd& end) { RunEnded(i, end); };
    // Both times are set before the tool starts, because RunEnded reads them for the log.
    batch_->started[i] = std::chrono::system_clock::now();
    batch_->clock_started[i] = std::chrono::steady_clock::now();
    batch_->ids[i] = runner_.Start(commands[i], std::move(handlers));
  }
}

// Called at each tick of pacer_. A single box's counts are shown directly by its progress handler,
// whereas several boxes are summed here into one bar.
void WriterPageLogic::Paced() {
  if (!batch_)
    return;
  Batch& batch = *batch_;
  // The paced steps stand in only until the tools' own counts arrive.
  if (!batch.several) {
    if (!batch.counted)
      view_.AdvanceProgress();
    return;
  }
  // Boxes that have not counted yet add nothing to either sum. Two boxes at 65,536 and 0 of
  // 131,072 bytes each give 25%.
  uint64_t all_done = 0;
  uint64_t all_total = 0;
  for (size_t i = 0; i < batch.serials.size(); ++i) {
    all_done += batch.done[i];
    all_total += batch.total[i];
  }
  if (all_total == 0) {
    view_.AdvanceProgress();
    return;
  }
  const int percent = static_cast<int>(all_done * 100 / all_total);
  char text[160];
  // snprintf cuts a text longer than the buffer instead of writing past it.
  std::snprintf(text, sizeof text, "%s on %zu boxes: %d%%", batch.busy_text.c_str(),
                batch.serials.size(), percent);
  view_.ShowTransferProgress(percent, text);
}

// Records one tool's end: the log first, which also yields the failure reason, then the box's row
// or the page's verdict, and last the check whether the batch is complete.
void WriterPageLogic::RunEnded(size_t i, const ToolRunEnd& end) {
  Batch& batch = *batch_;
  batch.running[i] = false;
  batch.ends[i] = end;
  --batch.remaining;
  const WriterRunEnding ending = EndingOf(end);
  const std::string serial = batch.several ? batch.serials[i] : session_.SingleSerial();
  const std::string reason =
      LogChipOperation(serial, batch.operation, ending, batch.started[i],
                       std::chrono::steady_clock::now() - batch.clock_started[i]);
  if (batch.several) {
    // An ended box counts as fully done, even a failed one, so that it does not hold back the
    // common bar.
    batch.done[i] = batch.total[i];
    // A failed box's bar stays where its transfer stopped.
    const int reached = batch.rows[i].progress;
    // Replaces the whole row, which is why the progress reached had to be saved before.
    batch.rows[i] = BoxVerdict(batch.operation, end);
    if (end.result != writer::kExitSuccess)
      batch.rows[i].progress = reached;
    batch.rows[i].reason = reason.empty() ? MeaningOf(batch.rows[i].kind, true) : reason;
    // RowOf is dereferenced only when the session has accepted the outcome.
    if (session_.SetOutcome(batch.run, batch.serials[i], batch.rows[i]))
      view_.ShowBoxRun(*session_.RowOf(batch.serials[i]));
    sound_.Play(end.result == writer::kExitSuccess ? SystemSoundAlias::kSystemDefault
                                                   : SystemSoundAlias::kSystemHand);
  } else {
    // Filled first, because ShowWriterResult resets the bar again when the tool was stopped.
    view_.FillProgress();
    ShowWriterResult(batch.operation, end);
    const VerdictKind kind = VerdictOf(ending);
    const std::string said = reason.empty() ? MeaningOf(kind, false) : reason;
    view_.SetReason(said);
    ShowVerdict({kind, said, false});
  }
  // Has to stay the last step: BatchEnded takes over and destroys the Batch that `batch` refers
  // to.
  if (batch.remaining == 0)
    BatchEnded();
}

void WriterPageLogic::BatchEnded() {
  pacer_.stop();
  // Taken out of batch_ before Finish, since Finish may start queued work that puts a new Batch
  // there.
  const std::unique_ptr<Batch> batch = std::move(batch_);
  if (batch->several) {
    bool all_passed = true;
    bool all_same = true;
    size_t failed = 0;
    std::string lines;
    for (size_t i = 0; i < batch->serials.size(); ++i) {
      const bool passed = batch->ends[i].result == writer::kExitSuccess;
      all_passed = all_passed && passed;
      all_same = all_same && batch->rows[i].kind == VerdictKind::kSameImage;
      failed += passed ? 0 : 1;
      lines += "\n" + batch->serials[i] + ": " + batch->rows[i].verdict;
    }
    view_.FillProgress();
    view_.SetStatus(batch->operation + "Finish!\n" + lines);
    view_.SetVerdict(batch->operation + (all_passed ? "Passed!" : "Failed!"),
                     all_passed ? VerdictColour::kBlue : VerdictColour::kRed);
    const std::string how = all_passed ? std::string()
                                       : std::to_string(failed) + " of " +
                                             std::to_string(batch->serials.size()) +
                                             " boxes failed; each row says why.";
    if (!all_passed)
      view_.SetReason(how);
    // The common verdict is "same image" only if every box found its image already there. One such
    // box beside a freshly programmed one gives a plain pass, and one failure among three gives
    // kFail with "1 of 3 boxes failed; each row says why."
    ShowVerdict({all_passed ? (all_same ? VerdictKind::kSameImage : VerdictKind::kPass)
                            : VerdictKind::kFail,
                 how, true});
  }
  Finish();
  view_.FocusOperation(batch->operation);
}

// Used for ordinary runs and for each chip of Auto. Only "Program" changes the counts, but every
// operation gets a log row when a log is set. Returns the failure reason for the caller to show.
std::string WriterPageLogic::LogChipOperation(const std::string& serial,
                                              const std::string& operation,
                                              const WriterRunEnding& ending,
                                              std::chrono::system_clock::time_point started,
                                              std::chrono::steady_clock::duration took) {
  const std::string outcome = OutcomeWord(ending);
  ProductionCounts& counts = session_.Counts();
  if (operation == "Program") {
    // The day is judged when the chip ends, while the row carries the start. A chip begun at 23:59
    // and ended at 00:01 opens the new day's count, yet its row goes to the log chosen by its
    // start time.
    if (const int today = prodlog::LocalDay(std::chrono::system_clock::now());
        today != counted_day_) {
      counted_day_ = today;
      counts.today = {};
    }
    counts.since_load.Add(outcome);
    counts.today.Add(outcome);
    ShowCounts();
  }
  // Null when the session has no row for this serial; the firmware then stays empty unless the
  // run's own notes give it.
  const BoxRow* row = session_.RowOf(serial);
  ProductionRecord record;
  record.time = started;
  record.duration_ms = std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
  record.kit_version = prodlog::KitVersion();
  record.host = station_host_;
  record.operator_name = station_operator_;
  // What the run itself found, before what the last listing saw.
  record.box_serial = !ending.notes.box.empty() ? ending.notes.box : serial;
  record.box_firmware = !ending.notes.firmware.empty() ? ending.notes.firmware
                        : row != nullptr               ? row->firmware
                                                       : std::string();
  record.chip = ending.notes.chip;
  record.detection_byte = ending.notes.detection;
  record.dat_device = LoadedDevice();
  record.checksum = session_.File().checksum;
  record.operation = operation;
  record.result = outcome;
  record.reason = FailureReason(ending);
  record.dat_file = session_.File().path;
  if (!LogPathFor(record.time).empty()) {
    // New rows join the end of the queue, so rows kept from earlier failures are tried first.
    unwritten_rows_.push_back(record);
    WriteUnwrittenRows();
  }
  return record.reason;
}

void WriterPageLogic::WriteUnwrittenRows() {
  // Past this many a log that stays unwritable loses its oldest rows rather than the memory.
  constexpr std::size_t kMostRowsKept = 10000;
  std::string error;
  auto written = unwritten_rows_.begin();
  // Stops at the first failure to keep the rows in order. If the second of three rows fails, the
  // first is erased as written and two stay for the next call, which comes with the next logged
  // operation.
  for (; written != unwritten_rows_.end(); ++written) {
    error = prodlog::AppendProductionRecord(LogPathFor(written->time), *written);
    if (!error.empty())
      break;
  }
  unwritten_rows_.erase(unwritten_rows_.begin(), written);
  // With 10,001 rows waiting, the single oldest one is dropped.
  if (unwritten_rows_.size() > kMostRowsKept)
    unwritten_rows_.erase(unwritten_rows_.begin(),
                          unwritten_rows_.end() - static_cast<std::ptrdiff_t>(kMostRowsKept));
  if (unwritten_rows_.empty()) {
    view_.SetLogProblem("");
    return;
  }
  const std::size_t kept = unwritten_rows_.size();
  // A row can only be left over after a failed append, so `error` holds that failure's text.
  view_.SetLogProblem("Production log not written (" + std::to_string(kept) +
                      (kept == 1 ? " row" : " rows") + " kept for the next try): " + error);
}

// Sets the page's status, verdict, sound and bar for one chip. A stop, unlike a finished
// operation, sets only the status and no verdict, and takes the bar back to its start.
void WriterPageLogic::ShowWriterResult(const std::string& operation, const ToolRunEnd& end) {
  const int32_t result = end.result;
  if (result == writer::kExitSuccess || result == writer::kExitFunctionError) {
    const bool passed = result == writer::kExitSuccess;
    view_.SetStatus(operation + "Finish!");
    view_.SetVerdict(operation + (passed ? "Passed!" : "Failed!"),
                     passed ? VerdictColour::kBlue : VerdictColour::kRed);
    sound_.Play(passed ? SystemSoundAlias::kSystemDefault : SystemSoundAlias::kSystemHand);
    return;
  }
  const kitformat::VoxwriterExit* exit = kitformat::VoxwriterExitOf(result);
  if (exit != nullptr && !exit->page_status.empty())
    view_.SetStatus(std::string(exit->page_status));
  else if (result == kToolNoExitCode && end.timed_out)
    view_.SetStatus("Unknown Failed!\n\n" + end.time_out_text);
  else
    view_.SetStatus("Unknown Failed!");
  sound_.Play(SystemSoundAlias::kSystemHand);
  view_.ResetProgress();
}

void WriterPageLogic::BoxesAttached(const std::vector<std::string>& serials) {
  // Not while a run (or a listing) has the boxes: the next look sees them.
  if (Busy())
    return;
  // Read before SetAttachedBoxes changes the session, because the question concerns the boxes
  // shown until now.
  const bool verdict_of_several = session_.Verdict().several;
  // False means there is nothing new to draw, so repeated looks at the same boxes cost no redraw
  // and no listing.
  if (!session_.SetAttachedBoxes(serials))
    return;
  // A verdict over several boxes no longer covers the boxes shown.
  if (verdict_of_several) {
    view_.ClearVerdict();
    view_.ShowPageVerdict(session_.Verdict());
  }
  view_.ShowBoxes(session_.Rows());
  if (serials.size() >= 2)
    ListBoxDetails();
}

void WriterPageLogic::ListBoxDetails() {
  // One listing at a time, and none for a single box, which has no row to fill.
  if (listing_ || session_.Rows().size() < 2)
    return;
  listing_ = true;
  kitformat::VoxwriterCall call;
  call.function = kitformat::kBoxesFunction;
  call.json = true;
  ToolCommand command = VoxwriterCommand(program_folder_, call, false);
  command.SetTimeLimit(kListingTimeLimit);
  command.CaptureOutput(kListingLimit);
  // The listing is the page's own question, not a run the user started: no box in debug mode.
  command.SetCommandLineShown(true);
  runner_.Start(command, OnFinished([this](const ToolRunEnd& end) {
                  // Cleared first: the waiting StartRun tests it and would otherwise go back to
                  // waiting.
                  listing_ = false;
                  session_.SetBoxDetails(ParseBoxListing(end.output));
                  view_.ShowBoxes(session_.Rows());
                  if (after_listing_) {
                    // Moved out and set to null before the call, as a moved-from std::function has
                    // no defined content and the run must not be started twice.
                    std::function<void()> start = std::move(after_listing_);
                    after_listing_ = nullptr;
                    start();
                  } else {
                    // Work queued while the listing ran is started here; when an operation was
                    // waiting instead, its own Finish does this.
                    RunWhenIdle();
                  }
                }));
}

}  // namespace workbench
