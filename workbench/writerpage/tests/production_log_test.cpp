// The production log's lines and file, and reading voxwriter's box listing: no Qt, no tools.
#include "writerpage/production_log.h"

#include <gtest/gtest.h>

#include "testing/test_support.h"
#include "writerpage/writer_boxes.h"

namespace workbench {
namespace {

using testing::ScopedEnvironment;

// Catches a field that breaks the column count in a spreadsheet: commas and quotes in a path
// or a failure reason.
TEST(ProductionLog, FieldsAreQuotedOnlyWhenTheyMustBe) {
  const struct {
    std::string field;
    std::string written;
  } cases[] = {
      {"", ""},
      {"BOX-A", "BOX-A"},
      {"/home/me/voice 1.dat", "/home/me/voice 1.dat"},
      {"a,b.dat", "\"a,b.dat\""},
      {"say \"hi\".dat", "\"say \"\"hi\"\".dat\""},
      {"line\nbreak", "\"line\nbreak\""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CsvField(c.field), c.written) << c.field;
}

TEST(ProductionLog, LineHasTheUtcTimeAndAllSevenFields) {
  ProductionRecord record;
  record.time = std::chrono::system_clock::from_time_t(1797433547);  // 2026-12-16 15:05:47 UTC
  record.box_serial = "BOX-C";
  record.dat_file = "/data/toys, 2026/owl.dat";
  record.checksum = "1A2B";
  record.chip = "eVOX10";
  record.operation = "Program";
  record.result = "Failed";
  EXPECT_EQ(ProductionLogLine(record),
            "2026-12-16T15:05:47Z,BOX-C,\"/data/toys, 2026/owl.dat\",1A2B,eVOX10,Program,Failed");
}

// The header comes once, on a new (or empty) file; later lines are appended below it.
TEST(ProductionLog, HeaderOnlyWhenTheFileIsNew) {
  testing::ScratchFolder folder;
  const std::string path = folder.File("deep/er/production.csv");
  ProductionRecord record;
  record.operation = "Verify";
  record.result = "Passed";
  ASSERT_TRUE(AppendProductionRecord(path, record));
  record.result = "Failed";
  ASSERT_TRUE(AppendProductionRecord(path, record));
  const std::string text = testing::ReadText(path);
  EXPECT_EQ(text.find(std::string(kProductionLogHeader) + "\n"), 0u) << text;
  EXPECT_EQ(text.find(kProductionLogHeader, 1), std::string::npos) << text;
  EXPECT_NE(text.find(",,,,Verify,Passed\n"), std::string::npos) << text;
  EXPECT_NE(text.find(",,,,Verify,Failed\n"), std::string::npos) << text;

  testing::WriteText(folder.File("empty.csv"), "");
  ASSERT_TRUE(AppendProductionRecord(folder.File("empty.csv"), record));
  EXPECT_EQ(testing::ReadText(folder.File("empty.csv")).find(kProductionLogHeader), 0u);
  // A folder where the file should be: refused, nothing thrown.
  EXPECT_FALSE(AppendProductionRecord(folder.File("deep"), record));
  EXPECT_FALSE(AppendProductionRecord("", record));
}

TEST(ProductionLog, PathFollowsXdgDataHomeOrFallsBackToHome) {
  const ScopedEnvironment home("HOME", "/home/maker");
  {
    const ScopedEnvironment data("XDG_DATA_HOME", "/srv/data");
    EXPECT_EQ(ProductionLogPath(), "/srv/data/velmora-kit/production.csv");
  }
  for (const char* ignored : {static_cast<const char*>(nullptr), "", "relative/data"}) {
    const ScopedEnvironment data("XDG_DATA_HOME", ignored);
    EXPECT_EQ(ProductionLogPath(), "/home/maker/.local/share/velmora-kit/production.csv")
        << (ignored ? ignored : "(unset)");
  }
}

// Every shape the listing has, and lines that are not box lines or are cut short.
TEST(BoxListing, ReadsEachShapeAndSkipsTheRest) {
  const std::vector<BoxListingEntry> entries = ParseBoxListing(
      "Box BOX-A  firmware 01.10  chip 8C _Nzz34112\n"
      "Box BOX-B  firmware 01.10  chip none\r\n"
      "Box BOX-C  boot code 81.00  chip not asked\n"
      "Box BOX-D  cannot be opened\n"
      "No writer box attached.\n"
      "Box \n"
      "Box   firmware\n"
      "Box BOX-E");
  ASSERT_EQ(entries.size(), 4u);
  const struct {
    std::string serial, firmware, chip, remark;
  } expected[] = {
      {"BOX-A", "01.10", "8C _Nzz34112", ""},
      {"BOX-B", "01.10", "none", ""},
      {"BOX-C", "boot code 81.00", "not asked", ""},
      {"BOX-D", "", "", "cannot be opened"},
  };
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].serial, expected[i].serial) << i;
    EXPECT_EQ(entries[i].firmware, expected[i].firmware) << i;
    EXPECT_EQ(entries[i].chip, expected[i].chip) << i;
    EXPECT_EQ(entries[i].remark, expected[i].remark) << i;
  }
  EXPECT_TRUE(ParseBoxListing("").empty());
  EXPECT_TRUE(ParseBoxListing(std::string(100000, '\0')).empty());
}

}  // namespace
}  // namespace workbench
