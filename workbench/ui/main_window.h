// The main window (Form1): a window of at least 794 x 568 with the page control
// PC_PageSelect (Compiler, Writer, About) and the status bar SB_Status.
// Building it reads the settings and catalogue, loads the devices into both
// device lists and the About page, and sets the caption. It is not shown here:
// the start-up gate shows it after its checks. At its smallest size the pages show their
// fixed layout; a larger window gives the grids and status texts the room (ui/anchors.h).
// It is built at that smallest size; FitEveryColumn widens it so that no grid cuts a column.
#pragma once

#include <QMainWindow>

#include "core/project_state.h"
#include "core/workbench_settings.h"

class QRect;
class QTabWidget;

namespace workbench {

class AboutPage;
class Anchors;
class CompilerPage;
class Prompts;
class StatusTips;
class WriterPage;

class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  // `prompts` must outlive the window.
  MainWindow(const std::string& program_folder, Prompts& prompts, QWidget* parent = nullptr);
  ~MainWindow() override;

  const WorkbenchSettings& Settings() const { return settings_; }
  // The voice project the Compiler page shows and edits.
  ProjectState& State() { return state_; }
  const ProjectState& State() const { return state_; }
  CompilerPage* Compiler() const { return compiler_; }
  WriterPage* Writer() const { return writer_; }
  AboutPage* About() const { return about_; }
  // Pages cannot be switched while a compile runs.
  void SetPageSelectorEnabled(bool enabled);
  // Widens the window (keeping its height) until every grid shows all of its named columns
  // beside a vertical scroll bar, at most to the width of `available` (the screen's free
  // area), and centres it there. Never narrower than the smallest size.
  void FitEveryColumn(const QRect& available);
  bool PageSelectorEnabled() const;
  void ShowWriterPage();

 private:
  WorkbenchSettings settings_;
  ProjectState state_;
  QTabWidget* PC_PageSelect_;
  CompilerPage* compiler_;
  WriterPage* writer_;
  AboutPage* about_;
  StatusTips* tips_;
  Anchors* compiler_anchors_;
  Anchors* writer_anchors_;
};

}  // namespace workbench
