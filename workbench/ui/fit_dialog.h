// "Fit to chip...": the best rate and type of each voice that fits the chip, shown before it is
// applied. A table (each voice now and proposed: rate, type, bytes, Q; a lock box per voice), a
// bar chart of Q per voice now and proposed, the bytes used of the chip now and proposed, and
// the smallest chip whose fit reaches a Q the user types, with the offer to move the project to
// it. The logic is fit/fit_plan.h; the dialog shows it.
//
// Measuring runs on a worker thread with progress and Cancel; the window keeps working. "Apply"
// changes the project state as one undo step (the device too, when the proposal is for another
// one) and closes the dialog; "Close" and Cancel change nothing.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QDialog>
#include <QWidget>

#include "fit/fit_plan.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace workbench {

class ProjectEdits;
class ProjectState;
struct WorkbenchSettings;

// Q per voice now (grey) and proposed (blue), side by side, on Q's scale from 1 to 5.
class QualityChart : public QWidget {
  Q_OBJECT
 public:
  explicit QualityChart(QWidget* parent = nullptr);
  // The rows' Q, present and proposed (none when nothing fits), on the scale from 1 to 5.
  void Show(const std::vector<FitRow>& rows, bool has_proposal);
  QSize sizeHint() const override { return {360, 180}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<FitRow> rows_;
  bool has_proposal_ = false;
};

class FitDialog : public QDialog {
  Q_OBJECT
 public:
  // The dialog fits the state's project as it is now; the state and edits must outlive it.
  // `cache_folder`: where Q values are kept between fits (empty: nowhere).
  FitDialog(const WorkbenchSettings& settings, ProjectState& state, ProjectEdits& edits,
            const std::string& cache_folder, QWidget* parent = nullptr);
  ~FitDialog() override;

  // Starts measuring (the dialog calls it when first shown).
  void Start();
  bool Measuring() const { return worker_.joinable() && !finished_; }
  // The proposal shown; nullopt while measuring or after a failure.
  const std::optional<FitProposal>& Proposal() const { return proposal_; }
  const FitPlan& Plan() const { return *plan_; }

 public slots:
  // Locks or unlocks the voice of a table row and fits again.
  void SetRowLocked(int row, bool locked);
  // "Find": the smallest chip for the floor typed.
  void BT_FitFindClick();
  // "Switch to ..." / "Keep ...": the proposal for the chip found, or the project's own again.
  void BT_FitSwitchClick();
  void BT_FitApplyClick();
  // Cancel while measuring, Close after.
  void reject() override;

 signals:
  // Measuring ended (done, failed or cancelled).
  void MeasureFinished();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void BuildControls();
  void OnProgress(std::size_t done, std::size_t total);
  void OnMeasured(bool ok, const std::string& error, const FitMeasureStats& stats);
  // Solves for the device shown and fills table, chart and bytes.
  void Refit();
  void ShowProposal();
  void ShowError(const QString& text);
  // The device the proposal shown is for.
  std::string ShownDevice() const;
  // "Switch to" the chip found, or "Keep" the project's own while another is shown.
  void UpdateSwitch();

  const WorkbenchSettings& settings_;
  ProjectState& state_;
  ProjectEdits& edits_;
  std::string cache_folder_;
  std::shared_ptr<FitPlan> plan_;
  std::optional<FitProposal> proposal_;
  std::string device_;        // the device the proposal is for; empty: the project's own
  std::string found_device_;  // the smallest chip found, offered to switch to
  bool finished_ = false;
  std::chrono::steady_clock::time_point started_;

  QLabel* LB_FitStatus_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QTableWidget* SG_Fit_ = nullptr;
  QualityChart* chart_ = nullptr;
  QLabel* LB_FitBytesNow_ = nullptr;
  QLabel* LB_FitBytesNew_ = nullptr;
  QLineEdit* LE_FitMinQ_ = nullptr;
  QPushButton* BT_FitFind_ = nullptr;
  QLabel* LB_FitFound_ = nullptr;
  QPushButton* BT_FitSwitch_ = nullptr;
  QLabel* LB_FitError_ = nullptr;
  QPushButton* BT_FitApply_ = nullptr;
  QPushButton* BT_FitClose_ = nullptr;

  std::jthread worker_;  // declared last: joined first, while the rest still exists
};

}  // namespace workbench
