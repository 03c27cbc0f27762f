#include "sound/QtSystemSound.h"

#include <QSoundEffect>
#include <QUrl>

namespace kit {

namespace {

std::unique_ptr<QSoundEffect> LoadSound(const std::string& path) {
  auto effect = std::make_unique<QSoundEffect>();
  effect->setSource(QUrl::fromLocalFile(QString::fromStdString(path)));
  return effect;
}

}  // namespace

QtSystemSound::QtSystemSound(const std::string& programFolder)
    : default_(LoadSound(programFolder + "bin/SystemDefault.wav")),
      hand_(LoadSound(programFolder + "bin/SystemHand.wav")) {}

QtSystemSound::~QtSystemSound() = default;

void QtSystemSound::Play(SystemSoundAlias alias) {
  QSoundEffect& effect = alias == SystemSoundAlias::kSystemHand ? *hand_ : *default_;
  // A sound that could not be loaded, or no audio output, stays silent.
  if (effect.status() == QSoundEffect::Error)
    return;
  effect.play();
}

}  // namespace kit
