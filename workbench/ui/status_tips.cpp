/*
 * Keeps a tip for each registered control and watches the control through an event filter that
 * shows the tip on Enter and clears the bar on Leave.
 */
#include "ui/status_tips.h"

#include <QEvent>
#include <QWidget>

namespace workbench {

StatusTips::StatusTips(QStatusBar* status_bar, QObject* parent)
    : QObject(parent), status_bar_(status_bar) {}

void StatusTips::Register(QWidget* control, const QString& tip) {
  // Registering a control again replaces its tip.
  tips_.insert(control, tip);
  control->installEventFilter(this);
}

void StatusTips::Register(QWidget* control, const MessageCatalogue& catalogue, const char* entry) {
  Register(control, QString::fromStdString(catalogue.StatusTip(entry)));
}

bool StatusTips::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Enter) {
    status_bar_->showMessage(tips_.value(watched));
  } else if (event->type() == QEvent::Leave) {
    status_bar_->clearMessage();
  }
  // The event is passed on, so the control still reacts to the mouse itself.
  return QObject::eventFilter(watched, event);
}

}  // namespace workbench
