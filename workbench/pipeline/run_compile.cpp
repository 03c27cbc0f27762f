/*
 * Takes one job through its checks in a fixed order and, when none of them ends it, through the
 * pipeline. Each way out passes a CompileResult to `done`, which is where the caller learns the
 * end. The long part is handed to the reporter as two callbacks: the first prepares the voices and
 * runs the pipeline, the second turns the outcome into an end and a report. Both hold the same
 * StepInput, because RunCompile may return before they run.
 */
#include "pipeline/run_compile.h"

#include "core/converted_voice.h"
#include "core/message_catalogue.h"
#include "core/project_editing.h"
#include "core/script_writer.h"
#include "core/unplayable_rates.h"

namespace workbench {

// The values are matched by position, so their order must stay that of the fields in
// CompileSelection.
CompileSelection SelectionOf(const CompileJob& job) {
  return {job.Device(), job.CompressionIndex(), job.PackNumber(), job.VoiceOutput()};
}

void RunCompile(CompileJob& job, CompilePipeline& pipeline, CompileReporter& reporter,
                std::function<void(const CompileResult& result)> done) {
  CompileResult result;
  const MessageCatalogue& messages = pipeline.Messages();
  // `result.end` already starts as kNoGroupEntry, so this exit does not set it.
  if (!job.HasGroupEntry()) {
    reporter.Refused(CompileEnd::kNoGroupEntry, messages.MessageText("Msg005"));
    done(result);
    return;
  }
  if (const std::string problem = VoiceFileProblems(job.Project()); !problem.empty()) {
    result.end = CompileEnd::kProblem;
    reporter.Refused(result.end, problem);
    done(result);
    return;
  }
  if (const std::vector<UnplayableVoice> unplayable = FindUnplayableVoices(job.Project());
      !unplayable.empty()) {
    const std::string text = UnplayableVoicesText(job.Project(), unplayable);
    if (!reporter.TakesRateConversion(text, ConvertRatesQuestion(unplayable.size()))) {
      result.end = CompileEnd::kUnplayableRate;
      reporter.Refused(result.end, text);
      done(result);
      return;
    }
    // Taking the offer ends this compile whether or not the conversion works: the converted
    // project goes back in the result, and a failure is refused as kProblem with the converter's
    // text.
    std::string error;
    result.converted = ConvertToChipRates(job.Project(), unplayable, error);
    result.end = result.converted ? CompileEnd::kRatesConverted : CompileEnd::kProblem;
    if (!result.converted)
      reporter.Refused(result.end, error);
    done(result);
    return;
  }
  // Checked before the warning and the choice of output, so nobody is asked for a path for a
  // project that cannot fit.
  const MemoryGaugeState memory = job.Memory();
  if (!memory.compile_enabled) {
    result.end = CompileEnd::kTooLarge;
    reporter.Refused(result.end, memory.label);
    done(result);
    return;
  }
  if (job.NeedsSpeakerCurrentWarning())
    reporter.Warn(SpeakerCurrentWarningText(messages, job.DeviceSection()));
  // kSucceeded only means "go on" here; the second callback below overwrites it with the real end.
  result.end = reporter.ChooseOutput(job);
  if (result.end != CompileEnd::kSucceeded) {
    done(result);
    return;
  }
  result.dat_path = job.output_path;

  // What the steps work from, taken once so every step works from the same choices; shared
  // with the steps, which may run on another thread.
  struct StepInput {
    CompileSelection selection;
    ScriptSettings script;
    std::string temp_folder;
    std::string dat_path;
    // Written by the steps and read by the completion callback, which is why the steps must have
    // ended before that callback runs.
    std::string conversion_error;
  };
  auto input = std::make_shared<StepInput>();
  input->selection = SelectionOf(job);
  input->script = job.Script();
  input->temp_folder = pipeline.TempPath("");
  input->temp_folder.pop_back();  // the script writer adds its own separator
  input->dat_path = result.dat_path;
  reporter.RunSteps(
      [&job, &pipeline, input](const CompileControl& control) {
        return pipeline.Run(
            input->selection, input->dat_path,
            [&] {
              // Converted items first: the script names their canonical files, from the work
              // folder's cache when the source and settings are unchanged.
              const VoiceFiles files = PrepareVoiceFiles(
                  job.Project(), input->temp_folder + "/" + std::string(kConvertedFolderName),
                  [&control](int voice, int voices) {
                    // Progress is reported before each answer; returning false on a cancel makes
                    // the preparation stop with `files.stopped` set.
                    control.Report({CompileStep::kScriptFiles, voice, voices});
                    return !control.Cancelled();
                  });
              if (files.stopped)
                return static_cast<int32_t>(kScriptConversionFailed);
              if (!files.error.empty()) {
                input->conversion_error = "Converting a voice failed: " + files.error;
                return static_cast<int32_t>(kScriptConversionFailed);
              }
              return static_cast<int32_t>(
                  WriteScriptFiles(job.Project(), input->script, input->temp_folder, files.paths));
            },
            control);
      },
      [&job, &pipeline, &reporter, &messages, input, result,
       done = std::move(done)](const CompileOutcome& outcome) mutable {
        // `result` is this callback's own copy, taken when the steps were handed over, so it
        // already carries the DAT path.
        result.outcome = outcome;
        // Asked before the result code, since a stopped conversion returns the same non-zero code
        // as a failed one and would otherwise be reported as a failure.
        if (result.outcome.cancelled) {
          result.end = CompileEnd::kCancelled;
          reporter.Cancelled(result.dat_path);
          done(result);
          return;
        }
        if (result.outcome.result != 0) {
          result.end = CompileEnd::kFailed;
          reporter.Failed(
              messages.MessageText("Msg008"), result.outcome,
              !input->conversion_error.empty()
                  ? input->conversion_error
                  : CompileFailureText(result.outcome, pipeline.TempPath(""), result.dat_path));
          done(result);
          return;
        }
        result.end = CompileEnd::kSucceeded;
        reporter.Succeeded(job);
        done(result);
      });
}

CompileResult RunCompile(CompileJob& job, CompilePipeline& pipeline, CompileReporter& reporter) {
  CompileResult ended;
  // The callback writes to a local variable, so `done` must have run before this call returns.
  RunCompile(job, pipeline, reporter, [&ended](const CompileResult& result) { ended = result; });
  return ended;
}

}  // namespace workbench
