// CG_MemUsg: a horizontal bar from 0 to the device size, with the label
// LB_MemUsg centred over it ("Memory Usage: n%", blue or red), the bytes used at its left end
// (LB_MemUsed) and the bytes free at its right end (LB_MemFree).
#pragma once

#include <QLabel>
#include <QWidget>

#include "core/voice_project.h"

namespace workbench {

class MemoryGauge : public QWidget {
  Q_OBJECT
 public:
  explicit MemoryGauge(QWidget* parent = nullptr);
  void Show(const MemoryGaugeState& state);
  QLabel* Label() const { return label_; }
  QLabel* UsedLabel() const { return used_; }
  QLabel* FreeLabel() const { return free_; }
  int64_t Value() const { return value_; }
  int64_t Maximum() const { return maximum_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QLabel* label_;
  QLabel* used_;
  QLabel* free_;
  int64_t value_ = 0;
  int64_t maximum_ = 0;
  bool over_ = false;
};

}  // namespace workbench
