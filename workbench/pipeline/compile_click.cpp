#include "pipeline/compile_click.h"

#include <filesystem>
#include <system_error>

#include "core/message_catalogue.h"
#include "toolio/file_identity.h"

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

bool CompileClickReporter::TakesRateConversion(const std::string& text,
                                               const std::string& question) {
  return prompts_.ShowMessage(text + "\n\n" + question, "Warning!", PromptIcon::kQuestion,
                              PromptButtons::kYesNo) == PromptAnswer::kYes;
}

std::string OutputOverInputText(const VoiceProject& project, const std::string& dat_path) {
  std::vector<std::string> voices;
  for (const VoiceItem& item : project.Items())
    if (!item.IsMute())
      voices.push_back(item.path);
  for (const std::string& output : {dat_path, SetupLogPath(dat_path)}) {
    const std::string* voice = toolio::InputAtOutput(output, voices);
    if (voice == nullptr)
      continue;
    const std::string which =
        *voice == output ? "a voice file" : "the voice file \"" + *voice + "\"";
    return "File \"" + output + "\" is " + which +
           " of this project. The DAT file and its setup log cannot be saved over a voice file.";
  }
  return {};
}

CompileEnd CompileClickReporter::ChooseOutput(CompileJob& job) {
  const std::optional<std::string> chosen =
      prompts_.ChooseFileToSave(kDatFileFilter, ".dat", suggested_name_);
  if (!chosen || chosen->empty())
    return CompileEnd::kSaveCancelled;
  if (const std::string refusal = OutputOverInputText(job.Project(), *chosen); !refusal.empty()) {
    prompts_.ShowMessage(refusal, "Error!", PromptIcon::kError, PromptButtons::kOk);
    return CompileEnd::kNoOutput;
  }
  std::error_code ignored;
  if (std::filesystem::exists(*chosen, ignored) &&
      prompts_.ShowMessage(ReplaceQuestionText(job.Settings().catalogue, *chosen), "Warning!",
                           PromptIcon::kInformation, PromptButtons::kYesNo) != PromptAnswer::kYes)
    return CompileEnd::kReplaceDeclined;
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
