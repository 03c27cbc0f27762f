#include "ui/main_window.h"

#include <algorithm>
#include <cmath>

#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>

#include "ui/about_page.h"
#include "ui/anchors.h"
#include "ui/compiler_page.h"
#include "ui/status_tips.h"
#include "ui/tool_tips.h"
#include "ui/writer_page.h"
#include "ui/writer_page_layout.h"

namespace workbench {
namespace {

// A grid that may scroll keeps room for its scroll bar: rows added later must not cover a column.
int ScrollBarRoom(const QTableView& grid) {
  return grid.verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff
             ? 0
             : grid.verticalScrollBar()->sizeHint().width();
}

// How many pixels the grid is short of showing its columns up to the last one with a header
// text (the blank ones only pad), with room for a vertical scroll bar; 0 when they fit.
int ColumnShortfall(const QTableView& grid) {
  const QHeaderView& header = *grid.horizontalHeader();
  int width = 0;
  int named_end = 0;
  for (int visual = 0; visual < header.count(); ++visual) {
    const int logical = header.logicalIndex(visual);
    if (header.isSectionHidden(logical))
      continue;
    width += header.sectionSize(logical);
    if (!grid.model()->headerData(logical, Qt::Horizontal).toString().isEmpty())
      named_end = width;
  }
  if (named_end == 0)
    return 0;
  const int room = grid.width() - 2 * grid.frameWidth() - ScrollBarRoom(grid);
  return std::max(0, named_end - room);
}

}  // namespace

MainWindow::MainWindow(const std::string& program_folder, Prompts& prompts, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                              Qt::WindowCloseButtonHint),
      settings_(WorkbenchSettings::Load(program_folder)) {
  setObjectName("Form1");
  QFont font;
  // Where Tahoma is missing, a condensed face keeps the specified column
  // widths readable ("4-bit ADPCM" in the 70-pixel Type column).
  font.setFamilies({"Tahoma", "Liberation Sans", "Arial", "DejaVu Sans Condensed"});
  font.setPixelSize(11);
  setFont(font);

  PC_PageSelect_ = new QTabWidget(this);
  PC_PageSelect_->setObjectName("PC_PageSelect");
  setCentralWidget(PC_PageSelect_);
  QStatusBar* status_bar = statusBar();
  status_bar->setObjectName("SB_Status");
  status_bar->setSizeGripEnabled(true);
  tips_ = new StatusTips(status_bar, this);

  compiler_ = new CompilerPage(settings_, state_, prompts);
  connect(compiler_, &CompilerPage::StatusMessage, status_bar,
          [status_bar](const QString& text) { status_bar->showMessage(text); });
  writer_ = new WriterPage;
  about_ = new AboutPage(prompts);
  PC_PageSelect_->addTab(compiler_, "Compiler");
  PC_PageSelect_->addTab(writer_, "Writer");
  PC_PageSelect_->addTab(about_, "About");

  about_->SetVersion(QString::fromStdString(settings_.version));
  writer_->LoadDevices(settings_.devices);
  about_->SetSupported(QString::fromStdString(settings_.devices.SupportedList()));
  compiler_->LoadDevices();
  setWindowTitle(QString(kProductName) + " - " + about_->Version());

  compiler_->RegisterTips(*tips_);
  writer_->RegisterTips(*tips_, settings_.catalogue);

  // The pages' fixed layout is the smallest the window gets; beyond it they grow with it.
  setMinimumSize(794, 568);
  resize(794, 568);
  compiler_anchors_ = new Anchors(this, compiler_);
  writer_anchors_ = new Anchors(this, writer_);
  compiler_->AnchorControls(*compiler_anchors_);
  AnchorWriterPage(*writer_, *writer_anchors_);
  AddToolTips(this);
  ShowDeviceSizes(compiler_->DeviceList(), settings_.devices);
  ShowDeviceSizes(writer_->CB_Wrt_Device, settings_.devices);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
}

void MainWindow::FitEveryColumn(const QRect& available) {
  // The anchors place the controls for the window's width at once, shown or not, and each grid
  // grows in proportion to it: one trial at a wider window gives each grid's rate.
  const auto place = [this](int width) {
    resize(width, height());
    compiler_anchors_->Apply();
    writer_anchors_->Apply();
  };
  const QList<QTableView*> grids = findChildren<QTableView*>();
  const int base = minimumWidth();
  constexpr int kTrial = 1000;
  place(base + kTrial);
  std::vector<int> wide;
  for (const QTableView* grid : grids)
    wide.push_back(grid->width());
  place(base);
  int extra = 0;
  for (qsizetype i = 0; i < grids.size(); ++i) {
    const double rate =
        static_cast<double>(wide[static_cast<size_t>(i)] - grids[i]->width()) / kTrial;
    const int shortfall = ColumnShortfall(*grids[i]);
    if (shortfall > 0 && rate > 0)
      extra = std::max(extra, static_cast<int>(std::ceil(shortfall / rate)) + 1);  // rounding
  }
  // The frame around the window takes some of the free area too.
  const int frame = frameGeometry().width() - geometry().width();
  const int widest = std::max(base, available.width() - std::max(0, frame));
  place(std::min(base + extra, widest));
  move(available.center() - rect().center());
}

MainWindow::~MainWindow() {
  // The pages show the project state: they go before it does.
  delete PC_PageSelect_;
}

void MainWindow::SetPageSelectorEnabled(bool enabled) {
  PC_PageSelect_->tabBar()->setEnabled(enabled);
}

bool MainWindow::PageSelectorEnabled() const { return PC_PageSelect_->tabBar()->isEnabled(); }

void MainWindow::ShowWriterPage() { PC_PageSelect_->setCurrentWidget(writer_); }

}  // namespace workbench
