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

  // The boxes table's columns.
  enum BoxColumn { kBoxSerial, kBoxFirmware, kBoxChip, kBoxState, kBoxProgress, kBoxVerdict };
  // Lists `rows` in the table, shown only for two or more. A serial listed before keeps its tick
  // and its last run; a new one comes ticked.
  void ListBoxes(const std::vector<WriterBoxRow>& rows);
  QStringList ListedBoxes() const;
  QStringList TickedBoxes() const;
  void SetBoxRun(const QString& serial, const QString& state, int progress, const QString& verdict,
                 const QColor& colour);
  // Shown from the first counted chip on, and whenever the table is.
  void SetProductionCounts(int passed, int failed);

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
