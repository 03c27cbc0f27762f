#include "keystroke.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <string>

namespace updater {
namespace {

class PseudoTerminal : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0); }
  void TearDown() override {
    if (master_ >= 0)
      close(master_);
    close(slave_);
  }
  void Type(const std::string& keys) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  int master_ = -1;
  int slave_ = -1;
};

TEST_F(PseudoTerminal, ReadsOneKeyWithoutEnterAndRestoresTheTerminal) {
  termios before{};
  ASSERT_EQ(tcgetattr(slave_, &before), 0);
  Type("y");
  EXPECT_EQ(ReadKeystroke(slave_), 'y');
  termios after{};
  ASSERT_EQ(tcgetattr(slave_, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
}

// An arrow key left half unread would answer the next question by itself.
TEST_F(PseudoTerminal, ConsumesTheWholeSequenceOfAnExtendedKey) {
  Type("\x1b[A");
  EXPECT_EQ(ReadKeystroke(slave_), 0x1b);
  Type("n");
  EXPECT_EQ(ReadKeystroke(slave_), 'n');
}

// A terminal whose other side went away must not hold the tool forever.
TEST_F(PseudoTerminal, HungUpTerminalEndsTheWaitAtOnce) {
  close(master_);
  master_ = -1;
  EXPECT_EQ(ReadKeystroke(slave_), std::nullopt);
}

// A run without a console (started by the workbench, input from a pipe or /dev/null) must
// not wait for a key nobody can press, and piped text is no answer.
TEST(ReadKeystroke, InputThatIsNoTerminalEndsTheWaitAtOnce) {
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  ASSERT_EQ(write(pipe_ends[1], "y", 1), 1);
  EXPECT_EQ(ReadKeystroke(pipe_ends[0]), std::nullopt);
  close(pipe_ends[1]);
  EXPECT_EQ(ReadKeystroke(pipe_ends[0]), std::nullopt);
  close(pipe_ends[0]);

  const int null_device = open("/dev/null", O_RDONLY);
  ASSERT_GE(null_device, 0);
  EXPECT_EQ(ReadKeystroke(null_device), std::nullopt);
  close(null_device);
}

}  // namespace
}  // namespace updater
