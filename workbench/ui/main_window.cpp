#include "ui/main_window.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>

#include "ui/about_page.h"
#include "ui/anchors.h"
#include "ui/compiler_page.h"
#include "ui/status_tips.h"
#include "ui/tool_tips.h"
#include "ui/writer_page.h"
#include "ui/writer_page_layout.h"

namespace workbench {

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
  compiler_->AnchorControls(*new Anchors(this, compiler_));
  AnchorWriterPage(*writer_, *new Anchors(this, writer_));
  AddToolTips(this);
  ShowDeviceSizes(compiler_->DeviceList(), settings_.devices);
  ShowDeviceSizes(writer_->CB_Wrt_Device, settings_.devices);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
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
