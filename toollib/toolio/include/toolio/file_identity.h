// Which file a path names, by device and inode rather than by spelling, so that a tool can
// refuse an output that is one of its inputs ("a.wav", "./a.wav", a link to it or a hard link
// are all the same file) before it writes anything.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace toolio {

struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool regular = false;        // a regular file (not a device, pipe, socket, folder or link)
  bool symbolic_link = false;  // only from EntryAt(): the name itself is a link

  bool SameFileAs(const FileIdentity& other) const {
    return device == other.device && inode == other.inode;
  }
};

// The file `path` leads to, links followed; nullopt when nothing is there.
std::optional<FileIdentity> FileAt(const std::string& path);
// The directory entry `path` itself, a link not followed; nullopt when nothing is there.
std::optional<FileIdentity> EntryAt(const std::string& path);
// The file behind an open stream; nullopt when it cannot be asked.
std::optional<FileIdentity> FileOf(std::FILE* stream);

// One state of a file's contents, to tell whether the file changed since it was read: the file
// (a file replaced under the same path is another one), its size and its last modification.
struct FileVersion {
  dev_t device = 0;
  ino_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;  // nanoseconds since the epoch

  bool operator==(const FileVersion&) const = default;
};

// The version of the file `path` leads to, links followed; nullopt when nothing is there.
std::optional<FileVersion> FileVersionAt(const std::string& path);
// The version of the file behind an open stream; nullopt when it cannot be asked.
std::optional<FileVersion> FileVersionOf(std::FILE* stream);

// The first of `inputs` that is the same file as `output`, or nullptr. An output that does not
// exist yet is none of them.
const std::string* InputAtOutput(const std::string& output, const std::vector<std::string>& inputs);

// The line a tool prints when it refuses such an output.
std::string OutputIsInputText(const std::string& output, const std::string& input);

}  // namespace toolio
