// A small picture of the selected voice: for each pixel column the lowest and highest 8-bit
// sample of its slice of the voice (core/voice_envelope.h), drawn around the silence line 128.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <QString>
#include <QWidget>

#include "core/voice_envelope.h"

namespace workbench {

class WaveformView : public QWidget {
 public:
  explicit WaveformView(QWidget* parent = nullptr);

  // Reads the samples of an 8-bit mono WAV file; one that cannot be read shows why instead.
  void ShowFile(const std::string& path);
  void ShowSamples(std::vector<std::uint8_t> samples);
  // No voice: the silence line and `note`, if any.
  void ShowNothing(const QString& note = {});

  const std::vector<std::uint8_t>& Samples() const { return samples_; }
  const QString& Note() const { return note_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<std::uint8_t> samples_;
  QString note_;
  std::string path_;
  // The outline for the width it was last drawn at.
  std::vector<EnvelopeColumn> envelope_;
  int envelope_width_ = -1;
};

}  // namespace workbench
