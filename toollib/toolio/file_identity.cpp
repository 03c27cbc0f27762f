/*
 * Turns the results of stat, lstat and fstat into the two small records the tools compare: an
 * identity to tell whether two names lead to one file, and a version to tell whether a file
 * changed. The public lookups differ only in how they ask the system, and two private helpers do
 * the conversion. InputAtOutput builds on the link-following lookup.
 */
#include "toolio/file_identity.h"

#include <sys/stat.h>

namespace toolio {
namespace {

FileIdentity IdentityOf(const struct stat& status) {
  FileIdentity identity;
  identity.device = status.st_dev;
  identity.inode = status.st_ino;
  identity.regular = S_ISREG(status.st_mode);
  identity.symbolic_link = S_ISLNK(status.st_mode);
  return identity;
}

FileVersion VersionOf(const struct stat& status) {
  FileVersion version;
  version.device = status.st_dev;
  version.inode = status.st_ino;
  version.size = static_cast<std::uint64_t>(status.st_size);
  // Widened to 64 bits before multiplying; 2 s and 5 ns become 2000000005.
  version.modified_ns =
      static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
  return version;
}

}  // namespace

std::optional<FileVersion> FileVersionAt(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0)
    return std::nullopt;
  return VersionOf(status);
}

std::optional<FileVersion> FileVersionOf(std::FILE* stream) {
  struct stat status {};
  // The null check must come first, as fileno needs a valid stream. The descriptor keeps naming
  // the opened file even if its path is renamed or replaced.
  if (stream == nullptr || fstat(fileno(stream), &status) != 0)
    return std::nullopt;
  return VersionOf(status);
}

std::optional<FileIdentity> FileAt(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0)
    return std::nullopt;
  return IdentityOf(status);
}

std::optional<FileIdentity> EntryAt(const std::string& path) {
  struct stat status {};
  // Because lstat stops at the link, symbolic_link can be true here, and regular is then false.
  if (lstat(path.c_str(), &status) != 0)
    return std::nullopt;
  return IdentityOf(status);
}

std::optional<FileIdentity> FileOf(std::FILE* stream) {
  struct stat status {};
  if (stream == nullptr || fstat(fileno(stream), &status) != 0)
    return std::nullopt;
  return IdentityOf(status);
}

// The result points into `inputs`, so it is valid only while that vector stays unchanged.
const std::string* InputAtOutput(const std::string& output,
                                 const std::vector<std::string>& inputs) {
  const std::optional<FileIdentity> target = FileAt(output);
  if (!target)
    return nullptr;
  for (const std::string& input : inputs) {
    const std::optional<FileIdentity> source = FileAt(input);
    if (source && source->SameFileAs(*target))
      return &input;
  }
  return nullptr;
}

std::string OutputIsInputText(const std::string& output, const std::string& input) {
  if (output == input)
    return "the output " + output + " is also an input; nothing was written";
  return "the output " + output + " is the input " + input + "; nothing was written";
}

}  // namespace toolio
