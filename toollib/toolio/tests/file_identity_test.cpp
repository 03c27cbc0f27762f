// Which input an output would overwrite, by device and inode: catches a comparison by spelling,
// which lets "./a.wav" or a link replace a.wav.
#include "toolio/file_identity.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Each test gets its own folder with two separate files and two more names for a.wav: a hard link,
// which shares its inode, and a symbolic link, which has an inode of its own and leads there.
class FileIdentityTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X's in place, so the template must be a writable string, and folder_
    // can be taken from it only afterwards.
    std::string pattern = (fs::temp_directory_path() / "kit_identity_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    for (const char* name : {"a.wav", "b.wav"}) {
      std::FILE* file = std::fopen((folder_ / name).c_str(), "wb");
      ASSERT_NE(file, nullptr);
      std::fputs(name, file);
      std::fclose(file);
    }
    fs::create_hard_link(folder_ / "a.wav", folder_ / "hard.wav");
    fs::create_symlink(folder_ / "a.wav", folder_ / "link.wav");
  }
  void TearDown() override { fs::remove_all(folder_); }
  std::string Path(const std::string& name) const { return (folder_ / name).string(); }

  fs::path folder_;
};

TEST_F(FileIdentityTest, OutputMatchesTheInputItIsByAnyName) {
  // a.wav comes second, so a lookup that just returns the first input fails.
  const std::vector<std::string> inputs = {Path("b.wav"), Path("a.wav")};
  struct Row {
    std::string output;
    // Compared as an address: the result must point into `inputs`, not at an equal string. Null
    // means the output replaces no input.
    const std::string* expected;
  };
  for (const Row& row : {Row{Path("a.wav"), &inputs[1]}, Row{Path("./a.wav"), &inputs[1]},
                         Row{Path("hard.wav"), &inputs[1]}, Row{Path("link.wav"), &inputs[1]},
                         Row{Path("b.wav"), &inputs[0]}, Row{Path("new.wav"), nullptr}}) {
    EXPECT_EQ(toolio::InputAtOutput(row.output, inputs), row.expected) << row.output;
  }
}

TEST_F(FileIdentityTest, EntryAtSeesTheLinkItselfFileAtItsTarget) {
  const auto entry = toolio::EntryAt(Path("link.wav"));
  const auto file = toolio::FileAt(Path("link.wav"));
  ASSERT_TRUE(entry && file);
  EXPECT_TRUE(entry->symbolic_link);
  EXPECT_FALSE(entry->regular);
  EXPECT_TRUE(file->regular);
  // The link leads to a.wav, whose inode hard.wav shares.
  EXPECT_TRUE(file->SameFileAs(*toolio::FileAt(Path("hard.wav"))));
  EXPECT_FALSE(toolio::EntryAt(Path("none.wav")));
}

}  // namespace
