/*
 * Draws 8-bit samples as one vertical line per pixel column, or a note when there are none.
 * ShowFile ends in ShowSamples or ShowNothing, and both replace the data, mark the outline stale
 * and ask for a repaint. The outline itself is worked out in paintEvent, where the width is known,
 * and reused until the data or the width changes.
 */
#include "ui/waveform_view.h"

#include <QPainter>

#include "chipsound/chip_render.h"

namespace workbench {

WaveformView::WaveformView(QWidget* parent) : QWidget(parent) {
  setObjectName("IM_Waveform");
  setToolTip("The selected voice: its lowest and highest sample in each pixel column");
}

void WaveformView::ShowFile(const std::string& path) {
  std::vector<std::uint8_t> samples;
  std::string error;
  if (!ReadVoiceSamples(path, samples, error)) {
    ShowNothing(QString::fromStdString(error));
    return;
  }
  ShowSamples(std::move(samples));
}

void WaveformView::ShowSamples(std::vector<std::uint8_t> samples) {
  samples_ = std::move(samples);
  note_.clear();
  // No drawable width equals -1, so the next paint must rebuild the outline.
  envelope_width_ = -1;
  update();
}

void WaveformView::ShowNothing(const QString& note) {
  samples_.clear();
  note_ = note;
  envelope_width_ = -1;
  update();
}

void WaveformView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect frame = rect().adjusted(0, 0, -1, -1);
  painter.fillRect(frame, QColor(255, 255, 255));
  painter.setPen(QColor(160, 160, 160));
  painter.drawRect(frame);
  const QRect inside = frame.adjusted(2, 2, -1, -1);
  if (inside.width() <= 0 || inside.height() <= 0)
    return;
  // Turns a sample into a y coordinate, with 255 at the top and 0 on the bottom row. With a height
  // of 101, sample 128 lies 127 * 100 / 255 = 49 pixels down.
  const auto y_of = [&](int sample) {
    return inside.top() + (255 - sample) * (inside.height() - 1) / 255;
  };
  painter.setPen(QColor(210, 210, 210));
  painter.drawLine(inside.left(), y_of(128), inside.right(), y_of(128));
  if (samples_.empty()) {
    if (!note_.isEmpty()) {
      painter.setPen(QColor(110, 110, 110));
      painter.drawText(inside, Qt::AlignCenter | Qt::TextWordWrap, note_);
    }
    return;
  }
  // The outline depends on the width alone; a change of height only alters y_of.
  if (envelope_width_ != inside.width()) {
    envelope_ = SampleEnvelope(samples_, inside.width());
    envelope_width_ = inside.width();
  }
  painter.setPen(QColor(40, 90, 170));
  for (size_t column = 0; column < envelope_.size(); ++column) {
    const int x = inside.left() + static_cast<int>(column);
    painter.drawLine(x, y_of(envelope_[column].high), x, y_of(envelope_[column].low));
  }
}

}  // namespace workbench
