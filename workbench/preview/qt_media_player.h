// MP_Play over Qt Multimedia (QMediaPlayer with a QAudioOutput). The end of a sound is the
// player's EndOfMedia; an error, an invalid file, or a sound that makes no progress for
// `stall_timeout` counts as its end too, so the preview goes on (or ends) and never hangs. Where
// no audio device exists the backend plays silently or fails; both end the sound.
// Lives on the thread of the Qt application.
#pragma once

#include <chrono>
#include <cstdint>

#include <QObject>
#include <QTimer>

#include "preview/sound_preview.h"

class QAudioOutput;
class QMediaPlayer;

namespace workbench {

class QtMediaPlayer : public QObject, public MediaPlayer {
  Q_OBJECT
 public:
  explicit QtMediaPlayer(std::chrono::milliseconds stall_timeout = std::chrono::seconds(5),
                         QObject* parent = nullptr);
  ~QtMediaPlayer() override;

  void Play(const std::string& path) override;
  void Stop() override;

 private:
  // Reports the end of sound number `sound` once, from the event loop.
  void EndSound(uint64_t sound);

  QMediaPlayer* player_;
  QAudioOutput* output_;
  QTimer stall_timer_;
  uint64_t sound_ = 0;  // number of the sound now playing; 0 when none
  uint64_t next_sound_ = 0;
};

}  // namespace workbench
