// "Compile" on the Compiler page, below the widgets: the checks and questions before the
// pipeline runs, the pipeline, and the failure box and sounds after it.
//
// Order: disable "Compile" and the page selector; no group entry -> Msg005 box, stop; a problem
// known beforehand -> the failure box with it, stop; a loud PWM voice output -> speaker-current
// warning; save dialog (cancel: stop); an existing file -> the replace question (No: stop); the
// pipeline; failure -> the Msg008 "Compile failed!" box with a second line saying which step
// failed and why, and the "SYSTEMHAND" sound (the DAT file is deleted by the pipeline);
// success -> "SYSTEMDEFAULT".
// "Compile" and the page selector are enabled again in every case.
#ifndef KIT_WORKBENCH_PIPELINE_COMPILECLICK_H
#define KIT_WORKBENCH_PIPELINE_COMPILECLICK_H

#include "pipeline/CompilePipeline.h"

namespace workbench {
class Prompts;
}

namespace kit {

enum class SystemSoundAlias { kSystemDefault, kSystemHand };

// Plays a system sound asynchronously; silent where no audio device exists, never a failure.
class SystemSound {
 public:
  virtual ~SystemSound() = default;
  virtual void Play(SystemSoundAlias alias) = 0;
};

// What the Compile handler reads from and changes on the Compiler page.
class CompilerPage {
 public:
  virtual ~CompilerPage() = default;
  // "Compile" and the page selector together.
  virtual void SetCompileControlsEnabled(bool enabled) = 0;
  virtual bool AnyGroupHasEntry() const = 0;
  virtual CompileSelection Selection() const = 0;
  // Step 1: the voice script and table (0 or the script writer's failure code).
  virtual int32_t WriteScriptFiles() = 0;
  // What keeps the project from compiling that can be known before anything runs (voice files
  // that are missing, no longer 8-bit mono WAV files, or cannot go into a voice script); empty
  // when nothing does.
  virtual std::string CompileProblem() const { return {}; }
};

enum class CompileEnd { kNoGroupEntry, kSaveCancelled, kReplaceDeclined, kFailed, kSucceeded };

struct CompileClickResult {
  CompileEnd end = CompileEnd::kNoGroupEntry;
  std::string datPath;
  CompileOutcome outcome;
};

inline constexpr const char* kDatFileFilter = "DAT file(*.dat)|*.dat";

// The whole "Compile" click. The selection is taken once, after the warning, so every step of
// one compile works from the same choices.
CompileClickResult RunCompileClick(CompilerPage& page, workbench::Prompts& prompts,
                                   SystemSound& sound, CompilePipeline& pipeline,
                                   const CompileCatalogue& catalogue);

}  // namespace kit

#endif
