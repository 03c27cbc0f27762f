// The status bar's notice of a successful compile: what was written, with its checksum, and a
// button that loads it on the Writer page; or a line without the button (a cancelled compile).
// It does not block anything and stays until the next compile, a change of the project or until
// it is closed. It sits in the status bar as a permanent widget at the right, so the status-bar
// tips, shown at the left, never cover it; it takes at most three fifths of the bar. A path too
// long for its room is shortened in its middle; the tooltip holds it whole.
#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class QToolButton;

namespace workbench {

class CompileNotice : public QWidget {
  Q_OBJECT
 public:
  explicit CompileNotice(QWidget* parent = nullptr);

  // Shows `text` for the DAT file `dat_path`.
  void ShowCompiled(const QString& text, const QString& dat_path);
  // Shows `text` alone, without "Load on Writer page".
  void ShowLine(const QString& text);
  QString Text() const { return text_; }
  QString DatPath() const { return dat_path_; }
  QPushButton* LoadButton() const { return load_; }
  QSize sizeHint() const override;

 signals:
  // "Load on Writer page" clicked: load `dat_path` there.
  void LoadRequested(const QString& dat_path);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  // Its room follows the status bar's width.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ElideText();

  QLabel* label_;
  QPushButton* load_;
  QToolButton* close_;
  QString text_;
  QString dat_path_;
};

}  // namespace workbench
