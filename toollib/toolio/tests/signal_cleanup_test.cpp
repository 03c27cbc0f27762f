// The clean-up a terminating signal runs, in a forked child that is then stopped by it.
#include "toolio/signal_cleanup.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace toolio {
namespace {

namespace fs = std::filesystem;

class SignalCleanupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "signal_cleanup_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Runs `work` in a child that installs the clean-up, then sends itself SIGTERM; its status.
  template <typename Work>
  static int StoppedChild(Work work) {
    const pid_t child = fork();
    if (child == 0) {
      RemoveTemporariesOnSignals();
      work();
      raise(SIGTERM);
      _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
  }

  fs::path folder_;
};

// Catches a folder left behind, a link inside it followed out of it (its target removed), and
// a file registered beside it left.
TEST_F(SignalCleanupTest, SignalRemovesRegisteredFolderWholeWithoutFollowingLinks) {
  const fs::path outside = folder_ / "outside";
  fs::create_directories(outside / "kept");
  std::ofstream(outside / "kept/file") << "kept";
  const fs::path work = folder_ / "work";
  fs::create_directories(work / "temp/converted");
  for (int i = 0; i < 300; ++i)  // more names than one read of the folder returns
    std::ofstream(work / "temp" / ("voice" + std::to_string(i) + ".wav")) << i;
  fs::create_directory_symlink(outside, work / "temp/converted/link");
  fs::create_symlink(outside / "kept/file", work / "file-link");
  const fs::path temporary = folder_ / ".song.dat.abc123";
  std::ofstream(temporary) << "half";

  const int status = StoppedChild([&] {
    RegisterTemporaryFolder(work.string());
    RegisterTemporary(temporary.string());
  });
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_FALSE(fs::exists(fs::symlink_status(work)));
  EXPECT_FALSE(fs::exists(temporary));
  std::ifstream kept(outside / "kept/file");
  std::string text;
  kept >> text;
  EXPECT_EQ(text, "kept");
}

// Catches a child process that outlives the program: one that ends on SIGTERM, and one that
// ignores it and must be killed after the grace.
TEST_F(SignalCleanupTest, SignalEndsRegisteredChildGroupsBeforeTheProgramEnds) {
  for (const bool ignores_term : {false, true}) {
    SCOPED_TRACE(ignores_term ? "ignores SIGTERM" : "ends on SIGTERM");
    const fs::path pid_file = folder_ / "grandchild";
    const int status = StoppedChild([&] {
      int ready[2];
      if (pipe(ready) != 0)
        _exit(1);
      const pid_t grandchild = fork();
      if (grandchild == 0) {
        setpgid(0, 0);
        signal(SIGTERM, ignores_term ? SIG_IGN : SIG_DFL);
        const char byte = 1;
        if (write(ready[1], &byte, 1) != 1)
          _exit(1);
        for (;;)
          pause();
      }
      char byte = 0;
      if (read(ready[0], &byte, 1) != 1)
        _exit(1);
      setpgid(grandchild, grandchild);
      std::ofstream(pid_file) << grandchild;
      RegisterChildGroup(grandchild);
    });
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    pid_t grandchild = 0;
    std::ifstream(pid_file) >> grandchild;
    ASSERT_GT(grandchild, 0);
    // Reaped by init once ended; still there (and not a zombie) only when it survived.
    bool alive = false;
    for (int round = 0; round < 50; ++round) {
      std::ifstream stat("/proc/" + std::to_string(grandchild) + "/stat");
      std::string pid, name, state;
      alive = static_cast<bool>(stat >> pid >> name >> state) && state != "Z";
      if (!alive)
        break;
      usleep(10000);
    }
    if (alive)
      kill(grandchild, SIGKILL);
    EXPECT_FALSE(alive);
  }
}

}  // namespace
}  // namespace toolio
