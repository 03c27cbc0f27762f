#include "preview/QtMediaPlayer.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>

namespace workbench {

QtMediaPlayer::QtMediaPlayer(std::chrono::milliseconds stallTimeout, QObject* parent)
    : QObject(parent), player_(new QMediaPlayer(this)), output_(new QAudioOutput(this)) {
  player_->setAudioOutput(output_);
  stallTimer_.setSingleShot(true);
  stallTimer_.setInterval(stallTimeout);

  connect(player_, &QMediaPlayer::mediaStatusChanged, this,
          [this](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::EndOfMedia || status == QMediaPlayer::InvalidMedia) {
              EndSound(sound_);
              return;
            }
            if (sound_ != 0)
              stallTimer_.start();
          });
  connect(player_, &QMediaPlayer::positionChanged, this, [this] {
    if (sound_ != 0)
      stallTimer_.start();
  });
  // A backend reports one failure with several errors; only the first ends the sound.
  connect(player_, &QMediaPlayer::errorOccurred, this, [this] { EndSound(sound_); });
  connect(&stallTimer_, &QTimer::timeout, this, [this] { EndSound(sound_); });
}

QtMediaPlayer::~QtMediaPlayer() {
  SetEndHandler({});
  sound_ = 0;
}

void QtMediaPlayer::Play(const std::string& path) {
  // Signals of the previous source arrive while sound_ is 0 and are ignored.
  sound_ = 0;
  player_->stop();
  player_->setSource(QUrl::fromLocalFile(QString::fromStdString(path)));
  sound_ = ++nextSound_;
  stallTimer_.start();
  player_->play();
}

void QtMediaPlayer::Stop() {
  sound_ = 0;
  ++nextSound_;  // an end already on its way is dropped
  stallTimer_.stop();
  player_->stop();
}

void QtMediaPlayer::EndSound(uint64_t sound) {
  if (sound == 0 || sound != sound_)
    return;
  sound_ = 0;
  stallTimer_.stop();
  // Queued: the handler may start the next sound, which must not happen inside the player's
  // own signal (or inside Play() when a backend fails at once).
  QMetaObject::invokeMethod(
      this, [this, sound] { if (sound_ == 0 && nextSound_ == sound) ReportEnd(); },
      Qt::QueuedConnection);
}

}  // namespace workbench
