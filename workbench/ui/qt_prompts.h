// Prompts through Qt: QMessageBox, QFileDialog and QDesktopServices, owned by
// a parent window (none for the boxes shown before the main window exists).
#pragma once

#include <functional>

#include <QPointer>
#include <QWidget>

#include "core/dialog_folders.h"
#include "core/prompts.h"

namespace workbench {

class QtPrompts : public Prompts {
 public:
  explicit QtPrompts(QWidget* owner = nullptr) : owner_(owner) {}
  void SetOwner(QWidget* owner) { owner_ = owner; }
  // The audio, project and DAT dialogs each remember the folder of the last file chosen in
  // them, kept in the INI file `store` between runs. Empty: no memory. Where each dialog opens:
  // core/dialog_folders.h.
  void SetFolderStore(const QString& store) { folder_store_ = store; }
  // The open project's file (empty while untitled), asked each time a dialog opens.
  void SetProjectPathSource(std::function<std::string()> source) {
    project_path_ = std::move(source);
  }

  PromptAnswer ShowMessage(const std::string& text, const std::string& caption, PromptIcon icon,
                           PromptButtons buttons) override;
  std::vector<std::string> ChooseFilesToOpen(const std::string& filter) override;
  std::optional<std::string> ChooseFileToOpen(const std::string& filter) override;
  std::optional<std::string> ChooseFileToSave(const std::string& filter,
                                              const std::string& default_extension,
                                              const std::string& suggested_name) override;
  bool OpenExternally(const std::string& url) override;

 private:
  // The folder a dialog of `filter` opens in; empty for the desktop's choice.
  QString FolderFor(const std::string& filter, DialogPurpose purpose) const;
  void RememberFolder(const std::string& filter, const QString& chosen_file);

  QPointer<QWidget> owner_;
  QString folder_store_;
  std::function<std::string()> project_path_;
};

// "description|patterns[|description|patterns...]" filter text (patterns separated by ';') in
// Qt's "description (patterns);;..." form.
QString QtFilterOf(const std::string& filter);

}  // namespace workbench
