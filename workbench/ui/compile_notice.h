// The status bar's notice of a successful compile: what was written, with its checksum, and a
// button that loads it on the Writer page. It does not block anything and stays until the next
// compile or until it is closed. It sits in the status bar as a normal widget: a status-bar tip
// covers it while it shows and it comes back when the tip goes. A path too long for the bar is
// shortened in its middle; the tooltip holds it whole.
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
  QString Text() const { return text_; }
  QString DatPath() const { return dat_path_; }
  QPushButton* LoadButton() const { return load_; }

 signals:
  // "Load on Writer page" clicked: load `dat_path` there.
  void LoadRequested(const QString& dat_path);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void ElideText();

  QLabel* label_;
  QPushButton* load_;
  QToolButton* close_;
  QString text_;
  QString dat_path_;
};

}  // namespace workbench
