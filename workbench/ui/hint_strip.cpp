/*
 * Builds the strip hidden from a HintStripLook; ShowLine then fills and reveals it, and a button
 * click leaves as the Clicked signal.
 */
#include "ui/hint_strip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace workbench {

HintStrip::HintStrip(const HintStripLook& look, QWidget* parent)
    : QFrame(parent), label_(new QLabel(this)), button_(new QPushButton(look.button_text, this)) {
  setObjectName(look.name);
  label_->setObjectName(look.label_name);
  button_->setObjectName(look.button_name);
  button_->setToolTip(look.button_tip);
  label_->setWordWrap(!look.one_line);
  if (look.one_line)
    button_->setFixedHeight(20);
  setAutoFillBackground(true);
  // The #name selector matches the object name set above, which keeps the border off the label and
  // button.
  setStyleSheet(QString("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 3px; }")
                    .arg(look.name, look.background, look.border));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(6, look.one_line ? 0 : 2, 4, look.one_line ? 0 : 2);
  layout->setSpacing(6);
  layout->addWidget(label_, 1);
  layout->addWidget(button_);
  connect(button_, &QPushButton::clicked, this, &HintStrip::Clicked);
  // Hidden explicitly, the strip stays so when its parent is shown, until ShowLine.
  hide();
}

void HintStrip::ShowLine(const QString& text, bool with_button) {
  label_->setText(text);
  button_->setVisible(with_button);
  show();
  // Overlapping siblings higher in the stacking order would otherwise cover it.
  raise();
}

}  // namespace workbench
