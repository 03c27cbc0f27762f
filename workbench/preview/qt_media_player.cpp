#include "preview/qt_media_player.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>

namespace workbench {

QtMediaPlayer::QtMediaPlayer(std::chrono::milliseconds stall_timeout, QObject* parent)
    : QObject(parent), player_(new QMediaPlayer(this)), output_(new QAudioOutput(this)) {
  player_->setAudioOutput(output_);
  stall_timer_.setSingleShot(true);
  stall_timer_.setInterval(stall_timeout);

  connect(player_, &QMediaPlayer::mediaStatusChanged, this,
          [this](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::EndOfMedia || status == QMediaPlayer::InvalidMedia) {
              EndSound(sound_);
              return;
            }
            if (sound_ != 0)
              stall_timer_.start();
          });
  connect(player_, &QMediaPlayer::positionChanged, this, [this] {
    if (sound_ != 0)
      stall_timer_.start();
  });
  // A backend reports one failure with several errors; only the first ends the sound.
  connect(player_, &QMediaPlayer::errorOccurred, this, [this] { EndSound(sound_); });
  connect(&stall_timer_, &QTimer::timeout, this, [this] { EndSound(sound_); });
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
  sound_ = ++next_sound_;
  stall_timer_.start();
  player_->play();
}

void QtMediaPlayer::Stop() {
  sound_ = 0;
  ++next_sound_;  // an end already on its way is dropped
  stall_timer_.stop();
  player_->stop();
}

void QtMediaPlayer::EndSound(uint64_t sound) {
  if (sound == 0 || sound != sound_)
    return;
  sound_ = 0;
  stall_timer_.stop();
  // Queued: the handler may start the next sound, which must not happen inside the player's
  // own signal (or inside Play() when a backend fails at once).
  QMetaObject::invokeMethod(
      this,
      [this, sound] {
        if (sound_ == 0 && next_sound_ == sound)
          ReportEnd();
      },
      Qt::QueuedConnection);
}

}  // namespace workbench
