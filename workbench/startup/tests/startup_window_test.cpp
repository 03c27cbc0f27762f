// The start-up window under the offscreen platform: the system file check over a check list,
// and the firmware check through the kit's real Update against the box emulator.
#include "startup/startup_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

#include "core/ini_file.h"
#include "core/message_catalogue.h"
#include "core/system_sound.h"
#include "hidlink/writer_link.h"
#include "startup/writer_box_watch.h"
#include "testing/test_support.h"
#include "toolrunner/process_tool_runner.h"
#include "voxbox/voxbox_process.h"

namespace workbench {
namespace {

namespace fs = std::filesystem;

QApplication& Application() {
  static int argc = 1;
  static char name[] = "startup_tests";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication* application = new QApplication(argc, argv);
  return *application;
}

class RecordingSound : public workbench::SystemSound {
 public:
  void Play(workbench::SystemSoundAlias alias) override { played.push_back(alias); }
  std::vector<workbench::SystemSoundAlias> played;
};

const std::string kUpdater = std::string("Update") + KIT_FW_VER;

class StartupWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Application();
    fs::create_directories(folder_.File("bin"));
    WriteSetup("SysChk=1\r\nPrtSysFail=1\r\nFwVer=" + std::string(KIT_FW_VER) + "\r\n");
    WriteCheckList(6);
    if (fs::exists(fs::path(KIT_BIN_DIR) / kUpdater))
      fs::create_symlink(fs::path(KIT_BIN_DIR) / kUpdater, folder_.File("bin/" + kUpdater));
  }
  void TearDown() override { box_.Stop(); }

  void WriteSetup(const std::string& system) const {
    testing::WriteText(folder_.File("setup.ini"), "[System]\r\n" + system);
  }
  // `count` listed files bin/file<i>.bin of i + 1 bytes 0xFF each, with their right sums.
  void WriteCheckList(int count) const {
    std::string list = "[Info]\r\nFileNo=" + std::to_string(count) + "\r\n";
    for (int i = 1; i <= count; ++i) {
      const std::string name = "file" + std::to_string(i) + ".bin";
      testing::WriteText(folder_.File("bin/" + name),
                         std::string(static_cast<size_t>(i) + 1, '\xff'));
      list += "[File." + std::to_string(i) + "]\r\nFilePath=\\" + name +
              "\r\nChkCode=" + std::to_string((i + 1) * 255) + "\r\n";
    }
    testing::WriteText(folder_.File("bin/ChkList.ini"), list);
  }
  void ChangeCheckList(const std::string& from, const std::string& to) const {
    std::string list = testing::ReadText(folder_.File("bin/ChkList.ini"));
    list.replace(list.find(from), from.size(), to);
    testing::WriteText(folder_.File("bin/ChkList.ini"), list);
  }

  // Builds the window and runs its checks; true when it passed.
  bool RunChecks() {
    setup_ = IniFile(folder_.File("setup.ini"));
    window_ = std::make_unique<StartupWindow>(prompts_, sound_, runner_, setup_, messages_,
                                              folder_.Path());
    QSignalSpy passed(window_.get(), &StartupWindow::Passed);
    QSignalSpy ended(window_.get(), &StartupWindow::CheckEnded);
    window_->RunChecksOnce();
    if (ended.count() == 0) {
      EXPECT_TRUE(ended.wait(60000)) << "the checks did not end";
    }
    return passed.count() == 1;
  }
  // Runs the firmware check again, as the Writer page does; whether it passed.
  bool Recheck() {
    std::optional<bool> verdict;
    window_->RecheckFirmware([&verdict](bool passed) { verdict = passed; });
    while (!verdict)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return *verdict;
  }
  void StartBox(std::vector<std::string> arguments = {}) {
    ASSERT_TRUE(fs::exists(folder_.File("bin/" + kUpdater))) << "the updater is not built";
    ASSERT_TRUE(box_.Start(arguments));
  }

  template <typename T>
  T* Find(const char* name) const {
    T* found = window_->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  QString Label(const char* name) const { return Find<QLabel>(name)->text(); }
  QColor LabelColour(const char* name) const {
    return Find<QLabel>(name)->palette().color(QPalette::WindowText);
  }
  // The widget Tab moves to from `from`.
  static QWidget* NextTabStop(QWidget* from) {
    for (QWidget* next = from->nextInFocusChain(); next != from; next = next->nextInFocusChain())
      if ((next->focusPolicy() & Qt::TabFocus) && next->isEnabled() && !next->isHidden())
        return next;
    return from;
  }
  bool CancelEnabled() const { return Find<QPushButton>("B_Ini_Cancel")->isEnabled(); }

  testing::ScratchFolder folder_;
  testing::ScriptedPrompts prompts_;
  RecordingSound sound_;
  workbench::ProcessToolRunner runner_;
  IniFile setup_;
  MessageCatalogue messages_;
  std::unique_ptr<StartupWindow> window_;
  voxbox::testing::VoxboxProcess box_;
};

TEST_F(StartupWindowTest, SysChkOffShowsTheMainWindowWithoutChecking) {
  WriteSetup("SysChk=0\r\nFwVer=\r\n");
  fs::remove(folder_.File("bin/ChkList.ini"));
  EXPECT_TRUE(RunChecks());
  EXPECT_FALSE(Find<QCheckBox>("CB_Ini_SysFileChk")->isChecked());
  EXPECT_FALSE(Find<QCheckBox>("CB_Ini_SysFirmChk")->isChecked());
  EXPECT_TRUE(prompts_.shown.empty());
}

// Catches a check list of five or fewer entries that passes.
TEST_F(StartupWindowTest, FiveListedFilesAreTooFew) {
  WriteCheckList(5);
  EXPECT_FALSE(RunChecks());
  EXPECT_EQ(Label("L_Ini_SysFileChk"), "System Files Missed!");
  EXPECT_EQ(LabelColour("L_Ini_SysFileChk"), QColor(Qt::red));
  EXPECT_TRUE(CancelEnabled());
  // Cancel alone: it is the default and has the focus.
  EXPECT_TRUE(Find<QPushButton>("B_Ini_Cancel")->isDefault());
  EXPECT_EQ(window_->focusWidget(), Find<QPushButton>("B_Ini_Cancel"));
  EXPECT_EQ(sound_.played,
            std::vector<workbench::SystemSoundAlias>{workbench::SystemSoundAlias::kSystemHand});
  EXPECT_TRUE(prompts_.shown.empty());
  EXPECT_FALSE(Find<QCheckBox>("CB_Ini_SysFirmChk")->isChecked());
}

// An unusable entry fails without a box even with PrtSysFail on.
TEST_F(StartupWindowTest, EntryWithoutCodeFailsSilently) {
  ChangeCheckList("ChkCode=765", "ChkCode=0");
  EXPECT_FALSE(RunChecks());
  EXPECT_EQ(Label("L_Ini_SysFileChk"), "System Files Missed!");
  EXPECT_TRUE(prompts_.shown.empty());
}

// With PrtSysFail on, the first changed or missing file is named in an "ERROR" box.
TEST_F(StartupWindowTest, ChangedAndMissingFilesAreNamed) {
  testing::WriteText(folder_.File("bin/file2.bin"), std::string("\x01\x02\xff", 3));
  EXPECT_FALSE(RunChecks());
  ASSERT_EQ(prompts_.shown.size(), 1u);
  EXPECT_EQ(prompts_.shown[0].text, "File:        " + folder_.Path() +
                                        "/bin/file2.bin\nCode:    0x0002FD\nFileSum: 0x000102");
  EXPECT_EQ(prompts_.shown[0].caption, "ERROR");
  EXPECT_EQ(prompts_.shown[0].icon, PromptIcon::kError);

  prompts_.shown.clear();
  fs::remove(folder_.File("bin/file2.bin"));
  EXPECT_FALSE(RunChecks());
  ASSERT_EQ(prompts_.shown.size(), 1u);
  EXPECT_EQ(prompts_.shown[0].text, "System files missed: " + folder_.Path() + "/bin/file2.bin");
}

// Catches a reason cut off at the label's edge.
TEST_F(StartupWindowTest, EveryReasonFitsItsLabel) {
  WriteSetup("SysChk=0\r\n");
  RunChecks();
  for (const char* name : {"L_Ini_SysFileChk", "L_Ini_SysFirmChk"}) {
    const QLabel* label = Find<QLabel>(name);
    for (int32_t result : {-1, -4, -5, -6, -7, 97}) {
      for (const LabelText& text : {FirmwareVersionLabel(result), FirmwareUpdateLabel(result)}) {
        EXPECT_LE(label->fontMetrics().horizontalAdvance(QString::fromStdString(text.text)),
                  label->width())
            << name << ": " << text.text;
      }
    }
    EXPECT_LE(label->fontMetrics().horizontalAdvance("System Files Missed!"), label->width());
  }
  for (const char* name : {"CB_Ini_SysFileChk", "CB_Ini_SysFirmChk"}) {
    const QCheckBox* box = Find<QCheckBox>(name);
    EXPECT_LE(box->sizeHint().width(), box->width()) << name;
  }
}

TEST_F(StartupWindowTest, EmptyFwVerFailsTheFirmwareCheckWithoutText) {
  WriteSetup("SysChk=1\r\nFwVer=\r\n");
  EXPECT_FALSE(RunChecks());
  EXPECT_EQ(Label("L_Ini_SysFileChk"), "Done");
  EXPECT_EQ(LabelColour("L_Ini_SysFileChk"), QColor(Qt::blue));
  EXPECT_EQ(Label("L_Ini_SysFirmChk"), "");
  EXPECT_TRUE(CancelEnabled());
}

// A missing updater, and a FwVer that would name a program outside bin/, cannot start.
TEST_F(StartupWindowTest, UpdaterThatCannotStartIsFcsError4) {
  for (const std::string& release : {std::string("999"), std::string("/../../bin/true")}) {
    WriteSetup("SysChk=1\r\nFwVer=" + release + "\r\n");
    EXPECT_FALSE(RunChecks()) << release;
    EXPECT_EQ(Label("L_Ini_SysFirmChk"), "FCS error: 0004") << release;
    EXPECT_EQ(LabelColour("L_Ini_SysFirmChk"), QColor(Qt::red));
  }
}

TEST_F(StartupWindowTest, NoWriterBoxIsAConnectionFailure) {
  ASSERT_TRUE(fs::exists(folder_.File("bin/" + kUpdater))) << "the updater is not built";
  setenv("VOXBOX_SOCKET", folder_.File("no box.sock").c_str(), 1);
  EXPECT_FALSE(RunChecks());
  unsetenv("VOXBOX_SOCKET");
  EXPECT_EQ(Label("L_Ini_SysFirmChk"), "USB writer connection Failure!");
}

// Catches a workbench that cannot be used at all without a box: the start-up window offers to
// go on, and once a box is attached (the emulator's socket appears) the firmware check runs.
TEST_F(StartupWindowTest, WithoutBoxOffersToGoOnAndChecksTheBoxWhenItComes) {
  ASSERT_TRUE(fs::exists(folder_.File("bin/" + kUpdater))) << "the updater is not built";
  setenv("VOXBOX_SOCKET", folder_.File("no box.sock").c_str(), 1);
  EXPECT_FALSE(RunChecks());
  unsetenv("VOXBOX_SOCKET");
  auto* go_on = Find<QPushButton>("B_Ini_NoWriter");
  EXPECT_FALSE(go_on->isHidden());
  EXPECT_TRUE(CancelEnabled());
  // Enter goes on; Tab reaches Cancel only after going on, on this screen as on the other.
  auto* cancel = Find<QPushButton>("B_Ini_Cancel");
  EXPECT_TRUE(go_on->isDefault());
  EXPECT_FALSE(cancel->isDefault());
  EXPECT_EQ(window_->focusWidget(), go_on);
  EXPECT_EQ(NextTabStop(go_on), cancel);
  EXPECT_EQ(NextTabStop(cancel), go_on);
  QSignalSpy without(window_.get(), &StartupWindow::PassedWithoutWriter);
  QSignalSpy cancelled(window_.get(), &StartupWindow::Cancelled);
  go_on->click();
  EXPECT_EQ(without.count(), 1);
  EXPECT_EQ(cancelled.count(), 0);

  WriterBoxWatch watch(
      [] { return hidlink::WriterBoxAttached(KIT_BOX_VENDOR_ID, KIT_BOX_PRODUCT_ID); },
      std::chrono::milliseconds(10));
  QSignalSpy attached(&watch, &WriterBoxWatch::Attached);
  watch.Start();
  EXPECT_FALSE(attached.wait(100)) << "no box yet";
  StartBox();
  ASSERT_TRUE(attached.wait(10000));
  EXPECT_FALSE(watch.Watching());
  EXPECT_TRUE(Recheck());
  EXPECT_EQ(Label("L_Ini_SysFirmChk"), "Done");
}

// Catches a start-up window that waits for a click while a box is plugged in: with the box
// started after the window, the firmware check runs by itself and the main window may show.
TEST_F(StartupWindowTest, BoxAttachedWhileTheWindowWaitsIsCheckedAtOnce) {
  ASSERT_TRUE(fs::exists(folder_.File("bin/" + kUpdater))) << "the updater is not built";
  setenv("VOXBOX_SOCKET", folder_.File("no box.sock").c_str(), 1);
  EXPECT_FALSE(RunChecks());
  unsetenv("VOXBOX_SOCKET");
  window_->SetWriterPollInterval(std::chrono::milliseconds(10));
  EXPECT_EQ(Label("L_Ini_SysFirmChk"), "USB writer connection Failure!");
  QSignalSpy passed(window_.get(), &StartupWindow::Passed);
  EXPECT_FALSE(passed.wait(100)) << "no box yet";
  StartBox();
  ASSERT_TRUE(passed.wait(20000));
  EXPECT_EQ(passed.count(), 1);
  EXPECT_EQ(Label("L_Ini_SysFirmChk"), "Done");
  EXPECT_TRUE(Find<QPushButton>("B_Ini_NoWriter")->isHidden());
}

// Old firmware and the offer declined: not updated (a choice, not a failure). The offer names
// the box and both releases; the window offers to go on without the update, and the Writer page
// then offers the check again, which updates the box when accepted, with its percentage.
TEST_F(StartupWindowTest, DeclinedUpdateOffersToGoOnAndTheCheckAgain) {
  StartBox({"--app-version", "01.05", "--serial", "BOX-1"});
  prompts_.answers.push_back(PromptAnswer::kNo);
  EXPECT_FALSE(RunChecks());
  ASSERT_EQ(prompts_.shown.size(), 1u);
  EXPECT_EQ(prompts_.shown[0].text,
            "Writer box BOX-1:\nIncorrect writer firmware detected.  Update firmware now?\n\nThe "
            "box runs firmware V01.05, a release older than V01.10, the one this kit carries.");
  EXPECT_EQ(prompts_.shown[0].buttons, PromptButtons::kYesNo);
  EXPECT_EQ(Label("L_Ini_SysFirmChk"), "Firmware not updated.");
  EXPECT_EQ(LabelColour("L_Ini_SysFirmChk"), QColor(Qt::red));
  EXPECT_TRUE(CancelEnabled());
  EXPECT_TRUE(window_->UpdateDeclined());
  EXPECT_EQ(window_->NotUpdatedText(),
            "Firmware not updated: writer box BOX-1 runs firmware V01.05; this kit carries V01.10. "
            "\"Check Firmware\" offers the update again.");
  auto* go_on = Find<QPushButton>("B_Ini_NoWriter");
  EXPECT_FALSE(go_on->isHidden());
  EXPECT_EQ(go_on->text(), "Continue without update");
  QSignalSpy without_update(window_.get(), &StartupWindow::PassedWithoutUpdate);
  QSignalSpy without_writer(window_.get(), &StartupWindow::PassedWithoutWriter);
  go_on->click();
  EXPECT_EQ(without_update.count(), 1);
  EXPECT_EQ(without_writer.count(), 0);

  // Checked again from the Writer page and accepted: the box gets the carried release.
  std::vector<int> percentages;
  window_->SetUpdateProgress([&percentages](int percent) { percentages.push_back(percent); });
  prompts_.shown.clear();
  EXPECT_TRUE(Recheck()) << Label("L_Ini_SysFirmChk").toStdString();
  ASSERT_EQ(prompts_.shown.size(), 2u) << "the offer, then the warning before the update";
  EXPECT_EQ(Label("L_Ini_SysFirmChk"), "Done");
  ASSERT_FALSE(percentages.empty());
  EXPECT_TRUE(std::is_sorted(percentages.begin(), percentages.end()));
  EXPECT_EQ(percentages.back(), 100);
}

// Old firmware and the offer accepted: Update downloads its release, and the check passes.
TEST_F(StartupWindowTest, AcceptedUpdatePassesTheFirmwareCheck) {
  StartBox({"--app-version", "01.05"});
  EXPECT_TRUE(RunChecks()) << Label("L_Ini_SysFirmChk").toStdString();
  ASSERT_EQ(prompts_.shown.size(), 2u);
  EXPECT_EQ(prompts_.shown[1].text,
            "DO NOT disconnect USB cable during firmware update!\n"
            "Please click \"OK\" to start update.");
  EXPECT_EQ(prompts_.shown[1].icon, PromptIcon::kInformation);
  EXPECT_EQ(Label("L_Ini_SysFirmChk"), "Done");
  EXPECT_EQ(LabelColour("L_Ini_SysFirmChk"), QColor(Qt::blue));
  EXPECT_FALSE(CancelEnabled());
  EXPECT_TRUE(sound_.played.empty());
}

// Two boxes, the second with old firmware: each is checked by serial (without --box the updater
// would refuse both), and the update is offered for the old one alone, naming it.
TEST_F(StartupWindowTest, EachAttachedBoxIsCheckedAndOfferedTheUpdate) {
  voxbox::testing::VoxboxProcess second;
  StartBox({"--serial", "BOX-A"});
  ASSERT_TRUE(second.Start({"--serial", "BOX-B", "--app-version", "01.05"}));
  const std::string sockets = box_.SocketPath() + ":" + second.SocketPath();

  setenv("VOXBOX_SOCKET", sockets.c_str(), 1);
  prompts_.answers.push_back(PromptAnswer::kNo);
  EXPECT_FALSE(RunChecks());
  ASSERT_EQ(prompts_.shown.size(), 1u);
  EXPECT_EQ(
      prompts_.shown[0].text,
      "Writer box BOX-B:\nIncorrect writer firmware detected.  Update firmware now?\n\nThe box "
      "runs firmware V01.05, a release older than V01.10, the one this kit carries.");
  EXPECT_EQ(Label("L_Ini_SysFirmChk"), "BOX-B: Firmware not updated.");
  EXPECT_EQ(Find<QPushButton>("B_Ini_NoWriter")->text(), "Continue without update")
      << "boxes are attached; one was not updated by choice";
  EXPECT_FALSE(Find<QPushButton>("B_Ini_NoWriter")->isHidden());

  prompts_.shown.clear();
  EXPECT_TRUE(RunChecks()) << Label("L_Ini_SysFirmChk").toStdString();
  unsetenv("VOXBOX_SOCKET");
  ASSERT_EQ(prompts_.shown.size(), 2u) << "the offer, then the warning before the update";
  EXPECT_EQ(Label("L_Ini_SysFirmChk"), "Done");
  second.Stop();
}

}  // namespace
}  // namespace workbench
