#include "writerpage/qt_writer_view.h"

#include "ui/writer_page.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

namespace workbench {

QtWriterView::QtWriterView(WriterPage& page, Prompts& prompts, workbench::SystemSound& sound,
                           workbench::ToolRunner& runner, const DeviceCatalogue& devices,
                           const MessageCatalogue& messages, const std::string& program_folder)
    : QObject(&page),
      page_(page),
      logic_(std::make_unique<WriterPageLogic>(*this, prompts, sound, runner, devices, messages,
                                               program_folder)) {
  connect(page_.B_LoadFile, &QPushButton::clicked, this, [this] { logic_->B_LoadFileClick(); });
  connect(page_.B_BlankCheck, &QPushButton::clicked, this, [this] { logic_->B_BlankCheckClick(); });
  connect(page_.B_Program, &QPushButton::clicked, this, [this] { logic_->B_ProgramClick(); });
  connect(page_.B_Verify, &QPushButton::clicked, this, [this] { logic_->B_VerifyClick(); });
}

QtWriterView::~QtWriterView() = default;

void QtWriterView::DisableWriterControls() { page_.DisableWriterControls(); }

void QtWriterView::EnableWriterControls() { page_.EnableWriterControls(); }

void QtWriterView::SetStatus(const std::string& text) {
  page_.L_Status->setText(QString::fromStdString(text));
}

std::string QtWriterView::FileName() const { return page_.L_FileName->text().toStdString(); }

void QtWriterView::SetFileName(const std::string& path) {
  page_.L_FileName->setText(QString::fromStdString(path));
}

void QtWriterView::SetCheckSum(const std::string& digits) {
  page_.LE_CheckSum->setText(QString::fromStdString(digits));
}

void QtWriterView::ClearVerdict() { page_.P_Tip->clear(); }

void QtWriterView::SetVerdict(const std::string& text, VerdictColour colour) {
  QPalette palette = page_.P_Tip->palette();
  palette.setColor(QPalette::WindowText, colour == VerdictColour::kBlue ? Qt::blue : Qt::red);
  page_.P_Tip->setPalette(palette);
  page_.P_Tip->setText(QString::fromStdString(text));
}

void QtWriterView::ResetProgress() { page_.ProgBar->setValue(page_.ProgBar->minimum()); }

void QtWriterView::FillProgress() { page_.ProgBar->setValue(page_.ProgBar->maximum()); }

void QtWriterView::AdvanceProgress() {
  QProgressBar& bar = *page_.ProgBar;
  bar.setValue(bar.value() >= bar.maximum() ? bar.minimum() : bar.value() + 1);
}

int QtWriterView::DeviceIndex() const { return page_.CB_Wrt_Device->currentIndex(); }

void QtWriterView::SetDeviceIndex(int index) { page_.CB_Wrt_Device->setCurrentIndex(index); }

int QtWriterView::IndexOfDevice(const std::string& symbol) const {
  return page_.CB_Wrt_Device->findText(QString::fromStdString(symbol), Qt::MatchFixedString |
                                                                           Qt::MatchCaseSensitive);
}

std::string QtWriterView::DeviceText() const {
  return page_.CB_Wrt_Device->currentText().toStdString();
}

}  // namespace workbench
