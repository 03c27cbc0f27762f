/*
 * Turns the course of one compile into message boxes, a save dialog and sounds. RunCompileClick
 * builds a reporter for a single click and hands it to RunCompile together with the job and the
 * pipeline. The reporter holds references to its helpers and keeps no record between calls; the
 * one result it leaves in the job is the output path.
 */
#include "pipeline/compile_click.h"

#include <filesystem>
#include <system_error>

#include "core/message_catalogue.h"

namespace workbench {

void CompileClickReporter::Refused(CompileEnd reason, const std::string& text) {
  // A problem known beforehand goes through Failed() with an empty outcome, so it gets the same
  // error box and sound as a failed step.
  if (reason == CompileEnd::kProblem) {
    Failed(messages_.MessageText("Msg008"), {}, text);
    return;
  }
  // Other reasons, such as a cancelled save dialog, end without a box.
  if (reason != CompileEnd::kNoGroupEntry)
    return;
  prompts_.ShowMessage(text, "Warning!", PromptIcon::kInformation, PromptButtons::kOk);
}

void CompileClickReporter::Warn(const std::string& text) {
  prompts_.ShowMessage(text, "Warning!", PromptIcon::kInformation, PromptButtons::kOk);
}

CompileEnd CompileClickReporter::ChooseOutput(CompileJob& job) {
  const std::optional<std::string> chosen =
      prompts_.ChooseFileToSave(kDatFileFilter, ".dat", suggested_name_);
  if (!chosen || chosen->empty())
    return CompileEnd::kSaveCancelled;
  std::error_code ignored;
  if (std::filesystem::exists(*chosen, ignored) &&
      prompts_.ShowMessage(ReplaceQuestionText(job.Settings().catalogue, *chosen), "Warning!",
                           PromptIcon::kInformation, PromptButtons::kYesNo) != PromptAnswer::kYes)
    return CompileEnd::kReplaceDeclined;
  // Set only after both questions are passed; on either early return the job keeps the path it
  // had.
  job.output_path = *chosen;
  return CompileEnd::kSucceeded;
}

void CompileClickReporter::Failed(const std::string& text, const CompileOutcome&,
                                  const std::string& reason) {
  prompts_.ShowMessage(text + "\n" + reason, "Error!", PromptIcon::kError, PromptButtons::kOk);
  sound_.Play(SystemSoundAlias::kSystemHand);
}

void CompileClickReporter::Succeeded(const CompileJob&) {
  sound_.Play(SystemSoundAlias::kSystemDefault);
}

CompileResult RunCompileClick(CompileJob& job, CompilePipeline& pipeline, Prompts& prompts,
                              SystemSound& sound, const std::string& suggested_name) {
  CompileClickReporter reporter(prompts, sound, pipeline.Messages(), suggested_name);
  return RunCompile(job, pipeline, reporter);
}

}  // namespace workbench
