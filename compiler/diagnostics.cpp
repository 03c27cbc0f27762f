/*
 * Turns result codes into console messages and counts the errors. report_error looks the code up
 * in a table that also says in which pass a message may appear, fills in the name and prints one
 * line. The Diagnostics object carries the console, the current pass and the error count between
 * calls, so the pass must be set before errors are reported.
 */
#include "diagnostics.h"

#include <array>
#include <cstdarg>
#include <string>

namespace qv7 {
namespace {

struct MessageRow {
  const char* text;
  bool in_pass1;
  bool in_pass2;
};

// Indexed by -code for the codes -22..-2; a null text marks a code without a message.
constexpr std::array<MessageRow, 23> kMessages = {{
    {nullptr, false, false},                                   // 0
    {nullptr, false, false},                                   // -1
    {"Syntax Error", true, false},                             // -2
    {"Const <%s> Redefined", true, false},                     // -3
    {"Const <%s> Undefined", true, false},                     // -4
    {"Malloc Error", true, true},                              // -5
    {"voice Redefined", true, false},                          // -6
    {nullptr, false, false},                                   // -7
    {"file <%s> open error ", true, true},                     // -8
    {"Invalid Sector number ", true, false},                   // -9
    {"Only \"yes\" or \"no\" is valid option ", true, false},  // -10
    {"Invalid number input ", true, false},                    // -11
    {"Invalid or un-supported wave file", false, true},        // -12
    {"Fatel Write Operation", true, true},                     // -13
    {"Fatel Read  Operation", true, true},                     // -14
    {"Group <%s> Undefined", true, true},                      // -15
    {"Need cmd line parameter input", true, true},             // -16
    {"Unknow CPU Type", true, true},                           // -17
    {"Invalid GrpAdr", true, true},                            // -18
    {"Invalid Encoder bits", true, true},                      // -19
    {"Invalid Encoder Algorithm", true, true},                 // -20
    {"Invalid Encoder Parameter", true, true},                 // -21
    {"Invalid Search (0 to 1024 states)", true, true},         // -22
}};

// Fills the first "%s" of a message with `text`; the messages hold at most one.
std::string CompleteMessage(std::string_view message, std::string_view text) {
  std::string completed(message);
  // Plain text replacement, not a format call, so a percent sign inside the inserted name is
  // printed as it stands.
  if (auto at = completed.find("%s"); at != std::string::npos)
    completed.replace(at, 2, text);
  return completed;
}

}  // namespace

void PrintLine(Diagnostics& diagnostics, std::string_view text) {
  // Written by length, because a string view need not end in a zero byte.
  std::fwrite(text.data(), 1, text.size(), diagnostics.console);
  std::fputc('\n', diagnostics.console);
}

// Formats like printf and adds no line feed; the error count stays as it is.
void WriteText(Diagnostics& diagnostics, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(diagnostics.console, format, arguments);
  va_end(arguments);
}

void report_error(Diagnostics& diagnostics, int code, int line, std::string_view text) {
  if (code == kOk)
    return;
  // An information line is printed as given, without the error frame, and does not count as an
  // error.
  if (code == kInfoLine) {
    PrintLine(diagnostics, text);
    return;
  }
  // The range is tested before the table is indexed. Code -4 reads row 4, while -7 is in range but
  // has no text and so counts as an internal error, as does -23.
  bool has_row = code <= -2 && code >= -22 && kMessages[-code].text != nullptr;
  if (!has_row) {
    PrintLine(diagnostics, "Internal Error !! What happens?");
    ++diagnostics.error_count;
    return;
  }
  const MessageRow& row = kMessages[-code];
  // Any pass other than 1 uses the second column. A message held back is not counted either: code
  // -3 in pass 2 prints nothing and leaves error_count alone.
  if (!(diagnostics.pass == 1 ? row.in_pass1 : row.in_pass2))
    return;
  ++diagnostics.error_count;
  std::string framed =
      "*Error Line" + std::to_string(line) + ": " + CompleteMessage(row.text, text) + ".";
  PrintLine(diagnostics, framed);
}

}  // namespace qv7
