// The hand-over of a second start to the running workbench: what the running window accepts
// (plain C++), and two instances talking over the local socket.
#include "ui/single_instance.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <QDir>
#include <QLocalSocket>
#include <QSignalSpy>

#include "testing/ui_test_support.h"
#include "ui/single_instance_message.h"

namespace workbench {
namespace {

bool OnlyProjectIsAFile(const std::string& path) { return path == "/home/u/demo.vvp"; }

// Catches a running window that opens whatever a local program writes to its socket: a
// relative path, a folder, a second line, a NUL, an endless message; and one that gives up on
// a message that arrives in pieces.
TEST(HandOverMessageTest, RunningWindowTakesOnlyOneAbsolutePathOfARegularFile) {
  struct Case {
    const char* name;
    std::string received;
    HandOverState state;
  };
  const Case cases[] = {
      {"whole message", "/home/u/demo.vvp\n", HandOverState::kTaken},
      {"first piece", "/home/u/de", HandOverState::kIncomplete},
      {"nothing yet", "", HandOverState::kIncomplete},
      {"relative path", "demo.vvp\n", HandOverState::kRefused},
      {"not a regular file", "/home/u\n", HandOverState::kRefused},
      {"second line", "/home/u/demo.vvp\n/etc/passwd\n", HandOverState::kRefused},
      {"NUL inside", std::string("/home/u/demo.vvp\0x\n", 19), HandOverState::kRefused},
      {"empty line", "\n", HandOverState::kRefused},
      {"too long without an end", std::string(kMaxHandOverBytes, '/'), HandOverState::kRefused},
      {"too long with an end", std::string(kMaxHandOverBytes, '/') + "\n", HandOverState::kRefused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HandOverReading reading = ReadHandOver(c.received, OnlyProjectIsAFile);
    EXPECT_EQ(reading.state, c.state);
    EXPECT_EQ(reading.path, c.state == HandOverState::kTaken ? "/home/u/demo.vvp" : "");
  }
  EXPECT_EQ(HandOverMessage("/home/u/demo.vvp"), "/home/u/demo.vvp\n");
  EXPECT_EQ(HandOverMessage("demo.vvp"), "");
  EXPECT_EQ(HandOverMessage("/home/u/a\nb.vvp"), "");
}

class HandOverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::Application();
    project_ = std::filesystem::path(folder_.Path()) / "my project.vvp";
    std::ofstream(project_) << "Velmora voice project 1\n";
  }
  QString Folder() const { return QString::fromStdString(folder_.Path()); }

  testing::ScratchFolder folder_;
  std::filesystem::path project_;
};

// Catches a second start whose project is dropped (the old "already started" box), a path
// handed over relative to the second start's working folder, and a hand-over that reaches no
// one but reports success.
TEST_F(HandOverTest, SecondStartHandsItsProjectToTheFirst) {
  SingleInstance first(Folder());
  ASSERT_TRUE(first.Acquired());
  ASSERT_TRUE(first.Listen());
  QSignalSpy handed(&first, &SingleInstance::ProjectHandedOver);

  SingleInstance second(Folder());
  ASSERT_FALSE(second.Acquired());
  const QString old_folder = QDir::currentPath();
  QDir::setCurrent(Folder());
  const bool delivered = second.HandOver("my project.vvp");
  QDir::setCurrent(old_folder);
  ASSERT_TRUE(delivered);
  ASSERT_TRUE(handed.wait(5000));
  ASSERT_EQ(handed.count(), 1);
  EXPECT_EQ(handed.at(0).at(0).toString().toStdString(), project_.string());

  // Neither a folder nor a missing file is sent.
  EXPECT_FALSE(second.HandOver(folder_.Path()));
  EXPECT_FALSE(second.HandOver(folder_.Path() + "/missing.vvp"));
}

// Catches a second start that believes it handed over while the lock's holder takes nothing
// (a workbench that does not listen), and a running window that a hostile local client can
// make open a file or crash with an endless message.
TEST_F(HandOverTest, NothingIsOpenedWithoutAListenerOrFromABadMessage) {
  {
    SingleInstance silent(Folder());
    ASSERT_TRUE(silent.Acquired());
    EXPECT_FALSE(SingleInstance(Folder()).HandOver(project_.string()));
  }
  SingleInstance first(Folder());
  ASSERT_TRUE(first.Listen());
  QSignalSpy handed(&first, &SingleInstance::ProjectHandedOver);
  for (const QByteArray& bad : {QByteArray(3 * kMaxHandOverBytes, 'x'),
                                QByteArray("relative.vvp\n"), QByteArray("/etc\n")}) {
    QLocalSocket client;
    client.connectToServer(first.ChannelPath());
    ASSERT_TRUE(client.waitForConnected(5000));
    client.write(bad);
    client.waitForBytesWritten(5000);
    client.disconnectFromServer();
  }
  EXPECT_FALSE(handed.wait(500));
  // The channel still takes a good message after the bad ones.
  EXPECT_TRUE(SingleInstance(Folder()).HandOver(project_.string()));
  EXPECT_TRUE(handed.wait(5000));
}

}  // namespace
}  // namespace workbench
