#include "tool/otp_image_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "test_image.h"

namespace writer {
namespace {

using namespace testing_support;

class OtpImageFileTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(UseKitCipherKey());
    path_ = (std::filesystem::temp_directory_path() /
             ("otp_image_" + std::to_string(getpid()) + ".dat"))
                .string();
  }
  void TearDown() override { std::filesystem::remove(path_); }

  bool OpenWith(const std::vector<uint8_t>& bytes) {
    WriteFileBytes(path_, bytes);
    std::string error;
    return image_.Open(path_) && image_.ReadHeader() &&
           image_.LoadCipherKey(KIT_BIN_DIR "/cipher.key", error);
  }

  std::string path_;
  OtpImageFile image_;
};

TEST_F(OtpImageFileTest, ReadsRomFactsAndDeciphersTheRegion) {
  const std::vector<uint8_t> rom = PatternRom(1000, 44, 3);
  ASSERT_TRUE(OpenWith(ImageFileBytes(rom, {48, 480, "_Nzz21"})));
  EXPECT_EQ(image_.LastRomAddress(), 999u);
  EXPECT_EQ(image_.SystemInfoLength(), 44);
  std::vector<uint8_t> read(1000);
  int delivered = 0;
  ASSERT_TRUE(image_.SeekRom(0));
  // Read may deliver less than asked, so the loop collects pieces and checks that each starts
  // where the last ended. The assertion on `got` also keeps a reader that delivers nothing from
  // looping forever.
  while (delivered < 1000) {
    int32_t started_at = 0;
    const int got = image_.Read(read.data() + delivered, 1000 - delivered, started_at);
    ASSERT_GT(got, 0);
    EXPECT_EQ(started_at, delivered);
    delivered += got;
  }
  EXPECT_EQ(read, rom);
}

// Each row is a file that must be refused as not an OTP image instead of being worked.
TEST_F(OtpImageFileTest, RefusesFilesThatAreNoOtpImage) {
  const std::vector<uint8_t> good = ImageFileBytes(PatternRom(64, 16, 1), {16, 32, "_Nzz21"});
  std::vector<std::vector<uint8_t>> bad;
  bad.emplace_back(good.begin(), good.begin() + 31);  // short header
  bad.push_back(good);
  bad.back()[1] = 'n';  // magic differs in letter case
  bad.push_back(good);
  // The region starts at 16, so an end of 20 leaves 4 bytes.
  bad.back()[12] = 20;  // region of 4 bytes
  bad.push_back(good);
  bad.back()[7] = 0x80;  // negative image base
  bad.push_back(good);
  bad.back()[6] = 0xFF, bad.back()[7] = 0x7F;  // ROM address 0 beyond the end of the file
  bad.emplace_back(good.begin(), good.begin() + kTestImageBase + 1);  // no word 0
  for (size_t i = 0; i < bad.size(); ++i) {
    EXPECT_FALSE(OpenWith(bad[i])) << "case " << i;
  }
  // The unchanged bytes open last, which shows that the edits caused the refusals and that six
  // refusals leave the object usable.
  EXPECT_TRUE(OpenWith(good));
}

TEST_F(OtpImageFileTest, ReadOnlyFileCannotBeOpened) {
  if (geteuid() == 0)
    GTEST_SKIP() << "root opens read-only files for updating";
  WriteFileBytes(path_, ImageFileBytes(PatternRom(64, 16, 1), {}));
  // Replaces all permission bits, so even the owner cannot write; Open itself must fail, before
  // any header is read.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_read);
  EXPECT_FALSE(image_.Open(path_));
}

}  // namespace
}  // namespace writer
