/*
 * Draws a memory bar with three text labels laid over it. Show stores the numbers, sets the label
 * texts and asks for a repaint; paintEvent then draws the bar from the stored values alone.
 */
#include "ui/memory_gauge.h"

#include <algorithm>

#include <QPainter>

#include "core/size_texts.h"

namespace workbench {

MemoryGauge::MemoryGauge(QWidget* parent)
    : QWidget(parent), label_(new QLabel(this)), used_(new QLabel(this)), free_(new QLabel(this)) {
  setObjectName("CG_MemUsg");
  label_->setObjectName("LB_MemUsg");
  label_->setAlignment(Qt::AlignCenter);
  // Mouse events pass through the labels to the gauge, which they cover completely.
  label_->setAttribute(Qt::WA_TransparentForMouseEvents);
  QFont bold = label_->font();
  bold.setBold(true);
  label_->setFont(bold);
  used_->setObjectName("LB_MemUsed");
  used_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  free_->setObjectName("LB_MemFree");
  free_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  for (QLabel* bytes : {used_, free_}) {
    bytes->setAttribute(Qt::WA_TransparentForMouseEvents);
    bytes->setStyleSheet("color: #303030;");
  }
}

void MemoryGauge::Show(const MemoryGaugeState& state) {
  value_ = state.usage;
  maximum_ = state.maximum;
  // The bar turns red by the compile flag, as the label does, not by comparing usage with maximum.
  over_ = !state.compile_enabled;
  label_->setText(QString::fromStdString(state.label));
  label_->setStyleSheet(state.compile_enabled ? "color: #0000ff;" : "color: #ff0000;");
  used_->setText(QString::fromStdString(MemoryUsedText(state)));
  free_->setText(QString::fromStdString(MemoryFreeText(state)));
  update();
}

void MemoryGauge::resizeEvent(QResizeEvent*) {
  // No layout manages the labels: all three overlap, and their alignments keep the texts apart.
  label_->setGeometry(rect());
  used_->setGeometry(rect().adjusted(6, 0, -6, 0));
  free_->setGeometry(rect().adjusted(6, 0, -6, 0));
}

void MemoryGauge::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // One pixel less each way, because drawRect paints its right and bottom lines just outside the
  // rectangle given.
  QRect frame = rect().adjusted(0, 0, -1, -1);
  painter.fillRect(frame, QColor(255, 255, 255));
  // A maximum of 0 gives an empty bar instead of a division by zero, and usage above the maximum
  // stops at full.
  double fraction = maximum_ > 0 ? std::clamp(double(value_) / double(maximum_), 0.0, 1.0) : 0.0;
  QRect filled = frame.adjusted(1, 1, 0, 0);
  // In a gauge 202 pixels wide the full bar is 200, so a usage of 3 out of 4 fills 150.
  filled.setWidth(static_cast<int>(filled.width() * fraction));
  // Pale fills keep the blue or red label readable over the bar.
  painter.fillRect(filled, over_ ? QColor(255, 200, 200) : QColor(190, 215, 255));
  painter.setPen(QColor(128, 128, 128));
  painter.drawRect(frame);
}

}  // namespace workbench
