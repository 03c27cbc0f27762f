// The system sounds through Qt Multimedia: "SYSTEMDEFAULT" plays bin/SystemDefault.wav and
// "SYSTEMHAND" bin/SystemHand.wav of the program folder, asynchronously. A missing file or a
// machine without an audio device makes the sound silent; it is never reported as a failure.
// Lives on the thread of the Qt application (the main thread).
#pragma once

#include <memory>
#include <string>

#include "core/system_sound.h"

class QSoundEffect;

namespace workbench {

class QtSystemSound : public SystemSound {
 public:
  // `program_folder` ends with '/'.
  explicit QtSystemSound(const std::string& program_folder);
  ~QtSystemSound() override;

  void Play(SystemSoundAlias alias) override;
  // The file `alias` plays.
  std::string FileOf(SystemSoundAlias alias) const;
  // True once both files are loaded or known to be unloadable. Qt loads them on a thread of its
  // own; a process that ends while one still loads can hang in Qt's sample cache.
  bool Settled() const;

 private:
  QSoundEffect& EffectOf(SystemSoundAlias alias) const;

  std::unique_ptr<QSoundEffect> default_;
  std::unique_ptr<QSoundEffect> hand_;
};

}  // namespace workbench
