/*
 * Binds the Writer page's widgets to WriterPageLogic in both directions. The constructor wires the
 * widgets' signals to the logic's handlers, and the logic answers through the WriterView
 * overrides, which convert its strings, rows and verdicts to Qt types and set them on the page. A
 * timer feeds the attached boxes' serials to the logic while the page is visible. Where the logic
 * sets a widget whose change signal leads back to it, that signal is blocked.
 */
#include "writerpage/qt_writer_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>

#include "hidlink/attached_boxes.h"
#include "ui/writer_page.h"

namespace workbench {

namespace {

// A row without a verdict colour takes the caller's plain colour, which comes from the page's
// palette and so suits its theme.
QColor ColourOf(const std::optional<VerdictColour>& colour, const QColor& plain) {
  if (!colour)
    return plain;
  return *colour == VerdictColour::kBlue ? QColor(Qt::blue) : QColor(Qt::red);
}

WriterBoxRow RowShown(const BoxRow& row, const QColor& plain) {
  WriterBoxRow shown;
  shown.serial = QString::fromStdString(row.serial);
  shown.ticked = row.ticked;
  shown.firmware = QString::fromStdString(row.firmware);
  // The chip the run found replaces the listing's.
  shown.chip = QString::fromStdString(row.outcome.chip.empty() ? row.chip : row.outcome.chip);
  shown.busy = row.busy;
  shown.state = QString::fromStdString(row.outcome.state);
  shown.progress = row.outcome.progress;
  shown.verdict = QString::fromStdString(row.outcome.verdict);
  // Taken from the colour, not the kind; an outcome without a colour compares unequal to kBlue and
  // so counts as not passed.
  shown.passed = row.outcome.colour == VerdictColour::kBlue;
  shown.word = QString::fromStdString(VerdictWord(row.outcome.kind));
  shown.colour = ColourOf(row.outcome.colour, plain);
  shown.reason = QString::fromStdString(row.outcome.reason);
  return shown;
}

}  // namespace

// The logic receives *this while box_serials_ and box_poll_, declared after logic_, are not yet
// constructed, so its constructor may call only view methods that need nothing but page_.
QtWriterView::QtWriterView(WriterPage& page, Prompts& prompts, SystemSound& sound,
                           ToolRunner& runner, const DeviceCatalogue& devices,
                           const MessageCatalogue& messages, const std::string& program_folder)
    : QObject(&page), page_(page),
      logic_(std::make_unique<WriterPageLogic>(*this, prompts, sound, runner, devices, messages,
                                               program_folder)),
      box_serials_([] { return hidlink::ListBoxSerials(KIT_BOX_VENDOR_ID, KIT_BOX_PRODUCT_ID); }) {
  box_poll_.setInterval(2000);
  // A hidden page skips its turns but the timer runs on, so boxes are looked for again within
  // about 2 s of the page being shown.
  connect(&box_poll_, &QTimer::timeout, this, [this] {
    if (page_.isVisible())
      RefreshBoxes();
  });
  box_poll_.start();
  connect(page_.B_LoadFile, &QPushButton::clicked, this, [this] { logic_->B_LoadFileClick(); });
  connect(page_.B_BlankCheck, &QPushButton::clicked, this, [this] { logic_->B_BlankCheckClick(); });
  connect(page_.B_Program, &QPushButton::clicked, this, [this] { logic_->B_ProgramClick(); });
  connect(page_.B_Verify, &QPushButton::clicked, this, [this] { logic_->B_VerifyClick(); });
  connect(page_.CB_Auto, &QCheckBox::toggled, this, [this](bool on) { logic_->SetAutoMode(on); });
  connect(page_.CB_Wrt_Device, &QComboBox::currentIndexChanged, this,
          [this](int index) { logic_->SelectDevice(index); });
  connect(&page_, &WriterPage::BoxTicked, this, [this](const QString& serial, bool ticked) {
    logic_->SetTicked(serial.toStdString(), ticked);
  });
  // The selection made before the signal was connected was never reported, so it is handed over
  // here; the index is -1 when the list is empty.
  logic_->SelectDevice(page_.CB_Wrt_Device->currentIndex());
}

QtWriterView::~QtWriterView() = default;

// An empty lister turns the look-up off: the logic is then told nothing, rather than that no box
// is attached.
void QtWriterView::RefreshBoxes() {
  if (box_serials_)
    logic_->BoxesAttached(box_serials_());
}

void QtWriterView::SetControlsEnabled(bool enabled) {
  if (enabled)
    page_.EnableWriterControls();
  else
    page_.DisableWriterControls();
}

void QtWriterView::SetStatus(const std::string& text) {
  page_.L_Status->setText(QString::fromStdString(text));
}

void QtWriterView::ShowFileName(const std::string& path) {
  page_.L_FileName->setText(QString::fromStdString(path));
}

void QtWriterView::ShowCheckSum(const std::string& digits) {
  page_.LE_CheckSum->setText(QString::fromStdString(digits));
}

void QtWriterView::ShowDevice(int index) {
  // Without the blocker setCurrentIndex would emit currentIndexChanged and call SelectDevice back
  // into the logic that is showing its own choice.
  const QSignalBlocker quiet(page_.CB_Wrt_Device);
  page_.CB_Wrt_Device->setCurrentIndex(index);
}

void QtWriterView::ShowAutoMode(bool on) {
  // As in ShowDevice: an unblocked setChecked would emit toggled and re-enter SetAutoMode.
  const QSignalBlocker quiet(page_.CB_Auto);
  page_.CB_Auto->setChecked(on);
}

void QtWriterView::ClearVerdict() { page_.P_Tip->clear(); }

void QtWriterView::SetVerdict(const std::string& text, VerdictColour colour) {
  // The label's own palette is copied and one role changed, so its other colours stay as they are.
  QPalette palette = page_.P_Tip->palette();
  palette.setColor(QPalette::WindowText, colour == VerdictColour::kBlue ? Qt::blue : Qt::red);
  page_.P_Tip->setPalette(palette);
  page_.P_Tip->setText(QString::fromStdString(text));
}

void QtWriterView::ShowPageVerdict(const PageVerdict& verdict) {
  using Look = WriterPage::VerdictLook;
  // The same-image look is chosen only among good verdicts, so it depends on IsGoodVerdict
  // accepting kSameImage. What is neither good nor about the chip itself falls through to kNoChip.
  const Look look = IsGoodVerdict(verdict.kind)
                        ? (verdict.kind == VerdictKind::kSameImage ? Look::kSameImage : Look::kGood)
                    : IsChipVerdict(verdict.kind) ? Look::kBad
                                                  : Look::kNoChip;
  page_.ShowLargeVerdict(QString::fromStdString(VerdictWord(verdict.kind)), look,
                         QString::fromStdString(verdict.reason));
}

void QtWriterView::SetDeviceChangeable(bool changeable) {
  page_.CB_Wrt_Device->setEnabled(changeable);
}

void QtWriterView::SetReason(const std::string& text) {
  page_.SetReason(QString::fromStdString(text));
}

void QtWriterView::SetLogProblem(const std::string& text) {
  page_.SetLogProblem(QString::fromStdString(text));
}

void QtWriterView::FocusOperation(const std::string& operation) {
  // Any operation other than "Program" or "Verify" focuses the blank check button.
  QPushButton* button = operation == "Program"  ? page_.B_Program
                        : operation == "Verify" ? page_.B_Verify
                                                : page_.B_BlankCheck;
  // Enter presses the focused button as Space does.
  button->setAutoDefault(true);
  button->setFocus(Qt::OtherFocusReason);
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

void QtWriterView::AdvanceProgress() {
  QProgressBar& bar = *page_.ProgBar;
  // Starts over after the end, so steps of unknown number keep the bar moving: with a range of 0
  // to 100, the step after 100 shows 0.
  bar.setValue(bar.value() >= bar.maximum() ? bar.minimum() : bar.value() + 1);
}

void QtWriterView::ShowTransferProgress(int percent, const std::string& text) {
  QProgressBar& bar = *page_.ProgBar;
  // The text holds no %p, %v or %m for the bar to replace.
  bar.setFormat(QString::fromStdString(text));
  bar.setTextVisible(true);
  const int span = bar.maximum() - bar.minimum();
  // Scales the percentage to the bar's own range: 25% on a bar from 0 to 200 gives 50. The product
  // is formed in 64 bits so that a wide range cannot overflow int.
  bar.setValue(bar.minimum() + static_cast<int>(static_cast<int64_t>(span) * percent / 100));
}

void QtWriterView::ShowBoxes(const std::vector<BoxRow>& rows) {
  // Read at each call, so rows shown after a palette change use the new text colour.
  const QColor plain = page_.palette().color(QPalette::Text);
  std::vector<WriterBoxRow> shown;
  for (const BoxRow& row : rows)
    shown.push_back(RowShown(row, plain));
  page_.ShowBoxes(shown);
}

void QtWriterView::ShowBoxRun(const BoxRow& row) {
  page_.ShowBoxRun(RowShown(row, page_.palette().color(QPalette::Text)));
}

void QtWriterView::SetProductionCounts(const ProductionCounts& counts) {
  auto shown = [](const ChipCounts& c) {
    // The fields are matched by position, so this order must follow the members of CountsShown.
    return WriterPage::CountsShown{c.passed, c.completed, c.failed, c.same_image, c.no_chip};
  };
  page_.SetProductionCounts(shown(counts.since_load), shown(counts.today));
}

void QtWriterView::OfferFirmwareCheck(bool offer) { page_.OfferFirmwareCheck(offer); }

}  // namespace workbench
