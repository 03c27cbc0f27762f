// MP_Play through Qt Multimedia: every sound ends, whether it plays, is missing or is not a
// sound at all, and a stopped sound reports nothing. Runs with or without an audio device.
#include "preview/qt_media_player.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "testing/test_support.h"

namespace workbench {
namespace {

namespace fs = std::filesystem;

QCoreApplication& Application() {
  static int argc = 1;
  static char name[] = "preview_tests";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* application = new QCoreApplication(argc, argv);
  return *application;
}

// A canonical 8-bit mono WAV file of `samples` samples at 8000 Hz.
void WriteWave(const std::string& path, uint32_t samples) {
  std::string bytes(44, '\0');
  auto put = [&](size_t at, uint32_t value, int count) {
    for (int i = 0; i < count; ++i)
      bytes[at + static_cast<size_t>(i)] = static_cast<char>(value >> (8 * i));
  };
  bytes.replace(0, 4, "RIFF");
  put(4, 36 + samples, 4);
  bytes.replace(8, 4, "WAVE");
  bytes.replace(12, 4, "fmt ");
  put(16, 16, 4);
  put(20, 1, 2);
  put(22, 1, 2);
  put(24, 8000, 4);
  put(28, 8000, 4);
  put(32, 1, 2);
  put(34, 8, 2);
  bytes.replace(36, 4, "data");
  put(40, samples, 4);
  for (uint32_t i = 0; i < samples; ++i)
    bytes.push_back(static_cast<char>(i % 32 < 16 ? 0x60 : 0xA0));
  std::ofstream(path, std::ios::binary) << bytes;
}

class QtMediaPlayerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Application(); }
  void SetUp() override {
    folder_ = scratch_.Path();
    fs::create_directories(folder_);
    player_.SetEndHandler([this] { ++ends_; });
  }

  std::string Path(const std::string& name) const { return (folder_ / name).string(); }

  // Processes events until `ends_` reaches `count` or `limit_ms` pass.
  void WaitForEnds(int count, int limit_ms) {
    QElapsedTimer timer;
    timer.start();
    while (ends_ < count && timer.elapsed() < limit_ms)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }

  workbench::testing::ScratchFolder scratch_;

  fs::path folder_;
  QtMediaPlayer player_{std::chrono::milliseconds(3000)};
  int ends_ = 0;
};

// Catches a preview that hangs on a file the backend cannot play.
TEST_F(QtMediaPlayerTest, PlayableMissingAndBrokenFilesEachEndOnce) {
  WriteWave(Path("short.wav"), 800);
  std::ofstream(Path("broken.wav")) << "not a sound";
  for (const std::string& file : {Path("short.wav"), Path("missing.wav"), Path("broken.wav")}) {
    ends_ = 0;
    player_.Play(file);
    EXPECT_EQ(ends_, 0) << "an end reported from inside Play(): " << file;
    WaitForEnds(1, 8000);
    EXPECT_EQ(ends_, 1) << file;
    WaitForEnds(2, 300);
    EXPECT_EQ(ends_, 1) << "one sound ended twice: " << file;
  }
}

// Catches an end reported for a sound the preview has stopped.
TEST_F(QtMediaPlayerTest, StoppedSoundReportsNoEnd) {
  WriteWave(Path("short.wav"), 800);
  player_.Play(Path("short.wav"));
  player_.Stop();
  WaitForEnds(1, 1500);
  EXPECT_EQ(ends_, 0);
}

}  // namespace
}  // namespace workbench
