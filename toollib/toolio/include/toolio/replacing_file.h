// A file that replaces the one at its path only once it is complete. The bytes go to a
// temporary file in the same folder, and commit() renames it over the path, so a run that
// fails or is killed leaves the path holding what it held before (or nothing).
//
// A path naming something other than a regular file (a device, a pipe) is written in place:
// there is nothing to rename, and discard() leaves it alone.
//
// The temporary is registered with RemoveTemporariesOnSignals (signal_cleanup.h): in a tool
// that turned that on, SIGTERM, SIGINT or SIGHUP remove it too.
#pragma once

#include <cstdio>
#include <string>

namespace toolio {

// The file a path names, in one spelling per file: absolute, with symbolic links resolved (a
// link is written through, as an in-place open would).
std::string ResolvedPath(const std::string& path);

class ReplacingFile {
 public:
  ReplacingFile() = default;
  ~ReplacingFile() { Discard(); }
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Starts the replacement of path, opened for reading and writing. With keep_content the
  // path's present content is copied in first and the stream stands at its end (as a file
  // opened for appending). False when the path could not be written in place either: a
  // missing folder, a folder, a file without write permission, a full disk.
  bool Open(const std::string& path, bool keep_content);

  // Why open() failed: the errno of the step that failed.
  int Error() const { return error_; }

  std::FILE* Stream() const { return stream_; }
  const std::string& Path() const { return path_; }
  // resolved_path() of the path: where the bytes go on commit().
  const std::string& Destination() const { return destination_; }
  // Where the bytes are until commit(): the temporary file, or the path itself in place.
  const std::string& WrittenPath() const { return written_path_; }

  // Flushes the stream to the disk and closes it; false when any of that failed (the file is
  // then incomplete and only fit for discard()).
  bool Close();
  // Closes the file if still open and renames it over the path; false (and the temporary
  // removed) when closing or renaming failed.
  bool Commit();
  // Closes the file and removes the temporary; the path keeps what it held.
  void Discard();

 private:
  std::string path_;
  std::string destination_;
  std::string written_path_;
  std::FILE* stream_ = nullptr;
  int error_ = 0;
  bool in_place_ = false;
  bool pending_ = false;   // a temporary exists that commit() or discard() has not settled
  bool failed_ = false;    // a close failed: the temporary may lack bytes
  int cleanup_slot_ = -1;  // the temporary's registration for removal on a signal
};

}  // namespace toolio
