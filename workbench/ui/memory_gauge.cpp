#include "ui/memory_gauge.h"

#include <QPainter>

#include <algorithm>

namespace workbench {

MemoryGauge::MemoryGauge(QWidget* parent) : QWidget(parent), label_(new QLabel(this)) {
  setObjectName("CG_MemUsg");
  label_->setObjectName("LB_MemUsg");
  label_->setAlignment(Qt::AlignCenter);
  label_->setAttribute(Qt::WA_TransparentForMouseEvents);
  QFont bold = label_->font();
  bold.setBold(true);
  label_->setFont(bold);
}

void MemoryGauge::Show(const MemoryGaugeState& state) {
  value_ = state.usage;
  maximum_ = state.maximum;
  over_ = !state.compile_enabled;
  label_->setText(QString::fromStdString(state.label));
  label_->setStyleSheet(state.compile_enabled ? "color: #0000ff;" : "color: #ff0000;");
  update();
}

void MemoryGauge::resizeEvent(QResizeEvent*) { label_->setGeometry(rect()); }

void MemoryGauge::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QRect frame = rect().adjusted(0, 0, -1, -1);
  painter.fillRect(frame, QColor(255, 255, 255));
  double fraction = maximum_ > 0 ? std::clamp(double(value_) / double(maximum_), 0.0, 1.0) : 0.0;
  QRect filled = frame.adjusted(1, 1, 0, 0);
  filled.setWidth(static_cast<int>(filled.width() * fraction));
  // Pale fills keep the blue or red label readable over the bar.
  painter.fillRect(filled, over_ ? QColor(255, 200, 200) : QColor(190, 215, 255));
  painter.setPen(QColor(128, 128, 128));
  painter.drawRect(frame);
}

}  // namespace workbench
