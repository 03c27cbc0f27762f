#include "toolio/signal_cleanup.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace toolio {
namespace {

constexpr int kSlots = 16;
constexpr int kTerminationSignals[] = {SIGTERM, SIGINT, SIGHUP};
// Deeper folders than this are left; the kit's own work folders have three levels.
constexpr int kMaxFolderDepth = 16;
constexpr long kGraceStepNanoseconds = 10'000'000;

// A slot is claimed (1), then filled and armed (2); the handler only reads armed slots, and a
// path never changes while its slot is armed.
struct Slot {
  std::atomic<int> state{0};
  bool folder = false;
  char path[PATH_MAX];
};
Slot slots[kSlots];
std::atomic<pid_t> child_groups[kSlots];

bool IsDotOrDotDot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

bool RemoveAt(int parent, const char* name, int depth);

// Removes what `folder` holds, with the system calls alone (no allocation): this runs in the
// signal handler. The folder is read again from its start until a pass removes nothing.
void RemoveEntries(int folder, int depth) {
#ifdef SYS_getdents64
  struct LinuxEntry {
    uint64_t inode;
    int64_t offset;
    unsigned short length;
    unsigned char type;
    char name[1];
  };
  alignas(8) char buffer[2048];
  for (bool removed = true; removed;) {
    removed = false;
    if (lseek(folder, 0, SEEK_SET) != 0)
      return;
    long got = 0;
    while ((got = syscall(SYS_getdents64, folder, buffer, sizeof buffer)) > 0) {
      for (long at = 0; at < got;) {
        const auto* entry = reinterpret_cast<const LinuxEntry*>(buffer + at);
        at += entry->length;
        if (!IsDotOrDotDot(entry->name) && RemoveAt(folder, entry->name, depth + 1))
          removed = true;
      }
    }
  }
#else
  (void)folder;
  (void)depth;
#endif
}

// Removes the file, link or folder `name` in `parent`.
bool RemoveAt(int parent, const char* name, int depth) {
  if (unlinkat(parent, name, 0) == 0)
    return true;
  if ((errno != EISDIR && errno != EPERM) || depth > kMaxFolderDepth)
    return false;
  const int folder = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0)
    return false;
  RemoveEntries(folder, depth);
  close(folder);
  return unlinkat(parent, name, AT_REMOVEDIR) == 0;
}

// Whether the child leading `group` still runs; one that ended is not reaped here.
bool LeaderRuns(pid_t group) {
  siginfo_t info{};
  if (waitid(P_PID, static_cast<id_t>(group), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
    return false;  // reaped already, or no child of this process
  return info.si_pid == 0;
}

bool AnyLeaderRuns() {
  for (std::atomic<pid_t>& group : child_groups)
    if (const pid_t id = group.load(); id > 0 && LeaderRuns(id))
      return true;
  return false;
}

void SignalChildGroups(int signal_number) {
  for (std::atomic<pid_t>& group : child_groups)
    if (const pid_t id = group.load(); id > 0)
      kill(-id, signal_number);
}

void RemoveAndEnd(int signal_number) {
  EndChildGroups();
  for (Slot& slot : slots) {
    if (slot.state.load() != 2)
      continue;
    if (slot.folder)
      RemoveAt(AT_FDCWD, slot.path, 0);
    else
      unlink(slot.path);
  }
  // The handler was installed to run once (SA_RESETHAND): this ends the process as the signal
  // would have.
  raise(signal_number);
}

int Register(const std::string& path, bool folder) {
  if (path.size() >= PATH_MAX)
    return -1;
  for (int i = 0; i < kSlots; ++i) {
    int expected = 0;
    if (!slots[i].state.compare_exchange_strong(expected, 1))
      continue;
    std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
    slots[i].folder = folder;
    slots[i].state.store(2);
    return i;
  }
  return -1;
}

}  // namespace

void RemoveTemporariesOnSignals() {
  static std::atomic<bool> installed{false};
  if (installed.exchange(true))
    return;
  for (int signal_number : kTerminationSignals) {
    struct sigaction previous {};
    if (sigaction(signal_number, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN)
      continue;
    struct sigaction action {};
    action.sa_handler = RemoveAndEnd;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int other : kTerminationSignals)
      sigaddset(&action.sa_mask, other);
    sigaction(signal_number, &action, nullptr);
  }
}

int RegisterTemporary(const std::string& path) { return Register(path, false); }

int RegisterTemporaryFolder(const std::string& path) { return Register(path, true); }

void ForgetTemporary(int slot) {
  if (slot >= 0 && slot < kSlots)
    slots[slot].state.store(0);
}

int RegisterChildGroup(pid_t group) {
  if (group <= 0)
    return -1;
  for (int i = 0; i < kSlots; ++i) {
    pid_t expected = 0;
    if (child_groups[i].compare_exchange_strong(expected, group))
      return i;
  }
  return -1;
}

void ForgetChildGroup(int slot) {
  if (slot >= 0 && slot < kSlots)
    child_groups[slot].store(0);
}

void EndChildGroups() {
  SignalChildGroups(SIGTERM);
  const long steps = kChildGroupGrace.count() * 1'000'000 / kGraceStepNanoseconds;
  for (long step = 0; step < steps && AnyLeaderRuns(); ++step) {
    struct timespec pause {
      0, kGraceStepNanoseconds
    };
    nanosleep(&pause, nullptr);
  }
  // Also what a leader that ended on SIGTERM left behind in its group.
  SignalChildGroups(SIGKILL);
}

BlockedTerminationSignals::BlockedTerminationSignals() {
  sigset_t blocked;
  sigemptyset(&blocked);
  for (int signal_number : kTerminationSignals)
    sigaddset(&blocked, signal_number);
  pthread_sigmask(SIG_BLOCK, &blocked, &saved_);
}

BlockedTerminationSignals::~BlockedTerminationSignals() {
  pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
}

}  // namespace toolio
