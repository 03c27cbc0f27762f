// The Writer page: its controls with their names, texts and tips. Loading a
// DAT file and running the writer tool attach to the buttons' clicked signals;
// until then the page only lists the writer devices. With two or more writer boxes attached a
// table of them takes the lower part of the status panel; with one or none the page is unchanged.
#pragma once

#include <vector>

#include <QColor>
#include <QStringList>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QTableWidget;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace workbench {

class DeviceCatalogue;
class MessageCatalogue;
class StatusTips;

// One row of the boxes table as it is shown.
struct WriterBoxRow {
  QString serial;
  bool ticked = false;
  QString firmware;
  QString chip;
  bool busy = false;  // another program holds the box
  // Its run: what it does, then its outcome in the page's words ("ProgramPassed!") with PASS or
  // FAIL (`passed`) in the Verdict column; empty while the run goes on or when it had none.
  QString state;
  int progress = 0;
  QString verdict;
  QString word;  // the Verdict column's: "PASS", "FAIL", "SAME IMAGE", ...
  bool passed = false;
  QColor colour;
  QString reason;
};

class WriterPage : public QWidget {
  Q_OBJECT
 public:
  explicit WriterPage(QWidget* parent = nullptr);
  // Fills CB_Wrt_Device with the device symbols and selects the first.
  void LoadDevices(const DeviceCatalogue& devices);
  void RegisterTips(StatusTips& tips, const MessageCatalogue& catalogue) const;

  void DisableWriterControls();
  void EnableWriterControls();

  // The boxes table's columns. State: what the run does, then its outcome in the page's words
  // ("ProgramPassed!"); Verdict: a large PASS or FAIL; Reason: why a run failed.
  enum BoxColumn {
    kBoxSerial,
    kBoxFirmware,
    kBoxChip,
    kBoxState,
    kBoxProgress,
    kBoxVerdict,
    kBoxReason,
    kBoxColumns
  };
  // Shows `rows` in the table, in their order, shown only for two or more; rows of boxes not
  // among them go.
  void ShowBoxes(const std::vector<WriterBoxRow>& rows);
  // Updates the row of `row.serial`, if it is shown.
  void ShowBoxRun(const WriterBoxRow& row);
  // The counts of one span as they are shown.
  struct CountsShown {
    int passed = 0;
    int completed = 0;
    int failed = 0;
    int same_image = 0;
    int no_chip = 0;
  };
  // Shown from the first counted run on, and whenever the table is.
  void SetProductionCounts(const CountsShown& since_load, const CountsShown& today);
  // How a verdict looks; each differs from the others in its fill's lightness or its border,
  // not in hue alone.
  enum class VerdictLook { kGood, kSameImage, kBad, kNoChip };
  // The large verdict: `word` ("PASS") in its look, `reason` as its tip; empty word hides it.
  void ShowLargeVerdict(const QString& word, VerdictLook look, const QString& reason);
  // The line under the status: why the last run failed.
  void SetReason(const QString& text);
  // The line above the reason: why the production log is behind; empty text hides it.
  void SetLogProblem(const QString& text);
  // Shows B_CheckFirmware below the action buttons (after a declined firmware update), or hides
  // it.
  void OfferFirmwareCheck(bool offer);

  QPushButton* B_LoadFile = nullptr;
  QLabel* L_FileName = nullptr;
  QComboBox* CB_Wrt_Device = nullptr;
  QLineEdit* LE_CheckSum = nullptr;
  QLabel* L_Status = nullptr;
  QPushButton* B_BlankCheck = nullptr;
  QPushButton* B_Program = nullptr;
  QPushButton* B_Verify = nullptr;
  QCheckBox* CB_Auto = nullptr;  // stays usable while the other controls are off
  QProgressBar* ProgBar = nullptr;
  QLabel* P_Tip = nullptr;
  QTableWidget* TB_Boxes = nullptr;
  QLabel* L_Counts = nullptr;
  QLabel* L_Reason = nullptr;
  QLabel* L_Verdict = nullptr;
  QLabel* L_LogProblem = nullptr;
  QPushButton* B_CheckFirmware = nullptr;  // shown only while a box's update is declined

 signals:
  // The user ticked or unticked the box `serial`.
  void BoxTicked(const QString& serial, bool ticked);

 private:
  void ArrangeForBoxes(bool several);
  int RowOf(const QString& serial) const;
  void SetTicksEditable(bool editable);
  Qt::ItemFlags TickFlags(const QString& serial) const;

  QGroupBox* status_frame_ = nullptr;
  bool counted_ = false;
  bool ticks_editable_ = true;
};

}  // namespace workbench
