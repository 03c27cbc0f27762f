// What the window shows beside its own texts: one box for several refused files, the
// waveform's outline, durations, the gauge's byte counts, device sizes and dialog folders.
#include <gtest/gtest.h>

#include <vector>

#include "core/dialog_folders.h"
#include "core/item_texts.h"
#include "core/message_batch.h"
#include "core/size_texts.h"
#include "core/voice_envelope.h"
#include "testing/test_support.h"

namespace workbench {
namespace {

const PendingMessage kBadWave{"File\"a.wav\"is not a 8-bit mono wave file!", "Add File Error!",
                              PromptIcon::kError};
const PendingMessage kBadWave2{"File\"b.wav\"is not a 8-bit mono wave file!", "Add File Error!",
                               PromptIcon::kError};
const PendingMessage kTwice{"Same wave file has been added:\n/x/c.wav", "Error",
                            PromptIcon::kInformation};

// Catches a lone refusal that no longer reads exactly as its own box, boxes merged without a
// gap between them, and a mixed batch shown under the milder caption and icon.
TEST(MessageBatchTest, CombinesRefusalsIntoOneBoxKeepingEachText) {
  EXPECT_FALSE(CombineMessages({}));
  struct Case {
    std::vector<PendingMessage> messages;
    std::string text;
    std::string caption;
    PromptIcon icon;
  };
  const std::vector<Case> cases = {
      {{kTwice}, kTwice.text, "Error", PromptIcon::kInformation},
      {{kBadWave, kBadWave2},
       kBadWave.text + "\n\n" + kBadWave2.text,
       "Add File Error!",
       PromptIcon::kError},
      {{kTwice, kBadWave},
       kTwice.text + "\n\n" + kBadWave.text,
       "Add File Error!",
       PromptIcon::kError},
  };
  for (const Case& row : cases) {
    const auto box = CombineMessages(row.messages);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text, row.text);
    EXPECT_EQ(box->caption, row.caption) << row.text;
    EXPECT_EQ(box->icon, row.icon) << row.text;
  }
}

// Catches a slice that skips or repeats samples, a column left empty when the voice is shorter
// than the picture, and an overflow on long voices.
TEST(SampleEnvelopeTest, GivesEachColumnTheExtremesOfItsSlice) {
  const std::vector<std::uint8_t> samples = {128, 0, 255, 128, 10, 20, 30, 40};
  const std::vector<EnvelopeColumn> four = SampleEnvelope(samples, 4);
  ASSERT_EQ(four.size(), 4u);
  EXPECT_EQ(four[0].low, 0);
  EXPECT_EQ(four[0].high, 128);
  EXPECT_EQ(four[1].low, 128);
  EXPECT_EQ(four[1].high, 255);
  EXPECT_EQ(four[3].low, 30);
  EXPECT_EQ(four[3].high, 40);

  const std::vector<EnvelopeColumn> wide = SampleEnvelope(std::vector<std::uint8_t>{5, 250}, 5);
  ASSERT_EQ(wide.size(), 5u);
  EXPECT_EQ(wide.front().high, 5);
  EXPECT_EQ(wide.back().low, 250);

  std::vector<std::uint8_t> long_voice(3'000'000, 128);
  long_voice.back() = 255;
  const std::vector<EnvelopeColumn> narrow = SampleEnvelope(long_voice, 300);
  ASSERT_EQ(narrow.size(), 300u);
  EXPECT_EQ(narrow.back().high, 255);
  EXPECT_EQ(narrow[298].high, 128);

  EXPECT_TRUE(SampleEnvelope({}, 10).empty());
  EXPECT_TRUE(SampleEnvelope(samples, 0).empty());
}

// Catches binary rounding ("0.99" for one second), a division by a zero rate and a mute read
// as a file.
TEST(DurationTextTest, ShowsSecondsWithTwoDecimals) {
  EXPECT_EQ(DurationText(10000, 8000), "1.25");
  EXPECT_EQ(DurationText(8000, 8000), "1.00");
  EXPECT_EQ(DurationText(1, 8000), "0.00");
  EXPECT_EQ(DurationText(4, 800), "0.01");  // 0.005 rounds up
  EXPECT_EQ(DurationText(0xFFFFFFFFu, 1), "4294967295.00");
  EXPECT_EQ(DurationText(100, 0), "");

  VoiceItem mute;
  mute.kind = VoiceKind::kMute;
  EXPECT_EQ(ItemDurationText(mute, 0), "");
  mute.mute_time = "0250";
  EXPECT_EQ(ItemDurationText(mute, 0), "0.25");
  VoiceItem voice;
  voice.sample_rate = 16000;
  EXPECT_EQ(ItemDurationText(voice, 24000), "1.50");
  // A converted item: its source's header (16-bit stereo at 44.1 kHz here) says nothing of it.
  VoiceItem converted;
  converted.conversion = audioconv::Settings{};
  converted.sample_rate = 11025;
  converted.converted_samples = 6615;
  EXPECT_EQ(ItemDurationText(converted, 105840), "0.60");
}

// Catches a wrong thousands grouping, free bytes that go negative instead of "over", and
// counts shown for a device of unknown size.
TEST(SizeTextsTest, GaugeAndDeviceSizesReadAsByteCounts) {
  EXPECT_EQ(GroupedNumber(0), "0");
  EXPECT_EQ(GroupedNumber(999), "999");
  EXPECT_EQ(GroupedNumber(1000), "1,000");
  EXPECT_EQ(GroupedNumber(16777216), "16,777,216");
  EXPECT_EQ(GroupedNumber(-1234567), "-1,234,567");

  const MemoryGaugeState fits = EvaluateMemory(2616, 65536);
  EXPECT_EQ(fits.label, "Memory Usage: 3%");
  EXPECT_EQ(MemoryUsedText(fits), "2,616 bytes used");
  EXPECT_EQ(MemoryFreeText(fits), "62,920 bytes free");
  const MemoryGaugeState over = EvaluateMemory(70000, 65536);
  EXPECT_EQ(MemoryFreeText(over), "4,464 bytes over");
  const MemoryGaugeState none = EvaluateMemory(2616, 0);
  EXPECT_EQ(MemoryUsedText(none), "");
  EXPECT_EQ(MemoryFreeText(none), "");

  EXPECT_EQ(DeviceSizeText(65536), "65,536 bytes (64 KiB)");
  EXPECT_EQ(DeviceSizeText(128000), "128,000 bytes (125 KiB)");
  EXPECT_EQ(DeviceSizeText(1000), "1,000 bytes");
  EXPECT_EQ(DeviceSizeText(-1), "size unknown");
}

// Catches two dialogs sharing a folder, and a suggested DAT name that keeps the project's
// extension or folder.
TEST(DialogFoldersTest, EachDialogKindKeepsItsOwnFolder) {
  EXPECT_EQ(DialogKindOf("wav file (*.wav)|*.wav"), FileDialogKind::kAudio);
  EXPECT_EQ(DialogKindOf("Voice project (*.vvp)|*.vvp"), FileDialogKind::kProject);
  EXPECT_EQ(DialogKindOf("DAT file(*.dat)|*.dat"), FileDialogKind::kDat);
  EXPECT_EQ(DialogKindOf("eVOX DAT file ( *.dat )|*.dat"), FileDialogKind::kDat);
  EXPECT_EQ(DialogKindOf("Sound files (*.wav *.flac)|*.WAV *.FLAC"), FileDialogKind::kAudio);
  EXPECT_EQ(DialogKindOf("Text (*.txt)|*.txt"), FileDialogKind::kOther);
  EXPECT_EQ(DialogFolderKey(FileDialogKind::kOther), "");
  EXPECT_NE(DialogFolderKey(FileDialogKind::kAudio), DialogFolderKey(FileDialogKind::kDat));

  EXPECT_EQ(SuggestedDatName("/home/u/voices/demo.vvp"), "demo.dat");
  EXPECT_EQ(SuggestedDatName("/home/u/my.door.bell.vvp"), "my.door.bell.dat");
  EXPECT_EQ(SuggestedDatName(""), "");
}

}  // namespace
}  // namespace workbench
