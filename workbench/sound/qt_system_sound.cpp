/*
 * Plays one of two WAV files through QSoundEffect. Both start loading in the constructor, and
 * since loading is asynchronous, Settled tells when neither is still under way.
 */
#include "sound/qt_system_sound.h"

#include <QSoundEffect>
#include <QUrl>

namespace workbench {

namespace {

std::unique_ptr<QSoundEffect> LoadSound(const std::string& path) {
  auto effect = std::make_unique<QSoundEffect>();
  effect->setSource(QUrl::fromLocalFile(QString::fromStdString(path)));
  return effect;
}

}  // namespace

// The folder must end with a separator: "app/" gives "app/bin/SystemHand.wav".
QtSystemSound::QtSystemSound(const std::string& program_folder)
    : default_(LoadSound(program_folder + "bin/SystemDefault.wav")),
      hand_(LoadSound(program_folder + "bin/SystemHand.wav")) {}

QtSystemSound::~QtSystemSound() = default;

QSoundEffect& QtSystemSound::EffectOf(SystemSoundAlias alias) const {
  return alias == SystemSoundAlias::kSystemHand ? *hand_ : *default_;
}

std::string QtSystemSound::FileOf(SystemSoundAlias alias) const {
  return EffectOf(alias).source().toLocalFile().toStdString();
}

// An error counts as settled, so waiting for this also ends when a file is missing.
bool QtSystemSound::Settled() const {
  for (const QSoundEffect* effect : {default_.get(), hand_.get()}) {
    if (effect->status() != QSoundEffect::Ready && effect->status() != QSoundEffect::Error)
      return false;
  }
  return true;
}

void QtSystemSound::Play(SystemSoundAlias alias) {
  QSoundEffect& effect = EffectOf(alias);
  // A sound that could not be loaded, or no audio output, stays silent.
  if (effect.status() == QSoundEffect::Error)
    return;
  // Set after the error check, so a sound that failed to load leaves the earlier name.
  last_played_ = FileOf(alias);
  effect.play();
}

}  // namespace workbench
