/*
 * Builds the page that drives chip writing and shows what its callers hand it: status text, a
 * large verdict, a reason, chip counts and a table of writer boxes. The constructor makes the
 * widgets once, and ArrangeForBoxes places those of the status frame again whenever the set of
 * boxes or the log problem changes. ShowBoxes matches table rows to boxes by serial number and
 * leaves the changing cells to ShowBoxRun, which can also be called alone during a run. User ticks
 * leave as BoxTicked, so each method that edits table items blocks the table's signals first.
 */
#include "ui/writer_page.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>

#include "core/device_catalogue.h"
#include "core/message_catalogue.h"
#include "ui/status_tips.h"
#include "ui/widget_helpers.h"

namespace workbench {
namespace {

// The parent owns the frame and deletes it. Controls placed inside count their positions from the
// frame's corner, not the page's.
QGroupBox* MakeFrame(const QString& title, QWidget* parent, const QRect& geometry) {
  auto* frame = new QGroupBox(title, parent);
  frame->setGeometry(geometry);
  return frame;
}

}  // namespace

WriterPage::WriterPage(QWidget* parent) : QWidget(parent) {
  setObjectName("Writer");
  // AnchorWriterPage finds this frame and the status frame by their exact titles, spaces included;
  // with another title a frame would no longer grow with the window.
  QGroupBox* file = MakeFrame(" File ", this, {8, 6, 774, 52});
  L_FileName = new QLabel(file);
  L_FileName->setObjectName("L_FileName");
  L_FileName->setGeometry(10, 20, 754, 24);

  QGroupBox* information = MakeFrame(" Information ", this, {8, 64, 250, 156});
  new QLabel("Device", information);
  // The search relies on the label just made being the only one in the frame, so this line has to
  // come before the CheckSum label is created.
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
  // Keys for the bench: a technician's hands are on the chips, not on the mouse.
  for (const auto& [button, key, what] :
       {std::tuple{B_BlankCheck, Qt::Key_F6, "Check that the chip in the socket is blank"},
        std::tuple{B_Program, Qt::Key_F7, "Program the chip with the loaded DAT file"},
        std::tuple{B_Verify, Qt::Key_F8, "Verify the chip against the loaded DAT file"}}) {
    // Qt does not fire the shortcut of a disabled button, so DisableWriterControls switches these
    // keys off together with the buttons.
    button->setShortcut(QKeySequence(key));
    button->setToolTip(QString("%1 (%2). After a run Space or Enter runs it again.")
                           .arg(what, QKeySequence(key).toString(QKeySequence::NativeText)));
  }

  CB_Auto = new QCheckBox("Auto: program each chip seated", this);
  CB_Auto->setObjectName("CB_Auto");
  CB_Auto->setGeometry(8, 396, 250, 22);
  CB_Auto->setToolTip(
      "Each ticked box programs every chip seated in it by itself, once per chip; take the "
      "chip out for the next one. Untick to stop after the chips being worked.");

  QGroupBox* status = MakeFrame(" Status ", this, {268, 64, 514, 416});
  // Kept because ArrangeForBoxes changes the frame's height.
  status_frame_ = status;
  L_Status = new QLabel(status);
  L_Status->setObjectName("L_Status");
  L_Status->setGeometry(12, 22, 490, 382);
  L_Status->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  L_Status->setWordWrap(true);
  L_Reason = new QLabel(status);
  L_Reason->setObjectName("L_Reason");
  L_Reason->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
  L_Reason->setWordWrap(true);
  // The red palette is used again for L_LogProblem below, which keeps the normal font weight and
  // so differs from the bold reason.
  QPalette reason_palette = L_Reason->palette();
  reason_palette.setColor(QPalette::WindowText, Qt::red);
  L_Reason->setPalette(reason_palette);
  QFont reason_font = L_Reason->font();
  reason_font.setBold(true);
  L_Reason->setFont(reason_font);
  L_LogProblem = new QLabel(status);
  L_LogProblem->setObjectName("L_LogProblem");
  // Plain text keeps angle brackets in a message from being read as markup.
  L_LogProblem->setTextFormat(Qt::PlainText);
  L_LogProblem->setWordWrap(true);
  L_LogProblem->setPalette(reason_palette);
  L_LogProblem->hide();
  L_Verdict = new QLabel(status);
  L_Verdict->setObjectName("L_Verdict");
  L_Verdict->setAlignment(Qt::AlignCenter);
  L_Verdict->setTextFormat(Qt::PlainText);
  L_Verdict->setAutoFillBackground(true);
  QFont verdict_font = L_Verdict->font();
  verdict_font.setBold(true);
  verdict_font.setPixelSize(40);
  L_Verdict->setFont(verdict_font);
  L_Verdict->hide();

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

  // In the Information frame, so the counts below the buttons keep their room.
  B_CheckFirmware =
      MakeButton("B_CheckFirmware", "Check Firmware", information, {12, 122, 226, 28});
  B_CheckFirmware->setToolTip(
      "Check the writer box's firmware again; an old release is offered the update.");
  B_CheckFirmware->hide();

  TB_Boxes = new QTableWidget(0, kBoxColumns, this);
  TB_Boxes->setObjectName("TB_Boxes");
  TB_Boxes->setGeometry(268, 226, 514, 254);
  // The labels follow the order of BoxColumn, and kBoxColumns, its last entry, is the column
  // count. A new column needs its enum entry before kBoxColumns and its label at the same place
  // here.
  TB_Boxes->setHorizontalHeaderLabels(
      {"Serial", "Firmware", "Chip", "State", "Progress", "Verdict", "Reason"});
  TB_Boxes->verticalHeader()->setVisible(false);
  // Rows tall enough for a verdict read at arm's length.
  TB_Boxes->verticalHeader()->setDefaultSectionSize(34);
  TB_Boxes->setSelectionMode(QAbstractItemView::NoSelection);
  // This stops typing into cells only; a tick box still answers the mouse through the flags that
  // TickFlags gives its item.
  TB_Boxes->setEditTriggers(QAbstractItemView::NoEditTriggers);
  TB_Boxes->setWordWrap(true);
  TB_Boxes->horizontalHeader()->setStretchLastSection(true);
  // Reason has no width here because the last section stretches. The others take 70 + 56 + 62 +
  // 100 + 56 + 62 = 406 of the table's 514 pixels, which leaves Reason about 108, less the border
  // and any scroll bar.
  for (const auto& [column, width] : {std::pair{kBoxSerial, 70},
                                      {kBoxFirmware, 56},
                                      {kBoxChip, 62},
                                      {kBoxState, 100},
                                      {kBoxProgress, 56},
                                      {kBoxVerdict, 62}})
    TB_Boxes->setColumnWidth(column, width);
  TB_Boxes->hide();
  // Only the user's ticks: the page's own changes block the table's signals.
  connect(TB_Boxes, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    // The signal comes for a change in any cell; only the serial column carries a tick, and its
    // text is the serial number to report.
    if (item->column() == kBoxSerial)
      emit BoxTicked(item->text(), item->checkState() == Qt::Checked);
  });
  L_Counts = new QLabel(this);
  L_Counts->setObjectName("L_Counts");
  L_Counts->setGeometry(8, 422, 250, 64);
  L_Counts->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  L_Counts->hide();
  // The reason, log problem and verdict labels have no geometry until this call, so it must come
  // after all the widgets it touches are made.
  ArrangeForBoxes(false);
}

// Lays out the status frame from its height. One box without a log problem: 416 - 34 - 64 leaves
// 318 for text, the status gets 246 of it, the verdict band starts at 268 and the reason at 344.
// Several boxes: 156 - 34 - 36 leaves 86, shared side by side by status and verdict, and the frame
// ends at 220, just above the table at 226.
void WriterPage::ArrangeForBoxes(bool several) {
  const int height = several ? 156 : 416;
  const int reason_height = several ? 36 : 64;
  // The text decides, not the label's visibility, which is itself set from this height further
  // down. A log problem takes its 32 pixels from the status text, not from the reason.
  const int log_height = L_LogProblem->text().isEmpty() ? 0 : 32;
  status_frame_->setGeometry(268, 64, 514, height);
  const int text_height = height - 34 - reason_height - log_height;
  // One box: a band across the frame above the reason; several: beside the status, which lists
  // the boxes' words.
  constexpr int kBandHeight = 72;
  const int band_height = several ? 0 : kBandHeight;
  L_Status->setGeometry(12, 22, several ? 300 : 490, text_height - band_height);
  L_Verdict->setGeometry(several ? QRect(318, 22, 184, text_height)
                                 : QRect(12, 22 + text_height - kBandHeight, 490, kBandHeight - 4));
  L_LogProblem->setGeometry(12, height - 8 - reason_height - log_height, 490, log_height);
  L_LogProblem->setVisible(log_height > 0);
  L_Reason->setGeometry(12, height - 8 - reason_height, 490, reason_height);
  TB_Boxes->setVisible(several);
  // Once something has been counted, the counts stay even when the table goes.
  L_Counts->setVisible(several || counted_);
}

void WriterPage::SetReason(const QString& text) { L_Reason->setText(text); }

// Callers may repeat the same text freely: an unchanged one returns before any layout work. A new
// text has to be set before ArrangeForBoxes, which reads it to make room.
void WriterPage::SetLogProblem(const QString& text) {
  if (text == L_LogProblem->text())
    return;
  L_LogProblem->setText(text);
  // isHidden() tells whether the table itself was hidden. isVisible() would also be false while
  // the page is not on screen, and the layout for one box would be chosen by mistake.
  ArrangeForBoxes(!TB_Boxes->isHidden());
}

void WriterPage::OfferFirmwareCheck(bool offer) { B_CheckFirmware->setVisible(offer); }

// Sets text, look and type size together, since the size depends on both the word and the label's
// present width. The arrangement for one or several boxes should therefore be in place before the
// call.
void WriterPage::ShowLargeVerdict(const QString& word, VerdictLook look, const QString& reason) {
  L_Verdict->setText(word);
  L_Verdict->setToolTip(reason);
  L_Verdict->setVisible(!word.isEmpty());
  // Told apart without colour vision: a dark fill, a light one, a heavy border, a dashed one.
  const char* style = "";
  switch (look) {
    case VerdictLook::kGood:
      style = "background:#0b5d1e; color:white; border:3px solid #0b5d1e;";
      break;
    case VerdictLook::kSameImage:
      style = "background:#dce6f2; color:#102a43; border:3px solid #102a43;";
      break;
    case VerdictLook::kBad:
      style = "background:#ffe3e3; color:#8a0000; border:8px solid #8a0000;";
      break;
    case VerdictLook::kNoChip:
      style = "background:white; color:#333333; border:3px dashed #333333;";
      break;
  }
  // The selector keeps the colours and border on this label; a bare style would also reach its
  // tool tip. It matches by object name, so the name set in the constructor must stay the same.
  L_Verdict->setStyleSheet(QString("QLabel#L_Verdict { %1 }").arg(style));
  // A long word in the narrow place beside the boxes' status gets a smaller type.
  QFont font = L_Verdict->font();
  // Beside the table the label is 184 pixels wide: "SAME IMAGE" with 10 characters gets 24, "PASS"
  // with 4 keeps 40. Across the whole frame it is at least 490 wide, so any word gets 40.
  font.setPixelSize(L_Verdict->width() < 300 && word.size() > 6 ? 24 : 40);
  L_Verdict->setFont(font);
}

void WriterPage::SetTicksEditable(bool editable) {
  // Stored before the loop because TickFlags reads it, and kept for rows that ShowBoxes adds
  // later.
  ticks_editable_ = editable;
  // Changing an item's flags makes the table send itemChanged, which would go out as a user's
  // tick. The model's own signals are not blocked, so the view still repaints.
  const QSignalBlocker quiet(TB_Boxes);
  for (int row = 0; row < TB_Boxes->rowCount(); ++row)
    TB_Boxes->item(row, kBoxSerial)->setFlags(TickFlags(TB_Boxes->item(row, kBoxSerial)->text()));
}

Qt::ItemFlags WriterPage::TickFlags(const QString& serial) const {
  // A box without a serial number cannot be named to the writer tool: it is never ticked.
  if (ticks_editable_ && !serial.isEmpty())
    return Qt::ItemIsEnabled | Qt::ItemIsUserCheckable;
  // Without the checkable flag the tick is still drawn but cannot be changed; staying enabled
  // keeps the text from turning grey.
  return Qt::ItemIsEnabled;
}

// Rows are looked up afresh each time, since inserting and removing boxes shifts their numbers; -1
// means the serial is not in the table.
int WriterPage::RowOf(const QString& serial) const {
  for (int row = 0; row < TB_Boxes->rowCount(); ++row)
    if (const QTableWidgetItem* item = TB_Boxes->item(row, kBoxSerial);
        item != nullptr && item->text() == serial)
      return row;
  return -1;
}

// Brings the table in line with the list without rebuilding it, so rows that stay keep their items
// and progress bars. A lone box gets a row too, though the table is hidden, so ShowBoxRun works
// the same for it.
void WriterPage::ShowBoxes(const std::vector<WriterBoxRow>& rows) {
  const QSignalBlocker quiet(TB_Boxes);
  // Rows of boxes that are gone go; the others are updated where they are.
  for (int row = TB_Boxes->rowCount() - 1; row >= 0; --row) {
    // Going from the last row up, a removal shifts only rows that were already looked at.
    const QString serial = TB_Boxes->item(row, kBoxSerial)->text();
    if (std::none_of(rows.begin(), rows.end(),
                     [&](const WriterBoxRow& box) { return box.serial == serial; }))
      TB_Boxes->removeRow(row);
  }
  for (size_t index = 0; index < rows.size(); ++index) {
    const WriterBoxRow& box = rows[index];
    int row = RowOf(box.serial);
    if (row < 0) {
      // A new box goes in at its place in the list: with A and C in the table and A, B, C in the
      // list, B is inserted as row 1 and C moves to row 2.
      row = static_cast<int>(index);
      TB_Boxes->insertRow(row);
      auto* serial = new QTableWidgetItem(box.serial);
      // A new item is editable, selectable and checkable by default; these flags take its place
      // before the table gets the item.
      serial->setFlags(TickFlags(box.serial));
      if (box.serial.isEmpty())
        serial->setToolTip("This box has no serial number.");
      TB_Boxes->setItem(row, kBoxSerial, serial);
      // ShowBoxRun uses these items without a null check, so a new row must have them all.
      // Progress is left out because it holds a widget, not an item.
      for (int column : {kBoxFirmware, kBoxChip, kBoxState, kBoxVerdict, kBoxReason})
        TB_Boxes->setItem(row, column, new QTableWidgetItem);
      auto* bar = new QProgressBar;
      bar->setTextVisible(true);
      bar->setFormat("%p%");
      bar->setValue(0);
      // The table takes ownership of the bar and deletes it with the row.
      TB_Boxes->setCellWidget(row, kBoxProgress, bar);
    }
    ShowBoxRun(box);
  }
  ArrangeForBoxes(rows.size() >= 2);
}

// Fills the changing cells of one row; a serial not in the table is ignored, so a late report
// about a box that is gone does no harm.
void WriterPage::ShowBoxRun(const WriterBoxRow& box) {
  const int row = RowOf(box.serial);
  if (row < 0)
    return;
  // When ShowBoxes calls this, signals are blocked already. The blocker restores the state it
  // found, so leaving here does not unblock them too early.
  const QSignalBlocker quiet(TB_Boxes);
  QTableWidgetItem* serial = TB_Boxes->item(row, kBoxSerial);
  serial->setCheckState(box.ticked && !box.serial.isEmpty() ? Qt::Checked : Qt::Unchecked);
  TB_Boxes->item(row, kBoxFirmware)->setText(box.firmware);
  TB_Boxes->item(row, kBoxChip)->setText(box.chip);
  // The first text that is not empty wins: outcome, then current step, then "Busy". A box marked
  // busy that has the verdict "ProgramPassed!" shows "ProgramPassed!".
  const QString state = !box.verdict.isEmpty() ? box.verdict
                        : !box.state.isEmpty() ? box.state
                        : box.busy             ? QString("Busy")
                                               : QString();
  TB_Boxes->item(row, kBoxState)->setText(state);
  TB_Boxes->item(row, kBoxState)->setForeground(box.colour);
  // The bar keeps Qt's default range of 0 to 100, and a value outside it leaves the bar as it was.
  if (auto* bar = qobject_cast<QProgressBar*>(TB_Boxes->cellWidget(row, kBoxProgress)))
    bar->setValue(box.progress);
  QTableWidgetItem* item = TB_Boxes->item(row, kBoxVerdict);
  // The word appears only together with a verdict, so the column stays empty while a run goes on
  // even if `word` is already set.
  item->setText(box.verdict.isEmpty() ? QString() : box.word);
  item->setForeground(box.colour);
  item->setTextAlignment(Qt::AlignCenter);
  QFont font = item->font();
  font.setBold(true);
  // Two words in the narrow column get a smaller type.
  font.setPointSize(box.word.contains(' ') ? 9 : 16);
  item->setFont(font);
  TB_Boxes->item(row, kBoxReason)->setText(box.reason);
  // The tip gives the whole reason where the narrow column cuts it off.
  TB_Boxes->item(row, kBoxReason)->setToolTip(box.reason);
}

void WriterPage::SetProductionCounts(const CountsShown& since_load, const CountsShown& today) {
  auto any = [](const CountsShown& c) {
    return c.passed + c.completed + c.failed + c.same_image + c.no_chip > 0;
  };
  // Once set, this is not cleared: when a newly loaded file brings the counts back to zero, the
  // label stays.
  counted_ = counted_ || any(since_load) || any(today);
  auto lines = [](const char* title, const CountsShown& c) {
    // Each arg() fills the lowest marker still left, so the calls must stay in the order title,
    // passed, completed, failed.
    return QString("%1\nPassed: %2    Completed: %3    Failed: %4\n")
        .arg(title)
        .arg(c.passed)
        .arg(c.completed)
        .arg(c.failed);
  };
  // The arg() calls below belong to the last string alone. Each pair gives the count since the
  // load first, then today's: 2 and 5 read "Same image: 2 / 5".
  L_Counts->setText(lines("Chips since the DAT file was loaded:", since_load) +
                    lines("Chips today:", today) +
                    QString("Same image: %1 / %2    No chip: %3 / %4")
                        .arg(since_load.same_image)
                        .arg(today.same_image)
                        .arg(since_load.no_chip)
                        .arg(today.no_chip));
  L_Counts->setToolTip(
      "Same image: chips that already held this image (verified, not written), since the load "
      "and today. No chip: runs that found no box or an empty socket, not counted as chips.");
  // isVisibleTo() asks whether the table would show once the page does, so the answer is right
  // before the page is on screen as well.
  L_Counts->setVisible(TB_Boxes->isVisibleTo(this) || counted_);
}

// Clearing first lets the list be loaded again without doubled entries. An empty catalogue leaves
// the box with nothing selected.
void WriterPage::LoadDevices(const DeviceCatalogue& devices) {
  CB_Wrt_Device->clear();
  for (const DeviceEntry& entry : devices.Entries()) {
    CB_Wrt_Device->addItem(QString::fromStdString(entry.symbol));
  }
  if (CB_Wrt_Device->count() > 0)
    CB_Wrt_Device->setCurrentIndex(0);
}

void WriterPage::RegisterTips(StatusTips& tips, const MessageCatalogue& catalogue) const {
  // B_CheckFirmware, CB_Auto and the boxes table are not registered here; the first two have tool
  // tips from the constructor.
  auto tip = [&](QWidget* control, const char* entry) { tips.Register(control, catalogue, entry); };
  tip(CB_Wrt_Device, "Tip005");
  tip(B_LoadFile, "Tip020");
  tip(B_BlankCheck, "Tip021");
  tip(B_Program, "Tip022");
  tip(B_Verify, "Tip023");
}

// CB_Auto is left out on purpose of use: it must answer during a run, since unticking it is how
// the user stops after the current chips. A control added to this list belongs in
// EnableWriterControls too, or it stays off.
void WriterPage::DisableWriterControls() {
  for (QWidget* control :
       {static_cast<QWidget*>(CB_Wrt_Device), static_cast<QWidget*>(B_LoadFile),
        static_cast<QWidget*>(B_BlankCheck), static_cast<QWidget*>(B_Program),
        static_cast<QWidget*>(B_Verify), static_cast<QWidget*>(B_CheckFirmware)}) {
    control->setEnabled(false);
  }
  // The ticks stay as they were for the whole run; the table stays readable.
  SetTicksEditable(false);
}

// Calls are not counted: one call turns everything on again, however often the controls were
// disabled.
void WriterPage::EnableWriterControls() {
  for (QWidget* control :
       {static_cast<QWidget*>(CB_Wrt_Device), static_cast<QWidget*>(B_LoadFile),
        static_cast<QWidget*>(B_BlankCheck), static_cast<QWidget*>(B_Program),
        static_cast<QWidget*>(B_Verify), static_cast<QWidget*>(B_CheckFirmware)}) {
    // Enabling does not show a control, so B_CheckFirmware stays hidden unless OfferFirmwareCheck
    // has shown it.
    control->setEnabled(true);
  }
  SetTicksEditable(true);
}

}  // namespace workbench
