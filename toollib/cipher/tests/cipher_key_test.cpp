#include "cipher/cipher.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// Puts eight bytes on a line, which fixes the line numbers that parse errors report. A count that
// is not a multiple of 8 leaves the last line open, so text appended to it stays on that line.
std::string RepeatBytes(int count, const char* byte) {
  std::string text;
  for (int i = 0; i < count; ++i)
    text += std::string(byte) + (i % 8 == 7 ? "\n" : " ");
  return text;
}

TEST(CipherKeyText, ReadsTableThenMaskWithComments) {
  // 255 bytes leave the 32nd line one short, and 7f completes it as table[255]; the next byte must
  // then land in mask[0]. Mixed-case hex, trailing comments and CRLF endings are covered on the
  // way.
  std::string text = "# table\n" + RepeatBytes(255, "00") + "7f # last table byte\n" +
                     "# mask\r\n01 02 03 04 05 06 07 Fe\r\n";
  cipher::CipherKey key;
  std::string error;
  ASSERT_TRUE(cipher::ParseCipherKey(text, key, error)) << error;
  EXPECT_EQ(key.table[255], 0x7F);
  EXPECT_EQ(key.mask[0], 0x01);
  EXPECT_EQ(key.mask[7], 0xFE);
}

struct BadKeyText {
  const char* name;
  std::string text;
  const char* reason;
};

// GoogleTest finds this by argument-dependent lookup and prints the short name instead of the
// whole key text.
void PrintTo(const BadKeyText& bad, std::ostream* out) { *out << bad.name; }

class MalformedCipherKey : public testing::TestWithParam<BadKeyText> {};

TEST_P(MalformedCipherKey, IsRejectedWithReason) {
  cipher::CipherKey key;
  std::string error;
  EXPECT_FALSE(cipher::ParseCipherKey(GetParam().text, key, error));
  EXPECT_NE(error.find(GetParam().reason), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedCipherKey,
    testing::Values(BadKeyText{"Empty", "", "holds 0 bytes"},
                    BadKeyText{"MaskMissing", RepeatBytes(256, "11"), "holds 256 bytes"},
                    BadKeyText{"OneTooMany", RepeatBytes(265, "11"), "more than 264"},
                    BadKeyText{"NotHex", RepeatBytes(10, "11") + "G1 " + RepeatBytes(253, "11"),
                               "line 2: 'G1'"},
                    BadKeyText{"ThreeDigits", "123 " + RepeatBytes(263, "11"), "'123'"},
                    BadKeyText{"PrefixedHex", "0x12 " + RepeatBytes(263, "11"), "'0x12'"}),
    [](const testing::TestParamInfo<BadKeyText>& info) { return std::string(info.param.name); });

TEST(CipherKeyFile, BuildCopiesTheKeySourceIntoTheProgramFolder) {
  std::string error;
  cipher::CipherKey copied;
  cipher::CipherKey source;
  ASSERT_TRUE(cipher::LoadCipherKey(KIT_BIN_DIR "/cipher.key", copied, error)) << error;
  ASSERT_TRUE(cipher::LoadCipherKey(KIT_CIPHER_KEY_SOURCE, source, error)) << error;
  EXPECT_EQ(copied.table, source.table);
  EXPECT_EQ(copied.mask, source.mask);
}

TEST(CipherKeyFile, MissingFileIsAClearErrorAndKeepsThePreviousKey) {
  cipher::CipherKey key;
  key.table[0] = 0x42;
  std::string error;
  EXPECT_FALSE(cipher::LoadCipherKey("/nonexistent/cipher.key", key, error));
  EXPECT_EQ(error, "cipher key file </nonexistent/cipher.key> is missing");
  EXPECT_EQ(key.table[0], 0x42);
  cipher::CipherContext context;
  EXPECT_FALSE(cipher::LoadCipherContext("/nonexistent/cipher.key", context, error));
  EXPECT_FALSE(context.prepared);
}

TEST(CipherKeyFile, MalformedFileNamesFileAndReason) {
  char path[] = "/tmp/cipher_key_testXXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  std::ofstream(path) << "00 11\n";
  std::string error;
  cipher::CipherKey key;
  EXPECT_FALSE(cipher::LoadCipherKey(path, key, error));
  EXPECT_EQ(
      error,
      std::string("cipher key file <") + path +
          "> is malformed: holds 2 bytes, expected 264 (256 key table bytes and 8 mask bytes)");
  std::remove(path);
}

TEST(CipherKeyFile, EnvironmentVariableNamesAnotherFile) {
  setenv(cipher::kKeyFileVariable, "/elsewhere/my.key", 1);
  EXPECT_EQ(cipher::DefaultCipherKeyPath(), "/elsewhere/my.key");
  // Needed for the fallback path below, and it keeps the setting from later tests.
  unsetenv(cipher::kKeyFileVariable);
  std::string beside_exe = cipher::DefaultCipherKeyPath();
  EXPECT_NE(beside_exe.find("/cipher.key"), std::string::npos);
  // "/cipher.key" is 11 characters long, so a last slash at size - 11 means the path ends with
  // that name.
  EXPECT_EQ(beside_exe.rfind('/'), beside_exe.size() - 11);
}

}  // namespace
