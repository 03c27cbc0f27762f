// The hand-over of a second start to the running workbench: what the running window accepts
// (plain C++), two instances talking over the local socket, a flood of hand-overs, and the
// folder, lock file and socket that another user could plant.
#include "ui/single_instance.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include <QApplication>
#include <QDir>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTimer>

#include "testing/test_support.h"
#include "testing/ui_test_support.h"
#include "ui/qt_prompts.h"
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
    // Whatever the umask: a folder others may write is refused.
    chmod(folder_.Path().c_str(), 0700);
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

// Catches a running window that opens a box inside the previous one for each hand-over (the
// issue's stack overflow after about 1,500): 3,000 hand-overs while each opens a real modal box.
TEST_F(HandOverTest, FloodOfHandOversOpensOneBoxAtATime) {
  SingleInstance first(Folder());
  ASSERT_TRUE(first.Listen());
  QWidget window;
  window.show();
  QtPrompts prompts;
  prompts.SetOwner(&window);
  int open_boxes = 0;
  int most_open = 0;
  int boxes = 0;
  QObject::connect(&first, &SingleInstance::ProjectHandedOver, &window, [&](const QString&) {
    ++boxes;
    most_open = std::max(most_open, ++open_boxes);
    // As a refused project does.
    prompts.ShowMessage("The project cannot be opened.", "Error!", PromptIcon::kError,
                        PromptButtons::kOk);
    --open_boxes;
  });
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [] {
    if (QWidget* box = QApplication::activeModalWidget())
      box->close();
  });
  closer.start(1);
  std::atomic<bool> sent{false};
  std::thread sender([&] {
    const SingleInstance second(Folder());
    for (int i = 0; i < 3000; ++i)
      second.HandOver(project_.string());
    sent = true;
  });
  while (!sent)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  sender.join();
  for (int round = 0; round < 50 && open_boxes > 0; ++round)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_EQ(most_open, 1);
  EXPECT_GE(boxes, 1);
  EXPECT_TRUE(window.isVisible());
  // The channel still serves the next second start.
  QSignalSpy handed(&first, &SingleInstance::ProjectHandedOver);
  EXPECT_TRUE(SingleInstance(Folder()).HandOver(project_.string()));
  EXPECT_TRUE(handed.wait(5000));
}

// Catches connections that say nothing and are kept for ever (each holds a descriptor of the
// running window).
TEST_F(HandOverTest, SilentConnectionIsClosed) {
  SingleInstance first(Folder());
  first.SetIdleLimit(std::chrono::milliseconds(100));
  ASSERT_TRUE(first.Listen());
  QLocalSocket client;
  client.connectToServer(first.ChannelPath());
  ASSERT_TRUE(client.waitForConnected(5000));
  QSignalSpy closed(&client, &QLocalSocket::disconnected);
  EXPECT_TRUE(closed.wait(5000));
}

// A listening socket at `path`, or -1.
int ListenAt(const QString& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray name = QFile::encodeName(path);
  std::memcpy(address.sun_path, name.constData(),
              std::min<size_t>(name.size(), sizeof address.sun_path - 1));
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      listen(fd, 8) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// What a second user, or a careless first one, may leave where the lock and socket are kept.
enum class Planted { kOpenFolder, kOpenLock, kLockLink, kOpenSocket, kForeignLock, kForeignSocket };

struct PlantedCase {
  const char* name;
  Planted planted;
  std::string refusal;  // the lock's refusal, after the folder; empty: a socket row
};

void PrintTo(const PlantedCase& row, std::ostream* out) { *out << row.name; }

class PlantedInstanceFilesTest : public ::testing::TestWithParam<PlantedCase> {
 protected:
  void SetUp() override { testing::Application(); }
};

// Catches a lock or socket that others may write being used: a folder or lock file others can
// write, a link at the lock's name, another user's lock, and a socket that another user made or
// anyone may connect to (which would receive the path of every project opened).
TEST_P(PlantedInstanceFilesTest, IsRefusedWithTheReason) {
  const PlantedCase& row = GetParam();
  const bool foreign =
      row.planted == Planted::kForeignLock || row.planted == Planted::kForeignSocket;
  if (foreign && geteuid() != 0)
    GTEST_SKIP() << "giving a file to another user needs root";
  testing::ScratchFolder scratch;
  chmod(scratch.Path().c_str(), 0700);
  const QString folder = QString::fromStdString(scratch.Path());
  const QString lock = QDir(folder).filePath(QString(kInstanceName) + ".lock");
  const QString channel = QDir(folder).filePath(QString(kInstanceName) + ".socket");
  const std::string lock_path = lock.toStdString();
  int listener = -1;
  switch (row.planted) {
    case Planted::kOpenFolder:
      chmod(scratch.Path().c_str(), 0777);
      break;
    case Planted::kOpenLock:
    case Planted::kForeignLock:
      testing::WriteText(lock_path, "1\nVelmora_Sound_Compiler\nhost\n");
      chmod(lock_path.c_str(), row.planted == Planted::kOpenLock ? 0666 : 0600);
      if (row.planted == Planted::kForeignLock) {
        ASSERT_EQ(chown(lock_path.c_str(), 65534, 65534), 0);
      }
      break;
    case Planted::kLockLink:
      std::filesystem::create_symlink(scratch.File("elsewhere"), lock_path);
      break;
    case Planted::kOpenSocket:
    case Planted::kForeignSocket:
      listener = ListenAt(channel);
      ASSERT_GE(listener, 0);
      chmod(QFile::encodeName(channel).constData(), 0777);
      if (row.planted == Planted::kForeignSocket) {
        ASSERT_EQ(chown(QFile::encodeName(channel).constData(), 65534, 65534), 0);
      }
      break;
  }
  const SingleInstance instance(folder);
  if (!row.refusal.empty()) {
    EXPECT_FALSE(instance.Acquired());
    EXPECT_EQ(instance.Refusal(),
              row.refusal == "folder"
                  ? "the folder " + scratch.Path() + " is writable by other users"
                  : "the lock file " + lock_path + " " + row.refusal);
    EXPECT_FALSE(std::filesystem::exists(scratch.File("elsewhere")));
    return;
  }
  const std::string project = scratch.File("song.vvp");
  testing::WriteText(project, "Velmora voice project 1\n");
  EXPECT_FALSE(instance.HandOver(project));
  close(listener);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PlantedInstanceFilesTest,
    ::testing::Values(PlantedCase{"OpenFolder", Planted::kOpenFolder, "folder"},
                      PlantedCase{"OpenLock", Planted::kOpenLock, "is writable by other users"},
                      PlantedCase{"LockLink", Planted::kLockLink, "is not a regular file"},
                      PlantedCase{"OpenSocket", Planted::kOpenSocket, ""},
                      PlantedCase{"ForeignLock", Planted::kForeignLock, "belongs to another user"},
                      PlantedCase{"ForeignSocket", Planted::kForeignSocket, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The attack: without XDG_RUNTIME_DIR, another user made the runtime folder Qt would
// use and planted a held lock in the temporary folder, so the workbench fell back to that shared
// folder, reported "already started" and handed the project to the other user's socket.
TEST(InstanceFolderTest, PlantedFilesInTheTemporaryFolderAreNeverUsed) {
  testing::Application();
  if (geteuid() != 0)
    GTEST_SKIP() << "planting another user's folder needs root";
  testing::ScratchFolder scratch;
  const std::string shared = scratch.File("tmp");
  std::filesystem::create_directories(shared);
  chmod(shared.c_str(), 01777);
  const std::string hijacked = shared + "/runtime-root";
  std::filesystem::create_directories(hijacked);
  ASSERT_EQ(chown(hijacked.c_str(), 65534, 65534), 0);
  const std::string planted_lock = shared + "/" + kInstanceName + ".lock";
  testing::WriteText(planted_lock, std::to_string(getpid()) + "\nVelmora_Sound_Compiler\n" +
                                       QSysInfo::machineHostName().toStdString() + "\n");
  ASSERT_EQ(chown(planted_lock.c_str(), 65534, 65534), 0);
  const testing::ScopedEnvironment no_runtime("XDG_RUNTIME_DIR", nullptr);
  const testing::ScopedEnvironment tmp("TMPDIR", shared.c_str());
  const testing::ScopedEnvironment cache("XDG_CACHE_HOME", scratch.File("cache").c_str());

  const SingleInstance instance;
  EXPECT_EQ(instance.Refusal(), "");
  EXPECT_TRUE(instance.Acquired());
  EXPECT_TRUE(instance.LockPath().startsWith(QString::fromStdString(scratch.File("cache/"))))
      << instance.LockPath().toStdString();
  struct stat folder {};
  ASSERT_EQ(stat(QFileInfo(instance.LockPath()).path().toLocal8Bit().constData(), &folder), 0);
  EXPECT_EQ(folder.st_mode & 0777, 0700u);
}

}  // namespace
}  // namespace workbench
