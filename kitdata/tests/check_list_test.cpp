/*
 * Runs the check list code on small real files in a temporary tree. Each test writes its files
 * below the fixture's directory and passes them to CollectCheckedFiles. The naming test then
 * parses the generated text back as INI, so it checks entries rather than exact layout.
 */
#include "check_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "kitfiles/ini_file.h"

namespace kitdata {
namespace {

namespace fs = std::filesystem;

class CheckListFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test name keeps the tests' directories apart when they run in parallel.
    dir_ = fs::temp_directory_path() /
           ("kit_check_list_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_ / "bin" / "1x1");
  }
  void TearDown() override { fs::remove_all(dir_); }
  // The parent directory must exist, as a stream creates none; SetUp makes bin and bin/1x1. The
  // temporary stream closes at the end of its statement, so the bytes are written before the path
  // is returned.
  fs::path Write(const fs::path& relative, const std::string& bytes) {
    fs::path path = dir_ / relative;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  fs::path dir_;
};

TEST_F(CheckListFiles, NamesFilesRelativeToBinWithALeadingSlash) {
  const std::vector<fs::path> files = {Write("bin/tool", "ab"), Write("bin/1x1/Z121.pgm", "c"),
                                       Write("top", "d")};
  std::vector<CheckedFile> checked;
  std::string error;
  ASSERT_TRUE(CollectCheckedFiles(dir_ / "bin", files, checked, error)) << error;
  const kitfiles::IniFile ini = kitfiles::IniFile::FromText(CheckListText(checked));
  EXPECT_EQ(ini.ReadInteger("Info", "FileNo", 0), 3);
  EXPECT_EQ(ini.ReadString("File.1", "FilePath", ""), "/tool");
  // The code is the byte sum: 97 + 98 = 195.
  EXPECT_EQ(ini.ReadInteger("File.1", "ChkCode", 0), 'a' + 'b');
  EXPECT_EQ(ini.ReadString("File.2", "FilePath", ""), "/1x1/Z121.pgm");
  EXPECT_EQ(ini.ReadString("File.3", "FilePath", ""), "/../top");
}

// The start-up check rejects ChkCode 0, so such an entry must stop the build instead.
TEST_F(CheckListFiles, RefusesMissingAndZeroSumFiles) {
  std::vector<CheckedFile> checked;
  std::string error;
  // An empty file has no bytes to add, so its sum is 0.
  EXPECT_FALSE(CollectCheckedFiles(dir_ / "bin", {Write("bin/empty", "")}, checked, error));
  EXPECT_NE(error.find("sums to 0"), std::string::npos);
  EXPECT_FALSE(CollectCheckedFiles(dir_ / "bin", {dir_ / "bin" / "none"}, checked, error));
}

}  // namespace
}  // namespace kitdata
