// The user's settings files: written and read back, never through a link another user planted,
// never blocking on a pipe at their name.
#include "ui/user_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include <QSize>

#include "testing/test_support.h"

namespace workbench {
namespace {

namespace fs = std::filesystem;

TEST(UserSettingsTest, ValuesReadBackAndRemove) {
  testing::ScratchFolder folder;
  const QString store = QString::fromStdString(folder.File("config/velmora-kit/workbench.ini"));
  EXPECT_FALSE(ReadUserSetting(store, "Window/size").isValid());
  WriteUserSetting(store, "Window/size", QSize(900, 600));
  EXPECT_EQ(ReadUserSetting(store, "Window/size").toSize(), QSize(900, 600));
  WriteUserSetting(store, "Window/size", QVariant());
  EXPECT_FALSE(ReadUserSetting(store, "Window/size").isValid());
}

// Catches QSettings let loose on a planted link (it writes the link's target) or on a pipe
// (its read blocks the window for good).
TEST(UserSettingsTest, LinksAndPipesAtTheStoreAreLeftAlone) {
  testing::ScratchFolder folder;
  testing::WriteText(folder.File("root-only"), "secret\n");
  fs::create_symlink(folder.File("root-only"), folder.File("workbench.ini"));
  fs::create_symlink(folder.File("made-by-root"), folder.File("recent-projects.ini"));
  for (const char* name : {"workbench.ini", "recent-projects.ini"}) {
    const QString store = QString::fromStdString(folder.File(name));
    WriteUserSetting(store, "RecentProjects", QStringList{"/tmp/a.vxp"});
    EXPECT_FALSE(ReadUserSetting(store, "RecentProjects").isValid()) << name;
    EXPECT_TRUE(fs::is_symlink(folder.File(name))) << name;
  }
  EXPECT_EQ(testing::ReadText(folder.File("root-only")), "secret\n");
  EXPECT_FALSE(fs::exists(folder.File("made-by-root")));

  ASSERT_EQ(mkfifo(folder.File("fifo.ini").c_str(), 0600), 0);
  const QString fifo = QString::fromStdString(folder.File("fifo.ini"));
  EXPECT_FALSE(ReadUserSetting(fifo, "Window/size").isValid());
  WriteUserSetting(fifo, "Window/size", QSize(1, 1));
  EXPECT_TRUE(fs::is_fifo(folder.File("fifo.ini")));
}

}  // namespace
}  // namespace workbench
