// The Writer page: its controls with their names, texts and tips. Loading a
// DAT file and running the writer tool attach to the buttons' clicked signals;
// until then the page only lists the writer devices. With two or more writer boxes attached a
// table of them takes the lower part of the status panel; with one or none the page is unchanged.
#pragma once

#include <vector>

#include <QColor>
#include <QStringList>
#include <QWidget>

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

struct WriterBoxRow {
  QString serial;
  QString firmware;
  QString chip;
  bool busy = false;  // another program holds the box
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
  // Lists `rows` in the table, shown only for two or more. A serial listed before keeps its tick
  // and its last run, and its firmware and chip when the new row does not know them; a new one
  // comes ticked. A box that is gone but has a verdict keeps its row (not tickable, "not
  // attached") until the next run begins.
  void ListBoxes(const std::vector<WriterBoxRow>& rows);
  // The attached boxes' serials (rows kept for gone boxes are not among them).
  QStringList ListedBoxes() const;
  QStringList TickedBoxes() const;
  // `verdict` is the outcome in the page's words ("ProgramPassed!"), shown in the State column,
  // with PASS or FAIL in the Verdict column; empty while the run goes on. `chip`, when not
  // empty, replaces the Chip column.
  void SetBoxRun(const QString& serial, const QString& state, int progress, const QString& verdict,
                 const QColor& colour, bool passed, const QString& reason, const QString& chip);
  // Shown from the first counted chip on, and whenever the table is.
  void SetProductionCounts(int passed, int failed, int passed_today, int failed_today);
  // The line under the status: why the last run failed.
  void SetReason(const QString& text);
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
  QProgressBar* ProgBar = nullptr;
  QLabel* P_Tip = nullptr;
  QTableWidget* TB_Boxes = nullptr;
  QLabel* L_Counts = nullptr;
  QLabel* L_Reason = nullptr;
  QPushButton* B_CheckFirmware = nullptr;  // shown only while a box's update is declined

 private:
  void ArrangeForBoxes(bool several);
  bool IsGone(int row) const;
  void ForgetGoneBoxes();
  int RowOf(const QString& serial) const;
  void SetTicksEditable(bool editable);
  Qt::ItemFlags TickFlags(const QString& serial) const;

  QGroupBox* status_frame_ = nullptr;
  bool counted_ = false;
  bool ticks_editable_ = true;
};

}  // namespace workbench
