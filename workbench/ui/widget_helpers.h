// Small builders for the fixed-geometry pages: a named push button at a given
// place in its parent.
#pragma once

#include <QPushButton>

namespace workbench {

inline QPushButton* MakeButton(const QString& name, const QString& text, QWidget* parent,
                               const QRect& geometry) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  button->setGeometry(geometry);
  return button;
}

}  // namespace workbench
