// The desktop's system sounds as the workbench plays them after a compile, a writer function and
// at start-up. The program plays them through Qt Multimedia; tests record them.
#pragma once

namespace workbench {

enum class SystemSoundAlias { kSystemDefault, kSystemHand };

// Plays a system sound asynchronously; silent where no audio device exists, never a failure.
class SystemSound {
 public:
  virtual ~SystemSound() = default;
  virtual void Play(SystemSoundAlias alias) = 0;
};

}  // namespace workbench
