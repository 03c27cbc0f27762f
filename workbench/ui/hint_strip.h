// A strip of the Compiler page over the foot of the file list: one line of text and a button
// that acts on what the line says (compressing items to fit, removing items in no group). It
// shows what it is given and decides nothing itself.
#pragma once

#include <QFrame>
#include <QString>

class QLabel;
class QPushButton;

namespace workbench {

struct HintStripLook {
  const char* name;  // the strip's object name; its label and button have their own
  const char* label_name;
  const char* button_name;
  const char* button_text;
  const char* button_tip;
  const char* background;  // colours, as style sheets write them
  const char* border;
  bool one_line;  // a strip of one line's height: its text does not wrap
};

class HintStrip : public QFrame {
  Q_OBJECT
 public:
  HintStrip(const HintStripLook& look, QWidget* parent = nullptr);

  // Shows `text`, with the button when `with_button`, over the widgets beneath.
  void ShowLine(const QString& text, bool with_button);
  QLabel* Label() const { return label_; }
  QPushButton* Button() const { return button_; }

 signals:
  void Clicked();

 private:
  QLabel* label_;
  QPushButton* button_;
};

}  // namespace workbench
