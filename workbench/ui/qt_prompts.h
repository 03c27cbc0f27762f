// Prompts through Qt: QMessageBox, QFileDialog and QDesktopServices, owned by
// a parent window (none for the boxes shown before the main window exists).
#pragma once

#include <QPointer>
#include <QWidget>

#include "core/prompts.h"

namespace workbench {

class QtPrompts : public Prompts {
 public:
  explicit QtPrompts(QWidget* owner = nullptr) : owner_(owner) {}
  void SetOwner(QWidget* owner) { owner_ = owner; }

  PromptAnswer ShowMessage(const std::string& text, const std::string& caption, PromptIcon icon,
                           PromptButtons buttons) override;
  std::vector<std::string> ChooseFilesToOpen(const std::string& filter) override;
  std::optional<std::string> ChooseFileToOpen(const std::string& filter) override;
  std::optional<std::string> ChooseFileToSave(const std::string& filter,
                                              const std::string& default_extension) override;
  bool OpenExternally(const std::string& url) override;

 private:
  QPointer<QWidget> owner_;
};

// "description|patterns[|description|patterns...]" filter text (patterns separated by ';') in
// Qt's "description (patterns);;..." form.
QString QtFilterOf(const std::string& filter);

}  // namespace workbench
