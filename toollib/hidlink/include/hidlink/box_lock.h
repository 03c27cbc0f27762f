// One run per writer box: a run takes its box's lock before it sends the box anything and holds
// it until it ends. The lock is an flock(2) on a file named after the box's serial number, so the
// kernel releases it when the holding process ends, however it ends.
//
// The lock files live in the first of these folders that can hold them: $XDG_RUNTIME_DIR/
// velmora-kit (created 0700), /run/lock, the system's temporary folder. They are never removed
// (removing a lock file lets two processes lock two different files of one name). A file holds
// the holder's process ID, so a refused run can say who has the box.
#pragma once

#include <string>
#include <string_view>

namespace hidlink {

class BoxLock {
 public:
  BoxLock() = default;
  ~BoxLock();
  BoxLock(BoxLock&& other) noexcept;
  BoxLock& operator=(BoxLock&& other) noexcept;
  BoxLock(const BoxLock&) = delete;
  BoxLock& operator=(const BoxLock&) = delete;

  // Takes the lock of the box with serial number `serial` (letter case ignored; an empty serial
  // is one lock shared by every box without one) without waiting. Held() tells whether it was
  // taken; when another process holds it, Holder() names that process. When no folder can hold
  // a lock file the run goes on unlocked (Held() true, nothing locked).
  static BoxLock Take(std::string_view serial);

  bool Held() const { return held_; }
  // "process 1234 (voxwriter)", or "another process" when the holder cannot be read.
  const std::string& Holder() const { return holder_; }
  // The line a tool prints when the box is held elsewhere.
  std::string BusyReason(std::string_view serial) const;

 private:
  int fd_ = -1;
  bool held_ = false;
  std::string holder_;
};

// The lock file's name for a serial number: "velmora-box-" and the serial in lower case, each
// byte other than a letter, digit, '-' or '.' as '_' and two hexadecimal digits.
std::string BoxLockFileName(std::string_view serial);

}  // namespace hidlink
