// A file that replaces the one at its path only once it is complete. The bytes go to a
// temporary file in the same folder, and Commit() renames it over the path, so a run that
// fails or is killed leaves the path holding what it held before (or nothing).
//
// A path naming something other than a regular file (a device, a pipe) is written in place
// (there is nothing to rename, and Discard() leaves it alone), or refused when the caller asks
// for that: a file the user keeps must never be a pipe that blocks the writer.
//
// The temporary is registered with RemoveTemporariesOnSignals (signal_cleanup.h): in a tool
// that turned that on, SIGTERM, SIGINT or SIGHUP remove it too.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace toolio {

// The file a path names, in one spelling per file: absolute, with symbolic links resolved (a
// link is written through, as an in-place open would).
std::string ResolvedPath(const std::string& path);

// What Open() does with a path that names something other than a regular file.
enum class OtherFileTypes { kWriteInPlace, kRefuse };

class ReplacingFile {
 public:
  ReplacingFile() = default;
  ~ReplacingFile() { Discard(); }
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Starts the replacement of `path`, opened for reading and writing. With keep_content the
  // path's present content is copied in first and the stream stands at its end (as a file
  // opened for appending). False when the path could not be written in place either: a
  // missing folder, a folder, a file without write permission, a full disk, or with kRefuse
  // anything but a regular file.
  [[nodiscard]] bool Open(const std::string& path, bool keep_content,
                          OtherFileTypes others = OtherFileTypes::kWriteInPlace);

  // Why the last step failed: its errno (EINVAL when kRefuse refused the path).
  int Error() const { return error_; }
  // The same as one line naming the path: "cannot write PATH: reason".
  std::string ErrorText() const;

  // Appends bytes; false when the file is not open or this or an earlier write failed (a full
  // disk), with Error() set.
  [[nodiscard]] bool Write(std::string_view bytes);

  std::FILE* Stream() const { return stream_; }
  const std::string& Path() const { return path_; }
  // ResolvedPath() of the path: where the bytes go on Commit().
  const std::string& Destination() const { return destination_; }
  // Where the bytes are until Commit(): the temporary file, or the path itself in place.
  const std::string& WrittenPath() const { return written_path_; }

  // Flushes the stream to the disk and closes it; false when any of that failed (the file is
  // then incomplete and only fit for Discard()).
  [[nodiscard]] bool Close();
  // Closes the file if still open and renames it over the path; false (and the temporary
  // removed) when a write, closing or renaming failed.
  [[nodiscard]] bool Commit();
  // Closes the file and removes the temporary; the path keeps what it held.
  void Discard();

 private:
  std::string path_;
  std::string destination_;
  std::string written_path_;
  std::FILE* stream_ = nullptr;
  int error_ = 0;
  bool in_place_ = false;
  bool pending_ = false;   // a temporary exists that Commit() or Discard() has not settled
  bool failed_ = false;    // a write or close failed: the temporary may lack bytes
  int cleanup_slot_ = -1;  // the temporary's registration for removal on a signal
};

// Writes `bytes` as the whole file `path` through a ReplacingFile that refuses other file
// types. Empty on success, else ErrorText().
std::string WriteWholeFile(const std::string& path, std::string_view bytes);

}  // namespace toolio
