// The play queue: what is played in which order, and when the captions change.
#include "preview/sound_preview.h"

#include <gtest/gtest.h>

namespace workbench {
namespace {

class RecordingPlayer : public MediaPlayer {
 public:
  void Play(const std::string& path) override { played.push_back(path); }
  void Stop() override { ++stops; }
  void End() { ReportEnd(); }

  std::vector<std::string> played;
  int stops = 0;
};

class SoundPreviewTest : public ::testing::Test {
 protected:
  SoundPreviewTest()
      : preview_(player_, "kit/bin/Play.wav",
                 [this](bool playing) { captions_.push_back(playing); }) {}

  // Ends sounds until the preview is idle (at most `limit` times).
  void PlayThrough(int limit = 10) {
    for (int i = 0; i < limit && preview_.Playing(); ++i)
      player_.End();
  }

  RecordingPlayer player_;
  std::vector<bool> captions_;
  SoundPreview preview_;
};

// Catches a preview that skips the lead-in, drops a repeated file or stops after one sound.
TEST_F(SoundPreviewTest, LeadInThenEachQueuedFileInOrderRepeatsIncluded) {
  preview_.Start({"a.wav", "b.wav", "a.wav"});
  PlayThrough();
  EXPECT_EQ(player_.played,
            (std::vector<std::string>{"kit/bin/Play.wav", "a.wav", "b.wav", "a.wav"}));
  EXPECT_EQ(captions_, (std::vector<bool>{true, false}));
  EXPECT_FALSE(preview_.Playing());
}

// A group of mutes only gives an empty queue: the lead-in plays, then the preview is idle.
TEST_F(SoundPreviewTest, EmptyQueuePlaysOnlyTheLeadIn) {
  preview_.Start({});
  EXPECT_TRUE(preview_.Playing());
  player_.End();
  EXPECT_EQ(player_.played, (std::vector<std::string>{"kit/bin/Play.wav"}));
  EXPECT_FALSE(preview_.Playing());
  EXPECT_EQ(captions_.back(), false);
}

// Catches "Stop" that leaves queued files to be started by a late end of the stopped sound.
TEST_F(SoundPreviewTest, StopEndsTheWholePreview) {
  preview_.Start({"a.wav", "b.wav"});
  player_.End();
  preview_.Stop();
  player_.End();
  EXPECT_EQ(player_.played, (std::vector<std::string>{"kit/bin/Play.wav", "a.wav"}));
  EXPECT_EQ(player_.stops, 1);
  EXPECT_EQ(preview_.QueuedCount(), 0u);
  EXPECT_EQ(captions_, (std::vector<bool>{true, false}));
}

// A new start never continues an older preview's queue.
TEST_F(SoundPreviewTest, NewStartReplacesTheOldQueue) {
  preview_.Start({"old1.wav", "old2.wav"});
  preview_.Stop();
  preview_.Start({"new.wav"});
  PlayThrough();
  EXPECT_EQ(player_.played,
            (std::vector<std::string>{"kit/bin/Play.wav", "kit/bin/Play.wav", "new.wav"}));
}

}  // namespace
}  // namespace workbench
