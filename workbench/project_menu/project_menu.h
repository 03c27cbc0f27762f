// The main window's File menu: New, Open..., Save, Save As..., the last few
// projects (which "Clear Recent" forgets) and Quit, over voice project files,
// and the Edit menu's Undo and Redo of the Compiler page's edits. The caption shows the project's
// name and a "*" while the page differs from the saved file; New, Open and
// closing the window ask first when there are unsaved changes (Yes saves, No
// discards, Cancel keeps everything as it is). All boxes and dialogs go
// through the prompts interface.
//
// "Unsaved" means: the project file the page would write now differs from the
// one last saved or opened, so undoing an edit clears the mark again. Saving
// marks the undo stack clean; New and Open start it empty. An
// untitled project that was never changed keeps the workbench's own caption.
// While a compile runs (page selector disabled) the menu does nothing.
#pragma once

#include <string>

#include <QObject>
#include <QStringList>

class QAction;
class QMenu;
class QUndoStack;

namespace workbench {

class MainWindow;
class Prompts;

class ProjectMenu : public QObject {
  Q_OBJECT
 public:
  static constexpr int kRecentCount = 5;

  // `recent_store` is the INI file that keeps the recent projects between
  // runs. The window, prompts and store must outlive the menu.
  ProjectMenu(MainWindow& window, Prompts& prompts, std::string recent_store);

  // Each returns true when it went through (false: cancelled, refused or failed).
  bool NewProject();
  bool OpenProject();
  bool OpenProjectFile(const std::string& path);
  // A project file dropped onto the window: asks about unsaved changes as Open does, then
  // opens it.
  bool OpenDroppedProject(const std::string& path);
  bool SaveProject();
  bool SaveProjectAs();

  bool IsModified() const;
  const std::string& ProjectPath() const { return path_; }
  QStringList RecentProjects() const;
  void ClearRecent();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::string CurrentText() const;
  std::string ProjectFolder() const;
  bool MaySetAside();
  bool WriteTo(const std::string& path);
  bool Idle() const;
  void MarkSaved(const std::string& path);
  void RememberRecent(const std::string& path);
  void ForgetRecent(const std::string& path);
  void RebuildRecentMenu();
  void UpdateCaption();
  void WatchPage();
  void AddEditMenu();
  QUndoStack& Stack() const;

  MainWindow& window_;
  Prompts& prompts_;
  std::string recent_store_;
  std::string path_;
  std::string saved_text_;
  QMenu* recent_menu_ = nullptr;
};

}  // namespace workbench
