// "Compile" on the Compiler page, below the widgets: RunCompile with message boxes and sounds.
//
// No group entry -> Msg005 box; a problem known beforehand -> the failure box with it and the
// "SYSTEMHAND" sound; voices at rates the chip cannot play -> a question box naming them with
// the offer to convert them (Yes: taken); a loud PWM voice output -> speaker-current warning box;
// save dialog (cancel: stop); a voice file of the project (or its setup log would be one) -> an
// error box naming it, stop; an existing file -> the replace question (No: stop); failure -> the
// Msg008 "Compile failed!" box with a second line saying which step failed and why, and the
// "SYSTEMHAND" sound; success -> "SYSTEMDEFAULT". A project too
// large for the device shows nothing: the memory gauge keeps "Compile" off for it.
#pragma once

#include <string>
#include <utility>

#include "core/prompts.h"
#include "core/system_sound.h"
#include "pipeline/run_compile.h"

namespace workbench {

inline constexpr const char* kDatFileFilter = "DAT file(*.dat)|*.dat";

// Why the DAT file `dat_path` (or its setup log) would overwrite one of the project's voice
// files (the same file by device and inode); empty text when it would not.
std::string OutputOverInputText(const VoiceProject& project, const std::string& dat_path);

class CompileClickReporter : public CompileReporter {
 public:
  // Both must outlive the reporter. The save dialog offers `suggested_name` ("demo.dat").
  CompileClickReporter(Prompts& prompts, SystemSound& sound, const MessageCatalogue& messages,
                       std::string suggested_name = {})
      : prompts_(prompts), sound_(sound), messages_(messages),
        suggested_name_(std::move(suggested_name)) {}

  void Refused(CompileEnd reason, const std::string& text) override;
  void Warn(const std::string& text) override;
  bool TakesRateConversion(const std::string& text, const std::string& question) override;
  CompileEnd ChooseOutput(CompileJob& job) override;
  void Failed(const std::string& text, const CompileOutcome& outcome,
              const std::string& reason) override;
  void Succeeded(const CompileJob& job) override;

 private:
  Prompts& prompts_;
  SystemSound& sound_;
  const MessageCatalogue& messages_;
  std::string suggested_name_;
};

// The whole click over a job of the page's choices; the save dialog offers `suggested_name`.
CompileResult RunCompileClick(CompileJob& job, CompilePipeline& pipeline, Prompts& prompts,
                              SystemSound& sound, const std::string& suggested_name = {});

}  // namespace workbench
