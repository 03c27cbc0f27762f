#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "core/device_catalogue.h"
#include "pipeline/compile_pipeline.h"
#include "toolio/file_identity.h"
#include "toolio/replacing_file.h"
#include "toolrunner/blocking_tool_runner.h"
#include "toolrunner/cancel_flag.h"

namespace workbench {

CompilePipeline::CompilePipeline(const DeviceCatalogue& devices, const MessageCatalogue& messages,
                                 BlockingToolRunner& runner, std::string program_folder,
                                 std::string work_folder)
    : devices_(devices), messages_(messages), runner_(runner),
      program_folder_(std::move(program_folder)),
      work_folder_(work_folder.empty() ? program_folder_ : std::move(work_folder)) {}

std::chrono::milliseconds CompileToolTimeLimit(int64_t rom_bytes) {
  constexpr int64_t kLargestRom = int64_t{1} << 24;
  // Sizes are clamped to 16 MiB, so the limit stays bounded: a 1 MiB ROM gives 120 + 128 = 248
  // seconds, an unknown size 120 + 2048 = 2168 seconds.
  const int64_t bytes = rom_bytes > 0 ? std::min(rom_bytes, kLargestRom) : kLargestRom;
  return std::chrono::seconds(120 + bytes / 8192);
}

std::string CompilePipeline::ToolPath(const std::string& name) const {
  return ToolProgramPath(program_folder_, name);
}

std::string CompilePipeline::TempPath(const std::string& name) const {
  return work_folder_ + "temp/" + name;
}

int32_t CompilePipeline::RunScriptCompiler() {
  ToolCommand command;
  command.AddQuotedPath(ToolPath("qv7gen"));
  command.AddQuotedPath(TempPath("Script.txt"));
  command.AddQuotedPath(TempPath("Script.qv7"));
  command.SetTimeLimit(CompileToolTimeLimit(rom_bytes_));
  command.SetCancelFlag(cancel_);
  return runner_.RunAndWait(command);
}

int32_t CompilePipeline::RunImageLinker() {
  std::error_code ignored;
  // CompileFailureText quotes the last line of this log, so an earlier run's log must not survive
  // a linker that ends before writing its own.
  std::filesystem::remove(TempPath("VoxGen.log"), ignored);
  ToolCommand command;
  command.AddQuotedPath(ToolPath("voxgen"));
  command.AddQuotedPath(TempPath("result.lns"));
  command.AddQuotedPath(TempPath("VoxGen.log"));
  command.AddWord("+w", false);
  command.SetTimeLimit(CompileToolTimeLimit(rom_bytes_));
  command.SetCancelFlag(cancel_);
  return runner_.RunAndWait(command);
}

bool CompileControl::Cancelled() const { return cancel != nullptr && cancel->Cancelled(); }

int CompileProgressValue(const CompileProgress& where) {
  constexpr int kSteps = 5;
  constexpr int kStepShare = kCompileProgressRange / kSteps;
  // Counted from 0 at kScriptFiles, so kNone becomes -1 and yields 0. kImageLinker is 3 and starts
  // at 600; voice 1 of 7 in the first step gives 200 * 1 / 7 = 28.
  const int step = static_cast<int>(where.step) - static_cast<int>(CompileStep::kScriptFiles);
  if (step < 0 || step >= kSteps)
    return 0;
  const int within = where.voices > 0 && where.voice >= 0 && where.voice <= where.voices
                         ? static_cast<int>(int64_t{kStepShare} * where.voice / where.voices)
                         : 0;
  return step * kStepShare + within;
}

std::string CompileProgressText(const CompileProgress& where) {
  static constexpr const char* kSteps[] = {"writing the voice script", "encoding the voices",
                                           "writing the link script", "linking the image",
                                           "checking the image and writing the setup log"};
  const int step = static_cast<int>(where.step) - static_cast<int>(CompileStep::kScriptFiles);
  if (step < 0 || step >= 5)
    return {};
  std::string text = "Step " + std::to_string(step + 1) + " of 5: ";
  if (where.step == CompileStep::kScriptFiles && where.voices > 0)
    return text + "converting voice " + std::to_string(where.voice + 1) + " of " +
           std::to_string(where.voices);
  return text + kSteps[step];
}

// `before_` describes the entry itself, which may be a link, while `before_file_` describes the
// file reached through it; the two differ only for a symbolic link.
DatFileGuard::DatFileGuard(std::string dat_path)
    : path_(std::move(dat_path)), before_(toolio::EntryAt(path_)),
      before_file_(toolio::FileAt(path_)) {}

DatFileGuard::~DatFileGuard() {
  // Only the extra name goes; a file that still has its own name keeps its contents.
  if (!kept_.empty())
    unlink(kept_.c_str());
}

void DatFileGuard::KeepForCancel() {
  // Set before the checks below, because RestoreAfterCancel must also act when there was no older
  // file to keep.
  linked_ = true;
  if (!kept_.empty() || !before_file_ || !before_file_->regular)
    return;
  // The second name is made beside the resolved file, so it lies in the same folder and the later
  // rename replaces the file itself, not a link leading to it.
  const std::filesystem::path target = toolio::ResolvedPath(path_);
  const std::string prefix = (target.parent_path() / ("." + target.filename().string())).string() +
                             ".kept-" + std::to_string(getpid()) + "-";
  for (int n = 0; n < 100; ++n) {
    const std::string name = prefix + std::to_string(n);
    if (link(target.c_str(), name.c_str()) == 0) {
      kept_ = name;
      kept_target_ = target.string();
      return;
    }
    // Only a name already taken is worth another number; on other errors `kept_` stays empty and a
    // cancel falls back to removing the linker's image.
    if (errno != EEXIST)
      return;
  }
}

void DatFileGuard::NoteWritten() { written_ = toolio::FileAt(path_); }

void DatFileGuard::RestoreAfterCancel() {
  if (!linked_)
    return;  // nothing was written yet
  const std::optional<toolio::FileIdentity> now = toolio::FileAt(path_);
  if (now && before_file_ && now->SameFileAs(*before_file_))
    return;  // the linker did not get as far as replacing it
  if (!kept_.empty()) {
    // The very file of before, under its name again (a rename over the linker's image).
    const std::optional<toolio::FileIdentity> kept = toolio::FileAt(kept_);
    // The identity is compared again because the second name could have been given to another file
    // meanwhile. `before_file_` is set here, since KeepForCancel fills `kept_` only when it is.
    if (kept && kept->SameFileAs(*before_file_) &&
        std::rename(kept_.c_str(), kept_target_.c_str()) == 0) {
      // The rename used up the second name, so the destructor must not unlink it.
      kept_.clear();
      return;
    }
  }
  // No older file to put back: an image this run's linker wrote goes, as after a failure.
  if (now && now->regular) {
    // A linker that was stopped never reached NoteWritten, so the file found now is recorded as
    // written to let RemoveAfterFailure accept it.
    written_ = now;
    RemoveAfterFailure();
  }
}

void DatFileGuard::RemoveAfterFailure() const {
  // The path is looked at afresh and compared by identity, so a file that has since taken the name
  // without being either known one is left alone.
  const auto is_ours = [this](const toolio::FileIdentity& now) {
    return now.regular && ((before_ && before_->regular && now.SameFileAs(*before_)) ||
                           (written_ && now.SameFileAs(*written_)));
  };
  const std::optional<toolio::FileIdentity> entry = toolio::EntryAt(path_);
  if (!entry)
    return;
  std::error_code ignored;
  if (!entry->symbolic_link) {
    if (is_ours(*entry))
      std::filesystem::remove(path_, ignored);
    return;
  }
  // A link stays; the image the linker wrote through it goes.
  const std::optional<toolio::FileIdentity> target = toolio::FileAt(path_);
  if (target && written_ && target->regular && target->SameFileAs(*written_))
    std::filesystem::remove(toolio::ResolvedPath(path_), ignored);
}

CompileOutcome CompilePipeline::Run(const CompileSelection& selection, const std::string& dat_path,
                                    const std::function<int32_t()>& write_script_files,
                                    const CompileControl& control) {
  // Must come before the steps, as each tool run derives its time limit from this size.
  rom_bytes_ = devices_.DeviceSizeOf(devices_.DeviceSectionOf(selection.device_symbol));
  // The tool runs of this compile end when it is cancelled; other runs (the Writer page's image
  // check) never see its flag.
  cancel_ = control.cancel;
  // Holds a reference to `cancel_`, so the pipeline's own pointer is cleared on every way out,
  // including an exception.
  struct ClearOnReturn {
    const CancelFlag*& flag;
    ~ClearOnReturn() { flag = nullptr; }
  } clear_on_return{cancel_};
  std::string checksum;
  const std::pair<CompileStep, std::function<int32_t()>> steps[] = {
      {CompileStep::kScriptFiles, write_script_files},
      {CompileStep::kScriptCompiler, [this] { return RunScriptCompiler(); }},
      {CompileStep::kLinkScript, [&] { return WriteLinkScript(selection, dat_path); }},
      {CompileStep::kImageLinker, [this] { return RunImageLinker(); }},
      {CompileStep::kSetupLog,
       [&] { return WriteSetupLog(selection.device_symbol, dat_path, &checksum); }},
  };
  DatFileGuard dat_file(dat_path);
  const auto cancelled = [&dat_file](CompileStep step, int32_t result) {
    dat_file.RestoreAfterCancel();
    return CompileOutcome{result, step, {}, true};
  };
  for (const auto& [step, run] : steps) {
    if (control.Cancelled())
      return cancelled(step, -1);
    control.Report({step, 0, 0});
    // The progress callback may itself raise the cancel, so the flag is read again before the step
    // starts.
    if (control.Cancelled())
      return cancelled(step, -1);
    // Has to precede the linker, which may replace the older file as it runs.
    if (step == CompileStep::kImageLinker)
      dat_file.KeepForCancel();
    // An empty step function, possible for `write_script_files`, counts as a failure with -1.
    const int32_t result = run ? run() : -1;
    if (result == 0) {
      // From here a failing setup log step can recognise and remove the new image.
      if (step == CompileStep::kImageLinker)
        dat_file.NoteWritten();
      continue;
    }
    // A step that failed because it was stopped is a cancel, not a failure.
    if (control.Cancelled())
      return cancelled(step, result);
    dat_file.RemoveAfterFailure();
    return {result, step, {}};
  }
  return {0, CompileStep::kNone, checksum};
}

}  // namespace workbench
