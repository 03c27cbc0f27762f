// Where the page keeps the production log, reading voxwriter's box listing and what a run
// told: no Qt, no tools.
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

TEST(ProductionLog, FolderFollowsXdgDataHomeOrFallsBackToHomeWithAFileAMonth) {
  const ScopedEnvironment home("HOME", "/home/maker");
  {
    const ScopedEnvironment data("XDG_DATA_HOME", "/srv/data");
    EXPECT_EQ(ProductionLogFolder(), "/srv/data/velmora-kit");
  }
  for (const char* ignored : {static_cast<const char*>(nullptr), "", "relative/data"}) {
    const ScopedEnvironment data("XDG_DATA_HOME", ignored);
    EXPECT_EQ(ProductionLogFolder(), "/home/maker/.local/share/velmora-kit")
        << (ignored ? ignored : "(unset)");
  }
  const auto now = std::chrono::system_clock::now();
  EXPECT_EQ(MonthlyLogPath("/srv/data/velmora-kit", now),
            "/srv/data/velmora-kit/" + prodlog::MonthlyLogName(now));
  EXPECT_EQ(MonthlyLogPath("", now), "");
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
  const WriterRunNotes told = ParseWriterRunNotes(
      {"box BOX-C", "firmware 01.10", "chip eVOX21", "detection 0B", "result already programmed",
       "noise", "reason", "reason The chip is not blank."});
  EXPECT_EQ(told.box, "BOX-C");
  EXPECT_EQ(told.firmware, "01.10");
  EXPECT_EQ(told.detection, "0B");
  EXPECT_EQ(told.chip, "eVOX21");
  EXPECT_EQ(told.result, "already programmed");
  EXPECT_EQ(told.reason, "The chip is not blank.");
  const struct {
    WriterRunEnding ending;
    std::string outcome, reason;
  } cases[] = {
      {{0, false, "", {"eVOX21", "passed", "", "", "", ""}}, "passed", ""},
      {{0, false, "", {"eVOX21", "already programmed", "", "", "", ""}}, "already programmed", ""},
      {{0, false, "", {"eVOX21", "completed", "", "", "", ""}}, "completed", ""},
      {{-6, false, "", {"eVOX21", "failed", "Verify found 3 bytes", "", "", ""}},
       "failed",
       "Verify found 3 bytes"},
      {{-7, false, "", {"none", "", "No chip answers in the socket.", "", "", ""}},
       "empty socket",
       "No chip answers in the socket."},
      {{-7, false, "", {"eVOX21", "", "The image is for [eVOX10].", "", "", ""}},
       "wrong chip",
       "The image is for [eVOX10]."},
      {{98, true, "voxwriter did not end within 67 s and was stopped.", {}},
       "failed",
       "voxwriter did not end within 67 s and was stopped."},
      {{97, false, "", {}}, "failed", "voxwriter could not be started."},
      {{-4, false, "", {}}, "no box", "No writer box could be opened."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OutcomeWord(c.ending), c.outcome) << c.ending.result;
    EXPECT_EQ(FailureReason(c.ending), c.reason) << c.ending.result;
  }
}

}  // namespace
}  // namespace workbench
