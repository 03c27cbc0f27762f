/*
 * Works out where the kit keeps a user's settings, data, cache, work files and runtime files, from
 * the environment and from what the file system allows. UserFolder only computes a path, while
 * KitWorkFolder and UserRuntimeFolder may also create folders below the cache path it gives. Empty
 * text means no folder could be found, but from PrivateFolderProblem it means success.
 */
#include "userfolders/user_folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "toolio/user_file.h"

namespace workbench {

namespace {

namespace fs = std::filesystem;

constexpr const char* kKitFolderName = "velmora-kit";

// An absolute path from the environment, or empty text.
std::string AbsoluteVariable(const char* name) {
  const char* value = std::getenv(name);
  // An empty path is not absolute either, so unset, empty and relative values all count as
  // missing.
  if (value == nullptr || !fs::path(value).is_absolute())
    return {};
  return value;
}

std::string WithSlash(const std::string& folder) {
  return folder.ends_with('/') ? folder : folder + "/";
}

bool UsableFolder(const fs::path& folder) {
  // With an error code, a missing or unreachable folder gives false instead of an exception.
  std::error_code error;
  // Creating a file in a folder needs both write and search permission.
  return fs::is_directory(folder, error) && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

}  // namespace

std::string UserFolder(UserFolderKind kind) {
  const char* variable = "XDG_CONFIG_HOME";
  fs::path fallback = ".config";
  if (kind == UserFolderKind::kData) {
    variable = "XDG_DATA_HOME";
    fallback = fs::path(".local") / "share";
  } else if (kind == UserFolderKind::kCache) {
    variable = "XDG_CACHE_HOME";
    fallback = ".cache";
  }
  fs::path base = AbsoluteVariable(variable);
  if (base.empty()) {
    const std::string home = AbsoluteVariable("HOME");
    if (home.empty())
      return {};
    base = fs::path(home) / fallback;
  }
  // The path is tidied as text only; links are not followed and nothing has to exist.
  return (base / kKitFolderName).lexically_normal().string();
}

std::string UserConfigFile(const std::string& name) {
  const std::string folder = UserFolder(UserFolderKind::kConfig);
  return folder.empty() ? std::string() : folder + "/" + name;
}

std::string KitWorkFolder(const std::string& program_folder) {
  const std::string kit = WithSlash(program_folder);
  if (UsableFolder(kit + "temp"))
    return kit;
  const std::string cache = UserFolder(UserFolderKind::kCache);
  if (cache.empty())
    return kit;
  // Made 0700 and refused when another user owns it or it is a link: the tools write their work
  // files there by name.
  toolio::OwnedFolder temp;
  // Open answers with a problem text, so empty means it worked.
  if (!temp.Open(cache + "/temp", true).empty() || !UsableFolder(cache + "/temp"))
    return kit;
  // As with the kit, the answer is the folder that holds temp/, not temp/ itself.
  return WithSlash(cache);
}

std::string PrivateFolderProblem(const std::string& path, bool create) {
  toolio::OwnedFolder folder;
  if (std::string problem = folder.Open(path, create); !problem.empty())
    return problem;
  struct stat status {};
  // Checks the folder that was opened, even if the path has come to name another. Mode 0755
  // passes, 0775 does not.
  if (fstat(folder.Descriptor(), &status) != 0 || (status.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    return "the folder " + path + " is writable by other users";
  return {};
}

// `reason` must not be null; it is written only on failure.
std::string UserRuntimeFolder(std::string* reason) {
  std::string problems;
  if (const std::string runtime = AbsoluteVariable("XDG_RUNTIME_DIR"); !runtime.empty()) {
    const std::string problem = PrivateFolderProblem(runtime, false);
    if (problem.empty())
      return fs::path(runtime).lexically_normal().string();
    // Kept so that a failure of the cache folder reports both problems.
    problems = "XDG_RUNTIME_DIR: " + problem + "; ";
  }
  const std::string cache = UserFolder(UserFolderKind::kCache);
  if (cache.empty()) {
    *reason = problems + "there is no home folder to keep a private folder in";
    return {};
  }
  char host[256] = {};
  // The last byte is not offered to the call and stays zero, so even a cut name is terminated.
  if (gethostname(host, sizeof host - 1) != 0 || host[0] == '\0')
    std::strcpy(host, "localhost");
  // One per machine: a home folder shared between machines holds one for each.
  const std::string folder = cache + "/runtime-" + host;
  if (const std::string problem = PrivateFolderProblem(folder, true); !problem.empty()) {
    *reason = problems + problem;
    return {};
  }
  return folder;
}

}  // namespace workbench
