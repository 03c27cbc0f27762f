#include "sound/qt_system_sound.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

namespace workbench {
namespace {

QCoreApplication& Application() {
  static int argc = 1;
  static char name[] = "sound";
  static char* argv[] = {name, nullptr};
  // Never destroyed: Qt Multimedia's own static objects must not outlive it at process exit.
  static QCoreApplication* application = new QCoreApplication(argc, argv);
  return *application;
}

// Lets Qt finish loading the files before the sound (and later the process) goes away.
void WaitUntilSettled(const QtSystemSound& sound) {
  QElapsedTimer waited;
  waited.start();
  while (!sound.Settled() && waited.elapsed() < 10000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Swapped or mistyped file names would play the wrong sound after a compile or a writer verdict.
TEST(QtSystemSoundTest, EachAliasPlaysItsOwnFileOfTheKit) {
  Application();
  const std::string kit = std::string(KIT_DIR) + "/";
  const QtSystemSound sound(kit);
  EXPECT_EQ(sound.FileOf(SystemSoundAlias::kSystemDefault), kit + "bin/SystemDefault.wav");
  EXPECT_EQ(sound.FileOf(SystemSoundAlias::kSystemHand), kit + "bin/SystemHand.wav");
  EXPECT_TRUE(std::filesystem::exists(sound.FileOf(SystemSoundAlias::kSystemDefault)));
  EXPECT_TRUE(std::filesystem::exists(sound.FileOf(SystemSoundAlias::kSystemHand)));
  WaitUntilSettled(sound);
}

// Where no sound file exists the sounds stay silent and nothing fails; where they exist, each
// alias plays its own file: catches a verdict sound swapped, or one played from a file that was
// never loaded.
TEST(QtSystemSoundTest, MissingFilesAreSilentAndEachAliasPlaysItsFile) {
  QCoreApplication& application = Application();
  const std::string kit = std::string(KIT_DIR) + "/";
  const struct {
    std::string folder;
    std::string default_played;
    std::string hand_played;
  } rows[] = {
      {"/nonexistent/kit/", "", ""},
      {kit, kit + "bin/SystemDefault.wav", kit + "bin/SystemHand.wav"},
  };
  for (const auto& row : rows) {
    QtSystemSound sound(row.folder);
    WaitUntilSettled(sound);
    ASSERT_TRUE(sound.Settled()) << row.folder;
    sound.Play(SystemSoundAlias::kSystemDefault);
    EXPECT_EQ(sound.LastPlayed(), row.default_played) << row.folder;
    sound.Play(SystemSoundAlias::kSystemHand);
    EXPECT_EQ(sound.LastPlayed(), row.hand_played) << row.folder;
    QTimer::singleShot(50, &application, &QCoreApplication::quit);
    application.exec();
  }
}

}  // namespace
}  // namespace workbench
