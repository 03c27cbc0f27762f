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

// Where no sound file or no audio device exists the sounds stay silent and nothing fails.
TEST(QtSystemSoundTest, MissingFilesAndDevicesAreSilent) {
  QCoreApplication& application = Application();
  for (const std::string& folder : {std::string("/nonexistent/kit/"), std::string(KIT_DIR) + "/"}) {
    QtSystemSound sound(folder);
    sound.Play(SystemSoundAlias::kSystemDefault);
    sound.Play(SystemSoundAlias::kSystemHand);
    QTimer::singleShot(50, &application, &QCoreApplication::quit);
    application.exec();
    WaitUntilSettled(sound);
  }
}

}  // namespace
}  // namespace workbench
