// One compile from a job to a checked DAT file, shared by the Compile button and the command-line
// build. The checks, the speaker-current warning and the failure handling live here once; what
// the user sees of them (boxes and sounds, or console lines) is the reporter's business.
//
// Order: no group entry -> Refused(kNoGroupEntry, Msg005), stop; a problem known beforehand
// (voice files missing, no longer 8-bit mono WAV files, or unfit for a voice script) ->
// Refused(kProblem, what it is), stop; voices at a rate the chip cannot play ->
// TakesRateConversion(the lines naming them, the question): taken -> kRatesConverted with the
// project, them converted, in CompileResult::converted (the caller applies it and may compile
// again), else Refused(kUnplayableRate, the lines), stop;
// a project too large for the device -> Refused(kTooLarge,
// the gauge's label), stop; a loud PWM voice output -> Warn(the
// speaker-current warning); ChooseOutput (it settles job.output_path or ends the compile); the
// pipeline, whose step 1 converts the converted items into its work folder's temp/converted/
// cache and writes the voice script and table there; failure ->
// Failed(Msg008, outcome, which step failed and why, for a conversion the converter's line naming
// the file) (the pipeline has deleted the DAT file),
// success -> Succeeded(). The pipeline, the long part, runs through RunSteps(): the reporter may
// run it elsewhere (a worker thread) and hand its outcome back later on the calling thread,
// watch its progress and cancel it; a cancelled one -> Cancelled() (the DAT path is as it was).
// Every other call happens on the calling thread.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/compile_job.h"
#include "pipeline/compile_pipeline.h"

namespace workbench {

enum class CompileEnd {
  kNoGroupEntry,
  kProblem,
  kUnplayableRate,
  kRatesConverted,
  kTooLarge,
  kSaveCancelled,
  kReplaceDeclined,
  kNoOutput,
  kFailed,
  kSucceeded,
  kCancelled
};

struct CompileResult {
  CompileEnd end = CompileEnd::kNoGroupEntry;
  std::string dat_path;
  CompileOutcome outcome;
  std::optional<VoiceProject> converted;  // kRatesConverted: the job's project, converted
};

class CompileReporter {
 public:
  virtual ~CompileReporter() = default;
  // The job was refused before anything was written; `text` says why.
  virtual void Refused(CompileEnd reason, const std::string& text) = 0;
  virtual void Warn(const std::string& text) = 0;
  // Voices at rates the chip cannot play, one line each, and the question of the offer to
  // convert them (core/unplayable_rates.h): whether the user takes it. By default the offer is
  // not made.
  virtual bool TakesRateConversion(const std::string& text, const std::string& question) {
    (void)text;
    (void)question;
    return false;
  }
  // Settles job.output_path; anything but kSucceeded ends the compile with that end.
  virtual CompileEnd ChooseOutput(CompileJob& job) = 0;
  // `text` is the catalogue's Msg008, `reason` which step failed and why (CompileFailureText).
  virtual void Failed(const std::string& text, const CompileOutcome& outcome,
                      const std::string& reason) = 0;
  virtual void Succeeded(const CompileJob& job) = 0;

  // The pipeline's steps, to be run with a control of the reporter's.
  using Steps = std::function<CompileOutcome(const CompileControl& control)>;
  using StepsDone = std::function<void(const CompileOutcome& outcome)>;
  // Runs `steps` and hands their outcome to `done` once they have ended, on the calling thread.
  // By default they run here, at once, unwatched and not to be cancelled.
  virtual void RunSteps(Steps steps, StepsDone done) { done(steps({})); }
  // The user stopped the compile; `dat_path` holds what it held before.
  virtual void Cancelled(const std::string& dat_path) { (void)dat_path; }
};

// The choices of a job as the pipeline reads them.
CompileSelection SelectionOf(const CompileJob& job);

// `done` gets the result once the compile has ended; the job, pipeline and reporter must live
// until then.
void RunCompile(CompileJob& job, CompilePipeline& pipeline, CompileReporter& reporter,
                std::function<void(const CompileResult& result)> done);
// The same for a reporter that runs the steps at once (as the default RunSteps does).
CompileResult RunCompile(CompileJob& job, CompilePipeline& pipeline, CompileReporter& reporter);

}  // namespace workbench
