// The compiled-section file: a PCM, silence and ADPCM script byte for byte with its report, and
// the layout rules a wrong address or width computation would break.
#include <gtest/gtest.h>

#include <numeric>

#include "chipencode/adpcm_search.h"
#include "test_signals.h"
#include "test_support.h"

namespace qv7::test {
namespace {

// A comment line of the script: a semicolon and 79 dashes.
const std::string kDash = ";" + std::string(79, '-');

// Sample i is (7 * i + i / 3) mod 256, so the data starts 0, 7, 14, 22, 29. Neighbours differ, so
// samples stored one byte off can't compare equal.
std::vector<uint8_t> RampSamples(size_t count) {
  std::vector<uint8_t> samples(count);
  for (size_t i = 0; i < count; ++i)
    samples[i] = static_cast<uint8_t>((i * 7 + i / 3) & 0xFF);
  return samples;
}

// A script as the workbench writes it (PCM, silence, ADPCM), with the two WAV paths inside
// the scratch folder.
std::string WorkbenchScript(const std::string& hello, const std::string& bye) {
  // With FS = 8000 the silences come to (100 * 8000) / 1000 = 800 samples for DefSil and (500 *
  // 8000) / 1000 = 4000 for I0002. The uneven tabs and blanks also put the scanner's white-space
  // handling to work.
  std::vector<std::string> lines = {
      ".Define        FS      = 8000",
      kDash,
      ".Silence       DefSil  = ((100 * FS)/1000)",
      ".PCM\t\t\t     I0001 \t\t= \"" + hello + "\"",
      ".Silence\t\t     I0002\t\t= ((500 * FS)/1000)",
      ".ADPCM\t\t     I0003\t\t= \"" + bye + "\"",
      kDash,
      ".Global         $Rck        = 8000000",
      ".Global        $Offset = 600h",
      ".Global        $RampEn = \"No\"",
      ".Global        $SbtMax = 1",
      kDash,
      ".Section[1] $Edge   =\t\"Yes\"",
      ".Section[1] $Hold   =\t\"Yes\"",
      ".Section[1] $ReTrg  =\t\"No\"",
      "",
      ".Section[1] $Groups =    I0001  (8000) :1",
      ".Section[1] $Groups =    I0002  (8000) :0",
      ".Section[1] $Groups =    I0003 (16000) :1",
      kDash,
      ".Section[2] $Edge   =\t\"No\"",
      ".Section[2] $Hold   =\t\"No\"",
      ".Section[2] $ReTrg  =\t\"No\"",
      "",
      ".Section[2] $Groups =    DefSil  (8000) :0",
      kDash,
  };
  std::string script;
  // Each line ends in CR LF, the blank ones included.
  for (const std::string& line : lines)
    script += line + "\r\n";
  return script;
}

TEST(CompiledFile, PcmSilenceAndAdpcmScriptMatchesByteForByte) {
  ScratchFolder folder;
  std::vector<uint8_t> hello = RampSamples(8000);
  // An odd count, so that the last ADPCM byte holds one code instead of two. The two samples of
  // 200 give the coder a step to follow in what is otherwise a flat signal.
  std::vector<uint8_t> bye(16001, 128);
  bye[1] = 200;
  bye[2] = 200;
  folder.WriteWave("hello.wav", hello, {.rate = 8000});
  folder.WriteWave("bye.wav", bye, {.rate = 16000});
  std::string hello_path = folder.Path("hello.wav").string();
  std::string bye_path = folder.Path("bye.wav").string();

  RunResult result = folder.Compile(WorkbenchScript(hello_path, bye_path));
  ASSERT_EQ(result.exit_code, 0) << result.console;
  // 48 bytes of header and decode table, 2 sections of 4 bytes and 4 group entries of 8 make 88.
  // Then come 8000 PCM bytes and 16001 ADPCM codes, two to a byte, in 8001 bytes: 16089. The
  // assertion also keeps the iterators below within the output.
  ASSERT_EQ(result.output.size(), 16089u);

  const std::vector<uint8_t> head = {
      0x00, 0x00, 0x00, 0xFF, 0x00, 0x30, 0x06, 0x00, 0xFF, 0x38, 0x06, 0x00, 0xFF, 0x58, 0x06,
      0x00, 0x80, 0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
      0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
      0,    0,    0,    0x03, 0x38, 0x06, 0x00, 0x00, 0x50, 0x06, 0x00,  // sections
      0x41, 0x7D, 0x58, 0x06, 0x00, 0xC0, 0xE0, 0xFF,                    // I0001
      0x00, 0x7D, 0x58, 0x06, 0x00, 0x60, 0xF0, 0xFF,                    // I0002
      0xC2, 0x3E, 0x98, 0x25, 0x00, 0x7E, 0xC1, 0xFF,                    // I0003
      0x80, 0x7D, 0x58, 0x06, 0x00, 0xE0, 0xFC, 0xFF,                    // DefSil
  };
  EXPECT_EQ(std::vector<uint8_t>(result.output.begin(), result.output.begin() + 88), head);
  // PCM samples are stored unchanged, so the source itself is the expected data. I0002 lies
  // between the two wave voices in the script but takes no bytes, which is why the ADPCM data
  // starts right at 8088.
  EXPECT_EQ(std::vector<uint8_t>(result.output.begin() + 88, result.output.begin() + 8088), hello);
  // ADPCM of 128, 200, 200, 128...: 0x70 first; the odd last sample leaves a high nibble of 0.
  EXPECT_EQ(result.output[8088], 0x70);
  EXPECT_EQ(result.output.back() & 0xF0, 0x00);

  // The report is compared whole, spelling and padding included, so correcting a word in a message
  // fails this test. MaxSize is the default limit of 10000000 (989680h) less the offset of 600h,
  // giving 989080h. "Internal error" appears because no EQ01 encoder is configured; it isn't
  // counted, and the last line still says 0 errors.
  std::string expected =
      "Find Sample Rate 8000 Hz in wave.\n"
      "Find different Sample Rate 16000 Hz in wave!\n"
      "GrpAdr      = 3 bytes\n"
      "MaxSize     = 989080 (hex)\n"
      "Offset      = 600 (hex)\n"
      "Max Section = 2\n"
      "RampEn      = No.\n"
      "Internal error\n"
      "<Sectin 0001> Edge  , Hold  , NonRtg, Groups = 3\n"
      "<Sectin 0002> Level , UnHold, NonRtg, Groups = 1\n"
      "=<< PASS 2 >>==\n"
      "Find different Sample Rate 8000 Hz in wave!\n"
      "PCM   Samples =     8000 <I0001> : \"" +
      hello_path +
      "\".\n"
      "Find different Sample Rate 16000 Hz in wave!\n"
      "ADPCM Samples =    16001 <I0003> : \"" +
      bye_path +
      "\".\n"
      "Section[  1]: Link Pcm     I0001     (01 )\n"
      "Section[  1]: Link Silence I0002     (00 )\n"
      "Section[  1]: Link Adpcm   I0003     (82*)\n"
      "Section[  2]: Link Silence DefSil    (80*)\n"
      "\nComplete with 0 Errors \n\n";
  EXPECT_EQ(AfterBanner(result.console), expected);
  std::string banner = std::string(54, '*') + "\n\n" + std::string(54, '*') + "\n";
  EXPECT_EQ(result.console.substr(0, banner.size()), banner);
}

TEST(CompiledFile, EmptyScriptWritesHeaderAndDecodeTableOnly) {
  ScratchFolder folder;
  RunResult result = folder.Compile("");
  EXPECT_EQ(result.exit_code, 0);
  // These 48 bytes come first in the other layouts too, so the sizes and offsets in the tests here
  // build on this number.
  ASSERT_EQ(result.output.size(), 48u);
  // No sections: every table address is Offset + 48.
  const std::vector<uint8_t> head = {0x80, 0xFF, 0xFF, 0xFF, 0x00, 0x30, 0x00, 0x00, 0xFF,
                                     0x30, 0x00, 0x00, 0xFF, 0x30, 0x00, 0x00, 0x80};
  EXPECT_EQ(std::vector<uint8_t>(result.output.begin(), result.output.begin() + 17), head);
  // The line is printed though the exit code is 0: it goes with a missing EQ01 setup, not with a
  // failed run.
  EXPECT_NE(result.console.find("Internal error\n"), std::string::npos);
}

// One row per address width. `name` becomes part of the gtest name, so it must be unique and
// alphanumeric. The size of `entry` also feeds the expected file size and the start of the voice
// data.
struct EntryCase {
  const char* name;
  int grp_adr;
  std::vector<uint8_t> entry;  // the one group entry of section 1
};

class GroupEntryWidth : public testing::TestWithParam<EntryCase> {};

// Wrong field widths or a wrong entry size would move every later entry.
TEST_P(GroupEntryWidth, AddressAndCountUseGrpAdrBytes) {
  ScratchFolder folder;
  folder.WriteWave("v.wav", std::vector<uint8_t>(9, 128));
  std::string script = ".Global $GrpAdr = " + std::to_string(GetParam().grp_adr) +
                       "\n.Global $Rck = 64000\n.Global $Encoder = 5 \"EQ01\" 26\n"
                       ".EQ01 V = \"" +
                       folder.Path("v.wav").string() + "\"\n.Section[1] $Groups = V (1000) :0\n";
  RunResult result = folder.Compile(script);
  ASSERT_EQ(result.exit_code, 0) << result.console;
  size_t entry_size = GetParam().entry.size();
  // The header, one 4-byte section address, then the entry, which is 2 + 2 * grp_adr bytes long.
  // At width 3 that is 48 + 4 + 8 = 60, the 0x3C in that row.
  size_t voice_data = 48 + 4 + entry_size;
  // At 5 bits a code, 8 samples fill 5 bytes. 9 samples are rounded up to 16 and take 10 bytes,
  // and the same rounding gives the -16 in the entry.
  ASSERT_EQ(result.output.size(), voice_data + 10);  // 9 EQ01 samples take 10 bytes
  // The entry of section 1 starts at 52, after the 48 fixed bytes and the one section address.
  EXPECT_EQ(
      std::vector<uint8_t>(result.output.begin() + 52, result.output.begin() + 52 + entry_size),
      GetParam().entry);
  EXPECT_EQ(result.output[4], 1) << "EQ01 configured flag";
}

// Address and count share the width, so each step adds two bytes to the entry and moves the voice
// data from 56 to 58, 60 and 62. The count is the same -16 cut to 1, 2, 3 or 4 bytes.
const EntryCase kEntryCases[] = {
    // EQ01 kind 4 + last 0x80; rate 64000 / 8 / 1000 = 8; voice data 52 + entry size; -16.
    {"Width1", 1, {0x84, 0x08, 0x38, 0xF0}},
    {"Width2", 2, {0x84, 0x08, 0x3A, 0x00, 0xF0, 0xFF}},
    {"Width3", 3, {0x84, 0x08, 0x3C, 0x00, 0x00, 0xF0, 0xFF, 0xFF}},
    {"Width4", 4, {0x84, 0x08, 0x3E, 0x00, 0x00, 0x00, 0xF0, 0xFF, 0xFF, 0xFF}},
};

INSTANTIATE_TEST_SUITE_P(Widths, GroupEntryWidth, testing::ValuesIn(kEntryCases),
                         [](const testing::TestParamInfo<EntryCase>& info) {
                           return info.param.name;
                         });

TEST(CompiledFile, SectionsWithoutGroupsShareTheNextTableAndLastBitMarksEnds) {
  ScratchFolder folder;
  // Section 3 is named before section 1, so the tables must come out ordered by section number
  // while the two entries within section 3 keep script order.
  std::string script =
      ".Silence A = 10\n.Silence B = 20\n.Global $SbtMax = 0\n"
      ".Section[3] $Groups = A (1) :1\n.Section[1] $Groups = B (1) :0\n"
      ".Section[3] $Groups = B (1) :0\n";
  RunResult result = folder.Compile(script);
  ASSERT_EQ(result.exit_code, 0) << result.console;
  const auto& out = result.output;
  // 48 + 12 + 24 = 84 bytes. That is 0x54, the address a silence entry carries: the place where
  // voice data would begin.
  ASSERT_EQ(out.size(), 48u + 12 + 3 * 8);  // silences only: the file ends at the entries
  EXPECT_EQ(out[1], 0xFF) << "SbtMax 0 stores 0xFFFF";
  EXPECT_EQ(out[2], 0xFF);
  // Section 1 at 0x3C, section 2 (no entries) shares 0x44 with section 3.
  EXPECT_EQ(std::vector<uint8_t>(out.begin() + 48, out.begin() + 60),
            (std::vector<uint8_t>{0, 0x3C, 0, 0, 0, 0x44, 0, 0, 0, 0x44, 0, 0}));
  // Rck never set: every rate divider is 0; entry order follows the statements.
  EXPECT_EQ(std::vector<uint8_t>(out.begin() + 60, out.begin() + 68),
            (std::vector<uint8_t>{0x80, 0, 0x54, 0, 0, 0xEC, 0xFF, 0xFF}));
  // Section 1's table starts at 60 and holds one 8-byte entry, so section 3's entries are at 68
  // and 76. The `:1` of the first sets the busy bit; only the second carries the last bit.
  EXPECT_EQ(out[68], 0x40) << "first entry of section 3: busy, not last";
  EXPECT_EQ(out[76], 0x80) << "second entry of section 3: last";
}

struct DividerCase {
  const char* rate;
  uint8_t divider;      // the byte as it always was
  const char* warning;  // the line after the link line; empty: none
};

// A rate whose divider does not fit the byte plays another rate on the chip: the compiler says
// so, counts no error and keeps its bytes; a clock never set gives 0 without a word.
TEST(CompiledFile, DividerOutsideItsByteWarnsAndKeepsItsBytes) {
  const DividerCase cases[] = {
      {"3000", 77, "Find Rate 3000 Hz of <S> out of divider range 1..255: 333 kept as 77!\n"},
      {"3907", 255, ""},
      {"1000000", 1, ""},
      {"1000001", 0, "Find Rate 1000001 Hz of <S> out of divider range 1..255: 0 kept as 0!\n"},
      {"-4000", 6, "Find Rate -4000 Hz of <S> out of divider range 1..255: -250 kept as 6!\n"},
  };
  for (const DividerCase& row : cases) {
    ScratchFolder folder;
    for (const bool clock : {true, false}) {
      const std::string script = std::string(clock ? ".Global $Rck = 8000000\n" : "") +
                                 ".Silence S = 10\n.Section[1] $Groups = S (" + row.rate + ") :0\n";
      RunResult result = folder.Compile(script);
      ASSERT_EQ(result.exit_code, 0) << result.console;
      ASSERT_EQ(result.output.size(), 48u + 4 + 8);
      EXPECT_EQ(result.output[53], clock ? row.divider : 0) << row.rate;
      const std::string link = "Section[  1]: Link Silence S         (80*)\n";
      const std::string after = AfterBanner(result.console);
      EXPECT_NE(after.find(link + (clock ? row.warning : "") + "\nComplete with 0 Errors"),
                std::string::npos)
          << row.rate << (clock ? " with the clock" : " without a clock") << "\n"
          << after;
    }
  }
}

TEST(CompiledFile, OutputOfExactlyMaxSizePassesOneMoreFails) {
  ScratchFolder folder;
  folder.WriteWave("v.wav", std::vector<uint8_t>(12, 128));
  // No section uses this voice, yet its samples are stored and count towards the limit.
  std::string voice = ".PCM V = \"" + folder.Path("v.wav").string() + "\"\n";
  // 48 bytes of header and tables, then 12 samples: 60 bytes.
  RunResult fits = folder.Compile(".Global $MaxSize = 60\n" + voice);
  EXPECT_EQ(fits.exit_code, 0) << fits.console;
  RunResult exceeds = folder.Compile(".Global $MaxSize = 59\n" + voice);
  EXPECT_EQ(exceeds.exit_code, -3);
  // The message prints the limit in hex: 59 is 3b.
  EXPECT_NE(exceeds.console.find("\nErrors: Exceed MaxSize 3b. \n\n\nComplete with 1 Errors \n\n"),
            std::string::npos)
      << exceeds.console;
}

TEST(CompiledFile, DeviceSizeLessOffsetLimitsMaxSize) {
  ScratchFolder folder;
  // The device has 0x8000 bytes and the offset takes 0x7FF0 of them, so 0x10 are left, well below
  // the default limit. The upper-case name also checks that the device lookup ignores case.
  RunResult result = folder.Compile(".Global $CPU = \"EVOX3K10\"\n.Global $Offset = 7FF0h\n");
  EXPECT_NE(result.console.find("MaxSize     = 10 (hex)\n"), std::string::npos) << result.console;
  EXPECT_EQ(result.exit_code, -3) << "48 bytes do not fit in the 16 left";
}

// `$Search` changes nothing but the ADPCM codes: same size, same header and tables, the same
// decoder, and the voice decodes closer to its source. `$Search = 0` is the standard encoder.
TEST(CompiledFile, SearchChangesOnlyTheAdpcmCodesAndBringsThemCloser) {
  ScratchFolder folder;
  std::vector<uint8_t> samples = SpeechLikeSignal(7001);
  folder.WriteWave("v.wav", samples);
  std::string voice = ".ADPCM V = \"" + folder.Path("v.wav").string() + "\"\n" +
                      ".Section[1] $Groups = V (8000) :0\n";
  RunResult standard = folder.Compile(voice);
  RunResult zero = folder.Compile(".Global $Search = 0\n" + voice);
  RunResult searched = folder.Compile(".Global $Search = 16\n" + voice);
  ASSERT_EQ(standard.exit_code, 0);
  ASSERT_EQ(searched.exit_code, 0) << searched.console;
  EXPECT_EQ(zero.output, standard.output);
  ASSERT_EQ(searched.output.size(), standard.output.size());

  // The only voice's data is the file's end: (n + 1) / 2 bytes, low nibble first.
  size_t data_size = (samples.size() + 1) / 2;
  size_t data_start = standard.output.size() - data_size;
  EXPECT_TRUE(std::equal(standard.output.begin(), standard.output.begin() + data_start,
                         searched.output.begin()));
  auto codes_of = [&](const std::vector<uint8_t>& output) {
    std::vector<uint8_t> codes;
    for (size_t i = 0; i < samples.size(); ++i)
      codes.push_back((output[data_start + i / 2] >> (i % 2 ? 4 : 0)) & 0x0F);
    return codes;
  };
  EXPECT_EQ(codes_of(standard.output), chipencode::EncodeAdpcmCodes(samples, 0));
  // The search as the library does it for a voice of the file's rate.
  EXPECT_EQ(codes_of(searched.output), chipencode::EncodeAdpcmCodes(samples, 16, WaveShape{}.rate));
  EXPECT_LT(chipencode::AdpcmSquaredError(samples, codes_of(searched.output)),
            chipencode::AdpcmSquaredError(samples, codes_of(standard.output)));
}

}  // namespace
}  // namespace qv7::test
