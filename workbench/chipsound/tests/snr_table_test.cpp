// The SNR column's batch: values equal to a direct measurement, a cache that skips unchanged
// files and recomputes changed ones, cancelling, and several threads on one table.
#include "chipsound/snr_table.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "chipsound/voice_snr.h"
#include "test_encodings.h"
#include "test_voices.h"

namespace workbench {
namespace {

namespace fs = std::filesystem;

class SnrTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("chipsound_snr_" + std::to_string(::getpid()));
    fs::create_directories(folder_);
    for (unsigned i = 0; i < 4; ++i) {
      const fs::path path = folder_ / ("voice" + std::to_string(i) + ".wav");
      testing::WriteVoiceFile(path, testing::SpeechLikeVoice(2000 + i, i));
      paths_.push_back(path.string());
    }
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::vector<SnrRequest> Requests() const {
    return {{paths_[0], kPcm}, {paths_[1], kAdpcm}, {paths_[2], kAdpcmSearch}, {paths_[3], kEq01}};
  }

  static double DirectSnr(const SnrRequest& request) {
    std::vector<std::uint8_t> source;
    std::string error;
    ChipVoice voice;
    EXPECT_TRUE(ReadVoiceSamples(request.path, source, error));
    EXPECT_TRUE(RenderAsChip(source, request.encoding, 8000, voice, error));
    return VoiceSnrDb(source, voice.samples);
  }

  fs::path folder_;
  std::vector<std::string> paths_;
};

TEST_F(SnrTableTest, MeasuresEachVoiceAsTheChipPlaysIt) {
  SnrTable table;
  const std::vector<SnrRequest> requests = Requests();
  const std::vector<SnrResult> results = table.Measure(requests);
  ASSERT_EQ(results.size(), requests.size());
  EXPECT_EQ(results[0].snr_db, std::numeric_limits<double>::infinity()) << "PCM is exact";
  for (std::size_t i = 0; i < requests.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(results[i].status, SnrStatus::kMeasured) << results[i].error;
    EXPECT_FALSE(results[i].from_cache);
    EXPECT_EQ(results[i].snr_db, DirectSnr(requests[i]));
  }
  EXPECT_TRUE(std::isfinite(results[1].snr_db));
}

// An unchanged file with unchanged settings is answered from the cache; a rewritten file or a
// new encoding is measured again.
TEST_F(SnrTableTest, RecomputesOnlyWhatChanged) {
  SnrTable table;
  const std::vector<SnrRequest> requests = Requests();
  table.Measure(requests);
  ASSERT_EQ(table.CacheSize(), requests.size());

  std::vector<SnrResult> again = table.Measure(requests);
  for (const SnrResult& result : again)
    EXPECT_TRUE(result.from_cache);

  // Same size, new content and time: the old value must not be served.
  testing::WriteVoiceFile(paths_[1], testing::SpeechLikeVoice(2001, 99));
  fs::last_write_time(paths_[1], fs::last_write_time(paths_[1]) + std::chrono::seconds(2));
  SnrRequest switched = requests[3];
  switched.encoding = kAdpcm;
  std::vector<SnrRequest> changed = requests;
  changed[3] = switched;
  again = table.Measure(changed);
  EXPECT_TRUE(again[0].from_cache);
  EXPECT_FALSE(again[1].from_cache);
  EXPECT_EQ(again[1].snr_db, DirectSnr(requests[1]));
  EXPECT_TRUE(again[2].from_cache);
  EXPECT_FALSE(again[3].from_cache);
  EXPECT_EQ(again[3].snr_db, DirectSnr(switched));
  ASSERT_TRUE(table.Cached(switched).has_value());
  EXPECT_EQ(table.Cached(switched)->snr_db, again[3].snr_db);
}

// An unreadable item gets its reason and is tried again once it becomes readable.
TEST_F(SnrTableTest, UnreadableFilesAreReportedAndNotCached) {
  SnrTable table;
  const std::string missing = (folder_ / "later.wav").string();
  SnrResult result = table.MeasureOne({missing, kAdpcm});
  EXPECT_EQ(result.status, SnrStatus::kUnreadable);
  EXPECT_NE(result.error.find(missing), std::string::npos);
  EXPECT_EQ(table.CacheSize(), 0u);

  testing::WriteVoiceFile(missing, testing::SpeechLikeVoice(500, 1));
  result = table.MeasureOne({missing, kAdpcm});
  EXPECT_EQ(result.status, SnrStatus::kMeasured);
  EXPECT_FALSE(result.from_cache);
}

// Catches a converted item measured from its source file as if it were the chip's voice, or an
// SNR kept from before its conversion settings changed.
TEST_F(SnrTableTest, ConvertedItemsAreMeasuredPerConversionSettings) {
  SnrTable table;
  audioconv::Settings same_rate;  // the voice's own rate: its bytes stay as they are
  const SnrResult converted = table.MeasureOne({paths_[1], kAdpcm, same_rate});
  ASSERT_EQ(converted.status, SnrStatus::kMeasured) << converted.error;
  EXPECT_DOUBLE_EQ(converted.snr_db, DirectSnr({paths_[1], kAdpcm}));
  audioconv::Settings faster = same_rate;
  faster.rate_hz = 16000;
  const SnrResult other = table.MeasureOne({paths_[1], kAdpcm, faster});
  EXPECT_EQ(other.status, SnrStatus::kMeasured);
  EXPECT_FALSE(other.from_cache);
  EXPECT_TRUE(table.MeasureOne({paths_[1], kAdpcm, same_rate}).from_cache);
  EXPECT_EQ(table.CacheSize(), 2u);
}

TEST_F(SnrTableTest, StopsBetweenVoicesWhenCancelled) {
  SnrTable table;
  const std::vector<SnrRequest> requests = Requests();
  std::stop_source stop;
  std::vector<std::size_t> reported;
  const std::vector<SnrResult> results =
      table.Measure(requests, stop.get_token(), [&](std::size_t index, const SnrResult&) {
        reported.push_back(index);
        if (index == 1)
          stop.request_stop();
      });
  EXPECT_EQ(reported, (std::vector<std::size_t>{0, 1, 2, 3}));
  EXPECT_EQ(results[0].status, SnrStatus::kMeasured);
  EXPECT_EQ(results[1].status, SnrStatus::kMeasured);
  EXPECT_EQ(results[2].status, SnrStatus::kCancelled);
  EXPECT_EQ(results[3].status, SnrStatus::kCancelled);
  EXPECT_EQ(table.CacheSize(), 2u);
}

// Worker threads share one table (the window's and a background refresh): same answers, no
// race on the cache (run under the sanitizers with the rest of the suite).
TEST_F(SnrTableTest, SeveralThreadsShareOneTable) {
  SnrTable table;
  const std::vector<SnrRequest> requests = Requests();
  const std::vector<SnrResult> expected = SnrTable().Measure(requests);
  std::atomic<int> mismatches{0};
  {
    std::vector<std::jthread> workers;
    workers.reserve(4);
    for (int t = 0; t < 4; ++t) {
      workers.emplace_back([&] {
        for (int round = 0; round < 3; ++round) {
          const std::vector<SnrResult> results = table.Measure(requests);
          for (std::size_t i = 0; i < results.size(); ++i)
            mismatches += results[i].snr_db == expected[i].snr_db ? 0 : 1;
          table.Clear();
        }
      });
    }
  }
  EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
}  // namespace workbench
