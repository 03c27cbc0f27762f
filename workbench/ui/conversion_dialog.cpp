/*
 * Edits one audioconv::Settings value through a form and reads it back. The constructor fills the
 * controls from the settings it is given, and UpdateControls keeps enabled states and units in
 * step with the trim box and the normalisation list. Settings() builds a fresh value from the
 * controls at each call; only the dither flag, which has no control, is held in a member. accept()
 * puts that value before audioconv::CheckSettings and ends the dialog only when no reason comes
 * back.
 */
#include "ui/conversion_dialog.h"

#include <filesystem>
#include <optional>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include "chipdecode/chip_rates.h"

namespace workbench {
namespace {

// Levels shown when the settings carry none: the trim level while trimming is off, and the targets
// a newly picked normalisation kind starts from.
constexpr double kDefaultTrimDb = -50.0;
constexpr double kDefaultPeakDb = -1.0;
constexpr double kDefaultLoudnessLufs = -23.0;

// A file that cannot be probed yields the probe's message in place of its description, so the
// dialog still opens and says why.
QString SourceText(const std::string& path) {
  const audioconv::Probe probe = audioconv::ProbeSource(path);
  if (probe.failure != audioconv::Failure::kNone)
    return QString::fromStdString(probe.message);
  const audioconv::SourceInfo& info = probe.info;
  // The cast keeps the fraction: 12000 frames at 8000 Hz give 1.50 s, where integer division would
  // give 1. A rate of 0 shows 0.00 s instead of dividing by it.
  const double seconds = info.rate_hz > 0 ? static_cast<double>(info.frames) / info.rate_hz : 0.0;
  return QString("%1 Hz, %2 channel(s), %3 s, %4")
      .arg(info.rate_hz)
      .arg(info.channels)
      .arg(seconds, 0, 'f', 2)
      .arg(QString::fromStdString(info.format));
}

// The arrows step through the rates the chip plays exactly; a typed rate stays as typed.
class ExactRateSpinBox : public QSpinBox {
 public:
  using QSpinBox::QSpinBox;
  // Qt calls this for every step the user makes, by arrow, key or wheel. When Step finds no rate
  // in that direction the value stays.
  void stepBy(int steps) override {
    if (const std::optional<int> rate = Step(steps))
      setValue(*rate);
  }

 protected:
  // Asks Step in both directions, so an arrow is disabled exactly when stepBy would do nothing.
  StepEnabled stepEnabled() const override {
    StepEnabled enabled = StepNone;
    if (Step(1))
      enabled |= StepUpEnabled;
    if (Step(-1))
      enabled |= StepDownEnabled;
    return enabled;
  }

 private:
  // Searches from the present value, which may be a typed rate, within the limits given to
  // setRange.
  std::optional<int> Step(int steps) const {
    return chipdecode::StepExactChipRate(value(), steps, minimum(), maximum());
  }
};

}  // namespace

ConversionDialog::ConversionDialog(const std::string& source_path,
                                   const audioconv::Settings& settings, QWidget* parent)
    : QDialog(parent), dither_(settings.dither) {
  setObjectName("FM_Conversion");
  const std::string name = std::filesystem::path(source_path).filename().string();
  setWindowTitle(QString::fromStdString("Conversion of " + name));

  auto* source = new QLabel(SourceText(source_path), this);
  source->setObjectName("LB_ConvSource");
  source->setWordWrap(true);

  SE_ConvRate_ = new ExactRateSpinBox(this);
  SE_ConvRate_->setObjectName("SE_ConvRate");
  // The range has to be set before the value: a QSpinBox starts with 0 to 99 and clamps, so 8000
  // would become 99.
  SE_ConvRate_->setRange(audioconv::kMinRateHz, audioconv::kMaxRateHz);
  SE_ConvRate_->setSuffix(" Hz");
  SE_ConvRate_->setToolTip("The arrows step through the rates the chip plays exactly.");
  SE_ConvRate_->setValue(settings.rate_hz);

  CK_ConvTrim_ = new QCheckBox("Trim silence below", this);
  CK_ConvTrim_->setObjectName("CK_ConvTrim");
  CK_ConvTrim_->setChecked(settings.trim_db.has_value());
  SE_ConvTrim_ = new QDoubleSpinBox(this);
  SE_ConvTrim_->setObjectName("SE_ConvTrim");
  SE_ConvTrim_->setDecimals(1);
  // The top is one step of the single decimal below 0, so the level stays under full scale.
  SE_ConvTrim_->setRange(audioconv::kMinTrimDb, -0.1);
  SE_ConvTrim_->setSuffix(" dBFS");
  SE_ConvTrim_->setValue(settings.trim_db.value_or(kDefaultTrimDb));
  auto* trim_row = new QHBoxLayout;
  trim_row->addWidget(CK_ConvTrim_);
  trim_row->addWidget(SE_ConvTrim_, 1);

  CB_ConvNorm_ = new QComboBox(this);
  CB_ConvNorm_->setObjectName("CB_ConvNorm");
  // The index is cast to and from audioconv::Normalisation here and in Settings(), so the order of
  // these entries must follow that enum.
  CB_ConvNorm_->addItems({"None", "Peak", "Loudness"});
  CB_ConvNorm_->setCurrentIndex(static_cast<int>(settings.normalisation));
  SE_ConvTarget_ = new QDoubleSpinBox(this);
  SE_ConvTarget_->setObjectName("SE_ConvTarget");
  SE_ConvTarget_->setDecimals(1);
  SE_ConvTarget_->setRange(audioconv::kMinPeakDb, 0.0);
  SE_ConvTarget_->setValue(settings.normalisation == audioconv::Normalisation::kNone
                               ? kDefaultPeakDb
                               : settings.target_db);
  auto* norm_row = new QHBoxLayout;
  norm_row->addWidget(CB_ConvNorm_);
  norm_row->addWidget(SE_ConvTarget_, 1);

  LB_ConvError_ = new QLabel(this);
  LB_ConvError_->setObjectName("LB_ConvError");
  LB_ConvError_->setStyleSheet("color: red");
  LB_ConvError_->setWordWrap(true);
  LB_ConvError_->hide();

  auto* form = new QFormLayout;
  form->addRow("Source:", source);
  form->addRow("Rate:", SE_ConvRate_);
  form->addRow("Trim:", trim_row);
  form->addRow("Normalisation:", norm_row);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->setObjectName("BB_Conversion");
  connect(buttons, &QDialogButtonBox::accepted, this, &ConversionDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &ConversionDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(LB_ConvError_);
  layout->addWidget(buttons);
  setMinimumWidth(380);

  // Connected after the controls are filled, or setting the list's index would replace the
  // caller's target: a loudness of -18 would open as -23.
  connect(CK_ConvTrim_, &QCheckBox::toggled, this, [this] { UpdateControls(); });
  connect(CB_ConvNorm_, &QComboBox::currentIndexChanged, this, [this](int index) {
    // Switching between peak and loudness starts from that kind's usual level.
    if (index == static_cast<int>(audioconv::Normalisation::kPeak))
      SE_ConvTarget_->setValue(kDefaultPeakDb);
    if (index == static_cast<int>(audioconv::Normalisation::kLoudness))
      SE_ConvTarget_->setValue(kDefaultLoudnessLufs);
    // "None" matches neither kind, so the target keeps its number and is only disabled.
    UpdateControls();
  });
  // Nothing was connected while the controls were filled, so their first state is set here.
  UpdateControls();
}

// Disabled boxes keep their numbers, so ticking the trim box again brings the former level back.
void ConversionDialog::UpdateControls() {
  SE_ConvTrim_->setEnabled(CK_ConvTrim_->isChecked());
  const int norm = CB_ConvNorm_->currentIndex();
  SE_ConvTarget_->setEnabled(norm != static_cast<int>(audioconv::Normalisation::kNone));
  SE_ConvTarget_->setSuffix(
      norm == static_cast<int>(audioconv::Normalisation::kLoudness) ? " LUFS" : " dBFS");
}

audioconv::Settings ConversionDialog::Settings() const {
  audioconv::Settings settings;
  settings.rate_hz = SE_ConvRate_->value();
  // Without the tick trim_db stays empty, which is how the constructor recognises "no trimming"
  // when the settings come back.
  if (CK_ConvTrim_->isChecked())
    settings.trim_db = SE_ConvTrim_->value();
  settings.normalisation = static_cast<audioconv::Normalisation>(CB_ConvNorm_->currentIndex());
  if (settings.normalisation != audioconv::Normalisation::kNone)
    settings.target_db = SE_ConvTarget_->value();
  settings.dither = dither_;
  return settings;
}

// An empty reason means the settings passed. Otherwise QDialog::accept is not reached and the user
// can correct the values.
void ConversionDialog::accept() {
  const std::string reason = audioconv::CheckSettings(Settings());
  if (!reason.empty()) {
    LB_ConvError_->setText(QString::fromStdString(reason));
    LB_ConvError_->show();
    return;
  }
  QDialog::accept();
}

}  // namespace workbench
