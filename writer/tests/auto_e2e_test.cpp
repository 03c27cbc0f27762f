// voxwriter Auto against the box emulator, with the operator's swaps through its control socket:
// each chip seated is programmed once, a chip left seated is not worked again, the next chip
// waits for an empty socket, a chip that must not be written is refused and left as it was, and
// SIGINT in the middle of a chip ends the loop only once that chip is done.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "box_fixture.h"
#include "prodlog/production_log.h"

extern char** environ;

namespace writer {
namespace {

using namespace testing_support;
using Clock = std::chrono::steady_clock;

constexpr int kChannelFd = 5;

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

// voxwriter running in the background, its console and progress channel in files.
class AutoProcess {
 public:
  AutoProcess(const std::string& folder, const std::vector<std::string>& arguments)
      : output_(folder + "/auto.out"), channel_(folder + "/auto.channel") {
    std::vector<std::string> command = {std::string(KIT_BIN_DIR) + "/voxwriter", "--progress-fd",
                                        std::to_string(kChannelFd)};
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : command)
      argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output_.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, kChannelFd, channel_.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~AutoProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  std::string Output() const { return ReadText(output_); }
  std::string Channel() const { return ReadText(channel_); }
  // Waits up to 20 s until the console shows `part` `times` times.
  bool WaitFor(const std::string& part, size_t times = 1) const {
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < deadline) {
      if (Count(Output(), part) >= times)
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  // Sends `signal` and waits for the end; the exit code (negative codes come back negative).
  std::optional<int> Stop(int signal) {
    kill(pid_, signal);
    int status = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (Clock::now() > deadline)
        return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
    if (!WIFEXITED(status))
      return std::nullopt;
    return static_cast<int8_t>(WEXITSTATUS(status));
  }
  bool Started() const { return pid_ > 0; }

 private:
  std::string output_;
  std::string channel_;
  pid_t pid_ = -1;
};

class AutoEndToEnd : public BoxTest {
 protected:
  std::string ChipPath(const std::string& name) const { return folder_ + "/" + name; }
  void Seat(const std::string& line) {
    std::string answer;
    ASSERT_TRUE(box_.Tell(line, &answer)) << line << ": " << answer;
  }
  // Empties the socket and waits long enough for Auto to see it empty.
  void TakeOut() {
    Seat("empty");
    std::this_thread::sleep_for(std::chrono::milliseconds(3 * kAutoPollMsForTests));
  }
  static constexpr int kAutoPollMsForTests = 250;
};

TEST_F(AutoEndToEnd, ProgramsEachSeatedChipOnceAndWaitsForAnEmptySocket) {
  StartBox({"--chip", "none"});
  const std::vector<uint8_t> rom = PatternRom(4096, 16, 3);
  const std::string image = MakeImage("auto.dat", rom);
  const std::string log = folder_ + "/production.csv";
  AutoProcess auto_run(folder_, {"--production-log", log, "Auto", image, "_Nzz21"});
  ASSERT_TRUE(auto_run.Started());
  ASSERT_TRUE(auto_run.WaitFor("[AU] Socket empty: waiting for a chip.")) << auto_run.Output();

  Seat("seat " + ChipPath("first.bin") + " _Nzz21");
  ASSERT_TRUE(auto_run.WaitFor("[AU] Chip 1: PASS")) << auto_run.Output();
  std::vector<uint8_t> first = image_testing::ReadBytes(ChipPath("first.bin"));
  ASSERT_GE(first.size(), rom.size());
  EXPECT_TRUE(std::equal(rom.begin(), rom.end(), first.begin()));

  // Left seated for several checks, and swapped for a blank chip without the socket ever
  // reading empty: neither is worked.
  std::this_thread::sleep_for(std::chrono::milliseconds(4 * kAutoPollMsForTests));
  Seat("seat " + ChipPath("unseen.bin"));
  std::this_thread::sleep_for(std::chrono::milliseconds(2 * kAutoPollMsForTests));
  EXPECT_EQ(auto_run.Output().find("[AU] Chip 2"), std::string::npos) << auto_run.Output();
  EXPECT_EQ(Count(auto_run.Output(), "Write-Check operation"), 1u) << auto_run.Output();
  const std::vector<uint8_t> unseen = image_testing::ReadBytes(ChipPath("unseen.bin"));
  EXPECT_TRUE(std::all_of(unseen.begin(), unseen.end(), [](uint8_t b) { return b == 0xFF; }));

  // A chip that answers with a byte of no known chip: refused, not written.
  TakeOut();
  Seat("seat " + ChipPath("foreign.bin") + " 0x62");
  ASSERT_TRUE(auto_run.WaitFor("[AU] Chip 2: NOT WORKED (exit -7)")) << auto_run.Output();
  const std::vector<uint8_t> foreign = image_testing::ReadBytes(ChipPath("foreign.bin"));
  EXPECT_TRUE(std::all_of(foreign.begin(), foreign.end(), [](uint8_t b) { return b == 0xFF; }));

  // The programmed chip seated again is the same image: verified, not counted as a pass.
  TakeOut();
  Seat("seat " + ChipPath("first.bin"));
  ASSERT_TRUE(auto_run.WaitFor("[AU] Chip 3: SAME IMAGE")) << auto_run.Output();

  TakeOut();
  Seat("seat " + ChipPath("second.bin"));
  ASSERT_TRUE(auto_run.WaitFor("[AU] Chip 4: PASS")) << auto_run.Output();
  EXPECT_EQ(auto_run.Stop(SIGINT), std::optional<int>{0});
  const std::string output = auto_run.Output();
  EXPECT_NE(output.find("[AU] Stopped after 4 chips: 2 passed, 0 completed, 1 same image, 0 "
                        "failed, 1 not worked."),
            std::string::npos)
      << output;
  const std::string channel = auto_run.Channel();
  EXPECT_EQ(Count(channel, "result passed\n"), 2u) << channel;
  EXPECT_EQ(Count(channel, "exit 0\n"), 3u) << channel;
  EXPECT_EQ(Count(channel, "exit -7\n"), 1u) << channel;
  EXPECT_GE(Count(channel, "socket empty\n"), 4u) << channel;
  EXPECT_EQ(Count(channel, "socket seated\n"), 4u) << "one for each chip worked\n" << channel;

  // A log line per chip worked, each with its own start, none for the checks between chips.
  const auto rows = prodlog::CsvRows(ReadText(log));
  ASSERT_EQ(rows.size(), 5u) << ReadText(log);
  EXPECT_EQ(rows[1][12], "passed");
  EXPECT_EQ(rows[4][12], "passed");
  EXPECT_NE(rows[1][0], rows[4][0]);
  for (size_t row = 1; row < rows.size(); ++row)
    EXPECT_EQ(rows[row][11], "Program") << row;
}

// SIGINT while a chip is written: the chip is finished and read back, then the loop ends.
TEST_F(AutoEndToEnd, InterruptInTheMiddleOfAChipFinishesThatChipFirst) {
  StartBox({"--chip", "none", "--report-us", "200"});
  const std::vector<uint8_t> rom = PatternRom(48 * 1024, 16, 5);
  const std::string image = MakeImage("big.dat", rom);
  AutoProcess auto_run(folder_, {"Auto", image});
  ASSERT_TRUE(auto_run.WaitFor("[AU] Socket empty")) << auto_run.Output();
  Seat("seat " + ChipPath("chip.bin") + " _Nzz21");
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (auto_run.Channel().find("\n4") == std::string::npos && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));  // a count of 4xxx bytes: writing
  ASSERT_EQ(auto_run.Output().find("[AU] Chip 1"), std::string::npos) << "interrupt too late";
  EXPECT_EQ(auto_run.Stop(SIGINT), std::optional<int>{0});
  const std::string output = auto_run.Output();
  EXPECT_NE(output.find("[AU] Chip 1: PASS"), std::string::npos) << output;
  EXPECT_NE(output.find("[AU] Stopped after 1 chips: 1 passed"), std::string::npos) << output;
  const std::vector<uint8_t> chip = image_testing::ReadBytes(ChipPath("chip.bin"));
  ASSERT_GE(chip.size(), rom.size());
  EXPECT_TRUE(std::equal(rom.begin(), rom.end(), chip.begin()));
}

// What ends Auto before it waits for a chip, each with the exit code of the run it would be.
TEST_F(AutoEndToEnd, RefusesWhatCannotWorkAnyChipAtOnce) {
  StartBox({"--chip", "none"});
  const std::string image = MakeImage("ok.dat", PatternRom(256, 16, 1));
  WriteFileBytes(folder_ + "/bad.dat", {'N', 'O', 'P', 'E'});
  struct Case {
    std::vector<std::string> arguments;
    int exit_code;
    std::string text;
  };
  const std::vector<Case> cases = {
      {{"Auto"}, -1, "Argument number error"},
      {{"auto", image, "_Nzz21", "more"}, -1, "Argument number error"},
      {{"Auto", image, "_Nzz99"}, -1, "Unknown chip name"},
      {{"Auto", folder_ + "/missing.dat"}, -3, ""},
      {{"Auto", folder_ + "/bad.dat"}, -3, "Error Velmora OTP file !!"},
      {{"--box", "NO-SUCH-BOX", "Auto", image}, -4, "connect Fail."},
  };
  for (const Case& row : cases) {
    const ToolRun run = RunVoxwriterProcess(row.arguments, {10, false});
    EXPECT_EQ(run.exit_code, row.exit_code) << row.arguments.back() << "\n" << run.output;
    EXPECT_NE(run.output.find(row.text), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("[AU]"), std::string::npos) << run.output;
  }
}

}  // namespace
}  // namespace writer
