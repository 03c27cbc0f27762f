// Test helper: a tiny file system of its own (tmpfs) for tests of a full disk. Mounting needs
// privileges; where it is not permitted, Available() is false and the test skips.
#pragma once

#include <sys/mount.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace toolio_testing {

class SmallDisk {
 public:
  explicit SmallDisk(std::size_t kib) {
    std::string pattern = (std::filesystem::temp_directory_path() / "kit_disk_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
      return;
    path_ = pattern;
    std::string options = "size=" + std::to_string(kib) + "k";
    mounted_ = mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted_)
      umount2(path_.c_str(), MNT_DETACH);
    if (!path_.empty())
      rmdir(path_.c_str());
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool Available() const { return mounted_; }

  // Mounts the disk read-only: no one, root included, may then open its files for writing.
  bool MakeReadOnly() const {
    return mounted_ && mount(nullptr, path_.c_str(), nullptr,
                             MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
  }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

  // Writes a filler file until the disk is full, then gives back `free_kib` of it.
  void Fill(std::size_t free_kib = 0) const {
    std::string filler = File("filler");
    std::FILE* out = std::fopen(filler.c_str(), "wb");
    if (out == nullptr)
      return;
    std::setvbuf(out, nullptr, _IONBF, 0);
    std::vector<char> block(1024, 'f');
    std::size_t written = 0;
    while (std::fwrite(block.data(), 1, block.size(), out) == block.size())
      written += block.size();
    std::fclose(out);
    std::size_t keep = written > free_kib * 1024 ? written - free_kib * 1024 : 0;
    if (truncate(filler.c_str(), static_cast<off_t>(keep)) != 0)
      return;
  }

  // Names of everything on the disk but the filler.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_))
      if (entry.path().filename() != "filler")
        names.push_back(entry.path().filename().string());
    return names;
  }

 private:
  std::string path_;
  bool mounted_ = false;
};

}  // namespace toolio_testing
