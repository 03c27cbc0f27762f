/*
 * Runs ToolOutput against a temporary console stream and a real log file, then compares the bytes
 * each one received. The fixture makes both before every test and removes them afterwards. The
 * last test checks the console key reader without a terminal.
 */
#include "toolio/tool_output.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "toolio/console_key.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string ReadAll(std::FILE* file) {
  // The tests write and read through the same stream, so it has to go back to the start before
  // reading.
  std::rewind(file);
  std::string text;
  for (int c; (c = std::fgetc(file)) != EOF;)
    text += static_cast<char>(c);
  return text;
}

class ToolOutputFixture : public testing::Test {
 protected:
  void SetUp() override {
    console_ = std::tmpfile();
    char name[] = "/tmp/tool_output_logXXXXXX";
    int fd = mkstemp(name);
    // Just the name is needed: ToolOutput opens the file itself.
    close(fd);
    log_path_ = name;
  }
  void TearDown() override {
    std::fclose(console_);
    std::remove(log_path_.c_str());
  }
  std::FILE* console_ = nullptr;
  std::string log_path_;
};

TEST_F(ToolOutputFixture, LogGetsCrLfAndIsAppendedConsoleKeepsLf) {
  std::ofstream(log_path_) << "before\r\n";
  {
    // The inner scope ends `out` before the log is read back.
    toolio::ToolOutput out(console_);
    ASSERT_TRUE(out.OpenLog(log_path_));
    out.Print("a %d\n", 1);
    out.PrintConsole("console only\n");
    out.PrintLog("log only %s\n", "x");
  }
  // The old line survives and each new LF gains a CR, while the console text stays as formatted.
  EXPECT_EQ(ReadFile(log_path_), "before\r\na 1\r\nlog only x\r\n");
  EXPECT_EQ(ReadAll(console_), "a 1\nconsole only\n");
}

TEST_F(ToolOutputFixture, UnopenableLogLeavesConsoleOnly) {
  toolio::ToolOutput out(console_);
  EXPECT_FALSE(out.OpenLog("/nonexistent-folder/x.log"));
  out.Print("still here\n");
  EXPECT_EQ(ReadAll(console_), "still here\n");
}

TEST(ConsoleKey, NoTerminalCountsAsNoAnswerWithoutWaiting) {
  // Under CTest standard input is not a terminal: the question must not block.
  if (isatty(STDIN_FILENO))
    GTEST_SKIP() << "standard input is a terminal";
  EXPECT_EQ(toolio::ReadConsoleKey(nullptr), -1);
}

}  // namespace
