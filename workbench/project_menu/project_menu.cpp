#include "project_menu/project_menu.h"

#include <filesystem>

#include <QAbstractItemModel>
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QUndoStack>

#include "core/prompts.h"
#include "project_file/project_file.h"
#include "ui/compiler_page.h"
#include "ui/file_drops.h"
#include "ui/main_window.h"
#include "ui/project_edits.h"
#include "ui/user_settings.h"

namespace workbench {

namespace {

namespace fs = std::filesystem;

// Reading, writing and clearing the list share this key; a new name would leave stored lists
// behind unread.
constexpr const char* kRecentKey = "RecentProjects";

std::string FolderOf(const std::string& path) {
  if (path.empty())
    return {};
  return fs::path(path).parent_path().string();
}

}  // namespace

ProjectMenu::ProjectMenu(MainWindow& window, Prompts& prompts, std::string recent_store)
    : QObject(&window), window_(window), prompts_(prompts), recent_store_(std::move(recent_store)) {
  QMenu* file = window.menuBar()->addMenu("&File");
  file->setObjectName("MM_File");
  const auto add = [&](const char* name, const QString& text, QKeySequence keys, auto slot) {
    QAction* action = file->addAction(text);
    action->setObjectName(name);
    action->setShortcut(keys);
    connect(action, &QAction::triggered, this, slot);
  };
  add("MMB_New", "&New", QKeySequence::New, [this] { NewProject(); });
  add("MMB_Open", "&Open...", QKeySequence::Open, [this] { OpenProject(); });
  recent_menu_ = file->addMenu("Open &Recent");
  recent_menu_->setObjectName("MM_Recent");
  file->addSeparator();
  add("MMB_Save", "&Save", QKeySequence::Save, [this] { SaveProject(); });
  // Spelled out: not every platform theme binds Save As and Quit.
  add("MMB_SaveAs", "Save &As...", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S),
      [this] { SaveProjectAs(); });
  file->addSeparator();
  add("MMB_Quit", "&Quit", QKeySequence(Qt::CTRL | Qt::Key_Q), [this] { window_.close(); });
  // Comes after the File menu to stand to its right, and before the height below is read, so that
  // the hint covers both menus.
  AddEditMenu();
  // The pages keep their size; the menu bar goes on top of them.
  const int menu_height = window.menuBar()->sizeHint().height();
  window.setMinimumSize(window.minimumWidth(), window.minimumHeight() + menu_height);
  window.resize(window.width(), window.height() + menu_height);

  RebuildRecentMenu();
  // Edits, undo and redo change the title through this signal. It fires when the clean state
  // flips, so code that changes path_ has to call UpdateCaption itself.
  connect(&Stack(), &QUndoStack::cleanChanged, this, &ProjectMenu::UpdateCaption);
  window.installEventFilter(this);
  new FileDropTarget(&window, {}, [this](const std::vector<std::string>& files) {
    OpenDroppedProject(DroppedProject(files));
  });
  UpdateCaption();
}

// The undo stack is clean at the step last saved or opened (and after New): undoing an edit
// back to that step clears the mark again.
bool ProjectMenu::IsModified() const { return !Stack().isClean(); }

// The page selector's state doubles as the busy sign, so no separate flag has to be kept in step.
bool ProjectMenu::Idle() const { return window_.PageSelectorEnabled(); }

// An untouched new project shows the plain caption, an edited one "Untitled* - caption". After
// /a/song.vvp is opened the title is "song.vvp - caption", with a "*" after the name while there
// are unsaved edits.
void ProjectMenu::UpdateCaption() {
  const std::string base = window_.Settings().WindowCaption();
  const bool modified = IsModified();
  if (path_.empty() && !modified) {
    window_.setWindowTitle(QString::fromStdString(base));
    return;
  }
  const std::string name = path_.empty() ? "Untitled" : fs::path(path_).filename().string();
  window_.setWindowTitle(QString::fromStdString(name + (modified ? "*" : "") + " - " + base));
}

// Returns true when the current project may be dropped: it is clean, or the user answered No.
// After Yes the result of the save decides, so a failed or cancelled save keeps the project.
// Cancel also ends in false.
bool ProjectMenu::MaySetAside() {
  if (!IsModified())
    return true;
  const std::string name = path_.empty() ? "Untitled" : fs::path(path_).filename().string();
  const PromptAnswer answer =
      prompts_.ShowMessage("The voice project \"" + name + "\" has unsaved changes. Save them?",
                           "Warning!", PromptIcon::kQuestion, PromptButtons::kYesNoCancel);
  if (answer == PromptAnswer::kNo)
    return true;
  if (answer == PromptAnswer::kYes)
    return SaveProject();
  return false;
}

bool ProjectMenu::NewProject() {
  if (!Idle() || !MaySetAside())
    return false;
  window_.Compiler()->ResetProject();
  path_.clear();
  UpdateCaption();
  return true;
}

bool ProjectMenu::OpenProject() {
  if (!Idle() || !MaySetAside())
    return false;
  const std::optional<std::string> path =
      prompts_.ChooseFileToOpen(std::string(kProjectFileFilter));
  if (!path || path->empty())
    return false;
  return OpenProjectFile(*path);
}

bool ProjectMenu::OpenDroppedProject(const std::string& path) {
  if (!Idle() || !MaySetAside())
    return false;
  return OpenProjectFile(path);
}

// Does not ask about unsaved changes; callers go through MaySetAside first. The page is touched
// after both parsing and restoring have succeeded, so a refused file leaves the current project as
// it was.
bool ProjectMenu::OpenProjectFile(const std::string& path) {
  if (!Idle())
    return false;
  // One normal form per path keeps the recent list free of doubles: /a/b/../song.vvp becomes
  // /a/song.vvp. Symbolic links are not resolved.
  const std::string absolute = fs::absolute(path).lexically_normal().string();
  const auto refuse = [&](const ProjectError& error) {
    prompts_.ShowMessage("Cannot open " + absolute + "\n" + error.Text(), "Error!",
                         PromptIcon::kError, PromptButtons::kOk);
    return false;
  };
  const ParsedProject parsed = ReadProjectFile(absolute);
  if (!parsed.document) {
    // A file that is gone leaves the recent list, while one that exists but cannot be read or
    // parsed stays there.
    if (!fs::exists(absolute))
      ForgetRecent(absolute);
    return refuse(parsed.error);
  }
  const WorkbenchSettings& settings = window_.Settings();
  RestoreResult result = RestoreProject(*parsed.document, settings.devices, settings.setup,
                                        settings.program_folder, FolderOf(absolute));
  if (!result.restored)
    return refuse(result.error);

  RestoredProject& restored = *result.restored;
  // Moves just the project out of the result; missing_paths is still needed below.
  window_.Compiler()->RestoreProject(restored.selection.device, restored.selection.trigger_mode,
                                     restored.selection.voice_output, std::move(restored.project));
  // Must follow the restore, so that the clean step is the project just opened and not the one it
  // replaced.
  MarkSaved(absolute);
  if (!restored.missing_paths.empty())
    prompts_.ShowMessage(MissingFilesMessage(restored.missing_paths), "Warning!",
                         PromptIcon::kWarning, PromptButtons::kOk);
  return true;
}

bool ProjectMenu::SaveProject() {
  if (!Idle())
    return false;
  if (path_.empty())
    return SaveProjectAs();
  return WriteTo(path_);
}

bool ProjectMenu::SaveProjectAs() {
  if (!Idle())
    return false;
  const std::optional<std::string> path = prompts_.ChooseFileToSave(
      std::string(kProjectFileFilter), std::string(kProjectExtension), {});
  if (!path || path->empty())
    return false;
  return WriteTo(fs::absolute(*path).lexically_normal().string());
}

// Wave paths are made relative to the folder of the target, so saving under another folder works
// them out anew. On failure path_ and the clean step stay untouched, and the project still counts
// as modified.
bool ProjectMenu::WriteTo(const std::string& path) {
  const ProjectSnapshot& values = window_.State().Values();
  const ProjectSelection selection{values.device, values.trigger_mode, values.voice_output};
  const std::string error =
      WriteProjectFile(path, DocumentOfProject(values.project, selection, FolderOf(path)));
  if (!error.empty()) {
    prompts_.ShowMessage("Cannot save the voice project: " + error, "Error!", PromptIcon::kError,
                         PromptButtons::kOk);
    return false;
  }
  MarkSaved(path);
  return true;
}

void ProjectMenu::MarkSaved(const std::string& path) {
  // On a plain save the argument refers to path_ itself, and this self-assignment changes nothing.
  path_ = path;
  Stack().setClean();
  RememberRecent(path);
  // Needed besides cleanChanged: saving a clean project under a new name changes the title but not
  // the clean state.
  UpdateCaption();
}

QStringList ProjectMenu::RecentProjects() const {
  return ReadUserSetting(QString::fromStdString(recent_store_), kRecentKey).toStringList();
}

void ProjectMenu::RememberRecent(const std::string& path) {
  QStringList recent = RecentProjects();
  recent.removeAll(QString::fromStdString(path));
  recent.prepend(QString::fromStdString(path));
  while (recent.size() > kRecentCount)
    recent.removeLast();
  WriteUserSetting(QString::fromStdString(recent_store_), kRecentKey, recent);
  RebuildRecentMenu();
}

void ProjectMenu::ForgetRecent(const std::string& path) {
  QStringList recent = RecentProjects();
  if (recent.removeAll(QString::fromStdString(path)) == 0)
    return;
  WriteUserSetting(QString::fromStdString(recent_store_), kRecentKey, recent);
  RebuildRecentMenu();
}

// Builds the menu from the stored list each time, so methods that change the list store it first
// and then call this. With an empty list, "Clear Recent" is left out and the submenu is disabled.
void ProjectMenu::RebuildRecentMenu() {
  recent_menu_->clear();
  const QStringList recent = RecentProjects();
  for (const QString& path : recent) {
    QAction* action = recent_menu_->addAction(path);
    connect(action, &QAction::triggered, this, [this, file = path.toStdString()] {
      if (MaySetAside())
        OpenProjectFile(file);
    });
  }
  if (!recent.isEmpty()) {
    recent_menu_->addSeparator();
    recent_menu_->addAction("Clear Recent", this, &ProjectMenu::ClearRecent)
        ->setObjectName("MMB_ClearRecent");
  }
  recent_menu_->setEnabled(!recent.isEmpty());
}

void ProjectMenu::ClearRecent() {
  WriteUserSetting(QString::fromStdString(recent_store_), kRecentKey, QVariant());
  RebuildRecentMenu();
}

// Catches each way of closing the window, including Quit, which calls close(). The question comes
// last in the condition, so other events do not raise it. Ignoring the event keeps the window
// open, and returning true keeps the event from the window's own handler. Answering Yes while the
// window is not idle also keeps it open, because SaveProject then returns false.
bool ProjectMenu::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &window_ && event->type() == QEvent::Close && !MaySetAside()) {
    event->ignore();
    return true;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace workbench
