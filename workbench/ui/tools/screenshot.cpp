// workbench_screenshots FOLDER: saves the Compiler, Writer and About pages of a window with a
// small project as PNG files in FOLDER, for people to look at, and two of its message boxes (the
// question before group entries are dropped, the failure box of "Compile"). Offscreen unless
// QT_QPA_PLATFORM says otherwise. Exit code 0 when every picture was saved.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/project_editing.h"
#include "testing/test_support.h"
#include "ui/compiler_page.h"
#include "ui/main_window.h"
#include "ui/qt_prompts.h"

namespace {

using namespace workbench;

template <typename T>
T* Find(MainWindow& window, const char* name) {
  T* found = window.findChild<T*>(name);
  if (found == nullptr) std::fprintf(stderr, "no control %s\n", name);
  return found;
}

bool Save(MainWindow& window, const QString& path) {
  QApplication::processEvents();
  if (window.grab().save(path)) return true;
  std::fprintf(stderr, "cannot save %s\n", path.toLocal8Bit().constData());
  return false;
}

// Shows `message` in the workbench's real message box and saves that box as `file`.
bool SaveMessageBox(const testing::ShownMessage& message, const QString& file) {
  QtPrompts prompts;
  bool saved = false;
  QTimer::singleShot(300, [file, &saved] {
    QWidget* box = QApplication::activeModalWidget();
    if (box == nullptr)
      return;
    saved = box->grab().save(file);
    box->close();
  });
  prompts.ShowMessage(message.text, message.caption, message.icon, message.buttons);
  if (!saved)
    std::fprintf(stderr, "cannot save %s\n", file.toLocal8Bit().constData());
  return saved;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "Usage: workbench_screenshots FOLDER\n");
    return 1;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  const QString folder = QString::fromLocal8Bit(argv[1]);

  workbench::testing::ScratchFolder kit;
  workbench::testing::WriteProgramFolder(kit.Path());
  workbench::testing::ScriptedPrompts prompts;
  MainWindow window(kit.Path(), prompts);
  CompilerPage& page = *window.Compiler();

  std::vector<std::string> paths;
  for (const auto& [name, size] : std::vector<std::pair<std::string, uint32_t>>{
           {"hello_world_greeting.wav", 6000}, {"beep.wav", 800}, {"goodbye.wav", 4000}}) {
    workbench::testing::WriteWave(kit.File(name), 8000, size);
    paths.push_back(kit.File(name));
  }
  prompts.files_to_open.push_back(paths);
  Find<QAction>(window, "PMB_Add")->trigger();
  Find<QAction>(window, "PMB_AddMute")->trigger();
  Find<QPushButton>(window, "BT_MuteTimeSet")->click();
  page.SelectFileRow(1);
  Find<QPushButton>(window, "BT_EditFL")->click();
  page.SelectGroup(0);
  for (int row : {0, 3, 1}) {
    page.SelectFileRow(row);
    page.SG_FileListDblClick();
  }
  page.SelectGroupEntry(1);
  page.SG_GrpTabDblClick();
  page.SelectGroup(1);
  page.SelectFileRow(2);
  page.SG_FileListDblClick();
  window.show();

  bool saved = true;
  auto* pages = Find<QTabWidget>(window, "PC_PageSelect");
  const char* names[] = {"compiler", "writer", "about"};
  for (int index = 0; index < 3; ++index) {
    pages->setCurrentIndex(index);
    saved = Save(window, folder + "/" + names[index] + ".png") && saved;
  }
  page.SelectGroup(0);
  pages->setCurrentIndex(0);
  page.SG_GrpListDblClick();
  page.SelectFileRow(0);
  page.BT_EditFLClick();
  Find<QAction>(window, "PMB_AddMute")->trigger();
  saved = Save(window, folder + "/compiler_panels.png") && saved;

  // A trigger mode with fewer groups than one in use asks before dropping its entries.
  page.SelectGroup(6);
  page.SelectFileRow(0);
  page.SG_FileListDblClick();
  prompts.answers.push_back(PromptAnswer::kNo);
  const size_t shown = prompts.shown.size();
  Find<QComboBox>(window, "CB_TgMode")->setCurrentIndex(1);
  if (prompts.shown.size() > shown)
    saved = SaveMessageBox(prompts.shown.back(), folder + "/group_drop_question.png") && saved;
  else
    saved = false;

  // The box "Compile" shows for a voice file deleted after it was added.
  std::filesystem::remove(kit.File("beep.wav"));
  const testing::ShownMessage failure{"Compile failed!\n" + VoiceFileProblems(page.Project()),
                                      "Error!", PromptIcon::kError, PromptButtons::kOk};
  saved = SaveMessageBox(failure, folder + "/compile_failure.png") && saved;
  return saved ? 0 : 1;
}
