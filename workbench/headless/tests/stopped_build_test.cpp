// The program stopped by a signal in the middle of its work, and two builds meeting in one work
// folder: no tool may outlive the build, no temporary may stay, and the next build must write
// the image an undisturbed build writes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "headless/headless_build.h"
#include "headless/work_folder_lock.h"
#include "testing/real_tools_fixture.h"
#include "testing/test_support.h"

extern char** environ;

namespace workbench {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using testing::LiveProcessesNaming;
using testing::ReadText;
using testing::WriteText;
using testing::WriteWave;

int program_runs = 0;

// The program started with its output in files; `environment` entries are added to its own.
class ProgramRun {
 public:
  ProgramRun(const std::string& program, const std::vector<std::string>& arguments,
             const std::string& output_folder, const std::vector<std::string>& environment = {}) {
    errors_ = output_folder + "/stderr." + std::to_string(program_runs++);
    std::vector<std::string> words = {program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
      argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables = environment;
    for (char** variable = environ; *variable != nullptr; ++variable)
      variables.emplace_back(*variable);  // the first occurrence of a name wins
    std::vector<char*> envp;
    for (std::string& variable : variables)
      envp.push_back(variable.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errors_.c_str(), O_WRONLY | O_CREAT, 0600);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~ProgramRun() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      Wait();
    }
  }

  pid_t Pid() const { return pid_; }
  bool Ended() {
    if (!ended_ && waitpid(pid_, &status_, WNOHANG) == pid_)
      ended_ = true;
    return ended_;
  }
  int Wait() {
    while (!ended_ && waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
    }
    ended_ = true;
    return status_;
  }
  std::string Errors() const { return ReadText(errors_); }

 private:
  pid_t pid_ = -1;
  int status_ = 0;
  bool ended_ = false;
  std::string errors_;
};

// The kit's workbench in a program folder of its own, whose qv7gen starts a second after it
// was asked to: a build is then stopped while its compiler runs.
class StoppedBuildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = scratch_.Path();
    folder_ = root_ / "kit";
    ASSERT_TRUE(MakeRealProgramFolder(root_, folder_)) << "the kit's tools and data are not built";
    const fs::path built = fs::path(KIT_DIR) / "Velmora_Sound_Compiler";
    ASSERT_TRUE(fs::exists(built)) << "the workbench is not built";
    program_ = (folder_ / "Velmora_Sound_Compiler").string();
    std::error_code no_link;
    fs::create_hard_link(built, program_, no_link);
    if (no_link)
      fs::copy_file(built, program_);
    const fs::path qv7gen = folder_ / "bin/qv7gen";
    const std::string real = fs::read_symlink(qv7gen).string();
    fs::remove(qv7gen);
    WriteText(qv7gen.string(), "#!/bin/sh\nsleep 1\nexec \"" + real + "\" \"$@\"\n");
    fs::permissions(qv7gen, fs::perms::owner_all);
    fs::create_directories(root_ / "out");
    fs::create_directories(root_ / "tmp");
    project_ = (root_ / "song/song.vvp").string();
    WriteWave((root_ / "song/voices/hello.wav").string(), 8000, 6000);
    WriteWave((root_ / "song/voices/bye.wav").string(), 16000, 4800);
    WriteText(project_,
              "Velmora voice project 1\r\ndevice = eVOX10\r\ntrigger mode = Key Trigger with "
              "Busy\r\nvoice output = COUT[DAC]\r\ncompression = 4-bit ADPCM\r\n"
              "item I0001 pcm voices/hello.wav\r\nitem I0002 compressed voices/bye.wav\r\n"
              "group 1 Edge Holdable Non-Retrigger I00011 I00021\r\n");
  }

  std::unique_ptr<ProgramRun> StartBuild(const std::string& out, const std::string& work) {
    std::vector<std::string> arguments = {"--build", project_, "--out", out};
    if (!work.empty())
      arguments.insert(arguments.end(), {"--work", work});
    return std::make_unique<ProgramRun>(program_, arguments, root_.string(),
                                        std::vector<std::string>{"TMPDIR=" + Tmp()});
  }
  // An undisturbed build's image.
  std::string ReferenceImage() {
    const std::string out = (root_ / "out/reference.dat").string();
    auto run = StartBuild(out, (root_ / "reference").string());
    const int status = run->Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << run->Errors();
    return ReadText(out);
  }
  std::string Tmp() const { return (root_ / "tmp").string(); }

  testing::ScratchFolder scratch_;
  fs::path root_;
  fs::path folder_;
  std::string program_;
  std::string project_;
};

// The reproducer: a build stopped 0.2 to 0.7 s in left qv7gen writing into its work
// folder, and the next build there reported a wrong image as built. Also catches a fresh work
// folder left in the temporary folder by a stopped build.
TEST_F(StoppedBuildTest, StoppedBuildLeavesNoToolAndTheNextBuildWritesTheRightImage) {
  const std::string reference = ReferenceImage();
  ASSERT_FALSE(reference.empty());
  const std::string work = (root_ / "work").string();
  const std::string out = (root_ / "out/song.dat").string();
  const struct {
    int delay_ms;
    bool fresh_work_folder;
    int signal_number;  // SIGKILL: no clean-up runs; the kernel's parent-death signal must do
  } rows[] = {
      {200, false, SIGTERM}, {450, true, SIGTERM}, {700, false, SIGTERM}, {200, false, SIGKILL}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.delay_ms) + " ms, signal " + std::to_string(row.signal_number));
    const std::string stopped_work = row.fresh_work_folder ? std::string() : work;
    auto stopped = StartBuild(out, stopped_work);
    std::this_thread::sleep_for(milliseconds(row.delay_ms));
    ASSERT_EQ(kill(stopped->Pid(), row.signal_number), 0);
    const int status = stopped->Wait();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == row.signal_number) << status;
    const std::string tools_of = row.fresh_work_folder ? Tmp() : work;
    // The parent-death signal is sent as the program ends; the tool may take a moment to go.
    std::vector<std::string> left = LiveProcessesNaming(tools_of);
    for (int round = 0; round < 20 && !left.empty(); ++round) {
      std::this_thread::sleep_for(milliseconds(10));
      left = LiveProcessesNaming(tools_of);
    }
    EXPECT_EQ(left, std::vector<std::string>{});
    if (row.fresh_work_folder) {
      EXPECT_TRUE(fs::is_empty(Tmp())) << fs::directory_iterator(Tmp())->path();
    }

    auto next = StartBuild(out, work);
    const int next_status = next->Wait();
    EXPECT_TRUE(WIFEXITED(next_status) && WEXITSTATUS(next_status) == kBuildSucceeded)
        << next->Errors();
    EXPECT_TRUE(ReadText(out) == reference) << "the image differs from an undisturbed build's";
  }
}

// Catches two builds in one work folder (each one's qv7gen writing the other's Script.qv7), a
// refusal that does not say who holds the folder, and one that removes the DAT file the holder
// is about to write.
TEST_F(StoppedBuildTest, SecondBuildInABusyWorkFolderIsRefusedNamingTheHolder) {
  const std::string work = (root_ / "work").string();
  const std::string first_out = (root_ / "out/first.dat").string();
  const std::string second_out = (root_ / "out/second.dat").string();
  WriteText(second_out, "older image");
  auto first = StartBuild(first_out, work);
  std::this_thread::sleep_for(milliseconds(400));
  auto second = StartBuild(second_out, work);
  const int second_status = second->Wait();
  EXPECT_TRUE(WIFEXITED(second_status) && WEXITSTATUS(second_status) == kBuildCompileFailed);
  EXPECT_EQ(second->Errors(),
            work + " is in use by another build (process " + std::to_string(first->Pid()) + ")\n");
  EXPECT_TRUE(ReadText(second_out) == "older image") << "the refused build touched its --out";
  const int first_status = first->Wait();
  EXPECT_TRUE(WIFEXITED(first_status) && WEXITSTATUS(first_status) == kBuildSucceeded)
      << first->Errors();
  EXPECT_FALSE(ReadText(first_out).empty());
}

// A link or a pipe planted at the lock's name is refused, not followed: the link's target is
// never created and the build does not hang on the pipe.
TEST(WorkFolderLockTest, PlantedLinkOrPipeAtTheLockIsRefused) {
  testing::ScratchFolder scratch;
  const std::string target = scratch.File("target");
  const struct {
    const char* name;
    bool link;
    std::string reason;
  } rows[] = {{"link", true, "it is a symbolic link"},
              {"pipe", false, "not a regular file of this user's own"}};
  for (const auto& row : rows) {
    const std::string folder = scratch.File(row.name);
    fs::create_directories(folder);
    const std::string lock = folder + "/" + kWorkFolderLockName;
    if (row.link)
      fs::create_symlink(target, lock);
    else
      ASSERT_EQ(mkfifo(lock.c_str(), 0600), 0);
    WorkFolderLock taken;
    EXPECT_FALSE(taken.Take(folder)) << row.name;
    EXPECT_EQ(taken.Error(), "cannot lock " + lock + ": " + row.reason);
  }
  EXPECT_FALSE(fs::exists(target));
  WorkFolderLock mine;
  ASSERT_TRUE(mine.Take(scratch.Path()));
  // The lock is the process's: released with it, however it ends.
}

// The fit writes its Q cache through temporaries beside each entry; the fits stopped
// by SIGTERM left `.NAME.XXXXXX` files there. Each run is stopped the moment a temporary appears.
TEST_F(StoppedBuildTest, FitStoppedWhileWritingLeavesNoTemporary) {
  std::string items;
  std::string group;
  for (int i = 1; i <= 8; ++i) {
    const std::string id = "I000" + std::to_string(i);
    WriteWave((root_ / ("song/voices/v" + std::to_string(i) + ".wav")).string(), 8000 + i * 1000,
              3000 + i * 100);
    items += "item " + id + " compressed voices/v" + std::to_string(i) + ".wav\r\n";
    group += " " + id + "1";
  }
  WriteText(project_,
            "Velmora voice project 1\r\ndevice = eVOX42\r\ntrigger mode = Key Trigger with "
            "Busy\r\nvoice output = COUT[DAC]\r\ncompression = 4-bit ADPCM\r\n" +
                items + "group 1 Edge Holdable Non-Retrigger" + group + "\r\n");
  int stopped_at_a_temporary = 0;
  for (int round = 0; round < 5; ++round) {
    const fs::path cache_home = root_ / ("cache" + std::to_string(round));
    const fs::path cache = cache_home / "velmora-kit/fit-quality";
    fs::create_directories(cache);
    const int watch = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, cache.c_str(), IN_CREATE), 0);
    ProgramRun fit(program_, {"--fit", project_, "--out", (root_ / "out/fitted.vvp").string()},
                   root_.string(), {"XDG_CACHE_HOME=" + cache_home.string()});
    alignas(inotify_event) char events[4096];
    bool stopped = false;
    while (!stopped && !fit.Ended()) {
      pollfd ready = {watch, POLLIN, 0};
      if (poll(&ready, 1, 50) != 1)
        continue;
      const ssize_t got = read(watch, events, sizeof events);
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        if (event->len > 0 && event->name[0] == '.' && !stopped) {
          stopped = kill(fit.Pid(), SIGTERM) == 0;
          break;
        }
      }
    }
    close(watch);
    fit.Wait();
    stopped_at_a_temporary += stopped ? 1 : 0;
    for (const auto& entry : fs::directory_iterator(cache))
      EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
    for (const auto& entry : fs::directory_iterator(root_ / "out"))
      EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
  }
  EXPECT_GT(stopped_at_a_temporary, 0) << "no fit was stopped while it wrote";
}

}  // namespace
}  // namespace workbench
