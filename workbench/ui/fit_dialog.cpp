/*
 * Measures the project's voices on a worker thread, then shows a plan that fits them to a chip as
 * a table, a chart and memory lines. Showing the dialog calls Start, whose worker posts OnProgress
 * and OnMeasured back to the window's thread. After a successful measure, a changed lock or device
 * goes through Refit, which asks plan_ for a new proposal_ and redraws it with ShowProposal. The
 * project is changed only by BT_FitApplyClick, as one recorded edit.
 */
#include "ui/fit_dialog.h"

#include <algorithm>
#include <cmath>

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/size_texts.h"
#include "core/workbench_settings.h"
#include "fit/voice_quality.h"
#include "ui/project_edits.h"

namespace workbench {
namespace {

// Grey and blue are shared by the chart's bars and its legend; red marks errors and memory figures
// that do not fit.
const QColor kNowColour(0xa8, 0xa8, 0xa8);
const QColor kProposedColour(0x2f, 0x6d, 0xc4);
const QColor kBadColour(0xc0, 0x00, 0x00);

// The values are the table's column numbers. The header labels and widths in BuildControls are
// listed in this same order and have to move with it.
enum Column { kLock, kVoice, kNowRate, kNowType, kNowBytes, kNowQ, kRate, kType, kBytes, kQ };

QString Text(const std::string& text) { return QString::fromStdString(text); }

QString Quality(double value) { return Text(QualityText(value)); }

// What the Q columns and the chart show.
const char* const kQualityExplained =
    "Q: how a listener would rate the voice as the chip plays it against its source, "
    "from 1 (bad) through 2 (poor), 3 (fair) and 4 (good) to 5 (excellent)";

// The length is passed along because a string_view need not end in a null character.
QString TypeText(const VoiceProject& project, VoiceKind kind) {
  const std::string_view text = project.TypeText(kind);
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// "31,200 of 32,768 bytes on eVOX10 (95%)".
QString BytesText(std::int64_t usage, std::int64_t size, const std::string& device) {
  // Whole percent, rounded down: 31,200 * 100 / 32,768 is 95.2 and shows as 95. A size of 0 shows
  // 0 instead of dividing by it.
  const std::int64_t percent = size > 0 ? usage * 100 / size : 0;
  return Text(GroupedNumber(usage) + " of " + GroupedNumber(size) + " bytes on " + device + " (" +
              std::to_string(percent) + "%)");
}

// Sets the text of a cell, reusing its item: the lock box's item may be the one whose change
// is being told.
void SetCell(QTableWidget* table, int row, int column, const QString& text, bool bold = false) {
  QTableWidgetItem* cell = table->item(row, column);
  if (cell == nullptr) {
    cell = new QTableWidgetItem;
    // Enabled only, so the text cannot be edited or selected.
    cell->setFlags(Qt::ItemIsEnabled);
    cell->setTextAlignment(column == kVoice ? Qt::AlignLeft | Qt::AlignVCenter
                                            : Qt::AlignRight | Qt::AlignVCenter);
    table->setItem(row, column, cell);
  }
  // Changing a cell makes the table emit itemChanged; ShowProposal blocks that signal while it
  // fills the rows.
  cell->setText(text);
  QFont font = cell->font();
  // Set both ways, since a reused cell may still be bold from the proposal before.
  font.setBold(bold);
  cell->setFont(font);
}

}  // namespace

QualityChart::QualityChart(QWidget* parent) : QWidget(parent) {
  setObjectName("fit_chart");
  setMinimumHeight(170);
}

// Keeps its own copy of the rows, because a repaint can come at any time, also after the dialog
// has replaced its proposal.
void QualityChart::Show(const std::vector<FitRow>& rows, bool has_proposal) {
  rows_ = rows;
  has_proposal_ = has_proposal;
  update();
}

void QualityChart::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.fillRect(rect(), palette().base());
  painter.setPen(palette().mid().color());
  // A one-pixel outline reaches one pixel past the rectangle's width and height, hence the -1.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
  const QFontMetrics metrics(font());
  // The left margin has room for a mark with its word, the top for the legend and the bottom for
  // the voice labels.
  const int left = metrics.horizontalAdvance("5 excellent") + 10;
  const int top = metrics.height() + 10;
  const int bottom = height() - metrics.height() - 8;
  const int right = width() - 8;
  // A widget too small for its margins shows only the frame; the scale below needs a positive
  // height and width.
  if (bottom <= top || right <= left)
    return;

  // The scale is Q's own, 1 to 5, with its words.
  const auto y_of = [&](double q) {
    // Maps Q to a pixel row, with larger Q higher up and values off the scale held at its ends.
    // With top 30 and bottom 130, Q 3 is (3 - 1) / (5 - 1) = 0.5 of 100 pixels, so row 80.
    const double clamped = std::clamp(q, kLowestQuality, kHighestQuality);
    return bottom -
           static_cast<int>(std::lround((clamped - kLowestQuality) /
                                        (kHighestQuality - kLowestQuality) * (bottom - top)));
  };
  // Bars stand on the line of the lowest Q, not on 0. A voice rated 1 still shows a bar one pixel
  // high, as the rectangles include both corner points.
  const int zero = y_of(kLowestQuality);
  for (int mark = 1; mark <= 5; ++mark) {
    const int y = y_of(mark);
    painter.setPen(QColor(0xe0, 0xe0, 0xe0));
    painter.drawLine(left, y, right, y);
    painter.setPen(palette().text().color());
    painter.drawText(QRect(2, y - metrics.height() / 2, left - 6, metrics.height()),
                     Qt::AlignRight | Qt::AlignVCenter,
                     QString("%1 %2").arg(mark).arg(QualityWord(mark)));
  }
  // The axes come after the pale grid so that they cover its line at mark 1.
  painter.drawLine(left, top, left, bottom);
  painter.drawLine(left, zero, right, zero);

  // The legend.
  const int legend_x = right - 2 * metrics.horizontalAdvance("Proposed") - 40;
  int x = legend_x;
  for (const auto& [colour, name] :
       {std::pair{kNowColour, QString("Now")}, std::pair{kProposedColour, QString("Proposed")}}) {
    painter.fillRect(x, 4, 12, metrics.height() - 4, colour);
    painter.drawText(x + 16, 2 + metrics.ascent(), name);
    x += metrics.horizontalAdvance(name) + 34;
  }
  painter.drawText(left + 4, 2 + metrics.ascent(), "Q per voice");
  // Returns before the slot width is divided by the number of rows.
  if (rows_.empty())
    return;

  const double slot = static_cast<double>(right - left) / static_cast<double>(rows_.size());
  // Two bars share a slot and leave a gap to the next voice. 600 pixels for 10 voices give slots
  // of 60 and bars of 23; for 3 voices the slot is 200 and the bar is held at 28; in very narrow
  // slots it stays 2 wide.
  const int bar = std::max(2, std::min(28, static_cast<int>(slot / 2.6)));
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const FitRow& row = rows_[i];
    // The half moves the centre to the middle of the slot: with slots of 60 the first voice is
    // centred 30 pixels right of the axis.
    const int centre = left + static_cast<int>((static_cast<double>(i) + 0.5) * slot);
    // A voice that could not be measured has no bar; nothing proposed, no proposed bar.
    if (row.unmeasured.empty()) {
      // Ends at centre - 1, and the proposed bar starts at centre + 1, so one pixel column stays
      // free between the two.
      painter.fillRect(QRect(QPoint(centre - bar, y_of(row.now.q)), QPoint(centre - 1, zero)),
                       kNowColour);
      if (has_proposal_)
        painter.fillRect(
            QRect(QPoint(centre + 1, y_of(row.proposed.q)), QPoint(centre + bar, zero)),
            kProposedColour);
    }
    // The star marks a locked voice.
    const QString label = Text(ItemIdText(row.id)) + (row.locked ? "*" : "");
    painter.drawText(QRect(centre - static_cast<int>(slot / 2), bottom + 2, static_cast<int>(slot),
                           metrics.height()),
                     Qt::AlignHCenter | Qt::AlignTop, label);
  }
}

FitDialog::FitDialog(const WorkbenchSettings& settings, ProjectState& state, ProjectEdits& edits,
                     const std::string& cache_folder, QWidget* parent)
    : QDialog(parent), settings_(settings), state_(state), edits_(edits),
      cache_folder_(cache_folder), plan_(std::make_shared<FitPlan>(settings, state.Values())) {
  setObjectName("FitDialog");
  setWindowTitle("Fit to chip");
  BuildControls();
  resize(860, 660);
}

FitDialog::~FitDialog() {
  // Stop the measure; the worker ends after one rate and type at most and is joined first.
  worker_.request_stop();
}

void FitDialog::BuildControls() {
  auto* layout = new QVBoxLayout(this);
  auto* status_row = new QHBoxLayout;
  LB_FitStatus_ = new QLabel(this);
  LB_FitStatus_->setObjectName("LB_FitStatus");
  progress_ = new QProgressBar(this);
  progress_->setObjectName("PB_Fit");
  progress_->setMaximumWidth(220);
  status_row->addWidget(LB_FitStatus_, 1);
  status_row->addWidget(progress_);
  layout->addLayout(status_row);

  SG_Fit_ = new QTableWidget(0, 10, this);
  SG_Fit_->setObjectName("SG_Fit");
  SG_Fit_->setHorizontalHeaderLabels({"Lock", "Voice", "Now\nrate", "Now\ntype", "Now\nbytes",
                                      "Now\nQ", "Proposed\nrate", "Proposed\ntype",
                                      "Proposed\nbytes", "Proposed\nQ"});
  SG_Fit_->verticalHeader()->hide();
  SG_Fit_->verticalHeader()->setDefaultSectionSize(22);
  SG_Fit_->setSelectionMode(QAbstractItemView::NoSelection);
  const int widths[] = {38, 110, 50, 78, 60, 50, 62, 78, 66, 64};
  for (int column = 0; column < 10; ++column)
    SG_Fit_->setColumnWidth(column, widths[column]);
  SG_Fit_->horizontalHeaderItem(kLock)->setToolTip(
      "A locked voice keeps its rate and type; the others are fitted around it");
  for (const int column : {kNowQ, kQ})
    SG_Fit_->horizontalHeaderItem(column)->setToolTip(kQualityExplained);
  SG_Fit_->horizontalHeaderItem(kQ)->setToolTip(
      QString(kQualityExplained) +
      ". The fit makes the smallest Q of the voices as high as the chip allows.");
  // itemChanged reports every column, so only the lock column is acted on. It comes from the
  // user's click, as ShowProposal blocks the signal during its own updates.
  connect(SG_Fit_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (item->column() == kLock)
      SetRowLocked(item->row(), item->checkState() == Qt::Checked);
  });
  layout->addWidget(SG_Fit_, 3);

  chart_ = new QualityChart(this);
  layout->addWidget(chart_, 2);

  auto* bytes = new QGridLayout;
  bytes->addWidget(new QLabel("Chip memory now:", this), 0, 0);
  LB_FitBytesNow_ = new QLabel(this);
  LB_FitBytesNow_->setObjectName("LB_FitBytesNow");
  bytes->addWidget(LB_FitBytesNow_, 0, 1);
  bytes->addWidget(new QLabel("Proposed:", this), 1, 0);
  LB_FitBytesNew_ = new QLabel(this);
  LB_FitBytesNew_->setObjectName("LB_FitBytesNew");
  bytes->addWidget(LB_FitBytesNew_, 1, 1);
  bytes->setColumnStretch(1, 1);
  layout->addLayout(bytes);

  auto* smallest = new QHBoxLayout;
  smallest->addWidget(new QLabel("Smallest chip for Q of at least", this));
  LE_FitMinQ_ = new QLineEdit("3.5", this);
  LE_FitMinQ_->setObjectName("LE_FitMinQ");
  LE_FitMinQ_->setMaximumWidth(60);
  smallest->addWidget(LE_FitMinQ_);
  smallest->addWidget(new QLabel("(1 bad to 5 excellent)", this));
  BT_FitFind_ = new QPushButton("Find", this);
  BT_FitFind_->setObjectName("BT_FitFind");
  smallest->addWidget(BT_FitFind_);
  smallest->addStretch(1);
  layout->addLayout(smallest);
  auto* found = new QHBoxLayout;
  LB_FitFound_ = new QLabel(this);
  LB_FitFound_->setObjectName("LB_FitFound");
  LB_FitFound_->setWordWrap(true);
  BT_FitSwitch_ = new QPushButton(this);
  BT_FitSwitch_->setObjectName("BT_FitSwitch");
  BT_FitSwitch_->hide();
  found->addWidget(LB_FitFound_, 1);
  found->addWidget(BT_FitSwitch_);
  layout->addLayout(found);
  connect(BT_FitFind_, &QPushButton::clicked, this, &FitDialog::BT_FitFindClick);
  // Enter reaches the slot even while "Find" is disabled, so BT_FitFindClick checks for itself
  // that the measure is done.
  connect(LE_FitMinQ_, &QLineEdit::returnPressed, this, &FitDialog::BT_FitFindClick);
  connect(BT_FitSwitch_, &QPushButton::clicked, this, &FitDialog::BT_FitSwitchClick);

  LB_FitError_ = new QLabel(this);
  LB_FitError_->setObjectName("LB_FitError");
  LB_FitError_->setWordWrap(true);
  QPalette bad = LB_FitError_->palette();
  bad.setColor(QPalette::WindowText, kBadColour);
  LB_FitError_->setPalette(bad);
  layout->addWidget(LB_FitError_);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  BT_FitApply_ = new QPushButton("Apply", this);
  BT_FitApply_->setObjectName("BT_FitApply");
  BT_FitClose_ = new QPushButton("Cancel", this);
  BT_FitClose_->setObjectName("BT_FitClose");
  buttons->addWidget(BT_FitApply_);
  buttons->addWidget(BT_FitClose_);
  layout->addLayout(buttons);
  connect(BT_FitApply_, &QPushButton::clicked, this, &FitDialog::BT_FitApplyClick);
  // The same button is "Cancel" during the measure and "Close" after it; both go through reject(),
  // which also asks the worker to stop.
  connect(BT_FitClose_, &QPushButton::clicked, this, &FitDialog::reject);
  // Enter in the floor field finds the chip; it never applies.
  BT_FitApply_->setAutoDefault(false);
  BT_FitClose_->setAutoDefault(false);
  BT_FitFind_->setAutoDefault(false);
  BT_FitSwitch_->setAutoDefault(false);

  // There is nothing to apply or search yet: OnMeasured enables "Find", and ShowProposal decides
  // on "Apply".
  BT_FitApply_->setEnabled(false);
  BT_FitFind_->setEnabled(false);
}

// A dialog can be shown more than once. A std::jthread stays joinable after its function has
// returned, so the measure starts only the first time.
void FitDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!worker_.joinable())
    Start();
}

void FitDialog::Start() {
  if (worker_.joinable())
    return;
  started_ = std::chrono::steady_clock::now();
  const std::vector<VoiceItem>& items = plan_->Values().project.Items();
  // Shows the number of voices, mutes left out, before the worker sends its first report.
  OnProgress(
      0, static_cast<std::size_t>(std::count_if(
             items.begin(), items.end(), [](const VoiceItem& item) { return !item.IsMute(); })));
  // The worker holds its own reference to the plan and its own copy of the folder name. It uses
  // the dialog only as the target of posted calls.
  worker_ = std::jthread([this, plan = plan_, folder = cache_folder_](std::stop_token stop) {
    FitProgress progress;
    progress.stop = stop;
    progress.on_voice = [this](std::size_t done, std::size_t total) {
      // on_voice runs on the worker, but widgets may be touched only on the window's thread, so
      // the call is queued there with the counts copied. Qt drops calls still queued when the
      // dialog is destroyed.
      QMetaObject::invokeMethod(
          this, [this, done, total] { OnProgress(done, total); }, Qt::QueuedConnection);
    };
    const QualityCache cache(folder);
    std::string error;
    FitMeasureStats stats;
    // While this runs the window asks the plan for no proposal or search: SetRowLocked needs a
    // proposal_, which does not exist yet, and BT_FitFindClick needs finished_.
    const bool ok = plan->Measure(&cache, error, &progress, &stats);
    // error and stats are locals of the worker, so they travel by value.
    QMetaObject::invokeMethod(
        this, [this, ok, error, stats] { OnMeasured(ok, error, stats); }, Qt::QueuedConnection);
  });
}

void FitDialog::OnProgress(std::size_t done, std::size_t total) {
  // The bar takes int, so a larger count is capped at 2^30 before the cast.
  progress_->setRange(0, static_cast<int>(std::min<std::size_t>(total, 1u << 30)));
  progress_->setValue(static_cast<int>(std::min(done, total)));
  // done counts finished voices, so the one in work is done + 1: after 3 of 10 the text says voice
  // 4. At the end it stays at 10 of 10.
  LB_FitStatus_->setText(QString("Measuring the choices of voice %1 of %2...")
                             .arg(std::min(done + 1, total))
                             .arg(total));
}

// Runs on the window's thread as the worker's last call. After a failure there is no proposal_,
// and "Find" and "Apply" stay disabled.
void FitDialog::OnMeasured(bool ok, const std::string& error, const FitMeasureStats& stats) {
  // Set on failure too, which is why BT_FitFindClick also asks the plan whether it was measured.
  finished_ = true;
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
  progress_->hide();
  emit MeasureFinished();
  if (!ok) {
    LB_FitStatus_->setText(stats.cancelled ? "Cancelled." : "The fit could not measure.");
    ShowError(Text(error));
    return;
  }
  LB_FitStatus_->setText(QString("Measured %1 choices (%2 from the cache) in %3 s.")
                             .arg(stats.measured + stats.cached)
                             .arg(stats.cached)
                             .arg(seconds, 0, 'f', 2));
  BT_FitClose_->setText("Close");
  BT_FitFind_->setEnabled(true);
  Refit();
}

// Tells two failures apart. No proposal at all means the device cannot take the fit, and the
// reason is shown; a proposal without a solution means the voices do not fit, and ShowProposal
// displays that.
void FitDialog::Refit() {
  std::string reason;
  // An empty device_ stands for the project's own device, as in ShownDevice().
  proposal_ = plan_->Propose(device_, reason);
  if (!proposal_) {
    ShowError(Text("The project's device cannot take the fit: " + reason));
    BT_FitApply_->setEnabled(false);
    return;
  }
  ShowProposal();
}

// Needs proposal_ to be set. Redraws everything from it, so state left by an earlier proposal,
// such as bold text, tooltips and colours, has to be reset as well.
void FitDialog::ShowProposal() {
  const FitProposal& proposal = *proposal_;
  const VoiceProject& project = plan_->Values().project;
  {
    // Without the blocker, setCheckState below would call SetRowLocked, which refits and comes
    // back here.
    QSignalBlocker blocker(SG_Fit_);
    SG_Fit_->setRowCount(static_cast<int>(proposal.rows.size()));
    for (int r = 0; r < static_cast<int>(proposal.rows.size()); ++r) {
      const FitRow& row = proposal.rows[static_cast<std::size_t>(r)];
      QTableWidgetItem* lock = SG_Fit_->item(r, kLock);
      // The item is made once and then reused: setItem deletes the item it replaces, and during
      // SetRowLocked that could be the one whose signal is still running.
      if (lock == nullptr) {
        lock = new QTableWidgetItem;
        lock->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        lock->setToolTip("Keep this voice's rate and type");
        SG_Fit_->setItem(r, kLock, lock);
      }
      lock->setCheckState(row.locked ? Qt::Checked : Qt::Unchecked);
      std::string voice = ItemIdText(row.id) + " " + row.name;
      if (!row.unmeasured.empty())
        voice += " (not measured)";
      else if (!row.played)
        voice += " (in no group)";
      SetCell(SG_Fit_, r, kVoice, Text(voice));
      SG_Fit_->item(r, kVoice)->setToolTip(
          Text(!row.unmeasured.empty() ? row.name + ": " + row.unmeasured + "; it is left as it is"
               : !row.played ? row.name + ": no group plays it; it gets its cheapest choice"
                             : row.name));
      // A voice without a measure shows "?", as its q is no result.
      const QString now_q = row.unmeasured.empty() ? Quality(row.now.q) : QString("?");
      SetCell(SG_Fit_, r, kNowRate, QString::number(row.now.rate_hz));
      SetCell(SG_Fit_, r, kNowType, TypeText(project, row.now.kind));
      SetCell(SG_Fit_, r, kNowBytes, Text(GroupedNumber(row.now.bytes)));
      SetCell(SG_Fit_, r, kNowQ, now_q);
      if (!proposal.solution) {
        // Nothing is proposed: the columns say so rather than repeat the present values.
        SetCell(SG_Fit_, r, kRate, r == 0 ? QString("nothing fits") : QString());
        for (const int column : {kType, kBytes, kQ})
          SetCell(SG_Fit_, r, column, QString());
        // Clears the "smallest Q" tip that an earlier proposal may have left on this cell.
        SG_Fit_->item(r, kQ)->setToolTip(QString());
        continue;
      }
      // Bold marks what Apply would change. A voice going from 8000 to 6000 Hz with its type kept
      // has rate, bytes and Q in bold and the type plain.
      const bool rate_changed = row.proposed.rate_hz != row.now.rate_hz;
      const bool kind_changed = row.proposed.kind != row.now.kind;
      SetCell(SG_Fit_, r, kRate, QString::number(row.proposed.rate_hz), rate_changed);
      SetCell(SG_Fit_, r, kType, TypeText(project, row.proposed.kind), kind_changed);
      SetCell(SG_Fit_, r, kBytes, Text(GroupedNumber(row.proposed.bytes)),
              rate_changed || kind_changed);
      SetCell(SG_Fit_, r, kQ, row.unmeasured.empty() ? Quality(row.proposed.q) : QString("?"),
              rate_changed || kind_changed);
      // limiting_row is optional, and an empty one equals no row.
      const bool limiting = proposal.limiting_row == static_cast<std::size_t>(r);
      SG_Fit_->item(r, kQ)->setToolTip(
          limiting ? "the smallest Q: the fit raised it as far as the chip allows" : QString());
    }
  }
  // Fits the columns to their contents, replacing the start widths from BuildControls.
  SG_Fit_->resizeColumnsToContents();
  chart_->Show(proposal.rows, proposal.solution.has_value());

  const std::string& own = plan_->Values().device;
  LB_FitBytesNow_->setText(BytesText(proposal.usage_now, proposal.size_now, own) +
                           QString(", smallest Q %1, mean %2")
                               .arg(Quality(proposal.now.min_q), Quality(proposal.now.mean_q)));
  // Starts from the dialog's own palette each time, so red from an earlier proposal does not stay.
  QPalette now_palette = palette();
  // The line turns red by the memory rule that decides whether the project may compile, not by a
  // limit of its own.
  if (!EvaluateMemory(proposal.usage_now, proposal.size_now).compile_enabled)
    now_palette.setColor(QPalette::WindowText, kBadColour);
  LB_FitBytesNow_->setPalette(now_palette);
  if (proposal.solution) {
    QString text = BytesText(proposal.usage, proposal.target.size, proposal.target.device) +
                   QString(", smallest Q %1").arg(Quality(proposal.solution->min_q));
    if (proposal.limiting_row) {
      const FitRow& limiting = proposal.rows.at(*proposal.limiting_row);
      text += Text(" (" + ItemIdText(limiting.id) + " " + limiting.name + ")");
    }
    text += QString(", mean %1").arg(Quality(proposal.solution->mean_q));
    if (proposal.other_device)
      text += " - Apply switches the project to " + Text(proposal.target.device);
    LB_FitBytesNew_->setText(text);
    LB_FitBytesNew_->setPalette(palette());
    LB_FitError_->clear();
  } else {
    // Without a solution the line tells how many bytes even the cheapest choices are over.
    LB_FitBytesNew_->setText(Text("nothing fits " + proposal.target.device + ": the cheapest " +
                                  "choices take " + GroupedNumber(proposal.missing_bytes) +
                                  " bytes more than it holds"));
    QPalette bad = palette();
    bad.setColor(QPalette::WindowText, kBadColour);
    LB_FitBytesNew_->setPalette(bad);
  }
  // Offered only when applying would alter the project: a solution equal to the present values
  // leaves the button disabled. The solution is tested first, so Applied is not asked without one.
  BT_FitApply_->setEnabled(proposal.solution.has_value() &&
                           plan_->Applied(proposal) != plan_->Values());
}

void FitDialog::ShowError(const QString& text) { LB_FitError_->setText(text); }

void FitDialog::SetRowLocked(int row, bool locked) {
  // There is nothing to lock before the first proposal or after a refit that failed.
  if (!proposal_ || row < 0 || row >= static_cast<int>(proposal_->rows.size()))
    return;
  // Table row r shows proposal row r, so the row number finds the voice's id. It has to be read
  // before Refit replaces proposal_.
  plan_->SetLocked(proposal_->rows[static_cast<std::size_t>(row)].id, locked);
  Refit();
  // A floor found before counted the old locks.
  if (!found_device_.empty())
    BT_FitFindClick();
}

void FitDialog::BT_FitFindClick() {
  if (!finished_ || !plan_->Measured())
    return;
  double floor = 0.0;
  std::string error;
  if (!ParseQualityFloor(LE_FitMinQ_->text().toStdString(), floor, error)) {
    // Forgetting the chip also keeps SetRowLocked from repeating a search with a floor that cannot
    // be read.
    found_device_.clear();
    LB_FitFound_->clear();
    BT_FitSwitch_->hide();
    ShowError(Text(error));
    LE_FitMinQ_->setFocus();
    LE_FitMinQ_->selectAll();
    return;
  }
  LB_FitError_->clear();
  const SmallestChip chip = plan_->FindSmallestChip(floor);
  LB_FitFound_->setText(Text(chip.message));
  // Left empty when no chip reaches the floor, so UpdateSwitch offers no switch to one.
  found_device_ = chip.found ? chip.found->target.device : std::string();
  UpdateSwitch();
}

// The device the present proposal is for: the one switched to, or else the project's own.
std::string FitDialog::ShownDevice() const {
  return device_.empty() ? plan_->Values().device : device_;
}

// Say the project is on chip A and the search found B. The button reads "Switch to B"; once
// switched it reads "Keep A", and after that "Switch to B" again. If the search finds A while A is
// shown, the button is hidden.
void FitDialog::UpdateSwitch() {
  if (!found_device_.empty() && found_device_ != ShownDevice()) {
    BT_FitSwitch_->setText(Text("Switch to " + found_device_));
    BT_FitSwitch_->show();
  } else if (!device_.empty()) {
    BT_FitSwitch_->setText(Text("Keep " + plan_->Values().device));
    BT_FitSwitch_->show();
  } else {
    BT_FitSwitch_->hide();
  }
}

void FitDialog::BT_FitSwitchClick() {
  // The same test as in UpdateSwitch, so a click does what the button says; the two must change
  // together. The project's own device is stored as an empty name, or "Keep" would be offered for
  // the device already in use.
  if (!found_device_.empty() && found_device_ != ShownDevice())
    device_ = found_device_ == plan_->Values().device ? std::string() : found_device_;
  else
    device_.clear();
  // Refit uses the new device_, and the button's text is then worked out from it.
  Refit();
  UpdateSwitch();
}

void FitDialog::BT_FitApplyClick() {
  if (!proposal_ || !proposal_->solution)
    return;
  // The result is worked out before the edit begins. The whole snapshot is then replaced in one
  // Change within one Record, so rates, types and device make a single step.
  const ProjectSnapshot applied = plan_->Applied(*proposal_);
  edits_.Record("Fit to Chip", [&] {
    state_.Change(ProjectChange::kAll, [&](ProjectSnapshot& values) { values = applied; });
  });
  accept();
}

// Only asks the worker to stop and does not wait, so the dialog closes at once; the wait comes
// when the dialog is destroyed. Escape and the window's close button arrive here too.
void FitDialog::reject() {
  worker_.request_stop();
  QDialog::reject();
}

}  // namespace workbench
