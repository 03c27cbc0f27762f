// The user's folders after the XDG base directories, and where the window's work files go:
// a kit built in place keeps its temp/, an installed one never gets written.
#include "userfolders/user_folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "testing/test_support.h"

namespace workbench {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnvironment;
using testing::ScratchFolder;
using testing::WriteText;

// Catches a relative or empty XDG value taken as a folder (files strewn into the working
// folder) and a kind answered from the wrong variable.
TEST(UserFolder, FollowsTheXdgVariableOrFallsBackUnderHome) {
  const struct {
    UserFolderKind kind;
    const char* variable;
    const char* value;
    const char* home;
    const char* expected;
  } rows[] = {
      {UserFolderKind::kConfig, "XDG_CONFIG_HOME", "/srv/conf", "/home/a", "/srv/conf/velmora-kit"},
      {UserFolderKind::kConfig, "XDG_CONFIG_HOME", nullptr, "/home/a",
       "/home/a/.config/velmora-kit"},
      {UserFolderKind::kConfig, "XDG_CONFIG_HOME", "conf", "/home/a",
       "/home/a/.config/velmora-kit"},
      {UserFolderKind::kData, "XDG_DATA_HOME", "/srv/data/", "/home/a", "/srv/data/velmora-kit"},
      {UserFolderKind::kData, "XDG_DATA_HOME", "", "/home/a", "/home/a/.local/share/velmora-kit"},
      {UserFolderKind::kCache, "XDG_CACHE_HOME", "/srv/cache", "/home/a", "/srv/cache/velmora-kit"},
      {UserFolderKind::kCache, "XDG_CACHE_HOME", nullptr, "/home/a", "/home/a/.cache/velmora-kit"},
      {UserFolderKind::kCache, "XDG_CACHE_HOME", nullptr, nullptr, ""},
      {UserFolderKind::kCache, "XDG_CACHE_HOME", nullptr, "home", ""},
  };
  // The other kinds' variables point elsewhere, so a kind read from the wrong one shows.
  const ScopedEnvironment config("XDG_CONFIG_HOME", "/wrong/config");
  const ScopedEnvironment data("XDG_DATA_HOME", "/wrong/data");
  const ScopedEnvironment cache("XDG_CACHE_HOME", "/wrong/cache");
  for (const auto& row : rows) {
    const ScopedEnvironment variable(row.variable, row.value);
    const ScopedEnvironment home("HOME", row.home);
    EXPECT_EQ(UserFolder(row.kind), row.expected)
        << row.variable << "=" << (row.value ? row.value : "(unset)")
        << " HOME=" << (row.home ? row.home : "(unset)");
  }
  const ScopedEnvironment variable("XDG_CONFIG_HOME", "/srv/conf");
  EXPECT_EQ(UserConfigFile("recent-projects.ini"), "/srv/conf/velmora-kit/recent-projects.ini");
}

class KitWorkFolderTest : public ::testing::Test {
 protected:
  std::string Kit() const { return scratch_.File("kit"); }
  std::string Cache() const { return scratch_.File("cache"); }

  ScratchFolder scratch_;
  ScopedEnvironment cache_home_{"XDG_CACHE_HOME", nullptr};
  ScopedEnvironment home_{"HOME", nullptr};
};

// A kit built in place keeps its work files in its own temp/: catches the
// cache taken (or even created) for a kit that can be written.
TEST_F(KitWorkFolderTest, KitWithAWritableTempKeepsItsOwn) {
  fs::create_directories(Kit() + "/temp");
  setenv("XDG_CACHE_HOME", Cache().c_str(), 1);
  EXPECT_EQ(KitWorkFolder(Kit()), Kit() + "/");
  EXPECT_EQ(KitWorkFolder(Kit() + "/"), Kit() + "/");
  EXPECT_FALSE(fs::exists(Cache()));
}

// An installed kit has no temp/ of its own (or one it may not write): catches work files
// written into the installed folder, and a cache folder whose temp/ is not made.
TEST_F(KitWorkFolderTest, InstalledKitWorksInTheUsersCache) {
  setenv("XDG_CACHE_HOME", Cache().c_str(), 1);
  fs::create_directories(Kit());
  EXPECT_EQ(KitWorkFolder(Kit()), Cache() + "/velmora-kit/");
  EXPECT_TRUE(fs::is_directory(Cache() + "/velmora-kit/temp"));

  WriteText(Kit() + "/temp", "a file, not a folder");
  EXPECT_EQ(KitWorkFolder(Kit()), Cache() + "/velmora-kit/");

  if (::geteuid() != 0) {  // root may write anything, whatever the mode
    fs::remove(Kit() + "/temp");
    fs::create_directories(Kit() + "/temp");
    fs::permissions(Kit() + "/temp", fs::perms::owner_write, fs::perm_options::remove);
    EXPECT_EQ(KitWorkFolder(Kit()), Cache() + "/velmora-kit/");
    fs::permissions(Kit() + "/temp", fs::perms::owner_write, fs::perm_options::add);
  }
}

// Without a home or a cache that can be made, the program folder is answered, so the compile
// fails there with its usual texts instead of writing somewhere unexpected.
TEST_F(KitWorkFolderTest, NoCacheToBeHadFallsBackToTheProgramFolder) {
  fs::create_directories(Kit());
  EXPECT_EQ(KitWorkFolder(Kit()), Kit() + "/");

  WriteText(Cache(), "a file where the cache folder would be");
  setenv("XDG_CACHE_HOME", Cache().c_str(), 1);
  EXPECT_EQ(KitWorkFolder(Kit()), Kit() + "/");
}

// Catches work files sent into a folder another user planted: a link at temp/ (its target is
// not used, nor created) and a temp/ another user owns fall back to the program folder.
TEST_F(KitWorkFolderTest, PlantedCacheTempIsNotUsed) {
  fs::create_directories(Kit());
  fs::create_directories(Cache() + "/velmora-kit");
  fs::create_directories(scratch_.File("elsewhere"));
  fs::create_symlink(scratch_.File("elsewhere"), Cache() + "/velmora-kit/temp");
  setenv("XDG_CACHE_HOME", Cache().c_str(), 1);
  EXPECT_EQ(KitWorkFolder(Kit()), Kit() + "/");

  if (::geteuid() != 0)
    GTEST_SKIP() << "giving a folder to another user needs root";
  fs::remove(Cache() + "/velmora-kit/temp");
  fs::create_directories(Cache() + "/velmora-kit/temp");
  ASSERT_EQ(::chown((Cache() + "/velmora-kit/temp").c_str(), 65534, 65534), 0);
  EXPECT_EQ(KitWorkFolder(Kit()), Kit() + "/");
}

}  // namespace
}  // namespace workbench
