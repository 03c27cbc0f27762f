// Test helper: a tiny file system of its own (tmpfs) for tests of a full or read-only disk.
// Mounting needs the right to mount (root on CI); without it Mounted() is false and
// SkipReason() says why, for GTEST_SKIP.
#pragma once

#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace toolio_testing {

class SmallDisk {
 public:
  explicit SmallDisk(std::size_t bytes) {
    std::string pattern = (std::filesystem::temp_directory_path() / "kit_disk_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      skip_reason_ = "cannot make a folder to mount a small disk on";
      return;
    }
    path_ = pattern;
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    mounted_ = mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
    if (!mounted_)
      skip_reason_ = "cannot mount a small tmpfs (" + std::string(std::strerror(errno)) +
                     "); the full-disk case needs the right to mount";
  }
  ~SmallDisk() {
    if (mounted_)
      umount2(path_.c_str(), MNT_DETACH);
    std::error_code ignored;
    if (!path_.empty())
      std::filesystem::remove_all(path_, ignored);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool Mounted() const { return mounted_; }
  const std::string& SkipReason() const { return skip_reason_; }
  std::filesystem::path Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

  // Mounts the disk read-only: no one, root included, may then open its files for writing.
  bool MakeReadOnly() const {
    return mounted_ && mount(nullptr, path_.c_str(), nullptr,
                             MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
  }

  // Writes a filler file until the disk is full, then gives back `free_bytes` of it.
  void Fill(std::size_t free_bytes = 0) const {
    const std::string filler = File("filler");
    std::FILE* out = std::fopen(filler.c_str(), "wb");
    if (out == nullptr)
      return;
    std::setvbuf(out, nullptr, _IONBF, 0);
    std::vector<char> block(4096, 'f');
    std::size_t written = 0;
    for (std::size_t step = block.size(); step > 0; step /= 2) {
      while (std::fwrite(block.data(), 1, step, out) == step)
        written += step;
    }
    std::fclose(out);
    const std::size_t keep = written > free_bytes ? written - free_bytes : 0;
    if (truncate(filler.c_str(), static_cast<off_t>(keep)) != 0)
      std::perror(filler.c_str());
  }

  // The names on the disk but the filler, in order.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(path_, error))
      if (entry.path().filename() != "filler")
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::string path_;
  bool mounted_ = false;
  std::string skip_reason_;
};

}  // namespace toolio_testing
