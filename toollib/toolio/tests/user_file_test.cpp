#include "toolio/user_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "small_disk.h"
#include "toolio/printable_text.h"

namespace toolio {
namespace {

namespace fs = std::filesystem;

class UserFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "user_file_XXXXXX").string();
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
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path folder_;
};

// Catches a writer that follows a link planted at the name: the link's target, existing or
// not, stays as it was, and the link stays a link.
TEST_F(UserFileTest, LinksAtTheNameAreRefusedAndTheirTargetsUntouched) {
  Put(File("target"), "root's file");
  fs::create_symlink(File("target"), File("entry"));
  fs::create_symlink(File("nowhere"), File("dangling"));

  for (const std::string name : {"entry", "dangling"}) {
    SCOPED_TRACE(name);
    const std::string path = File(name);
    const std::string refusal = "cannot write " + path +
                                ": it is a symbolic link, which is not "
                                "followed";
    EXPECT_EQ(ReplaceUserFile(path, "cache text"), refusal);
    EXPECT_EQ(AppendUserLine(path, "header", "row"), refusal);
    EXPECT_EQ(CheckUserFilePath(path, false), refusal);
    EXPECT_EQ(ReadUserFile(path, 1024), std::nullopt);
    EXPECT_TRUE(fs::is_symlink(path));
  }
  EXPECT_EQ(Read(File("target")), "root's file");
  EXPECT_FALSE(fs::exists(File("nowhere")));
  EXPECT_EQ(Names(), (std::vector<std::string>{"dangling", "entry", "target"}));
}

// Catches a folder opened through a link, or one another user owns (who could plant links in
// it between any check and the write).
TEST_F(UserFileTest, FoldersThatAreLinksOrAnotherUsersAreRefused) {
  fs::create_directory(File("real"));
  fs::create_symlink(File("real"), File("linked"));
  EXPECT_EQ(ReplaceUserFile(File("linked") + "/file", "x"),
            "cannot write " + File("linked") + "/file: the folder " + File("linked") +
                " is a symbolic link, which is not followed");
  EXPECT_TRUE(fs::is_empty(File("real")));

  if (geteuid() != 0)
    GTEST_SKIP() << "giving a folder to another user needs root";
  fs::create_directory(File("theirs"));
  ASSERT_EQ(chown(File("theirs").c_str(), 65534, 65534), 0);
  const std::string refusal = "cannot write " + File("theirs") + "/production.csv: the folder " +
                              File("theirs") +
                              " belongs to another user (uid 65534), so nothing is written there";
  EXPECT_EQ(AppendUserLine(File("theirs") + "/production.csv", "h", "row"), refusal);
  EXPECT_EQ(ReplaceUserFile(File("theirs") + "/production.csv", "x"), refusal);
  EXPECT_TRUE(fs::is_empty(File("theirs")));
}

// Catches a replacement that leaves its temporary, loses the file's permissions, or is made
// outside the folder it replaces in (a rename across folders is no replacement).
TEST_F(UserFileTest, ReplacementIsWholeKeepsPermissionsAndLeavesNothingElse) {
  EXPECT_EQ(ReplaceUserFile(File("deep/er/entry.q"), "first"), "");
  EXPECT_EQ(Read(File("deep/er/entry.q")), "first");
  EXPECT_EQ(fs::status(File("deep/er")).permissions(), fs::perms::owner_all);

  Put(File("state.ini"), "old content, longer");
  ASSERT_EQ(chmod(File("state.ini").c_str(), 0640), 0);
  EXPECT_EQ(ReplaceUserFile(File("state.ini"), "new"), "");
  EXPECT_EQ(Read(File("state.ini")), "new");
  struct stat status {};
  ASSERT_EQ(stat(File("state.ini").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  EXPECT_EQ(Names(), (std::vector<std::string>{"deep", "state.ini"}));
  EXPECT_EQ(ReadUserFile(File("state.ini"), 3), "new");
  EXPECT_EQ(ReadUserFile(File("state.ini"), 2), std::nullopt);
  EXPECT_EQ(ReadUserFileStart(File("state.ini"), 2), "ne");
}

// Catches an append that blocks on a pipe (nothing ever reads it) or writes into one.
TEST_F(UserFileTest, PipesAreRefusedWithoutWaiting) {
  ASSERT_EQ(mkfifo(File("production.csv").c_str(), 0600), 0);
  EXPECT_EQ(AppendUserLine(File("production.csv"), "header", "row"),
            "cannot write " + File("production.csv") + ": not a regular file");
  EXPECT_EQ(ReplaceUserFile(File("production.csv"), "x"),
            "cannot write " + File("production.csv") + ": not a regular file");
  std::string error;
  EXPECT_EQ(ReadUserFile(File("production.csv"), 1024, &error), std::nullopt);
  EXPECT_EQ(error, "cannot read " + File("production.csv") + ": not a regular file");
  EXPECT_TRUE(fs::is_fifo(File("production.csv")));
}

// Catches a line glued onto a last line that lacks its line end, and a header missing from a
// new or empty file.
TEST_F(UserFileTest, EveryLineStandsOnItsOwn) {
  EXPECT_EQ(AppendUserLine(File("new.csv"), "head", "one"), "");
  EXPECT_EQ(AppendUserLine(File("new.csv"), "head", "two"), "");
  EXPECT_EQ(Read(File("new.csv")), "head\none\ntwo\n");

  Put(File("cut.csv"), "head\npartial ro");
  EXPECT_EQ(AppendUserLine(File("cut.csv"), "head", "next"), "");
  EXPECT_EQ(Read(File("cut.csv")), "head\npartial ro\nnext\n");

  Put(File("empty.csv"), "");
  EXPECT_EQ(AppendUserLine(File("empty.csv"), "head", "first"), "");
  EXPECT_EQ(Read(File("empty.csv")), "head\nfirst\n");
}

// Catches a row cut by a full disk and the next row glued onto the cut one: every line in the
// file is one whole row, and the file ends with a line end.
TEST_F(UserFileTest, FullDiskLeavesOnlyWholeLines) {
  toolio_testing::SmallDisk disk(64 << 10);
  if (!disk.Mounted())
    GTEST_SKIP() << "mounting a small disk is not permitted here";
  const std::string log = disk.File("production.csv");
  disk.Fill(8 << 10);
  const std::string row(700, 'r');
  int written = 0;
  int failed = 0;
  for (int n = 0; n < 40; ++n) {
    const std::string error = AppendUserLine(log, "header", std::to_string(n) + row);
    if (error.empty()) {
      ++written;
      continue;
    }
    ++failed;
    EXPECT_EQ(error, "cannot write " + log + ": No space left on device");
  }
  ASSERT_GT(written, 0);
  ASSERT_GT(failed, 0);
  fs::remove(disk.File("filler"));
  EXPECT_EQ(AppendUserLine(log, "header", "after"), "");

  std::istringstream lines(Read(log));
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, "header");
  int rows = 0;
  while (std::getline(lines, line) && line != "after") {
    EXPECT_EQ(line, std::to_string(rows) + row);
    ++rows;
  }
  EXPECT_EQ(rows, written);
  EXPECT_EQ(line, "after");
  EXPECT_TRUE(Read(log).ends_with("after\n"));
}

// Catches a move aside that overwrites an older copy.
TEST_F(UserFileTest, MovingAsideNeverReplacesAnOlderCopy) {
  Put(File("log.csv"), "layout 1");
  Put(File("log.csv.old"), "layout 0");
  EXPECT_EQ(MoveUserFileAside(File("log.csv")), "");
  EXPECT_EQ(Read(File("log.csv.old")), "layout 0");
  EXPECT_EQ(Read(File("log.csv.old.2")), "layout 1");
  EXPECT_FALSE(fs::exists(File("log.csv")));
}

// Catches a control character or a broken UTF-8 byte reaching a console or a log line, and a
// plain name (accents and all) changed on its way.
TEST(PrintableTextTest, ControlsAndBrokenBytesAreEscapedPlainTextIsKept) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Demo 1.dat", "Demo 1.dat"},
      {"/home/maker/Stimme (ä, ö) ~ €.dat", "/home/maker/Stimme (ä, ö) ~ €.dat"},
      {"C:\\voices\\a.dat", "C:\\voices\\a.dat"},
      {"a\"b\r\nc\x1b[2Jd", "a\"b\\x0D\\x0Ac\\x1B[2Jd"},
      {"tab\there\x7f", "tab\\x09here\\x7F"},
      {"c1 \xc2\x9b"
       "31m",
       "c1 \\xC2\\x9B31m"},
      {"raw csi \x9b", "raw csi \\x9B"},
      {"cut \xe2\x82", "cut \\xE2\\x82"},
      {"overlong \xc0\xaf", "overlong \\xC0\\xAF"},
      {std::string("nul\0x", 5), "nul\\x00x"},
  };
  for (const auto& [text, shown] : cases)
    EXPECT_EQ(PrintableText(text), shown) << text;
}

}  // namespace
}  // namespace toolio
