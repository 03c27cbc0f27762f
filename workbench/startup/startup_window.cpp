/*
 * Builds the start-up window's widgets and turns the outcome of asynchronous checks into signals,
 * button states and closing. StartupChecks writes its results back through the view setters, then
 * calls a completion lambda given by the first run, by the recheck or by the handler for a newly
 * attached box. On failure the bottom row is laid out again, and a missing writer box starts the
 * watch, whose signal leads to another firmware check. Two flags steer this: activated_ keeps the
 * full run to one, and recheck_, once set, stays set and turns off the watch and the Cancelled
 * signal.
 */
#include "startup/startup_window.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "core/ini_file.h"
#include "hidlink/attached_boxes.h"
#include "hidlink/writer_link.h"
#include "startup/writer_box_watch.h"

namespace workbench {

namespace {

// Draws the logo at run time, so no image has to be loaded. The gradient covers the whole 370 x 75
// pixmap, which matters because a new QPixmap starts with undefined content.
QPixmap LogoPicture() {
  QPixmap picture(370, 75);
  QPainter painter(&picture);
  QLinearGradient gradient(0, 0, 370, 75);
  gradient.setColorAt(0, QColor(0x10, 0x2A, 0x5C));
  gradient.setColorAt(1, QColor(0x2B, 0x6C, 0xB0));
  painter.fillRect(picture.rect(), gradient);
  painter.setPen(Qt::white);
  QFont title("Tahoma");
  title.setPixelSize(28);
  title.setBold(true);
  painter.setFont(title);
  painter.drawText(QRect(16, 6, 340, 40), Qt::AlignLeft | Qt::AlignVCenter, "Velmora eVOX");
  QFont subtitle("Tahoma");
  subtitle.setPixelSize(12);
  painter.setFont(subtitle);
  painter.drawText(QRect(18, 44, 340, 22), Qt::AlignLeft | Qt::AlignVCenter,
                   "Voice chip development kit");
  return picture;
}

QColor ColourOf(LabelColour colour) {
  switch (colour) {
    case LabelColour::kBlue:
      return Qt::blue;
    case LabelColour::kRed:
      return Qt::red;
    case LabelColour::kBlack:
      break;
  }
  return Qt::black;
}

// Changes one role in a copy of the label's palette, so its other colours stay as they were.
void ShowLabel(QLabel& label, const LabelText& text) {
  QPalette palette = label.palette();
  palette.setColor(QPalette::WindowText, ColourOf(text.colour));
  label.setPalette(palette);
  label.setText(QString::fromStdString(text.text));
}

// A check line's box: shown enabled or not, but never changed by the user (its frame is
// disabled).
QCheckBox* MakeCheckLine(const QString& name, const QString& text, QWidget* parent, int top) {
  auto* box = new QCheckBox(text, parent);
  box->setObjectName(name);
  // The box ends at x = 6 + 156 = 162, where the result label of the same line begins; widening
  // one means moving the other.
  box->setGeometry(6, top, 156, 20);
  box->setEnabled(false);
  // The checks enable the box later to show progress, so being disabled is not enough: these two
  // settings keep mouse and keyboard away from it even then.
  box->setAttribute(Qt::WA_TransparentForMouseEvents);
  box->setFocusPolicy(Qt::NoFocus);
  return box;
}

}  // namespace

StartupWindow::StartupWindow(Prompts& prompts, workbench::SystemSound& sound,
                             workbench::ToolRunner& runner, const IniFile& setup,
                             const MessageCatalogue& messages, const std::string& program_folder,
                             QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      check_list_(std::make_unique<IniFile>(program_folder + "/bin/ChkList.ini")) {
  // check_list_ is already built here because the initialiser list made it. It is declared before
  // checks_, so it is also destroyed after it.
  checks_ = std::make_unique<StartupChecks>(*this, prompts, sound, runner, setup, *check_list_,
                                            messages, program_folder);
  checks_->SetBoxLister(
      [] { return hidlink::ListBoxSerials(KIT_BOX_VENDOR_ID, KIT_BOX_PRODUCT_ID); });
  // The watch looks for the same vendor and product ids as the lister above, but needs a yes or no
  // rather than serials. It is not started here; OfferWithoutWriter does that.
  box_watch_ = std::make_unique<WriterBoxWatch>(
      [] { return hidlink::WriterBoxAttached(KIT_BOX_VENDOR_ID, KIT_BOX_PRODUCT_ID); });
  connect(box_watch_.get(), &WriterBoxWatch::Attached, this, &StartupWindow::CheckAttachedBox);
  setObjectName("Form2");
  setWindowTitle("eVOX20W");
  setFixedSize(370, 172);
  setAutoFillBackground(true);
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);
  QFont font("Tahoma");
  font.setPointSize(8);
  setFont(font);

  IM_Logo_ = new QLabel(this);
  IM_Logo_->setObjectName("IM_Logo");
  IM_Logo_->setGeometry(0, 0, 370, 75);
  IM_Logo_->setPixmap(LogoPicture());

  // The frame only holds the lines; the user changes nothing in it.
  GP_InitialList_ = new QGroupBox(this);
  GP_InitialList_->setObjectName("GP_InitialList");
  GP_InitialList_->setGeometry(4, 78, 362, 62);
  GP_InitialList_->setFocusPolicy(Qt::NoFocus);
  GP_InitialList_->setAttribute(Qt::WA_TransparentForMouseEvents);
  CB_Ini_SysFileChk_ =
      MakeCheckLine("CB_Ini_SysFileChk", "System File Checking...", GP_InitialList_, 10);
  CB_Ini_SysFirmChk_ =
      MakeCheckLine("CB_Ini_SysFirmChk", "Firmware Checking...", GP_InitialList_, 34);
  L_Ini_SysFileChk_ = new QLabel(GP_InitialList_);
  L_Ini_SysFileChk_->setObjectName("L_Ini_SysFileChk");
  L_Ini_SysFileChk_->setGeometry(162, 10, 198, 20);
  L_Ini_SysFirmChk_ = new QLabel(GP_InitialList_);
  L_Ini_SysFirmChk_->setObjectName("L_Ini_SysFirmChk");
  L_Ini_SysFirmChk_->setGeometry(162, 34, 198, 20);

  B_Ini_Cancel_ = new QPushButton("Cancel", this);
  B_Ini_Cancel_->setObjectName("B_Ini_Cancel");
  B_Ini_Cancel_->setGeometry(0, 146, 370, 26);
  B_Ini_Cancel_->setEnabled(false);
  connect(B_Ini_Cancel_, &QPushButton::clicked, this, &StartupWindow::B_Ini_CancelClick);
  B_Ini_NoWriter_ = new QPushButton("Continue without writer", this);
  B_Ini_NoWriter_->setObjectName("B_Ini_NoWriter");
  // Takes the right half of the row, over the full-width Cancel. It stays hidden until
  // OfferWithoutWriter narrows Cancel to 185.
  B_Ini_NoWriter_->setGeometry(185, 146, 185, 26);
  B_Ini_NoWriter_->hide();
  connect(B_Ini_NoWriter_, &QPushButton::clicked, this, [this] {
    // Stopped first, so that a box attached later starts no check in a window that has closed.
    box_watch_->Stop();
    // Read at the click, so one button serves both offers and its signal follows the last check's
    // outcome.
    if (checks_->UpdateDeclined())
      emit PassedWithoutUpdate();
    else
      emit PassedWithoutWriter();
    close();
  });

  // One order on both screens: going on first, then Cancel; Enter presses the focused one.
  B_Ini_NoWriter_->setAutoDefault(true);
  B_Ini_Cancel_->setAutoDefault(true);
  setTabOrder(B_Ini_NoWriter_, B_Ini_Cancel_);

  // There may be no primary screen, and then the position is left to the platform. On an available
  // area of 1920 x 1080 at the origin the centres are (959, 539) and (184, 85), so the window
  // moves to (775, 454).
  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

// Asks isHidden() rather than isVisible(), because a child of a window not yet shown is never
// visible, though it may already be offered. A disabled button becomes the default but gets no
// focus; EnableCancel calls this again once Cancel can take it.
void StartupWindow::FocusDefaultButton() {
  // Going on is the default when offered; else Cancel, the one button there is.
  QPushButton* preferred = B_Ini_NoWriter_->isHidden() ? B_Ini_Cancel_ : B_Ini_NoWriter_;
  B_Ini_NoWriter_->setDefault(preferred == B_Ini_NoWriter_);
  B_Ini_Cancel_->setDefault(preferred == B_Ini_Cancel_);
  if (preferred->isEnabled())
    preferred->setFocus(Qt::OtherFocusReason);
}

// Defined here because the header only forward-declares WriterBoxWatch, and unique_ptr needs the
// complete type to delete it.
StartupWindow::~StartupWindow() = default;

// Several showings before the first run can each queue a timer; RunChecksOnce lets the first
// through and ignores the rest.
void StartupWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // After the window has painted itself once.
  if (!activated_)
    QTimer::singleShot(0, this, &StartupWindow::RunChecksOnce);
}

void StartupWindow::RunChecksOnce() {
  if (activated_)
    return;
  // Set before Run, not in its callback, so a second call while the checks are still running
  // returns at once.
  activated_ = true;
  checks_->Run([this](bool passed) {
    if (!passed) {
      OfferToGoOn();
      emit CheckEnded(false);
      return;
    }
    emit CheckEnded(true);
    // The main window shows before this one closes, so the program never has no window.
    emit Passed();
    close();
  });
}

void StartupWindow::RecheckFirmware(std::function<void(bool passed)> done) {
  // Must come before show(), or showEvent would queue the full first run beside this recheck.
  activated_ = true;
  recheck_ = true;
  // Takes back an earlier offer and, with recheck_ now set, stops the watch whatever the last
  // outcome was.
  OfferWithoutWriter(false);
  B_Ini_Cancel_->setEnabled(false);
  show();
  // Enabled and checked marks the line as running; a pass leaves it checked but disabled.
  SetFirmwareBox(true, true);
  checks_->FirmwareCheck([this, done = std::move(done)](bool passed) {
    if (!passed) {
      // The Writer page says what was declined and offers the check again.
      if (checks_->UpdateDeclined()) {
        close();
      } else {
        EnableCancel();
        OfferWithoutWriter(checks_->WriterMissing());
      }
      done(false);
      return;
    }
    SetFirmwareBox(false, true);
    // Closed before done is called, so the caller hears of a pass when this window is already gone
    // from the screen.
    close();
    done(true);
  });
}

// A declined update wins over a missing writer in the button's text. If neither applies, for
// example after a failed system file check, the offer is false and Cancel stands alone.
void StartupWindow::OfferToGoOn() {
  const bool declined = checks_->UpdateDeclined();
  B_Ini_NoWriter_->setText(declined ? "Continue without update" : "Continue without writer");
  OfferWithoutWriter(declined || checks_->WriterMissing());
}

void StartupWindow::OfferWithoutWriter(bool offer) {
  // With an offer the two buttons share the row, 185 + 185 = 370; without one Cancel fills it.
  B_Ini_Cancel_->setGeometry(0, 146, offer ? 185 : 370, 26);
  B_Ini_NoWriter_->setVisible(offer);
  // Comes after setVisible because the choice of default button depends on whether the other one
  // is hidden.
  FocusDefaultButton();
  // After the main window is shown, its own watch looks for the box; a box that is there but
  // was not updated needs no watch.
  if (offer && !recheck_ && !checks_->UpdateDeclined())
    box_watch_->Start();
  else
    box_watch_->Stop();
}

// Ignores the signal when a recheck has taken over or a check is still running, so two firmware
// checks do not overlap.
void StartupWindow::CheckAttachedBox() {
  if (recheck_ || checks_->Running())
    return;
  OfferWithoutWriter(false);
  B_Ini_Cancel_->setEnabled(false);
  SetFirmwareBox(true, true);
  checks_->FirmwareCheck([this](bool passed) {
    if (!passed) {
      EnableCancel();
      // If the box is gone again, this offers to go on without it and restarts the watch, so the
      // next attachment leads back here.
      OfferToGoOn();
      emit CheckEnded(false);
      return;
    }
    SetFirmwareBox(false, true);
    emit CheckEnded(true);
    emit Passed();
    close();
  });
}

// The label itself is the store for this text; no separate copy is kept, so whatever the checks
// last wrote is what callers get.
std::string StartupWindow::FirmwareText() const { return L_Ini_SysFirmChk_->text().toStdString(); }

void StartupWindow::SetWriterPollInterval(std::chrono::milliseconds interval) {
  box_watch_->SetInterval(interval);
}

void StartupWindow::B_Ini_CancelClick() {
  // Comes before either way out, so no attachment can start a check after the user has cancelled.
  box_watch_->Stop();
  // Once the main window is open, Cancel only closes this window.
  if (recheck_) {
    close();
    return;
  }
  emit Cancelled();
  close();
}

void StartupWindow::SetSystemFileBox(bool enabled, bool checked) {
  CB_Ini_SysFileChk_->setEnabled(enabled);
  CB_Ini_SysFileChk_->setChecked(checked);
}

void StartupWindow::SetSystemFileLabel(const LabelText& label) {
  ShowLabel(*L_Ini_SysFileChk_, label);
}

void StartupWindow::SetFirmwareBox(bool enabled, bool checked) {
  CB_Ini_SysFirmChk_->setEnabled(enabled);
  CB_Ini_SysFirmChk_->setChecked(checked);
}

void StartupWindow::SetFirmwareLabel(const LabelText& label) {
  ShowLabel(*L_Ini_SysFirmChk_, label);
}

// Writes the current text back with the new colour, since ShowLabel sets both together.
void StartupWindow::SetFirmwareLabelColour(LabelColour colour) {
  ShowLabel(*L_Ini_SysFirmChk_, {L_Ini_SysFirmChk_->text().toStdString(), colour});
}

void StartupWindow::EnableCancel() {
  B_Ini_Cancel_->setEnabled(true);
  FocusDefaultButton();
}

void StartupWindow::BringToFront() {
  raise();
  activateWindow();
}

// Slots of this window, such as a button click, can run inside this call, so a caller must expect
// its state to change.
void StartupWindow::ProcessEvents() { QCoreApplication::processEvents(); }

}  // namespace workbench
