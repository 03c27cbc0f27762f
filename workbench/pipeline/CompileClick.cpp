/*
 * Takes one compile click from the page's state to a DAT file or to the point where it stopped.
 * RunCompileClick disables the controls, lets RunCompileSteps do the work and enables them again.
 * The steps first check the page, then ask the user for a path, and start the pipeline only once
 * that path is settled, so a cancelled click has run no tool.
 */
#include "pipeline/CompileClick.h"

#include "prompts.h"

#include <filesystem>
#include <system_error>

namespace kit {

namespace {

using workbench::PromptAnswer;
using workbench::PromptButtons;
using workbench::PromptIcon;

void ShowFailure(workbench::Prompts& prompts, SystemSound& sound, const CompileCatalogue& catalogue,
                 const std::string& reason) {
  prompts.ShowMessage(catalogue.MessageText("Msg008") + "\n" + reason, "Error!", PromptIcon::kError,
                      PromptButtons::kOk);
  sound.Play(SystemSoundAlias::kSystemHand);
}

CompileClickResult RunCompileSteps(CompilerPage& page, workbench::Prompts& prompts,
                                   SystemSound& sound, CompilePipeline& pipeline,
                                   const CompileCatalogue& catalogue) {
  CompileClickResult result;
  // Stopping here leaves result.end at its default, while the later stops each set their own
  // value.
  if (!page.AnyGroupHasEntry()) {
    prompts.ShowMessage(catalogue.MessageText("Msg005"), "Warning!", PromptIcon::kInformation,
                        PromptButtons::kOk);
    return result;
  }
  if (const std::string problem = page.CompileProblem(); !problem.empty()) {
    result.end = CompileEnd::kFailed;
    ShowFailure(prompts, sound, catalogue, problem);
    return result;
  }
  const CompileSelection selection = page.Selection();
  // This warning offers only OK and its answer is not looked at, so the click goes on either way.
  if (NeedsSpeakerCurrentWarning(selection.voiceOutput)) {
    const std::string section = catalogue.DeviceSectionOf(selection.deviceSymbol);
    prompts.ShowMessage(SpeakerCurrentWarningText(catalogue, section), "Warning!",
                        PromptIcon::kInformation, PromptButtons::kOk);
  }
  const std::optional<std::string> chosen = prompts.ChooseFileToSave(kDatFileFilter, ".dat");
  if (!chosen || chosen->empty()) {
    result.end = CompileEnd::kSaveCancelled;
    return result;
  }
  result.datPath = *chosen;
  // With an error_code, exists does not throw; a path that cannot be examined counts as absent and
  // no question is asked.
  std::error_code ignored;
  if (std::filesystem::exists(result.datPath, ignored) &&
      prompts.ShowMessage(ReplaceQuestionText(catalogue, result.datPath), "Warning!",
                          PromptIcon::kInformation, PromptButtons::kYesNo) != PromptAnswer::kYes) {
    result.end = CompileEnd::kReplaceDeclined;
    return result;
  }

  // Writing the script files is handed over as a callback, so it runs as the pipeline's first step
  // and its nonzero result is reported like a failed tool's.
  result.outcome = pipeline.Run(selection, result.datPath, [&] { return page.WriteScriptFiles(); });
  if (result.outcome.result != 0) {
    result.end = CompileEnd::kFailed;
    // TempPath("") yields the temp folder with its trailing slash, ready for CompileFailureText to
    // append file names.
    ShowFailure(prompts, sound, catalogue,
                CompileFailureText(result.outcome, pipeline.TempPath(""), result.datPath));
    return result;
  }
  result.end = CompileEnd::kSucceeded;
  sound.Play(SystemSoundAlias::kSystemDefault);
  return result;
}

}  // namespace

CompileClickResult RunCompileClick(CompilerPage& page, workbench::Prompts& prompts,
                                   SystemSound& sound, CompilePipeline& pipeline,
                                   const CompileCatalogue& catalogue) {
  page.SetCompileControlsEnabled(false);
  CompileClickResult result = RunCompileSteps(page, prompts, sound, pipeline, catalogue);
  page.SetCompileControlsEnabled(true);
  return result;
}

}  // namespace kit
