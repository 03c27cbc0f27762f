#include "sound/QtSystemSound.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <filesystem>

namespace kit {
namespace {

// Where no sound file or no audio device exists the sounds stay silent and nothing fails.
TEST(QtSystemSoundTest, MissingFilesAndDevicesAreSilent) {
  int argc = 1;
  char name[] = "sound";
  char* argv[] = {name, nullptr};
  QCoreApplication application(argc, argv);
  for (const std::string& folder : {std::string("/nonexistent/kit/"), std::string(KIT_DIR) + "/"}) {
    QtSystemSound sound(folder);
    sound.Play(SystemSoundAlias::kSystemDefault);
    sound.Play(SystemSoundAlias::kSystemHand);
    QTimer::singleShot(50, &application, &QCoreApplication::quit);
    application.exec();
  }
}

}  // namespace
}  // namespace kit
