/*
 * Reads, replaces, appends to and sets aside files named by a path, working through a descriptor
 * of the containing folder. A public call splits the path, has OwnedFolder::Open check that the
 * effective user owns the folder, and then uses the *at calls on the bare name, so its later steps
 * stay in that same folder even if the path is renamed meanwhile. Entries that are not regular
 * files are turned down through EntryRefusal. Calls that write, move or check return an empty
 * string for success and a message otherwise; the reading calls return nullopt on failure.
 */
#include "toolio/user_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include "toolio/signal_cleanup.h"

namespace toolio {
namespace {

namespace fs = std::filesystem;

// Bounds the retries after a name collision; any other error in creating the temporary ends the
// replacement at once.
constexpr int kMaxTemporaryAttempts = 64;

// A descriptor closed when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0)
      ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  // The result of closing the old descriptor is dropped here; call Close first where a delayed
  // write error matters.
  void Reset(int fd) {
    Close();
    fd_ = fd;
  }
  // Closes now; false when the close reported an error (a delayed write failed).
  bool Close() {
    const int fd = fd_;
    // Cleared before the close, so the destructor never closes the same number again, which by
    // then may belong to another open file. A second Close returns true.
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int fd_;
};

struct SplitPath {
  std::string folder;
  std::string name;
};

// "notes/a.txt" gives folder "notes" and name "a.txt". A bare "a.txt" has no parent, so its folder
// becomes ".", because open fails on an empty path.
SplitPath Split(const std::string& path) {
  const fs::path file(path);
  SplitPath split{file.parent_path().string(), file.filename().string()};
  if (split.folder.empty())
    split.folder = ".";
  return split;
}

std::string WriteError(const std::string& path, const std::string& reason) {
  return "cannot write " + path + ": " + reason;
}

// An error number of 0 becomes EIO, so a failure is never described as a success.
std::string ErrnoText(int error) { return std::strerror(error != 0 ? error : EIO); }

// Why an existing entry is no file to write or read; empty for a regular file.
std::string EntryRefusal(mode_t mode) {
  if (S_ISREG(mode))
    return {};
  // Needs a mode taken without following links, hence AT_SYMLINK_NOFOLLOW in the callers' fstatat
  // calls; otherwise the target's mode would show.
  if (S_ISLNK(mode))
    return "it is a symbolic link, which is not followed";
  if (S_ISDIR(mode))
    return "it is a folder";
  return "not a regular file";
}

// Makes the missing folders of `path`, each 0700; an error is left for the open to report.
void MakeFolders(const fs::path& path) {
  fs::path prefix;
  // For "a/b/c" this calls mkdir on "a", "a/b" and "a/b/c". A prefix that already exists is passed
  // over and keeps its mode.
  for (const fs::path& part : path) {
    prefix /= part;
    if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST)
      return;
  }
}

// A name for a temporary beside `name` that nobody can guess: ".NAME.XXXXXX".
std::string TemporaryName(const std::string& name) {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  std::string temporary = "." + name + ".";
  // sizeof counts the closing NUL, so one is taken off and the index runs from 0 to 61.
  for (int letter = 0; letter < 6; ++letter)
    temporary += kLetters[random() % (sizeof kLetters - 1)];
  return temporary;
}

// On failure errno is set for the caller's message. A write may take fewer bytes than asked, so
// the rest is sent again: of 10 bytes with 4 written, the view keeps the last 6. Empty input
// succeeds without a write.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
    if (wrote < 0 && errno == EINTR)
      continue;
    // A write of 0 sets no errno and could repeat forever, so it is reported as a full disk.
    if (wrote <= 0) {
      if (wrote == 0)
        errno = ENOSPC;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return true;
}

// The temporary of a replacement: removed unless it was renamed.
class Temporary {
 public:
  Temporary(const OwnedFolder& folder, std::string name)
      : folder_(folder), name_(std::move(name)) {}
  // The file is unlinked before its slot is forgotten, so it stays registered until it is gone.
  ~Temporary() {
    if (slot_ == -2)
      return;
    ::unlinkat(folder_.Descriptor(), name_.c_str(), 0);
    ForgetTemporary(slot_);
  }
  Temporary(const Temporary&) = delete;
  Temporary& operator=(const Temporary&) = delete;

  // Creates it with `mode` (less the umask); false when the name was taken or it failed.
  bool Create(mode_t mode, Descriptor& fd) {
    // Lives to the end of the function, so the guard covers both the creation of the file and its
    // registration, with no gap between them.
    BlockedTerminationSignals blocked;
    const int opened = ::openat(folder_.Descriptor(), name_.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (opened < 0) {
      // The name may belong to a file made by someone else, so the destructor must not unlink it.
      slot_ = -2;
      return false;
    }
    fd.Reset(opened);
    slot_ = RegisterTemporary(folder_.Path() + "/" + name_);
    return true;
  }
  // On failure the slot is kept and the destructor removes the file. On success the temporary name
  // is gone, so removal is switched off.
  bool RenameTo(const std::string& name) {
    if (::renameat(folder_.Descriptor(), name_.c_str(), folder_.Descriptor(), name.c_str()) != 0)
      return false;
    ForgetTemporary(slot_);
    slot_ = -2;
    return true;
  }
  const std::string& Name() const { return name_; }

 private:
  // Held by reference: the folder must outlive this object, as in ReplaceUserFile, where it is
  // declared first.
  const OwnedFolder& folder_;
  std::string name_;
  int slot_ = -1;  // -2: nothing to remove
};

}  // namespace

OwnedFolder::~OwnedFolder() {
  if (descriptor_ >= 0)
    ::close(descriptor_);
}

// May be called again: the earlier descriptor is closed first. After a failure the object holds no
// descriptor, though path_ already has the new path.
std::string OwnedFolder::Open(const std::string& path, bool create) {
  if (descriptor_ >= 0)
    ::close(descriptor_);
  descriptor_ = -1;
  path_ = path;
  if (create)
    MakeFolders(path);
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    // Saved because lstat may overwrite errno. The entry is looked at again just to give a link a
    // clearer message.
    const int error = errno;
    struct stat entry {};
    if (::lstat(path.c_str(), &entry) == 0 && S_ISLNK(entry.st_mode))
      return "the folder " + path + " is a symbolic link, which is not followed";
    return "the folder " + path + " cannot be opened: " + ErrnoText(error);
  }
  struct stat status {};
  // The owner is read from the open descriptor, so it is that of the very folder used later. An
  // ordinary user is thus refused a file placed directly in a root-owned /tmp.
  if (::fstat(fd, &status) != 0 || status.st_uid != ::geteuid()) {
    ::close(fd);
    return "the folder " + path + " belongs to another user (uid " + std::to_string(status.st_uid) +
           "), so nothing is written there";
  }
  descriptor_ = fd;
  return {};
}

namespace {

// `max_bytes` of the regular file `path` from `offset` on; with `whole`, a longer file is
// refused. `size` receives the file's size.
std::optional<std::string> ReadUserBytes(const std::string& path, std::uint64_t offset,
                                         std::size_t max_bytes, bool whole, std::string* error,
                                         std::uint64_t* size_out = nullptr) {
  const SplitPath split = Split(path);
  auto fail = [&](const std::string& reason) -> std::optional<std::string> {
    if (error != nullptr)
      *error = "cannot read " + path + ": " + reason;
    return std::nullopt;
  };
  OwnedFolder folder;
  if (std::string refused = folder.Open(split.folder, false); !refused.empty())
    return fail(refused);
  // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer; the check of the opened
  // entry's mode then turns it down.
  Descriptor fd(::openat(folder.Descriptor(), split.name.c_str(),
                         O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd.Valid()) {
    const int opened_error = errno;
    struct stat entry {};
    if (::fstatat(folder.Descriptor(), split.name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0)
      if (std::string refused = EntryRefusal(entry.st_mode); !refused.empty())
        return fail(refused);
    return fail(ErrnoText(opened_error));
  }
  struct stat status {};
  if (::fstat(fd.Get(), &status) != 0)
    return fail(ErrnoText(errno));
  if (std::string refused = EntryRefusal(status.st_mode); !refused.empty())
    return fail(refused);
  const auto size = static_cast<std::uintmax_t>(status.st_size);
  // Set before the limit is tested, so a caller gets the size even when a later step fails;
  // earlier failures leave it untouched.
  if (size_out != nullptr)
    *size_out = size;
  if (whole && size > max_bytes)
    return fail("larger than " + std::to_string(max_bytes) + " bytes");
  // An offset at or past the end gives 0 and so an empty string, not nullopt. With size 100,
  // offset 90 and max_bytes 64, left is 10 and 10 bytes are read.
  const std::uintmax_t left = offset < size ? size - offset : 0;
  if (offset > 0 && ::lseek(fd.Get(), static_cast<off_t>(offset), SEEK_SET) < 0)
    return fail(ErrnoText(errno));
  std::string bytes(static_cast<std::size_t>(std::min<std::uintmax_t>(left, max_bytes)), '\0');
  std::size_t have = 0;
  // A file that grows meanwhile is read to the size it had; one that shrinks, to its end.
  while (have < bytes.size()) {
    const ssize_t got = ::read(fd.Get(), bytes.data() + have, bytes.size() - have);
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0)
      return fail(ErrnoText(errno));
    if (got == 0)
      break;
    have += static_cast<std::size_t>(got);
  }
  bytes.resize(have);
  return bytes;
}

}  // namespace

// A file of exactly `max_bytes` passes; one byte more is refused, not cut.
std::optional<std::string> ReadUserFile(const std::string& path, std::size_t max_bytes,
                                        std::string* error) {
  return ReadUserBytes(path, 0, max_bytes, true, error);
}

// A longer file is cut to its first `bytes` bytes, and a failure gives no reason.
std::optional<std::string> ReadUserFileStart(const std::string& path, std::size_t bytes) {
  return ReadUserBytes(path, 0, bytes, false, nullptr);
}

std::optional<std::string> ReadUserFileRange(const std::string& path, std::uint64_t offset,
                                             std::size_t bytes, std::uint64_t* size) {
  return ReadUserBytes(path, offset, bytes, false, nullptr, size);
}

// Whoever opens the name gets the old file or the complete new one, because the bytes go to a
// temporary in the same folder and the rename swaps the name in one step. A failure before the
// rename leaves the old file as it was.
std::string ReplaceUserFile(const std::string& path, std::string_view bytes) {
  const SplitPath split = Split(path);
  OwnedFolder folder;
  if (std::string refused = folder.Open(split.folder, true); !refused.empty())
    return WriteError(path, refused);
  struct stat existing {};
  const bool exists =
      ::fstatat(folder.Descriptor(), split.name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
  if (exists)
    if (std::string refused = EntryRefusal(existing.st_mode); !refused.empty())
      return WriteError(path, refused);

  for (int attempt = 0; attempt < kMaxTemporaryAttempts; ++attempt) {
    // Declared before fd, so on an early return the descriptor is closed first and the file
    // removed after it.
    Temporary temporary(folder, TemporaryName(split.name));
    Descriptor fd;
    // A replacement stays private at 0600 until it gets the old file's mode; a new file takes 0666
    // less the umask.
    if (!temporary.Create(exists ? 0600 : 0666, fd)) {
      if (errno == EEXIST)
        continue;
      return WriteError(path, ErrnoText(errno));
    }
    // fchmod ignores the umask, unlike the mode given to openat: with umask 022, creating with
    // 0664 would yield 0644.
    if (exists && ::fchmod(fd.Get(), existing.st_mode & 07777) != 0)
      return WriteError(path, ErrnoText(errno));
    // Synced before the rename, so the name never holds a file whose bytes are still unwritten.
    if (!WriteAll(fd.Get(), bytes) || ::fsync(fd.Get()) != 0 || !fd.Close() ||
        !temporary.RenameTo(split.name))
      return WriteError(path, ErrnoText(errno));
    return {};
  }
  return WriteError(path, "no free name for a temporary file");
}

std::string AppendUserLine(const std::string& path, std::string_view header,
                           std::string_view line) {
  const SplitPath split = Split(path);
  OwnedFolder folder;
  if (std::string refused = folder.Open(split.folder, true); !refused.empty())
    return WriteError(path, refused);
  // Read and write, to look at the last byte; without blocking, so a pipe is only looked at.
  Descriptor fd(::openat(folder.Descriptor(), split.name.c_str(),
                         O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666));
  if (!fd.Valid()) {
    const int error = errno;
    struct stat entry {};
    if (::fstatat(folder.Descriptor(), split.name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0)
      if (std::string refused = EntryRefusal(entry.st_mode); !refused.empty())
        return WriteError(path, refused);
    return WriteError(path, ErrnoText(error));
  }
  struct stat status {};
  if (::fstat(fd.Get(), &status) != 0)
    return WriteError(path, ErrnoText(errno));
  if (std::string refused = EntryRefusal(status.st_mode); !refused.empty())
    return WriteError(path, refused);

  std::string text;
  // True for a file just created as well; the header and the first line then go out in the same
  // write.
  if (status.st_size == 0) {
    text.append(header);
    text += '\n';
  } else {
    // An unfinished last line is ended first: after "a,b" the text starts with a newline, so the
    // new line does not run on from it.
    char last = '\n';
    if (::pread(fd.Get(), &last, 1, status.st_size - 1) != 1)
      return WriteError(path, ErrnoText(errno));
    if (last != '\n')
      text += '\n';
  }
  text.append(line);
  text += '\n';
  // One write, so no other appender's line lands inside this one.
  const ssize_t wrote = ::write(fd.Get(), text.data(), text.size());
  if (wrote == static_cast<ssize_t>(text.size()))
    return fd.Close() ? std::string() : WriteError(path, ErrnoText(errno));
  // A short write sets no errno, so it is reported as a full disk.
  const int error = wrote < 0 ? errno : ENOSPC;
  if (wrote > 0) {
    // After an O_APPEND write the offset is just past the bytes written. If 10 of 30 bytes reached
    // a file of 100, end is 110 and the file is cut back to 100. A failed lseek gives -1, which
    // skips the cut.
    const off_t end = ::lseek(fd.Get(), 0, SEEK_CUR);
    if (end >= wrote && ::ftruncate(fd.Get(), end - wrote) != 0)
      return WriteError(path, ErrnoText(error) + ", and the cut line could not be removed");
  }
  return WriteError(path, ErrnoText(error));
}

std::string MoveUserFileAside(const std::string& path) {
  const SplitPath split = Split(path);
  OwnedFolder folder;
  if (std::string refused = folder.Open(split.folder, false); !refused.empty())
    return WriteError(path, refused);
  struct stat entry {};
  if (::fstatat(folder.Descriptor(), split.name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0)
    return WriteError(path, ErrnoText(errno));
  if (std::string refused = EntryRefusal(entry.st_mode); !refused.empty())
    return WriteError(path, refused);
  std::string aside = split.name + ".old";
  // Tries NAME.old, then NAME.old.2, NAME.old.3 and so on; an error other than a taken name stops
  // the search.
  for (int n = 2; n < 10000; ++n) {
    // RENAME_NOREPLACE joins the test for a free name and the rename in one step; a plain rename
    // would overwrite an earlier copy.
    if (::renameat2(folder.Descriptor(), split.name.c_str(), folder.Descriptor(), aside.c_str(),
                    RENAME_NOREPLACE) == 0)
      return {};
    if (errno != EEXIST)
      return WriteError(path, ErrnoText(errno));
    aside = split.name + ".old." + std::to_string(n);
  }
  return WriteError(path, "no free name to move it aside");
}

// Does not open or create the file itself, so a later write can still fail.
std::string CheckUserFilePath(const std::string& path, bool create_folder) {
  const SplitPath split = Split(path);
  OwnedFolder folder;
  if (std::string refused = folder.Open(split.folder, create_folder); !refused.empty())
    return WriteError(path, refused);
  struct stat entry {};
  // A missing file passes, since a write can create it; a folder that cannot be opened was already
  // reported above.
  if (::fstatat(folder.Descriptor(), split.name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? std::string() : WriteError(path, ErrnoText(errno));
  if (std::string refused = EntryRefusal(entry.st_mode); !refused.empty())
    return WriteError(path, refused);
  return {};
}

}  // namespace toolio
