// The compile pipeline below the widgets: the steps that turn the written voice script into a
// checked DAT file and its setup log, and the two image routines the Writer page shares.
//
// Paths: `program_folder` is the program folder and ends with '/'; `temp/` in it must exist (the
// workbench never creates folders). Tools are `bin/qv7gen`, `bin/voxgen`, `bin/voxchk` there.
// Text files are written with CR LF line ends; texts (paths included) go out as UTF-8 bytes.
//
// Result codes: every step returns 0 on success and a non-zero value on failure:
//   RunScriptCompiler, RunImageLinker: the tool runner's result (the tool's exit code, 97, 98).
//   WriteLinkScript: -1 no device section, -2 unknown compression format, -3 no pack number,
//     -5 temp/result.lns cannot be written, -6 no device size, -7 an Offset that is not a
//     hexadecimal number of at least 20 (hex) (the 32 parameter bytes lie below it),
//     -8 a path with a control character, which would break the link script's lines.
//   WriteSetupLog: -1 the setup log cannot be created or written whole (a full disk), or would
//     be the DAT file itself, -2 temp/Table.txt cannot be read, -3 the image check failed. The
//     log replaces its path only when it is whole: after any failure the path holds what it
//     held before.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "toolio/file_identity.h"

namespace workbench {

class CancelFlag;
class DeviceCatalogue;
class MessageCatalogue;
class BlockingToolRunner;

// The choices a compile works from (CompileJob::Selection()).
struct CompileSelection {
  std::string device_symbol;  // the device list's text
  int compression_index = 0;  // 0 "4-bit ADPCM", 1 "5-bit u-Law"
  std::string pack_number;    // "1", "2", "5", "8" or empty
  std::string voice_output;   // e.g. "VOUT[PWM] - Level 1", "COUT[DAC]"
};

// The pipeline steps, in the order a compile runs them.
enum class CompileStep {
  kNone,
  kScriptFiles,
  kScriptCompiler,
  kLinkScript,
  kImageLinker,
  kSetupLog
};

struct CompileOutcome {
  int32_t result = 0;
  CompileStep failed_step = CompileStep::kNone;
  std::string
      checksum;  // the image's four checksum digits, as the setup log has them; success only
  // Stopped by the user: `failed_step` is the step that was to run or was running. The DAT path
  // holds what it held before the compile (DatFileGuard::RestoreAfterCancel).
  bool cancelled = false;
};

// Where a running compile is: the step that starts now and, in the voice conversion of step 1,
// the voice it starts (`voice` of `voices`, from 0; both 0 elsewhere). Reported in order.
struct CompileProgress {
  CompileStep step = CompileStep::kNone;
  int voice = 0;
  int voices = 0;

  bool operator==(const CompileProgress&) const = default;
};

// How a compile is watched and stopped from outside: `progress` is called on the compiling
// thread; `cancel` may be raised from any thread. Both may be left empty.
struct CompileControl {
  std::function<void(const CompileProgress&)> progress;
  const CancelFlag* cancel = nullptr;

  void Report(const CompileProgress& where) const {
    if (progress)
      progress(where);
  }
  bool Cancelled() const;
};

// For a progress bar of kCompileProgressRange steps: how far the compile is when `where`
// starts (each step a fifth, the conversion's share split by voices), and the line shown
// beside the bar ("Step 1 of 5: converting voice 2 of 7").
inline constexpr int kCompileProgressRange = 1000;
int CompileProgressValue(const CompileProgress& where);
std::string CompileProgressText(const CompileProgress& where);

// The image check's answer: the four checksum digits, or the catalogue text of the failure.
struct ImageCheck {
  bool ok = false;
  std::string text;
};

// The bound of one run of qv7gen, voxgen or voxchk for a device of `rom_bytes` (0 or less: not
// known, the largest ROM of 24-bit addresses is assumed). Generous: 2 minutes plus 1 second per
// 8 KiB of ROM (a project that fits holds at most twice the ROM size in samples); a tool
// still running then is ended and the step fails.
std::chrono::milliseconds CompileToolTimeLimit(int64_t rom_bytes);

// The setup log beside a DAT file: the DAT path with its extension replaced by ".log"
// ("voice.dat" -> "voice.log"); a name without one gets ".log" appended ("out/ab" ->
// "out/ab.log").
std::string SetupLogPath(const std::string& dat_path);

// The chip family code in a DAT file's header text ("_Nzz10" ... "_Nzz341"), or empty text.
std::string ReadImageFamily(const std::string& dat_path);

// The speaker-current warning for a loud PWM output on the device section.
std::string SpeakerCurrentWarningText(const MessageCatalogue& messages, const std::string& section);

// The replace question for an existing DAT file.
std::string ReplaceQuestionText(const MessageCatalogue& messages, const std::string& dat_path);

// The line under "Compile failed!": which step failed and why, with the linker's own last log
// line, or "cannot create <file>" when the DAT file's folder does not exist. `temp_folder` is
// the run's temp/ folder, ending with '/'.
std::string CompileFailureText(const CompileOutcome& outcome, const std::string& temp_folder,
                               const std::string& dat_path);

// What a failed compile may remove at the DAT path: only a regular file, and only the one that
// was there when the compile began (the file it was to replace) or the one its linker wrote.
// A device, a pipe, a link or a file that appeared from elsewhere stays; through a link, only
// the image the linker wrote behind it goes.
//
// A cancelled compile removes nothing of the user's: before the linker runs, an older regular
// file at the path gets a second name (a hard link beside it, ".<name>.kept-<pid>-<n>"), so that
// when the linker has already replaced it, RestoreAfterCancel() puts the very same file back;
// the second name goes when the guard does. Where no link can be made (a file system without
// them), an image the linker wrote is removed and the older file is lost, as after a failure.
class DatFileGuard {
 public:
  // Notes what the path holds now, before anything is written.
  explicit DatFileGuard(std::string dat_path);
  ~DatFileGuard();
  DatFileGuard(const DatFileGuard&) = delete;
  DatFileGuard& operator=(const DatFileGuard&) = delete;

  // The linker is about to run: an older file at the path gets its second name.
  void KeepForCancel();
  // The linker has written the DAT file.
  void NoteWritten();
  void RemoveAfterFailure() const;
  // After a cancel: the path holds what it held when the guard was made, where the linker ran
  // (with the image it wrote gone) or not.
  void RestoreAfterCancel();

 private:
  std::string path_;
  std::optional<toolio::FileIdentity> before_;
  std::optional<toolio::FileIdentity> before_file_;  // behind a link too
  std::optional<toolio::FileIdentity> written_;
  std::string kept_;         // the older file's second name, while it has one
  std::string kept_target_;  // the name it is to get back
  bool linked_ = false;      // the linker has run (or was started)
};

class ToolCommand;

// The image check as two halves, for a caller that runs voxchk itself (the Writer page): the
// command, after emptying the report `report_path` (nothing when `rom_size` is "NULL"), and the
// check's answer from the tool's result and that report.
std::optional<ToolCommand> ImageCheckCommand(const std::string& program_folder,
                                             const std::string& report_path,
                                             const std::string& dat_path,
                                             const std::string& rom_size);
ImageCheck ImageCheckAnswer(const MessageCatalogue& messages, const std::string& report_path,
                            int32_t result);

class CompilePipeline {
 public:
  // `work_folder` (ends with '/') holds the `temp/` files of the runs; empty means the program
  // folder. A headless build gives each run its own, so two builds never share work files.
  // The catalogues must outlive the pipeline.
  CompilePipeline(const DeviceCatalogue& devices, const MessageCatalogue& messages,
                  BlockingToolRunner& runner, std::string program_folder,
                  std::string work_folder = {});

  int32_t RunScriptCompiler();
  int32_t WriteLinkScript(const CompileSelection& selection, const std::string& dat_path);
  int32_t RunImageLinker();
  // `checksum`, when given, gets the image's checksum digits of a log written whole.
  int32_t WriteSetupLog(const std::string& device_symbol, const std::string& dat_path,
                        std::string* checksum = nullptr);
  // Runs voxchk on `dat_path` over `rom_size` (hexadecimal text; "NULL" fails at once).
  ImageCheck CheckImage(const std::string& dat_path, const std::string& rom_size);

  // Steps 1 to 5 in order (`write_script_files` is step 1), stopping at the first failure; on a
  // failure the DAT file is deleted (also an older file of that name that was to be replaced)
  // as DatFileGuard allows. `control` hears of each step as it starts; a cancel is looked at
  // before each step and ends a running tool: the outcome is then `cancelled` and the DAT path
  // is left as it was (a cancel that comes once the last step has ended is too late).
  CompileOutcome Run(const CompileSelection& selection, const std::string& dat_path,
                     const std::function<int32_t()>& write_script_files,
                     const CompileControl& control = {});

  const std::string& ProgramFolder() const { return program_folder_; }
  // Moves the `temp/` files of the next runs into `work_folder` (ends with '/').
  void SetWorkFolder(std::string work_folder) { work_folder_ = std::move(work_folder); }
  const MessageCatalogue& Messages() const { return messages_; }
  // The `temp/` file `name` of this pipeline's runs.
  std::string TempPath(const std::string& name) const;

 private:
  std::string ToolPath(const std::string& name) const;

  const DeviceCatalogue& devices_;
  const MessageCatalogue& messages_;
  BlockingToolRunner& runner_;
  std::string program_folder_;
  std::string work_folder_;
  int64_t rom_bytes_ = 0;               // of the compile that runs; bounds its tool runs
  const CancelFlag* cancel_ = nullptr;  // of the compile that runs; ends its tool runs
};

}  // namespace workbench
