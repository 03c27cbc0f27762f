// The Writer page below the widgets: Load File (family code, device selection, image check),
// Blank Check, Program and Verify through voxwriter, and the verdict of each run.
//
// Contract:
// - Every handler disables the five writer controls first and enables them again when it ends,
//   whatever the outcome. The loaded DAT file is the view's file name; empty means none.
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
// - Several boxes: while the view lists two or more, Blank Check, Program and Verify run
//   `voxwriter --box SERIAL ...` on every ticked box at once (no box that is not ticked is
//   touched; none ticked runs nothing). Each row gets the verdict, colour and sound a single run
//   would get; the page's verdict is "<op>Passed!" only when every ticked box passed. With one box
//   or none the page works as it always did.
// - Every failure says why: voxwriter's reason (from its progress channel), else what the
//   runner knows, goes to SetReason under the verdict (empty after a pass), to the row of its
//   box, and to the production log.
// - Every chip operation appends a line to the production log (start, duration, box, the chip
//   found in the socket, the DAT file's device and checksum, function, result, reason). Program
//   results are counted (passed, failed) from the last Load File on and for the day (read back
//   from the log at start); a chip that already held the image counts as neither.
// - After a run the keyboard focus goes to the button of the operation that ran, so Space or
//   Enter starts the next one.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "writerpage/writer_run_notes.h"

namespace workbench {
class SystemSound;
class ToolCommand;
class ToolRunner;
}  // namespace workbench

namespace workbench {

class DeviceCatalogue;
class MessageCatalogue;
class Prompts;

enum class VerdictColour { kBlue, kRed };

// One row of the boxes table while and after a run on its box.
struct BoxRunView {
  std::string state;
  int progress = 0;  // 0..100
  std::string verdict;
  std::optional<VerdictColour> colour;
  std::string reason;  // why the run failed, empty otherwise
  std::string chip;    // the chip the run found in the socket, empty when not told
};

struct ProductionCounts {
  int passed_since_load = 0;
  int failed_since_load = 0;
  int passed_today = 0;
  int failed_today = 0;
};

// What the handlers read and change on the page.
class WriterView {
 public:
  virtual ~WriterView() = default;
  // CB_Wrt_Device, B_LoadFile, B_BlankCheck, B_Program, B_Verify together.
  virtual void DisableWriterControls() = 0;
  virtual void EnableWriterControls() = 0;
  virtual void SetStatus(const std::string& text) = 0;  // L_Status
  virtual std::string FileName() const = 0;             // L_FileName
  virtual void SetFileName(const std::string& path) = 0;
  virtual void SetCheckSum(const std::string& digits) = 0;  // LE_CheckSum
  virtual void ClearVerdict() = 0;                          // P_Tip
  virtual void SetVerdict(const std::string& text, VerdictColour colour) = 0;
  // The line under the verdict: why the last run failed; empty text clears it.
  virtual void SetReason(const std::string& text) { (void)text; }
  // Gives the keyboard focus to the button of `operation` ("Blank Check", "Program", "Verify").
  virtual void FocusOperation(const std::string& operation) { (void)operation; }
  virtual void ResetProgress() = 0;    // ProgBar to 0
  virtual void FillProgress() = 0;     // ProgBar to its maximum
  virtual void AdvanceProgress() = 0;  // one step (wraps at the maximum)
  // ProgBar at `percent` of its range, with `text` on it; Reset and Fill take the text away.
  virtual void ShowTransferProgress(int percent, const std::string& text) {
    (void)percent;
    (void)text;
  }
  virtual int DeviceIndex() const = 0;                             // -1: no selection
  virtual void SetDeviceIndex(int index) = 0;                      // -1 clears the selection
  virtual int IndexOfDevice(const std::string& symbol) const = 0;  // -1 when not listed
  virtual std::string DeviceText() const = 0;
  virtual std::string CheckSum() const { return {}; }
  // The boxes table: serials of the listed boxes, and of those ticked for the next run.
  virtual std::vector<std::string> ListedBoxes() const { return {}; }
  virtual std::vector<std::string> TickedBoxes() const { return {}; }
  virtual void SetBoxRun(const std::string& serial, const BoxRunView& run) {
    (void)serial;
    (void)run;
  }
  // Returns when nothing else is talking to the boxes (a listing of them), before a run.
  virtual void WaitForBoxes() {}
  virtual void SetProductionCounts(const ProductionCounts& counts) { (void)counts; }
};

// The bound of one voxwriter run over a chip of `chip_bytes` (0 or less: not known, the largest
// ROM of 24-bit addresses) that passes over the chip `passes` times (blank check and verify
// read it once, program writes it and reads it back). At a full-speed bus each 48-byte chunk
// takes a 1 ms report; the bound allows ten times that, plus 60 s for opening the box, its
// link test and the chip detection.
std::chrono::milliseconds WriterTimeLimit(int64_t chip_bytes, int passes);

inline constexpr const char* kDatFileOpenFilter = "eVOX DAT file ( *.dat )|*.dat";

class WriterPageLogic {
 public:
  // All references must outlive the object. `program_folder` has no trailing separator.
  WriterPageLogic(WriterView& view, Prompts& prompts, workbench::SystemSound& sound,
                  workbench::ToolRunner& runner, const DeviceCatalogue& devices,
                  const MessageCatalogue& messages, std::string program_folder);

  void B_LoadFileClick();
  // Load File with `path` as the file chosen, without the dialog (a DAT file just compiled).
  void LoadDatFile(const std::string& path);
  void B_BlankCheckClick();
  void B_ProgramClick();
  void B_VerifyClick();
  void ShowWriterResult(const std::string& operation, int32_t result);

  // FamilyOfSection of DeviceSectionOf of the device list's text ("_Nzz42"), or empty text.
  std::string SelectedFamily() const;

  // Where chip operations are logged (empty logs nothing); the day's counts are read from it.
  void SetProductionLogPath(std::string path);
  int ChipsPassed() const { return counts_.passed_since_load; }
  int ChipsFailed() const { return counts_.failed_since_load; }
  const ProductionCounts& Counts() const { return counts_; }

 private:
  // The first steps of Load File: controls off, page emptied, "Loading file...", old report gone.
  void BeginLoad();
  // Runs `function` on every ticked box (two or more listed); `file_too` puts the loaded file on
  // the line.
  void RunOnBoxes(const std::string& operation, const std::string& function,
                  const std::string& busy_text, bool file_too, int passes);
  // The serial of the one listed box, or empty text.
  std::string SingleBoxSerial() const;
  // Logs the operation, counts a Program and returns why it failed (empty for a pass).
  std::string LogChipOperation(const std::string& serial, const std::string& operation,
                               const WriterRunEnding& ending,
                               std::chrono::system_clock::time_point started,
                               std::chrono::steady_clock::duration took);
  void RunWriterFunction(const std::string& operation, const std::string& function,
                         const std::string& busy_text);
  WriterRunEnding RunWriter(workbench::ToolCommand& command, int passes);
  // Runs one writer command on the single box, logs it and shows its outcome.
  void RunOnSingleBox(const std::string& operation, workbench::ToolCommand& command, int passes);
  // The device of the loaded DAT file, or empty text.
  std::string LoadedDevice() const;
  void ShowCounts();
  // `status_prefix` goes before every status text it shows.
  void LoadChosenFile(const std::string& path, const std::string& status_prefix = {});
  // A loaded DAT file that was written again since (a new compile) is loaded again, with its
  // new checksum and a status line saying so; true when that happened.
  bool ReloadIfChanged();

  WriterView& view_;
  Prompts& prompts_;
  workbench::SystemSound& sound_;
  workbench::ToolRunner& runner_;
  const DeviceCatalogue& devices_;
  const MessageCatalogue& messages_;
  std::string program_folder_;
  // Size and modification time of the loaded file when it was loaded.
  std::string loaded_stamp_;
  std::string production_log_path_;
  ProductionCounts counts_;
  int counted_day_ = 0;  // the local day the day's counts are of
};

}  // namespace workbench
