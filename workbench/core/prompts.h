// The one door through which the workbench asks the user something or hands
// something to the desktop: message boxes, file dialogs and the shell's
// "open". The widgets use a Qt implementation; tests answer with a script.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace workbench {

enum class PromptIcon { kInformation, kWarning, kError, kQuestion };
enum class PromptButtons { kOk, kOkCancel, kYesNo, kYesNoCancel };
enum class PromptAnswer { kOk, kCancel, kYes, kNo };

class Prompts {
 public:
  virtual ~Prompts() = default;

  // Modal message box; returns the button chosen (closing the box counts as
  // Cancel, or No when there is no Cancel).
  virtual PromptAnswer ShowMessage(const std::string& text, const std::string& caption,
                                   PromptIcon icon, PromptButtons buttons) = 0;
  // Open dialog allowing several files; empty when cancelled. `filter` uses the
  // "description|pattern" form, e.g. "wav file (*.wav)|*.wav".
  virtual std::vector<std::string> ChooseFilesToOpen(const std::string& filter) = 0;
  // Open dialog for one file; nullopt when cancelled.
  virtual std::optional<std::string> ChooseFileToOpen(const std::string& filter) = 0;
  // Save dialog; `default_extension` (".dat") is added to a name without one. The dialog offers
  // `suggested_name` (a file name without folder; empty: none).
  virtual std::optional<std::string> ChooseFileToSave(const std::string& filter,
                                                      const std::string& default_extension,
                                                      const std::string& suggested_name) = 0;
  // Hands a document or address (file path, http:, mailto:) to the desktop; false when no
  // program of the desktop took it.
  virtual bool OpenExternally(const std::string& url) = 0;
};

}  // namespace workbench
