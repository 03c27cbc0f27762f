// The start-up window Form2: a borderless white 370 x 172 window centred on the screen with the
// logo, the two check lines and Cancel. Its first showing runs StartupChecks once; it emits
// passed() (and closes) when the main window may be shown, or stays with Cancel enabled, which
// emits cancelled() and closes. When only the writer box is missing it also offers
// "Continue without writer" (B_Ini_NoWriter), which emits PassedWithoutWriter() and closes;
// while it waits so, it watches for a box, and when one is attached it runs the firmware check
// again by itself (passing emits Passed() as the first run would). When the user declined the
// offered update, the same button reads "Continue without update" and emits
// PassedWithoutUpdate(): the box works as it is, and the Writer page offers the check again.
// RecheckFirmware() runs the firmware check again, for a box attached after the main window was
// shown or asked for on the Writer page; a declined offer then closes the window at once. The
// checks run their tools through the ToolRunner: the calls return at once and the window tells
// of the end (CheckEnded, the recheck's `done`).
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <QWidget>

#include "startup/startup_checks.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace workbench {

class WriterBoxWatch;

class StartupWindow : public QWidget, public StartupView, public FirmwareRecheck {
  Q_OBJECT
 public:
  // The references must outlive the window. The system files are checked against
  // bin/ChkList.ini of `program_folder`.
  StartupWindow(Prompts& prompts, workbench::SystemSound& sound, workbench::ToolRunner& runner,
                const IniFile& setup, const MessageCatalogue& messages,
                const std::string& program_folder, QWidget* parent = nullptr);
  ~StartupWindow() override;

  // Runs the checks now unless they ran already (the first activation does this).
  void RunChecksOnce();
  // Shows the window and runs the firmware check alone; closes it on a pass, and `done` is told.
  void RecheckFirmware(std::function<void(bool passed)> done) override;
  // The firmware line's text: the check's result or reason.
  std::string FirmwareText() const override;
  // After a declined offer: the Writer page's words for it (box, both releases).
  std::string NotUpdatedText() const override { return checks_->NotUpdatedText(); }
  bool UpdateDeclined() const override { return checks_->UpdateDeclined(); }
  // Told the percentage of a running firmware update.
  void SetUpdateProgress(std::function<void(int percent)> progress) {
    checks_->SetUpdateProgress(std::move(progress));
  }
  // How often the waiting window looks for a box (once a second unless set).
  void SetWriterPollInterval(std::chrono::milliseconds interval);

  void SetSystemFileBox(bool enabled, bool checked) override;
  void SetSystemFileLabel(const LabelText& label) override;
  void SetFirmwareBox(bool enabled, bool checked) override;
  void SetFirmwareLabel(const LabelText& label) override;
  void SetFirmwareLabelColour(LabelColour colour) override;
  void EnableCancel() override;
  void BringToFront() override;
  void ProcessEvents() override;

 signals:
  // A run of the checks (the first, or one for a box attached while the window waits) has ended.
  void CheckEnded(bool passed);
  void Passed();
  void Cancelled();
  void PassedWithoutWriter();
  void PassedWithoutUpdate();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // The default button of the screen shown gets the focus.
  void FocusDefaultButton();
  void B_Ini_CancelClick();
  // Cancel and "Continue without writer" side by side, or Cancel alone; the watch for a box
  // runs while the offer stands.
  void OfferWithoutWriter(bool offer);
  // After a failed check: the offer to go on that fits it (no box, or a declined update).
  void OfferToGoOn();
  // A box came while the window waited: the firmware check again, as at the first run.
  void CheckAttachedBox();

  std::unique_ptr<IniFile> check_list_;
  std::unique_ptr<StartupChecks> checks_;
  std::unique_ptr<WriterBoxWatch> box_watch_;
  bool activated_ = false;
  bool recheck_ = false;

  QLabel* IM_Logo_ = nullptr;
  QGroupBox* GP_InitialList_ = nullptr;
  QCheckBox* CB_Ini_SysFileChk_ = nullptr;
  QLabel* L_Ini_SysFileChk_ = nullptr;
  QCheckBox* CB_Ini_SysFirmChk_ = nullptr;
  QLabel* L_Ini_SysFirmChk_ = nullptr;
  QPushButton* B_Ini_Cancel_ = nullptr;
  QPushButton* B_Ini_NoWriter_ = nullptr;
};

}  // namespace workbench
