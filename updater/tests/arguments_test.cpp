/*
 * Runs ParseArguments over a table of command lines and compares the result with the values in
 * each row. One parameterized test body serves the whole table, so a new command line needs only a
 * new row. The rows cover modes, letter case, the argument limit, the two leading options and the
 * errors. Rows that expect an error are checked only for the error code and the final wait.
 */
#include "arguments.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace updater {
namespace {

// One command line with its expected outcome. The last two members have defaults equal to those of
// Arguments, so rows without --box or --progress-fd can leave them out and still check that the
// fields stay untouched.
struct ArgumentCase {
  std::vector<std::string_view> words;
  bool version_mode;
  bool update_mode;
  bool wait_at_end;
  ArgumentError error;
  std::string_view box_serial = {};
  int progress_fd = -1;
};

// GoogleTest finds this overload by argument-dependent lookup and shows the words in failure
// messages. The quotes keep an empty word visible as "", while a row without words prints nothing.
void PrintTo(const ArgumentCase& c, std::ostream* out) {
  for (std::string_view word : c.words)
    *out << '"' << word << "\" ";
}

class ArgumentsTest : public ::testing::TestWithParam<ArgumentCase> {};

// Catches misread prefixes, case, the ignored third argument and errors that forget to wait.
TEST_P(ArgumentsTest, ReadsModesAndWaitFromFirstTwoArguments) {
  const ArgumentCase& c = GetParam();
  const Arguments arguments = ParseArguments(c.words);
  EXPECT_EQ(arguments.error, c.error);
  // Compared before the early return because an error must switch the wait back on: "non bogus"
  // expects true although "non" alone gives false.
  EXPECT_EQ(arguments.wait_at_end, c.wait_at_end);
  // After an error the other fields hold whatever was read up to it, so they are not compared. The
  // modes, serial number and descriptor in an error row are mere fillers: "ver upd" lists false
  // for both modes.
  if (c.error != ArgumentError::kNone)
    return;
  EXPECT_EQ(arguments.version_mode, c.version_mode);
  EXPECT_EQ(arguments.update_mode, c.update_mode);
  EXPECT_EQ(arguments.box_serial, c.box_serial);
  EXPECT_EQ(arguments.progress_fd, c.progress_fd);
}

// No name generator is given, so the cases are numbered by position from 0; a row inserted in the
// middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, ArgumentsTest,
    ::testing::Values(
        ArgumentCase{{}, false, false, true, ArgumentError::kNone},
        ArgumentCase{{"version", "nonwait"}, true, false, false, ArgumentError::kNone},
        ArgumentCase{{"UPDATE", "NonWait"}, false, true, false, ArgumentError::kNone},
        ArgumentCase{{"vErbose"}, true, false, true, ArgumentError::kNone},
        ArgumentCase{{"non"}, false, false, false, ArgumentError::kNone},
        // The third argument is not looked at.
        ArgumentCase{{"ver", "non", "bogus"}, true, false, false, ArgumentError::kNone},
        ArgumentCase{{"ver", "non", "x", "y"}, false, false, true, ArgumentError::kTooMany},
        ArgumentCase{{"non", "bogus"}, false, false, true, ArgumentError::kUnknown},
        ArgumentCase{{"ve"}, false, false, true, ArgumentError::kUnknown},
        ArgumentCase{{""}, false, false, true, ArgumentError::kUnknown},
        ArgumentCase{{"ver", "upd"}, false, false, true, ArgumentError::kVersionAndUpdate},
        // A leading --box pair is not one of the counted arguments.
        ArgumentCase{
            {"--box", "B7", "ver", "non", "x"}, true, false, false, ArgumentError::kNone, "B7"},
        ArgumentCase{
            {"--box", "B7", "ver", "non", "x", "y"}, false, false, true, ArgumentError::kTooMany},
        ArgumentCase{{"--box"}, false, false, true, ArgumentError::kMissingBoxSerial},
        ArgumentCase{{"--box", "", "ver"}, false, false, true, ArgumentError::kMissingBoxSerial},
        // Only in front: elsewhere it is an argument like any other.
        ArgumentCase{{"ver", "--box", "B7"}, false, false, true, ArgumentError::kUnknown},
        // --progress-fd N beside --box, in either order, not counted either.
        ArgumentCase{{"--progress-fd", "5", "--box", "B7", "upd", "non", "x"},
                     false,
                     true,
                     false,
                     ArgumentError::kNone,
                     "B7",
                     5},
        ArgumentCase{{"--box", "B7", "--progress-fd", "3", "ver"},
                     true,
                     false,
                     true,
                     ArgumentError::kNone,
                     "B7",
                     3},
        ArgumentCase{{"--progress-fd"}, false, false, true, ArgumentError::kBadProgressFd},
        ArgumentCase{
            {"--progress-fd", "x3", "ver"}, false, false, true, ArgumentError::kBadProgressFd},
        ArgumentCase{
            {"--progress-fd", "-2", "ver"}, false, false, true, ArgumentError::kBadProgressFd},
        ArgumentCase{{"--progress-fd", "99999999999", "ver"},
                     false,
                     false,
                     true,
                     ArgumentError::kBadProgressFd}));

}  // namespace
}  // namespace updater
