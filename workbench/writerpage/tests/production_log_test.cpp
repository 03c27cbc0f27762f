// The production log's lines and file, and reading voxwriter's box listing: no Qt, no tools.
#include "writerpage/production_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "small_disk.h"
#include "testing/test_support.h"
#include "writerpage/writer_page_logic.h"
#include "writerpage/writer_run_notes.h"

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

TEST(ProductionLog, LineHasTheUtcStartDurationAndAllTenFields) {
  ProductionRecord record;
  record.time = std::chrono::system_clock::from_time_t(1797433547);  // 2026-12-16 15:05:47 UTC
  record.duration_ms = 4217;
  record.box_serial = "BOX-C";
  record.chip = "eVOX21";
  record.dat_device = "eVOX10";
  record.checksum = "1A2B";
  record.operation = "Program";
  record.result = "failed";
  record.reason = "The image is for [eVOX10], the socket holds [eVOX21].";
  record.dat_file = "/data/toys, 2026/owl.dat";
  const std::string line = ProductionLogLine(record);
  EXPECT_EQ(line,
            "2026-12-16T15:05:47Z,4217,BOX-C,eVOX21,eVOX10,1A2B,Program,failed,\"The image is for "
            "[eVOX10], the socket holds [eVOX21].\",\"/data/toys, 2026/owl.dat\"");
}

// Catches a reader that splits quoted commas, quotes or line breaks into fields of their own.
TEST(ProductionLog, RowsReadBackWhatTheLinesHold) {
  const std::vector<std::string> fields = {"a,b", "say \"hi\"", "two\nlines", "", "plain"};
  std::string line;
  for (const std::string& field : fields)
    line += (line.empty() ? "" : ",") + CsvField(field);
  const auto rows = CsvRows(line + "\r\n" + line + "\n");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], fields);
  EXPECT_EQ(rows[1], fields);
  EXPECT_TRUE(CsvRows("").empty());
  EXPECT_EQ(CsvRows("\"open to the end").size(), 1u);
}

// The day's counts: Program lines of today, passed and failed; a re-program, another function,
// another day and a line of another shape count nothing.
TEST(ProductionLog, DayCountsAreReadBackFromTheLog) {
  testing::ScratchFolder folder;
  const std::string path = folder.File("production.csv");
  const auto now = std::chrono::system_clock::now();
  const auto yesterday = now - std::chrono::hours(48);
  const struct {
    std::chrono::system_clock::time_point time;
    std::string function, result;
  } lines[] = {
      {now, "Program", "passed"}, {now, "Program", "passed"},
      {now, "Program", "failed"}, {now, "Program", "already programmed"},
      {now, "Verify", "passed"},  {yesterday, "Program", "passed"},
  };
  for (const auto& l : lines) {
    ProductionRecord record;
    record.time = l.time;
    record.operation = l.function;
    record.result = l.result;
    ASSERT_EQ("", AppendProductionRecord(path, record));
  }
  testing::WriteText(path, testing::ReadText(path) + "garbage,line\n\"unclosed\n");
  const ProgramCounts counts = CountProgramsOfDay(path, now);
  EXPECT_EQ(counts.passed, 2);
  EXPECT_EQ(counts.failed, 1);
  EXPECT_EQ(CountProgramsOfDay(folder.File("missing.csv"), now).passed, 0);
}

// A log of the older layout is kept as it was beside the new one, never mixed with new lines.
TEST(ProductionLog, OlderLayoutIsMovedAsideWhole) {
  testing::ScratchFolder folder;
  const std::string path = folder.File("production.csv");
  const std::string older =
      "time,box serial,DAT file,checksum,chip,operation,result\n2026-12-01T10:00:00Z,,a.dat,"
      "1A2B,eVOX10,Program,Passed\n";
  testing::WriteText(path, older);
  ProductionRecord record;
  record.operation = "Program";
  record.result = "passed";
  ASSERT_EQ("", AppendProductionRecord(path, record));
  EXPECT_EQ(testing::ReadText(path + ".old"), older);
  EXPECT_EQ(testing::ReadText(path).find(std::string(kProductionLogHeader) + "\n"), 0u);
  testing::WriteText(path, older);
  ASSERT_EQ("", AppendProductionRecord(path, record));
  EXPECT_EQ(testing::ReadText(path + ".old.2"), older);
}

// The header comes once, on a new (or empty) file; later lines are appended below it.
TEST(ProductionLog, HeaderOnlyWhenTheFileIsNew) {
  testing::ScratchFolder folder;
  const std::string path = folder.File("deep/er/production.csv");
  ProductionRecord record;
  record.operation = "Verify";
  record.result = "passed";
  ASSERT_EQ("", AppendProductionRecord(path, record));
  record.result = "failed";
  ASSERT_EQ("", AppendProductionRecord(path, record));
  const std::string text = testing::ReadText(path);
  EXPECT_EQ(text.find(std::string(kProductionLogHeader) + "\n"), 0u) << text;
  EXPECT_EQ(text.find(kProductionLogHeader, 1), std::string::npos) << text;
  EXPECT_NE(text.find(",0,,,,,Verify,passed,,\n"), std::string::npos) << text;
  EXPECT_NE(text.find(",0,,,,,Verify,failed,,\n"), std::string::npos) << text;

  testing::WriteText(folder.File("empty.csv"), "");
  ASSERT_EQ("", AppendProductionRecord(folder.File("empty.csv"), record));
  EXPECT_EQ(testing::ReadText(folder.File("empty.csv")).find(kProductionLogHeader), 0u);
  // A folder where the file should be: refused, nothing thrown.
  EXPECT_NE("", AppendProductionRecord(folder.File("deep"), record));
  EXPECT_NE("", AppendProductionRecord("", record));
}

// Catches a log written through a link another user planted at its name: neither an existing
// target nor a dangling one is touched, and the append says why it refused.
TEST(ProductionLog, LinksAtTheLogAreRefusedAndTheirTargetsUntouched) {
  testing::ScratchFolder folder;
  testing::WriteText(folder.File("shadow"), "root only\n");
  std::filesystem::create_symlink(folder.File("shadow"), folder.File("existing.csv"));
  std::filesystem::create_symlink(folder.File("created-by-root"), folder.File("production.csv"));
  ProductionRecord record;
  record.operation = "Program";
  record.result = "passed";
  for (const char* name : {"existing.csv", "production.csv"})
    EXPECT_EQ(
        AppendProductionRecord(folder.File(name), record),
        "cannot write " + folder.File(name) + ": it is a symbolic link, which is not followed");
  EXPECT_EQ(testing::ReadText(folder.File("shadow")), "root only\n");
  EXPECT_FALSE(std::filesystem::exists(folder.File("created-by-root")));
  EXPECT_EQ(
      CountProgramsOfDay(folder.File("existing.csv"), std::chrono::system_clock::now()).passed, 0);
}

// Catches a DAT name that makes a second row or a shell line in the log: its quote, line
// breaks and terminal escape stay inside one field of one line, escaped.
TEST(ProductionLog, HostileNamesStayInOneEscapedField) {
  testing::ScratchFolder folder;
  const std::string path = folder.File("production.csv");
  ProductionRecord record;
  record.operation = "Program";
  record.result = "passed";
  record.box_serial = "BOX\x1b]0;owned\x07";
  record.dat_file = "/tmp/a\"\r\nrm -rf ~ #\x1b[2J.dat";
  ASSERT_EQ("", AppendProductionRecord(path, record));
  ASSERT_EQ("", AppendProductionRecord(path, record));
  const std::string text = testing::ReadText(path);
  EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
  EXPECT_EQ(text.find('\r'), std::string::npos) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3) << text;
  const auto rows = CsvRows(text);
  ASSERT_EQ(rows.size(), 3u);
  ASSERT_EQ(rows[1].size(), 10u);
  EXPECT_EQ(rows[1][2], "BOX\\x1B]0;owned\\x07");
  EXPECT_EQ(rows[1][9], "/tmp/a\"\\x0D\\x0Arm -rf ~ #\\x1B[2J.dat");
  EXPECT_EQ(CountProgramsOfDay(path, record.time).passed, 2);
  EXPECT_EQ(rows[2], rows[1]);
}

// Catches a row cut by a full disk with the next one glued onto it (dropped from the day's
// count): every append that says it wrote its row is counted, and nothing else is.
TEST(ProductionLog, FullDiskLosesNoRowThatWasReportedWritten) {
  toolio_testing::SmallDisk disk(64 << 10);
  if (!disk.Mounted())
    GTEST_SKIP() << "mounting a small disk is not permitted here";
  const std::string path = disk.File("production.csv");
  disk.Fill(6 << 10);
  ProductionRecord record;
  record.time = std::chrono::system_clock::now();
  record.operation = "Program";
  record.result = "passed";
  record.dat_file = "/data/" + std::string(400, 'v') + ".dat";
  int written = 0;
  int refused = 0;
  for (int n = 0; n < 60; ++n)
    ++(AppendProductionRecord(path, record).empty() ? written : refused);
  ASSERT_GT(refused, 0);
  std::filesystem::remove(disk.File("filler"));
  ASSERT_EQ("", AppendProductionRecord(path, record));
  EXPECT_EQ(CountProgramsOfDay(path, record.time).passed, written + 1);
  for (const auto& row : CsvRows(testing::ReadText(path)))
    EXPECT_EQ(row.size(), 10u);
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

// The listing as voxwriter writes it, and output that is not such an array (cut short, another
// shape, junk): nothing but the boxes it names, with what it says of each.
TEST(BoxListing, ReadsTheJsonListingAndSkipsAnythingElse) {
  const std::vector<BoxDetails> boxes = ParseBoxListing(
      "[{\"serial\":\"BOX-A\",\"state\":\"ready\",\"firmware\":\"01.10\",\"chip\":"
      "\"eVOX341\",\"detection\":\"8C\",\"holder\":\"\"},7,"
      "{\"serial\":\"BOX-B\",\"state\":\"busy\",\"holder\":\"process 12\"}]\n");
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].serial, "BOX-A");
  EXPECT_EQ(boxes[0].firmware, "01.10");
  EXPECT_EQ(boxes[0].chip, "eVOX341");
  EXPECT_EQ(boxes[1].state, "busy");
  EXPECT_EQ(boxes[1].holder, "process 12");
  for (const std::string& other :
       {std::string(), std::string("[{\"serial\":\"BOX-A\""), std::string("{\"serial\":1}"),
        std::string("Box BOX-A  firmware 01.10  chip none\n"), std::string(100000, '\0')})
    EXPECT_TRUE(ParseBoxListing(other).empty()) << other.substr(0, 40);
}

// What the page and the log say of a run: the tool's own words first, else what the runner
// knows, else the exit code's meaning; a pass that wrote nothing is "already programmed".
TEST(WriterRunNotes, OutcomeAndReasonOfEachEnding) {
  const WriterRunNotes told =
      ParseWriterRunNotes({"chip eVOX21", "result already programmed", "noise", "reason",
                           "reason The chip is not blank."});
  EXPECT_EQ(told.chip, "eVOX21");
  EXPECT_EQ(told.result, "already programmed");
  EXPECT_EQ(told.reason, "The chip is not blank.");
  const struct {
    WriterRunEnding ending;
    std::string outcome, reason;
  } cases[] = {
      {{0, false, "", {"eVOX21", "passed", ""}}, "passed", ""},
      {{0, false, "", {"eVOX21", "already programmed", ""}}, "already programmed", ""},
      {{-6, false, "", {"eVOX21", "failed", "Verify found 3 bytes"}},
       "failed",
       "Verify found 3 bytes"},
      {{98, true, "voxwriter did not end within 67 s and was stopped.", {}},
       "failed",
       "voxwriter did not end within 67 s and was stopped."},
      {{97, false, "", {}}, "failed", "voxwriter could not be started."},
      {{-4, false, "", {}}, "failed", "No writer box could be opened."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OutcomeWord(c.ending), c.outcome) << c.ending.result;
    EXPECT_EQ(FailureReason(c.ending), c.reason) << c.ending.result;
  }
}

}  // namespace
}  // namespace workbench
