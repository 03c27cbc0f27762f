/*
 * Takes a job through its checks, the choice of output and the pipeline run, and records how it
 * ended in one CompileResult. Each check returns early, so later steps can rely on the earlier
 * ones. The steps handed to the reporter capture local variables by reference, and the failure
 * branch reads the conversion error they leave there, so RunSteps must not return before they have
 * ended.
 */
#include "pipeline/run_compile.h"

#include "core/converted_voice.h"
#include "core/message_catalogue.h"
#include "core/project_editing.h"
#include "core/script_writer.h"

namespace workbench {

CompileSelection SelectionOf(const CompileJob& job) {
  return {job.Device(), job.CompressionIndex(), job.PackNumber(), job.VoiceOutput()};
}

CompileResult RunCompile(CompileJob& job, CompilePipeline& pipeline, CompileReporter& reporter) {
  CompileResult result;
  const MessageCatalogue& messages = pipeline.Messages();
  // The result starts out as kNoGroupEntry, so this branch need not set its end.
  if (!job.HasGroupEntry()) {
    reporter.Refused(CompileEnd::kNoGroupEntry, messages.MessageText("Msg005"));
    return result;
  }
  if (const std::string problem = VoiceFileProblems(job.Project()); !problem.empty()) {
    result.end = CompileEnd::kProblem;
    reporter.Refused(result.end, problem);
    return result;
  }
  const MemoryGaugeState memory = job.Memory();
  if (!memory.compile_enabled) {
    result.end = CompileEnd::kTooLarge;
    reporter.Refused(result.end, memory.label);
    return result;
  }
  if (job.NeedsSpeakerCurrentWarning())
    reporter.Warn(SpeakerCurrentWarningText(messages, job.DeviceSection()));
  // kSucceeded only means "go on" here. It stays in result.end while the pipeline runs, so every
  // later branch sets the end again.
  result.end = reporter.ChooseOutput(job);
  if (result.end != CompileEnd::kSucceeded)
    return result;
  result.dat_path = job.output_path;

  // The selection and script settings are taken once, so every step works from the same choices.
  const CompileSelection selection = SelectionOf(job);
  const ScriptSettings script = job.Script();
  std::string temp_folder = pipeline.TempPath("");
  // This removes exactly one character, so TempPath("") has to end with a single separator.
  temp_folder.pop_back();  // the script writer adds its own separator
  std::string conversion_error;
  result.outcome = reporter.RunSteps([&](const CompileControl& control) {
    return pipeline.Run(
        selection, result.dat_path,
        [&] {
          // Converted items first: the script names their canonical files, from the work
          // folder's cache when the source and settings are unchanged.
          const VoiceFiles files = PrepareVoiceFiles(
              job.Project(), temp_folder + "/" + std::string(kConvertedFolderName),
              [&control](int voice, int voices) {
                control.Report({CompileStep::kScriptFiles, voice, voices});
                return !control.Cancelled();
              });
          // A stopped conversion returns the same code as a failed one but leaves conversion_error
          // empty.
          if (files.stopped)
            return static_cast<int32_t>(kScriptConversionFailed);
          if (!files.error.empty()) {
            conversion_error = "Converting a voice failed: " + files.error;
            return static_cast<int32_t>(kScriptConversionFailed);
          }
          return static_cast<int32_t>(
              WriteScriptFiles(job.Project(), script, temp_folder, files.paths));
        },
        control);
  });
  // Cancelling is tested before the result, since a stopped conversion also returns a failure code
  // and would otherwise be reported as a failed compile.
  if (result.outcome.cancelled) {
    result.end = CompileEnd::kCancelled;
    reporter.Cancelled(result.dat_path);
    return result;
  }
  if (result.outcome.result != 0) {
    result.end = CompileEnd::kFailed;
    // The callback can return only a number to the pipeline, so the converter's own words travel
    // in conversion_error and take precedence over the general text.
    reporter.Failed(
        messages.MessageText("Msg008"), result.outcome,
        !conversion_error.empty()
            ? conversion_error
            : CompileFailureText(result.outcome, pipeline.TempPath(""), result.dat_path));
    return result;
  }
  result.end = CompileEnd::kSucceeded;
  reporter.Succeeded(job);
  return result;
}

}  // namespace workbench
