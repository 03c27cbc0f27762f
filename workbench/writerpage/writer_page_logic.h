// The Writer page below the widgets: Load File (family code, device selection, image check),
// Blank Check, Program and Verify through voxwriter, and the verdict of each run.
//
// Contract:
// - Every handler disables the five writer controls first and enables them again when it ends,
//   whatever the outcome. What the page is about lives in its WriterSession (the loaded DAT
//   file, the selected device, the boxes); the view only shows it and hands the user's choices
//   (device, ticks) and the attached boxes in. Tools run through the ToolRunner: a handler
//   starts them and returns, and the page is busy until the last has ended.
// - Writer runs: bin/voxwriter of the program folder with "Blank", "Program" or "Verify", the
//   loaded file where needed, and the chip family code of the selected writer device; paced at
//   (selected device index + 1) x 250 ms per progress step.
// - ShowWriterResult: 0 "<op>Finish!" and a blue "<op>Passed!", -6 "<op>Finish!" and a red
//   "<op>Failed!" (progress stays full); -4 "USB writer not found!", -7 "IC detection failed!",
//   anything else (the runner's 97 and 98 too) "Unknown Failed!" (progress back to 0, verdict
//   unchanged). 0 sounds "SYSTEMDEFAULT", every other result "SYSTEMHAND". No message box.
// - Each voxwriter run is bounded by WriterTimeLimit for the selected device's size; a run the
//   runner ended there (98) shows "Unknown Failed!", a blank line and the runner's words for it
//   ("voxwriter did not end within 67 s and was stopped."). A timed-out image check on Load
//   File adds the same words below its failure text.
// - Several boxes: while two or more are attached, Blank Check, Program and Verify run
//   `voxwriter --box SERIAL ...` on every ticked box at once (no box that is not ticked is
//   touched; none ticked runs nothing). Each row gets the verdict, colour and sound a single run
//   would get; the page's verdict is "<op>Passed!" only when every ticked box passed. With one box
//   or none the page runs the one box without "--box". The boxes' firmware and chips come from
//   `voxwriter Boxes --json`, run when the set of boxes changes; a run clicked meanwhile starts
//   when the listing has ended.
// - Every failure says why: voxwriter's reason (from its progress channel), else what the
//   runner knows, goes to SetReason under the verdict (empty after a pass), to the row of its
//   box, and to the production log.
// - Every chip operation appends a line to the production log (start, duration, box, the chip
//   found in the socket, the DAT file's device and checksum, function, result, reason). Program
//   verdicts are counted by kind (ChipCounts) from the last Load File on and for the day (read
//   back from the log at start); runs that found no chip are counted apart.
// - Beside P_Tip, one large verdict for every ending (PageVerdict): PASS, COMPLETED, SAME IMAGE,
//   FAIL, WRONG CHIP, NO CHIP, NO BOX, with its reason.
// - After a run the keyboard focus goes to the button of the operation that ran, after a load
//   to Program, so Space or Enter starts the next one. While a DAT file is loaded the device
//   list shows its device and cannot be changed.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QTimer>

#include "toolio/file_identity.h"
#include "toolrunner/tool_runner.h"
#include "writerpage/auto_station.h"
#include "writerpage/production_log.h"
#include "writerpage/writer_run_notes.h"
#include "writerpage/writer_session.h"

namespace workbench {

class DeviceCatalogue;
class MessageCatalogue;
class Prompts;
class SystemSound;

// What the handlers show on the page. Nothing here is read back.
class WriterView {
 public:
  virtual ~WriterView() = default;
  // CB_Wrt_Device, B_LoadFile, B_BlankCheck, B_Program, B_Verify (and the boxes' ticks).
  virtual void SetControlsEnabled(bool enabled) = 0;
  virtual void SetStatus(const std::string& text) = 0;       // L_Status
  virtual void ShowFileName(const std::string& path) = 0;    // L_FileName
  virtual void ShowCheckSum(const std::string& digits) = 0;  // LE_CheckSum
  virtual void ShowDevice(int index) = 0;                    // CB_Wrt_Device's selection; -1 none
  virtual void ClearVerdict() = 0;                           // P_Tip
  virtual void SetVerdict(const std::string& text, VerdictColour colour) = 0;
  // The large verdict beside P_Tip: its word, kind and reason; kNone shows nothing.
  virtual void ShowPageVerdict(const PageVerdict& verdict) = 0;
  // CB_Wrt_Device alone: locked to the loaded file's device (after SetControlsEnabled).
  virtual void SetDeviceChangeable(bool changeable) = 0;
  // The line under the verdict: why the last run failed; empty text clears it.
  virtual void SetReason(const std::string& text) = 0;
  // Gives the keyboard focus to the button of `operation` ("Blank Check", "Program", "Verify").
  virtual void FocusOperation(const std::string& operation) = 0;
  virtual void ResetProgress() = 0;    // ProgBar to 0
  virtual void FillProgress() = 0;     // ProgBar to its maximum
  virtual void AdvanceProgress() = 0;  // one step (wraps at the maximum)
  // ProgBar at `percent` of its range, with `text` on it; Reset and Fill take the text away.
  virtual void ShowTransferProgress(int percent, const std::string& text) = 0;
  // The boxes table: all rows (after boxes came or went, or a listing), or one row's run.
  virtual void ShowBoxes(const std::vector<BoxRow>& rows) = 0;
  virtual void ShowBoxRun(const BoxRow& row) = 0;
  virtual void SetProductionCounts(const ProductionCounts& counts) = 0;
  // Shows "Check Firmware" (after a declined firmware update), or hides it.
  virtual void OfferFirmwareCheck(bool offer) = 0;
  // A line beside the status: why the production log is behind; empty text clears it.
  virtual void SetLogProblem(const std::string& text) = 0;
  // The Auto switch's state (it stays usable while the other controls are off).
  virtual void ShowAutoMode(bool /*on*/) {}
};

// The bound of one voxwriter run over a chip of `chip_bytes` (0 or less: not known, the largest
// ROM of 24-bit addresses) that passes over the chip `passes` times (blank check and verify
// read it once, program writes it and reads it back). At a full-speed bus each 48-byte chunk
// takes a 1 ms report; the bound allows ten times that, plus 60 s for opening the box, its
// link test and the chip detection.
std::chrono::milliseconds WriterTimeLimit(int64_t chip_bytes, int passes);

inline constexpr const char* kDatFileOpenFilter = "eVOX DAT file ( *.dat )|*.dat";

// A row's verdict as ShowWriterResult would put the outcome of a single run of `operation`.
BoxRunView BoxVerdict(const std::string& operation, const ToolRunEnd& end);

// `voxwriter Boxes --json` read back; boxes of an output that is not such an array are skipped.
std::vector<BoxDetails> ParseBoxListing(const std::string& json);

class WriterPageLogic {
 public:
  // All references must outlive the object. `program_folder` has no trailing separator.
  WriterPageLogic(WriterView& view, Prompts& prompts, SystemSound& sound, ToolRunner& runner,
                  const DeviceCatalogue& devices, const MessageCatalogue& messages,
                  std::string program_folder);
  ~WriterPageLogic();
  WriterPageLogic(const WriterPageLogic&) = delete;
  WriterPageLogic& operator=(const WriterPageLogic&) = delete;

  void B_LoadFileClick();
  // Load File with `path` as the file chosen, without the dialog (a DAT file just compiled).
  void LoadDatFile(const std::string& path);
  void B_BlankCheckClick();
  void B_ProgramClick();
  void B_VerifyClick();
  // The Auto switch: on, each box to be run (the ticked ones of two or more, else the one)
  // programs every chip seated in it by itself (auto_station.h), after the checks Program makes;
  // off, each ends after the chip it works, and the page is idle once all have.
  void SetAutoMode(bool on);

  // The user's choices on the page.
  void SelectDevice(int index) { session_.SelectDevice(index); }
  void SetTicked(const std::string& serial, bool ticked) { session_.SetTicked(serial, ticked); }
  // The serials of the attached boxes, as the box lister found them. When the set changed and
  // two or more are attached, their details are asked for (`voxwriter Boxes --json`).
  void BoxesAttached(const std::vector<std::string>& serials);
  // Asks the attached boxes for their details again (after a firmware update).
  void ListBoxDetails();

  // A run, a load or a listing is in progress.
  bool Busy() const { return session_.Busy() || listing_; }
  // Runs `then` now when the page is idle, else once it is (each is run once, in order).
  void WhenIdle(std::function<void()> then);
  // Work of another part on the boxes (the firmware check): the page is busy meanwhile.
  void BeginOutsideWork() { SetControlsBusy(true); }
  void EndOutsideWork() { Finish(); }
  const WriterSession& Session() const { return session_; }

  // FamilyOfSection of DeviceSectionOf of the selected device ("_Nzz42"), or empty text.
  std::string SelectedFamily() const;
  // The selected device's symbol, or empty text.
  std::string DeviceText() const;

  // Where chip operations are logged: one file (empty logs nothing), or a file a month in
  // `folder` (the default: the user's data folder). The day's counts are read from it.
  void SetProductionLogPath(std::string path);
  void SetProductionLogFolder(std::string folder);
  int ChipsPassed() const { return session_.Counts().since_load.Programmed(); }
  int ChipsFailed() const { return session_.Counts().since_load.failed; }
  const ProductionCounts& Counts() const { return session_.Counts(); }

 private:
  struct Batch;

  // The first steps of Load File: controls off, page emptied, "Loading file...", old report gone.
  void BeginLoad();
  // `status_prefix` goes before every status text it shows; `then` runs when the load has ended.
  void LoadChosenFile(const std::string& path, const std::string& status_prefix,
                      std::function<void()> then);
  // A loaded DAT file that was written again since (a new compile) is loaded again, with its
  // new checksum and a status line saying so; true when that started.
  bool ReloadIfChanged();
  // The checks before a chip is written (the file loaded, unchanged and of the selected device);
  // false when one failed, with its message shown and the page idle again.
  bool ReadyToWrite();
  AutoStation::Hooks AutoHooks();
  void RunWriterFunction(const std::string& operation, const std::string& function,
                         const std::string& busy_text);
  // Runs `function` on the boxes to be run: the ticked ones of two or more, else the one (or
  // none) without naming it. `file_too` puts the loaded file on the line.
  void StartRun(const std::string& operation, const std::string& function,
                const std::string& busy_text, bool file_too, int passes);
  void Paced();
  void RunEnded(size_t index, const ToolRunEnd& end);
  void BatchEnded();
  // Shows a single box's outcome (the page's texts, sound and bar).
  void ShowWriterResult(const std::string& operation, const ToolRunEnd& end);
  // Logs the operation, counts a Program and returns why it failed (empty for a pass). A row
  // the log refuses is kept, shown as a problem and written before the next row.
  std::string LogChipOperation(const std::string& serial, const std::string& operation,
                               const WriterRunEnding& ending,
                               std::chrono::system_clock::time_point started,
                               std::chrono::steady_clock::duration took);
  // The device of the loaded DAT file, or empty text.
  std::string LoadedDevice() const;
  int IndexOfDevice(const std::string& symbol) const;
  void ShowCounts();
  // Writes the kept rows in order; the page's log line says what is still behind.
  void WriteUnwrittenRows();
  void SetControlsBusy(bool busy);
  void ShowVerdict(PageVerdict verdict);
  // Ends Load File: the controls back on, and the focus on Program once a file is loaded.
  void FinishLoad();
  // Ends a handler: controls back on, and what waited for that runs.
  void Finish();
  void RunWhenIdle();

  WriterView& view_;
  Prompts& prompts_;
  SystemSound& sound_;
  ToolRunner& runner_;
  const DeviceCatalogue& devices_;
  const MessageCatalogue& messages_;
  std::string program_folder_;
  WriterSession session_;
  // The loaded file as it was when it was loaded; none when it could not be asked.
  std::optional<toolio::FileVersion> loaded_version_;
  // The log file of a line started at `time`.
  std::string LogPathFor(std::chrono::system_clock::time_point time) const;
  void CountToday();

  std::string production_log_path_;
  std::string production_log_folder_;
  std::string station_host_;
  std::string station_operator_;
  // Rows not yet in the log, oldest first.
  std::vector<ProductionRecord> unwritten_rows_;
  int counted_day_ = 0;  // the local day the day's counts are of
  std::unique_ptr<Batch> batch_;
  std::unique_ptr<AutoStation> auto_;
  QTimer pacer_;
  bool listing_ = false;
  // A run clicked while the listing talks to the boxes; started when it has ended.
  std::function<void()> after_listing_;
  std::vector<std::function<void()>> when_idle_;
};

}  // namespace workbench
