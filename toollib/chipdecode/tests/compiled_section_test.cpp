// Reading compiled sections: a two-section example byte for byte, the address widths the
// compiler can choose, and hostile bytes that must give an error instead of a read outside
// the section.
#include "chipdecode/compiled_section.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "section_bytes.h"

namespace chipdecode {
namespace {

using chipdecode_testing::Bytes;
using chipdecode_testing::EntryPlan;
using chipdecode_testing::SectionLayout;

// qv7gen's output for two sections: PCM hello (8000 samples), a 4000-sample silence, ADPCM bye
// (16001 samples) in section 1 (Edge + Hold), an 800-sample silence in section 2; Offset 0x600.
Bytes TwoSectionExample() {
  // The header's addresses take three bytes each, low byte first: bytes 5 to 7 read 30 06 00,
  // which is 0x000630. They include the offset 0x600, so an address less 0x600 gives the index
  // into these bytes.
  Bytes bytes = {0x00, 0x00, 0x00, 0xFF, 0x00, 0x30, 0x06, 0x00, 0xFF,
                 0x38, 0x06, 0x00, 0xFF, 0x58, 0x06, 0x00, 0x80};
  // Zeros fill the header up to index 48, because the section table must start at 0x630 - 0x600 =
  // 0x30.
  bytes.resize(48, 0x00);
  // Two 4-byte section records (attributes, table address) come first, then 8-byte entries at
  // indexes 56, 64, 72 and 80. An entry holds flags, rate divider, start address and the sample
  // count negated in 24 bits: C0 E0 FF is 0xFFE0C0, or -8000. In the flags 0x80 marks the last
  // entry and 0x40 a busy one, so 0xC2 is a last, busy ADPCM entry. The hostile cases change
  // single bytes by index and depend on this layout.
  const Bytes tables = {0x03, 0x38, 0x06, 0x00, 0x00, 0x50, 0x06, 0x00, 0x41, 0x7D,
                        0x58, 0x06, 0x00, 0xC0, 0xE0, 0xFF, 0x00, 0x7D, 0x58, 0x06,
                        0x00, 0x60, 0xF0, 0xFF, 0xC2, 0x3E, 0x98, 0x25, 0x00, 0x7E,
                        0xC1, 0xFF, 0x80, 0x7D, 0x58, 0x06, 0x00, 0xE0, 0xFC, 0xFF};
  bytes.insert(bytes.end(), tables.begin(), tables.end());
  // 8000 PCM bytes, then 8001 ADPCM bytes, as 16001 samples at two per byte round up. Neighbouring
  // values differ, so a shifted start address shows in the decoded samples.
  for (int i = 0; i < 8000 + 8001; ++i)
    bytes.push_back(static_cast<std::uint8_t>(i * 7));
  return bytes;
}

// Takes the offset from the bytes themselves, so SectionFileOffset is tested together with the
// parser. A failed EXPECT does not stop the test: the caller still gets a section, perhaps an
// incomplete one.
CompiledSection ParseOk(const Bytes& bytes) {
  std::uint32_t offset = 0;
  EXPECT_TRUE(SectionFileOffset(bytes, offset));
  CompiledSection section;
  std::string error;
  EXPECT_TRUE(ParseCompiledSection(bytes, offset, section, error)) << error;
  return section;
}

// The offset is passed in instead of being read from the bytes, so a case can damage the header's
// addresses and still be judged against 0x600.
std::string ParseError(const Bytes& bytes, std::uint32_t offset = 0x600) {
  CompiledSection section;
  std::string error;
  EXPECT_FALSE(ParseCompiledSection(bytes, offset, section, error));
  return error;
}

TEST(CompiledSection, TwoSectionExampleGivesEveryField) {
  const CompiledSection section = ParseOk(TwoSectionExample());
  EXPECT_EQ(section.offset, 0x600u);
  EXPECT_EQ(section.address_width, 3);
  EXPECT_EQ(section.header.group_tables, 0x638u);
  EXPECT_EQ(section.header.voice_data, 0x658u);
  EXPECT_EQ(section.header.decode_table[0], 0x80);
  ASSERT_EQ(section.sections.size(), 2u);
  EXPECT_EQ(section.sections[0].attributes, 3);
  EXPECT_EQ(section.sections[1].table_address, 0x650u);
  struct Expected {
    VoiceKind kind;
    bool busy;
    std::uint8_t divider;
    std::uint32_t start, count;
  };
  // The ADPCM count is 16002 for a voice of 16001 samples, because the entry covers whole bytes:
  // 8001 x 2. Its start is 0x658 + 8000 = 0x2598. The silences carry 0x658 although they own no
  // data there.
  const std::vector<std::vector<Expected>> expected = {
      {{VoiceKind::kPcm, true, 125, 0x658, 8000},
       {VoiceKind::kSilence, false, 125, 0x658, 4000},
       {VoiceKind::kAdpcm, true, 62, 0x2598, 16002}},
      {{VoiceKind::kSilence, false, 125, 0x658, 800}}};
  for (std::size_t s = 0; s < expected.size(); ++s) {
    // Must be an ASSERT: the inner loop indexes the parsed entries by the expected count.
    ASSERT_EQ(section.sections[s].entries.size(), expected[s].size());
    for (std::size_t e = 0; e < expected[s].size(); ++e) {
      const GroupEntry& entry = section.sections[s].entries[e];
      SCOPED_TRACE("section " + std::to_string(s + 1) + " entry " + std::to_string(e + 1));
      EXPECT_EQ(entry.kind, expected[s][e].kind);
      EXPECT_EQ(entry.busy, expected[s][e].busy);
      EXPECT_EQ(entry.rate_divider, expected[s][e].divider);
      EXPECT_EQ(entry.start_address, expected[s][e].start);
      EXPECT_EQ(entry.sample_count, expected[s][e].count);
      EXPECT_EQ(entry.last, e + 1 == expected[s].size());
    }
  }
  EXPECT_DOUBLE_EQ(PlaybackRateHz(125), 8000.0);
  EXPECT_DOUBLE_EQ(PlaybackRateHz(0), 0.0);
}

TEST(CompiledSection, DecodesEachEntryFromItsStartAddress) {
  const Bytes bytes = TwoSectionExample();
  const CompiledSection section = ParseOk(bytes);
  std::vector<std::uint8_t> samples;
  std::string error;
  ASSERT_TRUE(DecodeEntry(section, section.sections[0].entries[0], samples, error)) << error;
  // Index 88 is the start address 0x658 less the offset 0x600.
  EXPECT_EQ(samples, Bytes(bytes.begin() + 88, bytes.begin() + 88 + 8000));
  ASSERT_TRUE(DecodeEntry(section, section.sections[1].entries[0], samples, error)) << error;
  // This silence has the same start address as the PCM voice, so samples of 128 show that the
  // bytes stored there are not used.
  EXPECT_EQ(samples, Bytes(800, 128));
}

// The width is not stored: it must be found for each width the compiler accepts, also when
// the tables would divide into entries of the default width as well (4 x 6 = 3 x 8 bytes).
TEST(CompiledSection, FindsTheAddressWidthOfTheEntries) {
  for (int width : {2, 3, 4}) {
    SectionLayout layout;
    layout.address_width = width;
    // The voices lie end to end: 5 PCM bytes, 6 ADPCM samples in 3 bytes from 5, and 16 EQ01
    // samples in two 5-byte blocks from 8, which makes the 18 bytes of voice_data. The second
    // section has no entries and must still keep its place between the others.
    layout.sections = {{1,
                        {{VoiceKind::kPcm, true, 125, 0, 5},
                         {VoiceKind::kAdpcm, false, 62, 5, 6},
                         {VoiceKind::kEq01, false, 62, 8, 16},
                         {VoiceKind::kSilence, true, 100, 0, 300}}},
                       {4, {}},
                       {0, std::vector<EntryPlan>(4, {VoiceKind::kPcm, false, 125, 0, 5})}};
    layout.voice_data = Bytes(18, 0x42);
    const CompiledSection section = ParseOk(chipdecode_testing::SectionBytes(layout));
    SCOPED_TRACE("width " + std::to_string(width));
    EXPECT_EQ(section.address_width, width);
    ASSERT_EQ(section.sections.size(), 3u);
    ASSERT_EQ(section.sections[0].entries.size(), 4u);
    EXPECT_TRUE(section.sections[1].entries.empty());
    EXPECT_EQ(section.sections[0].entries[2].sample_count, 16u);
    // 300 does not fit in one byte, so a count read from its low byte alone would give 44.
    EXPECT_EQ(section.sections[0].entries[3].sample_count, 300u);
  }
}

// One way to damage the example: change edits a fresh copy, and error is a part of the message the
// parser must give, so that a refusal for some other reason fails the test.
struct HostileCase {
  const char* name;
  std::function<void(Bytes&)> change;
  const char* error;
};

class HostileSection : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileSection, IsRefusedWithItsReason) {
  Bytes bytes = TwoSectionExample();
  GetParam().change(bytes);
  EXPECT_NE(ParseError(bytes).find(GetParam().error), std::string::npos) << ParseError(bytes);
}

// Indexes follow TwoSectionExample: addresses from 5, 9 and 13 in the header, section records from
// 48, entries from 56. For example, b[15] is the top byte of the voice data address and turns
// 0x000658 into 0x100658, while b[72] = 0x42 is 0xC2 without the last-entry bit.
INSTANTIATE_TEST_SUITE_P(
    Fields, HostileSection,
    testing::Values(
        HostileCase{"FillerByte", [](Bytes& b) { b[8] = 0x00; },
                    "header byte 8 is 0x00, expected 0xFF"},
        HostileCase{"RampByte", [](Bytes& b) { b[0] = 0x81; }, "ramp byte 0x81"},
        HostileCase{"SectionTableElsewhere", [](Bytes& b) { b[5] = 0x34; },
                    "section table address 0x000634, expected 0x000630"},
        HostileCase{"GroupTablesInsideARecord", [](Bytes& b) { b[9] = 0x36; },
                    "group tables address 0x000636"},
        HostileCase{"VoiceDataPastTheEnd", [](Bytes& b) { b[15] = 0x10; },
                    "voice data address 0x100658 lies outside"},
        HostileCase{"SectionTableBackwards", [](Bytes& b) { b[53] = 0x30; },
                    "section 2: group table address 0x000630"},
        HostileCase{"FirstTableNotAtGroupTables", [](Bytes& b) { b[49] = 0x40; },
                    "section 1: group table address 0x000640"},
        HostileCase{"UnknownKindCode", [](Bytes& b) { b[64] = 0x03; },
                    "section 1 entry 2: kind code 3"},
        HostileCase{"UnusedFlagBits", [](Bytes& b) { b[64] = 0x08; },
                    "section 1 entry 2: flags 0x08"},
        HostileCase{"LastBitMissing", [](Bytes& b) { b[72] = 0x42; },
                    "section 1 entry 3: the last-entry bit (0x80) is missing"},
        HostileCase{"LastBitTooEarly", [](Bytes& b) { b[56] = 0xC1; },
                    "section 1 entry 1: the last-entry bit (0x80) is set before"},
        HostileCase{"DataPastTheEnd", [](Bytes& b) { b[78] = 0xC0; },  // ADPCM count 16002 -> 16258
                    "section 1 entry 3: ADPCM data at 0x002598, 8129 bytes, lies outside"},
        HostileCase{"DataInsideTheTables", [](Bytes& b) { b[58] = 0x40; },
                    "section 1 entry 1: PCM data at 0x000640"},
        HostileCase{"HugeAddress", [](Bytes& b) { b[60] = 0xFF; },
                    "section 1 entry 1: PCM data at 0xFF0658"}),
    [](const testing::TestParamInfo<HostileCase>& info) { return info.param.name; });

// Cut anywhere, the example misses part of its header, tables or last voice: never accepted,
// and (under the sanitizers) never read past the cut.
TEST(HostileSection, TruncatedAnywhereIsRefused) {
  const Bytes whole = TwoSectionExample();
  // Each length below 200 is tried, which covers the 48 header bytes, the tables up to 88 and the
  // start of the voice data. Beyond that steps of 97 keep the test short.
  for (std::size_t size = 0; size < whole.size(); size += (size < 200 ? 1 : 97)) {
    CompiledSection section;
    std::string error;
    EXPECT_FALSE(ParseCompiledSection(std::span(whole.data(), size), 0x600, section, error))
        << size << " bytes";
  }
}

// A silence's length is only a number: one too long to hold in memory is refused when decoded.
TEST(HostileSection, OverlongSilenceIsNotDecoded) {
  // The count needs the 4-byte width, as 0xFFFFFFF0 does not fit in 24 bits. Parsing must still
  // succeed, since a silence needs no voice data; the refusal is left to DecodeEntry.
  SectionLayout layout;
  layout.address_width = 4;
  layout.sections = {{0, {{VoiceKind::kSilence, false, 125, 0, 0xFFFFFFF0u}}}};
  const CompiledSection section = ParseOk(chipdecode_testing::SectionBytes(layout));
  std::vector<std::uint8_t> samples;
  std::string error;
  EXPECT_FALSE(DecodeEntry(section, section.sections[0].entries[0], samples, error));
  EXPECT_NE(error.find("longer than"), std::string::npos) << error;
}

}  // namespace
}  // namespace chipdecode
