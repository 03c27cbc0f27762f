/*
 * Holds the status bar widget of a compile. Start() opens a run and SetProgress() feeds it; the
 * enabled state of the Cancel button doubles as the record that a cancel was asked for.
 */
#include "ui/compile_progress.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace workbench {

CompileProgressBar::CompileProgressBar(int range, QWidget* parent)
    : QWidget(parent), label_(new QLabel(this)), bar_(new QProgressBar(this)),
      cancel_(new QPushButton("Cancel", this)) {
  setObjectName("PL_CompileProgress");
  label_->setObjectName("L_CompileStep");
  bar_->setObjectName("PB_Compile");
  cancel_->setObjectName("BT_CancelCompile");
  cancel_->setToolTip("Stops the compile; no DAT file is written");
  bar_->setRange(0, range);
  bar_->setTextVisible(false);
  bar_->setFixedWidth(160);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(6);
  layout->addWidget(label_);
  layout->addWidget(bar_);
  layout->addWidget(cancel_);
  connect(cancel_, &QPushButton::clicked, this, [this] {
    // Goes before the signal, so a SetProgress() call made by a directly connected slot already
    // leaves "Cancelling..." in place.
    cancel_->setEnabled(false);
    label_->setText("Cancelling...");
    emit CancelRequested();
  });
  hide();
}

void CompileProgressBar::Start() {
  bar_->setValue(0);
  label_->clear();
  // Also frees the label for the new run: after a cancelled one, SetProgress() would otherwise
  // move the bar but leave the text blank.
  cancel_->setEnabled(true);
  show();
}

void CompileProgressBar::SetProgress(int value, const QString& text) {
  bar_->setValue(value);
  // A cancel asked for stays said until the compile has stopped.
  if (cancel_->isEnabled())
    label_->setText(text);
}

QString CompileProgressBar::Text() const { return label_->text(); }

int CompileProgressBar::Value() const { return bar_->value(); }

}  // namespace workbench
