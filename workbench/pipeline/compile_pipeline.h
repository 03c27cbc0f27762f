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
#include <string>

namespace workbench {

class DeviceCatalogue;
class MessageCatalogue;
class ToolRunner;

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
};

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

// The setup log beside a DAT file: the DAT path with its last four characters replaced by ".log".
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

class CompilePipeline {
 public:
  // `work_folder` (ends with '/') holds the `temp/` files of the runs; empty means the program
  // folder. A headless build gives each run its own, so two builds never share work files.
  // The catalogues must outlive the pipeline.
  CompilePipeline(const DeviceCatalogue& devices, const MessageCatalogue& messages,
                  ToolRunner& runner, std::string program_folder, std::string work_folder = {});

  int32_t RunScriptCompiler();
  int32_t WriteLinkScript(const CompileSelection& selection, const std::string& dat_path);
  int32_t RunImageLinker();
  int32_t WriteSetupLog(const std::string& device_symbol, const std::string& dat_path);
  // Runs voxchk on `dat_path` over `rom_size` (hexadecimal text; "NULL" fails at once).
  ImageCheck CheckImage(const std::string& dat_path, const std::string& rom_size);

  // Steps 1 to 5 in order (`write_script_files` is step 1), stopping at the first failure; on a
  // failure the DAT file is deleted (also an older file of that name that was to be replaced).
  CompileOutcome Run(const CompileSelection& selection, const std::string& dat_path,
                     const std::function<int32_t()>& write_script_files);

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
  ToolRunner& runner_;
  std::string program_folder_;
  std::string work_folder_;
  int64_t rom_bytes_ = 0;  // of the compile that runs; bounds its tool runs
};

}  // namespace workbench
