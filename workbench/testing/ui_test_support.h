// Helpers of the widget tests: one QApplication for the test program (the
// offscreen platform unless one is chosen), a fixture program folder with a
// main window, and access to the grids by their control names.
#pragma once

#include <memory>

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QTableView>

#include "testing/test_support.h"
#include "ui/compiler_page.h"
#include "ui/main_window.h"

namespace workbench::testing {

inline QApplication& Application() {
  static int argc = 1;
  static char name[] = "workbench_ui_test";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  // Never destroyed: Qt's own static objects (input devices) must not outlive it
  // at process exit.
  static QApplication* application = new QApplication(argc, argv);
  return *application;
}

class MainWindowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    Application();
    WriteProgramFolder(folder.Path());
    window = std::make_unique<MainWindow>(folder.Path(), prompts);
  }

  template <typename T>
  T* Find(const char* name) const {
    T* found = window->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  QAbstractItemModel* Grid(const char* name) const { return Find<QTableView>(name)->model(); }
  QString Cell(const char* grid, int row, int column) const {
    return Grid(grid)->index(row, column).data().toString();
  }
  void Trigger(const char* action) { Find<QAction>(action)->trigger(); }
  CompilerPage& Page() const { return *window->Compiler(); }

  // Adds WAV files through the "Wave" entry of the Add menu.
  void AddFiles(const std::vector<std::pair<std::string, uint32_t>>& files) {
    std::vector<std::string> paths;
    for (const auto& [name, size] : files) {
      WriteWave(folder.File(name), 8000, size);
      paths.push_back(folder.File(name));
    }
    prompts.files_to_open.push_back(paths);
    Trigger("PMB_Add");
  }

 public:  // the test bodies' own data
  ScratchFolder folder;
  ScriptedPrompts prompts;
  std::unique_ptr<MainWindow> window;
};

}  // namespace workbench::testing
