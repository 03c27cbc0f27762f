// The start-up checks below the widgets (window Form2): the system files listed in
// bin/ChkList.ini by their 24-bit byte sums, then the writer firmware through bin/Update<FwVer>
// with "version" (and "update" when the user accepts the offer). The updater runs through the
// ToolRunner: Run() and FirmwareCheck() return at once and tell their `done` when the check has
// ended. The main window may be shown only when Run() passes; otherwise the view shows the
// reason and only Cancel is left.
//
// Contract:
// - setup.ini's System/SysChk off: nothing is checked and Run() passes.
// - System files: FileNo must be above 5; for File.1..File.<FileNo> in order, FilePath must be
//   set and ChkCode above 0; the file is the program folder, "bin" and FilePath ('\' read as
//   '/'), and its sum (all bytes, modulo 2^24) must equal ChkCode. The first failing entry
//   ends the check; with System/PrtSysFail on, a file that cannot be opened or whose sum differs
//   gets an "ERROR" box.
// - Firmware: FwVer empty fails at once with an empty label. A FwVer holding a path separator
//   or ".." would name a program outside bin/: it is treated as an updater that cannot start.
//   While the updater runs, a 200 ms timer shows the dot frames "..", "...", "." in the label.
// - Several writer boxes (the box lister names two or more): each box is checked in turn with
//   "--box SERIAL" in front of the updater's arguments, and the update is offered per box. The
//   check passes when every box passed; a failure's label names its box. With one box or none
//   the updater runs without "--box".
// - The updater runs with its progress channel: the offer names the box (its serial) and both
//   releases, the box's and the carried one; while the update runs the label shows the
//   percentage behind each dot frame (".. 35%"), and the update progress callback (the Writer
//   page's bar) is told it. A declined offer is not a failure of
//   the update: the label reads "Firmware not updated.", and UpdateDeclined() lets the window
//   offer to go on without the update.
// - Every failure: red reason (none for unusable check list entries besides "System Files
//   Missed!"), the "SYSTEMHAND" sound, Cancel enabled, window brought to the front.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QTimer>

namespace workbench {
class SystemSound;
class ToolRunner;
struct ToolRunEnd;
}  // namespace workbench

namespace kitfiles {
class IniFile;
}  // namespace kitfiles

namespace workbench {

using kitfiles::IniFile;
class MessageCatalogue;
class Prompts;

enum class LabelColour { kBlack, kBlue, kRed };

struct LabelText {
  std::string text;
  LabelColour colour = LabelColour::kRed;
  bool operator==(const LabelText&) const = default;
};

// What the checks change on the start-up window.
class StartupView {
 public:
  virtual ~StartupView() = default;
  virtual void SetSystemFileBox(bool enabled, bool checked) = 0;  // CB_Ini_SysFileChk
  virtual void SetSystemFileLabel(const LabelText& label) = 0;    // L_Ini_SysFileChk
  virtual void SetFirmwareBox(bool enabled, bool checked) = 0;    // CB_Ini_SysFirmChk
  virtual void SetFirmwareLabel(const LabelText& label) = 0;      // L_Ini_SysFirmChk
  virtual void SetFirmwareLabelColour(LabelColour colour) = 0;
  virtual void EnableCancel() = 0;  // B_Ini_Cancel
  virtual void BringToFront() = 0;
  // Lets the application handle pending window messages (between two system files).
  virtual void ProcessEvents() = 0;
};

// Label of the version query's result, and of the result after the update offer.
LabelText FirmwareVersionLabel(int32_t result);
LabelText FirmwareUpdateLabel(int32_t result);
// Whether a version query's result leads to the update offer (-6, -7, -8).
bool OffersFirmwareUpdate(int32_t result);

// For the update offer: what the version check found (`result`, Update's -6, -7 or -8) against
// the release this kit carries (`release`, the setting FwVer: "110" is V01.10), with the box's
// own release ("01.05", as its progress channel names it) when it is known.
std::string FirmwareDifference(int32_t result, const std::string& release,
                               const std::string& box_release = {});
// "110" (the setting FwVer) as the release Update names: "V01.10".
std::string ReleaseText(const std::string& release);
// The Writer page's words for a box whose update was declined: the box, both releases, and how
// to be offered the update again.
std::string FirmwareNotUpdatedText(const std::string& serial, const std::string& box_release,
                                   const std::string& release);

// The firmware check run again after the main window is shown (a box attached later, or
// "Check Firmware" on the Writer page), as the start-up window does it.
class FirmwareRecheck {
 public:
  virtual ~FirmwareRecheck() = default;
  virtual void RecheckFirmware(std::function<void(bool passed)> done) = 0;
  virtual bool UpdateDeclined() const = 0;
  // After a declined offer: the Writer page's words for it.
  virtual std::string NotUpdatedText() const = 0;
  // The check's result or reason, as its line shows it.
  virtual std::string FirmwareText() const = 0;
};

class StartupChecks {
 public:
  // All references must outlive the object. `program_folder` has no trailing separator;
  // `setup` is setup.ini, `check_list` bin/ChkList.ini.
  StartupChecks(StartupView& view, Prompts& prompts, workbench::SystemSound& sound,
                workbench::ToolRunner& runner, const IniFile& setup, const IniFile& check_list,
                const MessageCatalogue& messages, std::string program_folder);

  using Done = std::function<void(bool passed)>;
  // Steps 1 to 5; `done` is told whether the main window may be shown.
  void Run(Done done);

  bool SystemFileCheck();
  void FirmwareCheck(Done done);
  // The updater is running.
  bool Running() const { return running_; }
  // The serial numbers of the attached writer boxes; without a lister only "the" box is checked.
  void SetBoxLister(std::function<std::vector<std::string>()> lister) {
    box_lister_ = std::move(lister);
  }
  // After a failed Run(): the system files passed and the firmware check found no writer box,
  // so the workbench may go on without the writer.
  bool WriterMissing() const { return writer_missing_; }
  // After a failed check: the only failures were offers the user declined.
  bool UpdateDeclined() const { return update_declined_; }
  // The Writer page's words for the last declined box (FirmwareNotUpdatedText).
  const std::string& NotUpdatedText() const { return not_updated_text_; }
  // Told the percentage of a running firmware update, besides the view.
  void SetUpdateProgress(std::function<void(int percent)> progress) {
    update_progress_ = std::move(progress);
  }

 private:
  // `serial` empty: the updater picks the box. `then` gets the updater's result.
  void RunUpdater(const std::string& mode, const std::string& serial,
                  std::function<void(int32_t result)> then);
  void FirmwareCheckOfBox(const std::string& serial, Done done);
  // After the version query of `serial` gave `result`: the offer, and the update when taken.
  void OfferUpdate(const std::string& serial, int32_t result, Done done);
  // The boxes from `next` on, each in turn, then the verdict over all.
  void CheckBoxesFrom(size_t next);
  void ShowDots();
  std::string ReleaseName() const;
  void ShowFirmwareLabel(const LabelText& label);
  void Fail();

  StartupView& view_;
  Prompts& prompts_;
  workbench::SystemSound& sound_;
  workbench::ToolRunner& runner_;
  const IniFile& setup_;
  const IniFile& check_list_;
  const MessageCatalogue& messages_;
  std::string program_folder_;
  int dot_frame_ = 0;
  bool writer_missing_ = false;
  std::function<std::vector<std::string>()> box_lister_;
  LabelText last_label_;
  bool update_declined_ = false;
  std::string not_updated_text_;
  std::function<void(int percent)> update_progress_;
  // What the last updater run's channel said: the box's serial and its application's release.
  std::string channel_box_;
  std::string channel_release_;
  int update_percent_ = -1;  // of the running download; -1 while none runs
  bool running_ = false;
  QTimer dots_;
  // The boxes of a check of several, and how it stands.
  std::vector<std::string> serials_;
  std::optional<LabelText> first_failure_;
  bool all_missing_ = true;
  bool only_declined_ = true;
  Done boxes_done_;
};

}  // namespace workbench
