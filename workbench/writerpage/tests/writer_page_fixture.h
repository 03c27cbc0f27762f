// The Writer page widget with its handlers attached, over a program folder, with scripted
// message boxes and dialogs, a recording system sound and a given tool runner.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "core/device_catalogue.h"
#include "core/ini_file.h"
#include "core/message_catalogue.h"
#include "core/system_sound.h"
#include "testing/test_support.h"
#include "testing/ui_test_support.h"
#include "toolrunner/tool_runner.h"
#include "ui/writer_page.h"
#include "writerpage/qt_writer_view.h"

namespace workbench::testing {

class RecordingSound : public workbench::SystemSound {
 public:
  void Play(workbench::SystemSoundAlias alias) override { played.push_back(alias); }
  std::vector<workbench::SystemSoundAlias> played;
};

class WriterPageHarness {
 public:
  // `program_folder` holds setup.ini; no trailing separator. `settle` lets the runs started end
  // (a fake runner answers them); without it the events are handled until the page is idle.
  WriterPageHarness(const std::string& program_folder, ToolRunner& runner,
                    std::function<void()> settle = {})
      : setup(program_folder + "/setup.ini"), settle_(std::move(settle)) {
    devices.Load(setup);
    page.LoadDevices(devices);
    view = std::make_unique<QtWriterView>(page, prompts, sound, runner, devices, messages,
                                          program_folder);
    // Tests never add to the user's production log; those about it name their own file.
    view->Logic().SetProductionLogPath("");
  }

  WriterPageLogic& Logic() { return view->Logic(); }
  // Clicks `button` and lets what it started end.
  void Click(QPushButton* button) {
    button->click();
    Settle();
  }
  // Load File with `path` chosen in the open dialog.
  void Load(const std::string& path) {
    prompts.files_to_open.push_back({path});
    Click(page.B_LoadFile);
  }
  void Settle() {
    if (settle_) {
      settle_();
      return;
    }
    bool idle = false;
    Logic().WhenIdle([&idle] { idle = true; });
    while (!idle)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  std::string Status() const { return page.L_Status->text().toStdString(); }
  std::string Verdict() const { return page.P_Tip->text().toStdString(); }
  QColor VerdictColour() const { return page.P_Tip->palette().color(QPalette::WindowText); }
  bool ControlsEnabled() const {
    return page.B_LoadFile->isEnabled() && page.B_BlankCheck->isEnabled() &&
           page.B_Program->isEnabled() && page.B_Verify->isEnabled() &&
           // The device list follows a loaded file.
           page.CB_Wrt_Device->isEnabled() == page.L_FileName->text().isEmpty();
  }

  // The application exists before the page is built.
  QApplication& application = Application();
  IniFile setup;
  DeviceCatalogue devices;
  MessageCatalogue messages;
  ScriptedPrompts prompts;
  RecordingSound sound;
  WriterPage page;
  std::unique_ptr<QtWriterView> view;

 private:
  std::function<void()> settle_;
};

}  // namespace workbench::testing
