/*
 * Checks that a note reads back as written, stays on one line and is matched by its exact word.
 */
#include "kitformat/progress_words.h"

#include <gtest/gtest.h>

namespace kitformat {
namespace {

TEST(ProgressNotes, ALineReadsBackAsItsText) {
  const std::string line = NoteLine(kNoteReason, "The socket is empty.");
  EXPECT_EQ(line, "reason The socket is empty.\n");
  // NoteText does not strip the line end, so the test cuts it off.
  EXPECT_EQ(NoteText(line.substr(0, line.size() - 1), kNoteReason), "The socket is empty.");
}

TEST(ProgressNotes, ALineBreakInTheTextCannotStartAnotherNote) {
  // The closing \r also becomes a blank, hence the space before the newline.
  EXPECT_EQ(NoteLine(kNoteReason, "one\nresult passed\r"), "reason one result passed \n");
}

TEST(ProgressNotes, OnlyTheWordFollowedByABlankAndTextIsANote) {
  struct Case {
    const char* line;
    bool is_chip_note;
  };
  const Case cases[] = {
      {"chip eVOX21", true},   {"chip ", false},      {"chip", false},
      {"chips eVOX21", false}, {"chipeVOX21", false}, {"100/200", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NoteText(c.line, kNoteChip).has_value(), c.is_chip_note) << c.line;
}

}  // namespace
}  // namespace kitformat
