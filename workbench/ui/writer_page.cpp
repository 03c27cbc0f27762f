#include "ui/writer_page.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "core/device_catalogue.h"
#include "core/message_catalogue.h"
#include "ui/status_tips.h"
#include "ui/widget_helpers.h"

namespace workbench {
namespace {

QGroupBox* MakeFrame(const QString& title, QWidget* parent, const QRect& geometry) {
  auto* frame = new QGroupBox(title, parent);
  frame->setGeometry(geometry);
  return frame;
}

}  // namespace

WriterPage::WriterPage(QWidget* parent) : QWidget(parent) {
  setObjectName("Writer");
  QGroupBox* file = MakeFrame(" File ", this, {8, 6, 774, 52});
  L_FileName = new QLabel(file);
  L_FileName->setObjectName("L_FileName");
  L_FileName->setGeometry(10, 20, 754, 24);

  QGroupBox* information = MakeFrame(" Information ", this, {8, 64, 250, 150});
  new QLabel("Device", information);
  information->findChild<QLabel*>()->setGeometry(12, 22, 120, 18);
  CB_Wrt_Device = new QComboBox(information);
  CB_Wrt_Device->setObjectName("CB_Wrt_Device");
  CB_Wrt_Device->setGeometry(12, 42, 226, 24);
  auto* checksum_label = new QLabel("CheckSum", information);
  checksum_label->setGeometry(12, 76, 120, 18);
  LE_CheckSum = new QLineEdit(information);
  LE_CheckSum->setObjectName("LE_CheckSum");
  LE_CheckSum->setReadOnly(true);
  LE_CheckSum->setGeometry(12, 96, 226, 24);

  B_LoadFile = MakeButton("B_LoadFile", "Load File", this, {8, 224, 250, 36});
  B_BlankCheck = MakeButton("B_BlankCheck", "Blank Check", this, {8, 268, 250, 36});
  B_Program = MakeButton("B_Program", "Program", this, {8, 312, 250, 36});
  B_Verify = MakeButton("B_Verify", "Verify", this, {8, 356, 250, 36});

  QGroupBox* status = MakeFrame(" Status ", this, {268, 64, 514, 416});
  L_Status = new QLabel(status);
  L_Status->setObjectName("L_Status");
  L_Status->setGeometry(12, 22, 490, 382);
  L_Status->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  L_Status->setWordWrap(true);

  ProgBar = new QProgressBar(this);
  ProgBar->setObjectName("ProgBar");
  ProgBar->setGeometry(8, 488, 600, 26);
  ProgBar->setValue(0);
  ProgBar->setTextVisible(false);
  P_Tip = new QLabel(this);
  P_Tip->setObjectName("P_Tip");
  P_Tip->setGeometry(616, 488, 166, 26);
  P_Tip->setFrameShape(QFrame::StyledPanel);
  P_Tip->setAlignment(Qt::AlignCenter);
  QFont bold = P_Tip->font();
  bold.setBold(true);
  P_Tip->setFont(bold);
}

void WriterPage::LoadDevices(const DeviceCatalogue& devices) {
  CB_Wrt_Device->clear();
  for (const DeviceEntry& entry : devices.Entries()) {
    CB_Wrt_Device->addItem(QString::fromStdString(entry.symbol));
  }
  if (CB_Wrt_Device->count() > 0) CB_Wrt_Device->setCurrentIndex(0);
}

void WriterPage::RegisterTips(StatusTips& tips, const MessageCatalogue& catalogue) const {
  auto tip = [&](QWidget* control, const char* entry) { tips.Register(control, catalogue, entry); };
  tip(CB_Wrt_Device, "Tip005");
  tip(B_LoadFile, "Tip020");
  tip(B_BlankCheck, "Tip021");
  tip(B_Program, "Tip022");
  tip(B_Verify, "Tip023");
}

void WriterPage::DisableWriterControls() {
  for (QWidget* control : {static_cast<QWidget*>(CB_Wrt_Device), static_cast<QWidget*>(B_LoadFile),
                           static_cast<QWidget*>(B_BlankCheck), static_cast<QWidget*>(B_Program),
                           static_cast<QWidget*>(B_Verify)}) {
    control->setEnabled(false);
  }
}

void WriterPage::EnableWriterControls() {
  for (QWidget* control : {static_cast<QWidget*>(CB_Wrt_Device), static_cast<QWidget*>(B_LoadFile),
                           static_cast<QWidget*>(B_BlankCheck), static_cast<QWidget*>(B_Program),
                           static_cast<QWidget*>(B_Verify)}) {
    control->setEnabled(true);
  }
}

}  // namespace workbench
