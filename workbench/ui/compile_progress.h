// The status bar's view of a running compile: what it does now, a bar of how far it is, and
// "Cancel". It only shows what the compile controller hands it; asking to cancel disables the
// button until the next Start(), so one click is one request.
#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace workbench {

class CompileProgressBar : public QWidget {
  Q_OBJECT
 public:
  // A bar from 0 to `range`.
  explicit CompileProgressBar(int range, QWidget* parent = nullptr);

  // Shows the bar at 0 with "Cancel" enabled.
  void Start();
  void SetProgress(int value, const QString& text);
  QString Text() const;
  int Value() const;
  QPushButton* CancelButton() const { return cancel_; }

 signals:
  void CancelRequested();

 private:
  QLabel* label_;
  QProgressBar* bar_;
  QPushButton* cancel_;
};

}  // namespace workbench
