// workbench_screenshots FOLDER: saves the Compiler, Writer and About pages of a window with a
// small project as PNG files in FOLDER, for people to look at. Offscreen unless
// QT_QPA_PLATFORM says otherwise. Exit code 0 when every picture was saved.
#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTabWidget>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "testing/test_support.h"
#include "ui/compiler_page.h"
#include "ui/main_window.h"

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
  return saved ? 0 : 1;
}
