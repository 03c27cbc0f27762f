#include "toolio/replacing_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "small_disk.h"

namespace toolio {
namespace {

namespace fs = std::filesystem;

class ReplacingFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "replacing_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string File(const std::string& name) const { return (folder_ / name).string(); }
  static void Put(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Everything in the folder: a stray temporary shows up here.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path folder_;
};

// Catches a writer that truncates the old file before the new one is whole, or leaves its
// temporary behind.
TEST_F(ReplacingFileTest, WholeFileReplacesThePathAndLeavesNothingElse) {
  Put(File("log.txt"), "old content that is longer");
  EXPECT_EQ(WriteWholeFile(File("log.txt"), "new"), "");
  EXPECT_EQ(Read(File("log.txt")), "new");
  EXPECT_EQ(Names(), std::vector<std::string>{"log.txt"});

  ReplacingFile file;
  ASSERT_TRUE(file.Open(File("log.txt"), false));
  ASSERT_TRUE(file.Write("newer"));
  EXPECT_EQ(Read(File("log.txt")), "new") << "the path keeps its bytes until Commit()";
  file.Discard();
  EXPECT_EQ(Read(File("log.txt")), "new");
  EXPECT_EQ(Names(), std::vector<std::string>{"log.txt"});
}

// Catches a symbolic link replaced by a plain file instead of being written through.
TEST_F(ReplacingFileTest, SymbolicLinkIsWrittenThrough) {
  Put(File("target.txt"), "old");
  fs::create_symlink(File("target.txt"), File("link.txt"));
  EXPECT_EQ(WriteWholeFile(File("link.txt"), "new"), "");
  EXPECT_TRUE(fs::is_symlink(File("link.txt")));
  EXPECT_EQ(Read(File("target.txt")), "new");
}

struct RefusedCase {
  const char* name;
  void (*make)(const std::string& path);
  const char* reason;
};

const RefusedCase kRefused[] = {
    {"Pipe", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); },
     "not a regular file"},
    {"Folder", [](const std::string& path) { fs::create_directory(path); }, "Is a directory"},
    {"MissingFolder", [](const std::string&) {}, "No such file or directory"},
};

class RefusedPath : public ReplacingFileTest, public ::testing::WithParamInterface<RefusedCase> {};

// Catches a kept file written into a pipe (the writer would block) or a failure without the
// path and the reason in its text, and a refused path that is changed anyway.
TEST_P(RefusedPath, GivesTheReasonAndLeavesThePath) {
  const RefusedCase& refused = GetParam();
  const std::string path =
      refused.name == std::string("MissingFolder") ? File("no/such.txt") : File("kept");
  refused.make(path);
  const auto names = Names();
  EXPECT_EQ(WriteWholeFile(path, "bytes"), "cannot write " + path + ": " + refused.reason);
  EXPECT_EQ(Names(), names);
}

INSTANTIATE_TEST_SUITE_P(Paths, RefusedPath, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.name); });

// Catches a full disk that goes unnoticed until the rename, which would put a cut file at the
// path: the old bytes stay and the temporary goes.
TEST(ReplacingFileDisk, FullDiskKeepsTheOldFile) {
  toolio_testing::SmallDisk disk(64 << 10);
  if (!disk.Mounted())
    GTEST_SKIP() << "mounting a small disk is not permitted here";
  std::ofstream(disk.File("log.txt")) << "old";
  disk.Fill();
  const std::string error = WriteWholeFile(disk.File("log.txt"), std::string(256 * 1024, 'x'));
  EXPECT_EQ(error, "cannot write " + disk.File("log.txt") + ": No space left on device");
  std::ifstream in(disk.File("log.txt"));
  std::string text;
  in >> text;
  EXPECT_EQ(text, "old");
  EXPECT_EQ(disk.Names(), std::vector<std::string>{"log.txt"});
}

}  // namespace
}  // namespace toolio
