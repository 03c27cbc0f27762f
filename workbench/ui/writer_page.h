// The Writer page: its controls with their names, texts and tips. Loading a
// DAT file and running the writer tool attach to the buttons' clicked signals;
// until then the page only lists the writer devices.
#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace workbench {

class DeviceCatalogue;
class MessageCatalogue;
class StatusTips;

class WriterPage : public QWidget {
  Q_OBJECT
 public:
  explicit WriterPage(QWidget* parent = nullptr);
  // Fills CB_Wrt_Device with the device symbols and selects the first.
  void LoadDevices(const DeviceCatalogue& devices);
  void RegisterTips(StatusTips& tips, const MessageCatalogue& catalogue) const;

  void DisableWriterControls();
  void EnableWriterControls();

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
};

}  // namespace workbench
