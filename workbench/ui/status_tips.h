// Status-bar tips: while the mouse is over a registered control the status
// bar shows its tip from the message catalogue; leaving empties the bar.
#pragma once

#include <QHash>
#include <QObject>
#include <QStatusBar>

#include "core/message_catalogue.h"

namespace workbench {

class StatusTips : public QObject {
  Q_OBJECT
 public:
  explicit StatusTips(QStatusBar* status_bar, QObject* parent = nullptr);
  void Register(QWidget* control, const QString& tip);
  // Registers the catalogue's tip `entry` ("Tip001"...).
  void Register(QWidget* control, const MessageCatalogue& catalogue, const char* entry);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QStatusBar* status_bar_;
  QHash<QObject*, QString> tips_;
};

}  // namespace workbench
