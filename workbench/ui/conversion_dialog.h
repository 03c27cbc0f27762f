// The conversion settings of one converted voice item: target rate, trimming of leading and
// trailing silence, and normalisation to a peak level or a loudness. The dialog only edits
// settings; the caller applies them with SetItemConversion (core/converted_voice.h).
#pragma once

#include <string>

#include <QDialog>

#include "audioconv/audio_conversion.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QSpinBox;

namespace workbench {

class ConversionDialog : public QDialog {
  Q_OBJECT
 public:
  ConversionDialog(const std::string& source_path, const audioconv::Settings& settings,
                   QWidget* parent = nullptr);

  // The settings as the controls show them.
  audioconv::Settings Settings() const;

 public slots:
  // OK: closes only with settings the converter accepts; otherwise the reason is shown.
  void accept() override;

 private:
  void UpdateControls();

  QSpinBox* SE_ConvRate_ = nullptr;
  QCheckBox* CK_ConvTrim_ = nullptr;
  QDoubleSpinBox* SE_ConvTrim_ = nullptr;
  QComboBox* CB_ConvNorm_ = nullptr;
  QDoubleSpinBox* SE_ConvTarget_ = nullptr;
  QLabel* LB_ConvError_ = nullptr;
  bool dither_ = true;
};

}  // namespace workbench
