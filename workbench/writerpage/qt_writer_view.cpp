/*
 * Connects the Writer page's widgets to WriterPageLogic and keeps its list of attached boxes
 * current. Button clicks go to the logic, which calls back through the view's setters and getters.
 * A timer drives RefreshBoxes, which lists the serials at once and, for two or more boxes, starts
 * a worker thread whose result returns to the window's thread through a queued call. A joinable
 * listing_ marks a listing as under way and holds off further refreshes until FinishListing has
 * joined it.
 */
#include "writerpage/qt_writer_view.h"

#include <unistd.h>

#include <filesystem>

#include <QComboBox>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "hidlink/attached_boxes.h"
#include "ui/writer_page.h"
#include "writerpage/writer_boxes.h"

namespace workbench {

// The page becomes the QObject parent and so deletes the view. The logic receives *this while the
// view is still being built, which works because its constructor only stores the reference.
QtWriterView::QtWriterView(WriterPage& page, Prompts& prompts, workbench::SystemSound& sound,
                           workbench::ToolRunner& runner, const DeviceCatalogue& devices,
                           const MessageCatalogue& messages, const std::string& program_folder)
    : QObject(&page), page_(page),
      logic_(std::make_unique<WriterPageLogic>(*this, prompts, sound, runner, devices, messages,
                                               program_folder)),
      program_folder_(program_folder),
      box_serials_([] { return hidlink::ListBoxSerials(KIT_BOX_VENDOR_ID, KIT_BOX_PRODUCT_ID); }) {
  box_poll_.setInterval(2000);
  connect(&box_poll_, &QTimer::timeout, this, [this] {
    if (page_.isVisible())
      RefreshBoxes();
  });
  box_poll_.start();
  connect(page_.B_LoadFile, &QPushButton::clicked, this, [this] { logic_->B_LoadFileClick(); });
  connect(page_.B_BlankCheck, &QPushButton::clicked, this, [this] { logic_->B_BlankCheckClick(); });
  connect(page_.B_Program, &QPushButton::clicked, this, [this] { logic_->B_ProgramClick(); });
  connect(page_.B_Verify, &QPushButton::clicked, this, [this] { logic_->B_VerifyClick(); });
}

// Destroying a std::thread that is still joinable ends the program, so a running listing is waited
// for here. The worker uses members of this object, which must stay alive until it is done.
QtWriterView::~QtWriterView() {
  if (listing_.joinable())
    listing_.join();
}

// Runs short event loops of 20 ms until the worker reports that it is done, then joins it. The
// worker's queued call can arrive inside such a loop and join the thread itself, so joinable() is
// asked again each time.
void QtWriterView::FinishListing() {
  // The listing asks each box in turn and may take seconds.
  while (listing_.joinable() && !listing_done_.load()) {
    QEventLoop round;
    QTimer::singleShot(20, &round, &QEventLoop::quit);
    round.exec();
  }
  if (listing_.joinable())
    listing_.join();
}

void QtWriterView::RefreshBoxes(bool details_now) {
  // Not while a run (or a listing) has the boxes.
  if (!page_.B_LoadFile->isEnabled() || listing_.joinable() || !box_serials_)
    return;
  const std::vector<std::string> serials = box_serials_();
  // Stopping at an unchanged list keeps the poll from wiping the firmware and chip columns, which
  // the ListBoxes call below fills with blanks.
  if (serials == last_serials_)
    return;
  last_serials_ = serials;
  std::vector<WriterBoxRow> rows;
  for (const std::string& serial : serials)
    rows.push_back({QString::fromStdString(serial), {}, {}});
  page_.ListBoxes(rows);
  if (serials.size() < 2)
    return;
  // The process number keeps two running workbenches from sharing one scratch file.
  const std::string scratch = (std::filesystem::temp_directory_path() /
                               ("velmora-boxes-" + std::to_string(getpid()) + ".txt"))
                                  .string();
  if (details_now) {
    ShowBoxDetails(RunBoxListing(program_folder_, scratch));
    return;
  }
  // Cleared before the thread starts; with the old true still in place, FinishListing would go
  // straight to join() and freeze the window.
  listing_done_.store(false);
  listing_ = std::thread([this, scratch] {
    const std::string listing = RunBoxListing(program_folder_, scratch);
    listing_done_.store(true);
    // Widgets may only be touched from the window's thread, so the worker hands over its text and
    // lets the event loop run the rest there.
    QMetaObject::invokeMethod(
        this,
        [this, listing] {
          // Joins the worker, which is at its end by now, so that later polls are no longer held
          // off.
          FinishListing();
          ShowBoxDetails(listing);
        },
        Qt::QueuedConnection);
  });
}

// Rows follow last_serials_, not the listing: an attached box that the listing lacks keeps empty
// columns, and an entry for any other serial is dropped. A remark, when there is one, is shown in
// place of the chip.
void QtWriterView::ShowBoxDetails(const std::string& listing) {
  std::vector<WriterBoxRow> rows;
  const std::vector<BoxListingEntry> entries = ParseBoxListing(listing);
  for (const std::string& serial : last_serials_) {
    WriterBoxRow row{QString::fromStdString(serial), {}, {}};
    for (const BoxListingEntry& entry : entries) {
      if (entry.serial != serial)
        continue;
      row.firmware = QString::fromStdString(entry.firmware);
      row.chip = QString::fromStdString(entry.remark.empty() ? entry.chip : entry.remark);
    }
    rows.push_back(row);
  }
  page_.ListBoxes(rows);
}

void QtWriterView::DisableWriterControls() { page_.DisableWriterControls(); }

void QtWriterView::WaitForBoxes() {
  if (!listing_.joinable())
    return;
  // A run must not take a box from the listing halfway through its questions.
  const QString status = page_.L_Status->text();
  page_.L_Status->setText("Waiting for the writer boxes to answer...");
  FinishListing();
  page_.L_Status->setText(status);
}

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
  // The label's own palette is copied and only its text colour changed, so its other colours stay.
  QPalette palette = page_.P_Tip->palette();
  palette.setColor(QPalette::WindowText, colour == VerdictColour::kBlue ? Qt::blue : Qt::red);
  page_.P_Tip->setPalette(palette);
  page_.P_Tip->setText(QString::fromStdString(text));
}

void QtWriterView::ResetProgress() {
  // Hides the text that ShowTransferProgress may have left on the bar.
  page_.ProgBar->setTextVisible(false);
  page_.ProgBar->setValue(page_.ProgBar->minimum());
}

void QtWriterView::FillProgress() {
  page_.ProgBar->setTextVisible(false);
  page_.ProgBar->setValue(page_.ProgBar->maximum());
}

void QtWriterView::ShowTransferProgress(int percent, const std::string& text) {
  QProgressBar& bar = *page_.ProgBar;
  // The text holds no %p, %v or %m for the bar to replace.
  bar.setFormat(QString::fromStdString(text));
  bar.setTextVisible(true);
  const int span = bar.maximum() - bar.minimum();
  // Scales the percentage to the bar's range, rounding down: on a range of 0 to 50, 33 percent
  // gives 16. The 64-bit product cannot overflow for a wide range.
  bar.setValue(bar.minimum() + static_cast<int>(static_cast<int64_t>(span) * percent / 100));
}

void QtWriterView::AdvanceProgress() {
  QProgressBar& bar = *page_.ProgBar;
  bar.setValue(bar.value() >= bar.maximum() ? bar.minimum() : bar.value() + 1);
}

int QtWriterView::DeviceIndex() const { return page_.CB_Wrt_Device->currentIndex(); }

void QtWriterView::SetDeviceIndex(int index) { page_.CB_Wrt_Device->setCurrentIndex(index); }

// The whole symbol must match, including upper and lower case. Gives -1 when the list lacks it,
// which LoadChosenFile relies on to refuse a file.
int QtWriterView::IndexOfDevice(const std::string& symbol) const {
  return page_.CB_Wrt_Device->findText(QString::fromStdString(symbol),
                                       Qt::MatchFixedString | Qt::MatchCaseSensitive);
}

std::string QtWriterView::DeviceText() const {
  return page_.CB_Wrt_Device->currentText().toStdString();
}

}  // namespace workbench

namespace workbench {

std::string QtWriterView::CheckSum() const { return page_.LE_CheckSum->text().toStdString(); }

std::vector<std::string> QtWriterView::ListedBoxes() const {
  std::vector<std::string> serials;
  for (const QString& serial : page_.ListedBoxes())
    serials.push_back(serial.toStdString());
  return serials;
}

std::vector<std::string> QtWriterView::TickedBoxes() const {
  std::vector<std::string> serials;
  for (const QString& serial : page_.TickedBoxes())
    serials.push_back(serial.toStdString());
  return serials;
}

void QtWriterView::SetBoxRun(const std::string& serial, const BoxRunView& run) {
  // A run without a colour is shown in the page's normal text colour; blue and red are kept for
  // verdicts that set one.
  QColor colour = page_.palette().color(QPalette::Text);
  if (run.colour)
    colour = *run.colour == VerdictColour::kBlue ? QColor(Qt::blue) : QColor(Qt::red);
  page_.SetBoxRun(QString::fromStdString(serial), QString::fromStdString(run.state), run.progress,
                  QString::fromStdString(run.verdict), colour);
}

void QtWriterView::SetProductionCounts(int passed, int failed) {
  page_.SetProductionCounts(passed, failed);
}

}  // namespace workbench
