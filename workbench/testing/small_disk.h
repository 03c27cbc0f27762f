// A small tmpfs that a test mounts to see what the workbench does when the disk is full.
// Mounting needs the right to mount (root on CI); without it Mounted() is false and
// SkipReason() says why, for GTEST_SKIP.
#pragma once

#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace workbench::testing {

class SmallDisk {
 public:
  explicit SmallDisk(size_t bytes) {
    static int counter = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("small_disk_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::create_directories(path_);
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (::mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0) {
      mounted_ = true;
    } else {
      skip_reason_ = "cannot mount a small tmpfs to fill (" + std::string(std::strerror(errno)) +
                     "); the full-disk case needs the right to mount";
    }
  }
  ~SmallDisk() {
    if (mounted_)
      ::umount2(path_.c_str(), MNT_DETACH);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool Mounted() const { return mounted_; }
  const std::string& SkipReason() const { return skip_reason_; }
  std::filesystem::path Path() const { return path_; }

  // Fills the disk with a filler file until only `free_bytes` (rounded down to whole pages)
  // stay free.
  void Fill(size_t free_bytes = 0) {
    const std::filesystem::path filler = path_ / "filler";
    {
      std::ofstream out(filler, std::ios::binary | std::ios::app);
      const std::string page(4096, 'f');
      while (out.write(page.data(), static_cast<std::streamsize>(page.size())) && out.flush()) {
      }
    }
    std::error_code error;
    const auto size = std::filesystem::file_size(filler, error);
    const size_t keep = free_bytes / 4096 * 4096;
    if (!error)
      std::filesystem::resize_file(filler, size > keep ? size / 4096 * 4096 - keep : 0, error);
  }

  // The names in the disk's root folder other than the filler.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_))
      if (entry.path().filename() != "filler")
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::filesystem::path path_;
  bool mounted_ = false;
  std::string skip_reason_;
};

}  // namespace workbench::testing
