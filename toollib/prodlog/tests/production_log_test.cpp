// The production log's lines and files, and the day's counts read back from them.
#include "prodlog/production_log.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "small_disk.h"

namespace prodlog {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::system_clock;

class ProductionLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "production_log_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string File(const std::string& name) const { return (folder_ / name).string(); }
  static void Put(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static ProductionRecord Program(const std::string& result, Clock::time_point time) {
    ProductionRecord record;
    record.time = time;
    record.operation = "Program";
    record.result = result;
    return record;
  }

  fs::path folder_;
};

// Catches a field that breaks the column count in a spreadsheet: commas and quotes in a path
// or a failure reason.
TEST_F(ProductionLogTest, FieldsAreQuotedOnlyWhenTheyMustBe) {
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

// Every field of a chip's line in its column, the start to the millisecond.
TEST_F(ProductionLogTest, LineHoldsTheStationBoxChipAndMilliseconds) {
  ProductionRecord record;
  // 2026-12-16 15:05:47.042 UTC
  record.time = Clock::from_time_t(1797433547) + std::chrono::milliseconds(42);
  record.duration_ms = 4217;
  record.kit_version = "1.0.0";
  record.host = "bench-3";
  record.operator_name = "maker";
  record.box_serial = "BOX-C";
  record.box_firmware = "01.10";
  record.chip = "eVOX21";
  record.detection_byte = "0B";
  record.dat_device = "eVOX10";
  record.checksum = "1A2B";
  record.operation = "Program";
  record.result = "wrong chip";
  record.reason = "The image is for [eVOX10], the socket holds [eVOX21].";
  record.dat_file = "/data/toys, 2026/owl.dat";
  EXPECT_EQ(ProductionLogLine(record),
            "2026-12-16T15:05:47.042Z,4217,1.0.0,bench-3,maker,BOX-C,01.10,eVOX21,0B,eVOX10,1A2B,"
            "Program,wrong chip,\"The image is for [eVOX10], the socket holds [eVOX21].\","
            "\"/data/toys, 2026/owl.dat\"");
  EXPECT_EQ(IsoTime(Clock::from_time_t(0) - std::chrono::milliseconds(1)),
            "1969-12-31T23:59:59.999Z");
}

// Catches a reader that splits quoted commas, quotes or line breaks into fields of their own.
TEST_F(ProductionLogTest, RowsReadBackWhatTheLinesHold) {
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

// One file a month, named for the local month.
TEST_F(ProductionLogTest, MonthlyFileIsNamedForTheLocalMonth) {
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_EQ(MonthlyLogName(Clock::from_time_t(1798761599)), "production-2026-12.csv");
  EXPECT_EQ(MonthlyLogName(Clock::from_time_t(1798761600)), "production-2027-01.csv");
  unsetenv("TZ");
  tzset();
}

// The day's counts are of chips, by result: a re-program, another function, another day and a
// line of another shape count nothing as a chip; no box and an empty socket stand apart.
TEST_F(ProductionLogTest, DayCountsAreReadBackByResult) {
  const std::string path = File("production.csv");
  const auto now = Clock::now();
  const auto yesterday = now - std::chrono::hours(48);
  const struct {
    Clock::time_point time;
    std::string function, result;
  } lines[] = {
      {yesterday, "Program", "passed"},
      {now, "Program", "passed"},
      {now, "Program", "passed"},
      {now, "Program", "completed"},
      {now, "Program", "failed"},
      {now, "Program", "wrong chip"},
      {now, "Program", "no box"},
      {now, "Program", "empty socket"},
      {now, "Program", "already programmed"},
      {now, "Verify", "passed"},
  };
  for (const auto& l : lines) {
    ProductionRecord record = Program(l.result, l.time);
    record.operation = l.function;
    ASSERT_EQ("", AppendProductionRecord(path, record));
  }
  Put(path, Read(path) + "garbage,line\n\"unclosed\n");
  ChipCounts expected;
  expected.passed = 2;
  expected.completed = 1;
  expected.failed = 2;
  expected.same_image = 1;
  expected.no_chip = 2;
  EXPECT_EQ(CountProgramsOfDay(path, now), expected);
  EXPECT_EQ(CountProgramsOfDay(path, now).Programmed(), 3);
  EXPECT_EQ(CountProgramsOfDay(File("missing.csv"), now), ChipCounts{});
}

// A year of lines (a million, past the 64 MB that once stopped the reader): today's lines at its
// end are all counted, and lines pieced across the reader's chunks are read whole.
TEST_F(ProductionLogTest, YearOfLinesCountsTodayWhole) {
  const std::string path = File("production.csv");
  const auto now = Clock::now();
  const auto year_ago = now - std::chrono::hours(24 * 365);
  constexpr int kLines = 1000000;
  constexpr int kToday = 3000;
  {
    std::ofstream out(path, std::ios::binary);
    out << kProductionLogHeader << '\n';
    ProductionRecord record = Program("passed", year_ago);
    record.dat_file = "/data/production/" + std::string(60, 'v') + ".dat";
    for (int i = 0; i < kLines; ++i) {
      const bool today = i >= kLines - kToday;
      record.time = today ? now - std::chrono::milliseconds(kLines - i)
                          : year_ago + std::chrono::seconds(i * 31);
      record.result = today && i % 3 == 0 ? "failed" : "passed";
      out << ProductionLogLine(record) << '\n';
    }
  }
  ASSERT_GT(fs::file_size(path), 64u * 1024 * 1024);
  const ChipCounts counts = CountProgramsOfDay(path, now);
  EXPECT_EQ(counts.passed + counts.failed, kToday);
  EXPECT_EQ(counts.failed, kToday / 3);
}

// A log of the older layout is kept as it was beside the new one, never mixed with new lines.
TEST_F(ProductionLogTest, OlderLayoutIsMovedAsideWhole) {
  const std::string path = File("production.csv");
  const std::string older =
      "start time,duration ms,box serial,chip in socket,DAT device,checksum,function,result,"
      "reason,DAT file\n2026-12-01T10:00:00Z,10,,,eVOX10,1A2B,Program,passed,,a.dat\n";
  Put(path, older);
  EXPECT_EQ(CountProgramsOfDay(path, Clock::now()), ChipCounts{});
  ASSERT_EQ("", AppendProductionRecord(path, Program("passed", Clock::now())));
  EXPECT_EQ(Read(path + ".old"), older);
  EXPECT_EQ(Read(path).find(std::string(kProductionLogHeader) + "\n"), 0u);
  Put(path, older);
  ASSERT_EQ("", AppendProductionRecord(path, Program("passed", Clock::now())));
  EXPECT_EQ(Read(path + ".old.2"), older);
}

// The header comes once, on a new (or empty) file; later lines are appended below it.
TEST_F(ProductionLogTest, HeaderOnlyWhenTheFileIsNew) {
  const std::string path = File("deep/er/production.csv");
  ProductionRecord record = Program("passed", Clock::now());
  ASSERT_EQ("", AppendProductionRecord(path, record));
  record.result = "failed";
  ASSERT_EQ("", AppendProductionRecord(path, record));
  const std::string text = Read(path);
  EXPECT_EQ(text.find(std::string(kProductionLogHeader) + "\n"), 0u) << text;
  EXPECT_EQ(text.find(kProductionLogHeader, 1), std::string::npos) << text;
  EXPECT_NE(text.find(",Program,passed,,\n"), std::string::npos) << text;
  EXPECT_NE(text.find(",Program,failed,,\n"), std::string::npos) << text;

  Put(File("empty.csv"), "");
  ASSERT_EQ("", AppendProductionRecord(File("empty.csv"), record));
  EXPECT_EQ(Read(File("empty.csv")).find(kProductionLogHeader), 0u);
  // A folder where the file should be: refused, nothing thrown.
  EXPECT_NE("", AppendProductionRecord(File("deep"), record));
  EXPECT_NE("", AppendProductionRecord("", record));
}

// Catches a log written through a link another user planted at its name: neither an existing
// target nor a dangling one is touched, and the append says why it refused.
TEST_F(ProductionLogTest, LinksAtTheLogAreRefusedAndTheirTargetsUntouched) {
  Put(File("shadow"), std::string(kProductionLogHeader) + "\n");
  fs::create_symlink(File("shadow"), File("existing.csv"));
  fs::create_symlink(File("created-by-root"), File("production.csv"));
  const ProductionRecord record = Program("passed", Clock::now());
  for (const char* name : {"existing.csv", "production.csv"})
    EXPECT_EQ(AppendProductionRecord(File(name), record),
              "cannot write " + File(name) + ": it is a symbolic link, which is not followed");
  EXPECT_EQ(Read(File("shadow")), std::string(kProductionLogHeader) + "\n");
  EXPECT_FALSE(fs::exists(File("created-by-root")));
  EXPECT_EQ(CountProgramsOfDay(File("existing.csv"), Clock::now()), ChipCounts{});
}

// Catches a DAT name that makes a second row or a shell line in the log: its quote, line
// breaks and terminal escape stay inside one field of one line, escaped.
TEST_F(ProductionLogTest, HostileNamesStayInOneEscapedField) {
  const std::string path = File("production.csv");
  ProductionRecord record = Program("passed", Clock::now());
  record.box_serial = "BOX\x1b]0;owned\x07";
  record.dat_file = "/tmp/a\"\r\nrm -rf ~ #\x1b[2J.dat";
  ASSERT_EQ("", AppendProductionRecord(path, record));
  ASSERT_EQ("", AppendProductionRecord(path, record));
  const std::string text = Read(path);
  EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
  EXPECT_EQ(text.find('\r'), std::string::npos) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3) << text;
  const auto rows = CsvRows(text);
  ASSERT_EQ(rows.size(), 3u);
  ASSERT_EQ(rows[1].size(), 15u);
  EXPECT_EQ(rows[1][5], "BOX\\x1B]0;owned\\x07");
  EXPECT_EQ(rows[1][14], "/tmp/a\"\\x0D\\x0Arm -rf ~ #\\x1B[2J.dat");
  EXPECT_EQ(CountProgramsOfDay(path, record.time).passed, 2);
  EXPECT_EQ(rows[2], rows[1]);
}

// Catches a row cut by a full disk with the next one glued onto it (dropped from the day's
// count): every append that says it wrote its row is counted, and nothing else is.
TEST_F(ProductionLogTest, FullDiskLosesNoRowThatWasReportedWritten) {
  toolio_testing::SmallDisk disk(64 << 10);
  if (!disk.Mounted())
    GTEST_SKIP() << disk.SkipReason();
  const std::string path = disk.File("production.csv");
  disk.Fill(6 << 10);
  ProductionRecord record = Program("passed", Clock::now());
  record.dat_file = "/data/" + std::string(400, 'v') + ".dat";
  int written = 0;
  int refused = 0;
  for (int n = 0; n < 60; ++n)
    ++(AppendProductionRecord(path, record).empty() ? written : refused);
  ASSERT_GT(refused, 0);
  fs::remove(disk.File("filler"));
  ASSERT_EQ("", AppendProductionRecord(path, record));
  EXPECT_EQ(CountProgramsOfDay(path, record.time).passed, written + 1);
  for (const auto& row : CsvRows(Read(path)))
    EXPECT_EQ(row.size(), 15u);
}

}  // namespace
}  // namespace prodlog
