// Writing a file the user keeps (the setup log, the voice script and table) so that its path
// never holds a half-written file: the bytes go to a new temporary file in the same folder,
// which replaces the path only when every write, the flush to disk and the close succeeded.
// On any failure, and when the object is destroyed before Commit(), the temporary file is
// removed and the path holds what it held before (or nothing). A kill leaves at most a stray
// ".NAME.tmp-..." file beside it, never a partial NAME. A symbolic link is written through
// (its target is replaced); a path naming something other than a regular file is refused.
#pragma once

#include <string>
#include <string_view>

namespace workbench {

class ReplacingFile {
 public:
  // Creates the temporary file; see IsOpen().
  explicit ReplacingFile(std::string path);
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  bool IsOpen() const { return descriptor_ >= 0; }
  // False when the file is not open or a write failed (a full disk); later writes then fail too.
  bool Write(std::string_view bytes);
  // Flushes to disk, closes and renames the temporary file onto the path. False on any failure
  // so far or now; the temporary file is then gone.
  bool Commit();
  // The first failure, with the file and the system's reason; empty while all went well.
  const std::string& Error() const { return error_; }

 private:
  void Fail(const std::string& what, const std::string& file);
  void Discard();

  std::string path_;
  std::string temporary_;
  int descriptor_ = -1;
  std::string error_;
};

// Writes `bytes` as the whole file `path` through a ReplacingFile. Empty on success, else the
// reason.
std::string WriteReplacingFile(const std::string& path, std::string_view bytes);

}  // namespace workbench
