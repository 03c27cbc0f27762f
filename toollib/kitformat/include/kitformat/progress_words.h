// The words of a tool's progress channel besides its "DONE/TOTAL" counts: one note a line, a
// word, a blank and its text. voxwriter and Update write them; the workbench reads them.
//   "chip TEXT"      voxwriter: the chip the run works (its device name, "none": empty socket)
//   "result TEXT"    voxwriter: "passed", "failed", "already programmed" (verified, not
//                    written), "completed" (a cut-off chip finished and verified);
//                    Update: "updated", "not updated", "failed"
//   "reason TEXT"    voxwriter: why the run failed
//   "socket TEXT"    voxwriter Auto: "empty" or "seated", when the box's socket changes
//   "exit N"         voxwriter Auto: the exit code a Program run of the chip just worked gives
//   "box SERIAL"     Update, voxwriter: the box it works
//   "firmware MM.mm" Update, voxwriter: the release the box's application reported
//   "detection XX"   voxwriter: the detection byte the chip answered with (hex)
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kitformat {

inline constexpr char kNoteChip[] = "chip";
inline constexpr char kNoteResult[] = "result";
inline constexpr char kNoteReason[] = "reason";
inline constexpr char kNoteSocket[] = "socket";
inline constexpr char kNoteExit[] = "exit";
inline constexpr char kNoteBox[] = "box";
inline constexpr char kNoteFirmware[] = "firmware";
inline constexpr char kNoteDetection[] = "detection";

inline constexpr char kResultPassed[] = "passed";
inline constexpr char kResultFailed[] = "failed";
inline constexpr char kResultAlreadyProgrammed[] = "already programmed";
inline constexpr char kResultCompleted[] = "completed";
inline constexpr char kSocketEmpty[] = "empty";
inline constexpr char kSocketSeated[] = "seated";
inline constexpr char kResultUpdated[] = "updated";
inline constexpr char kResultNotUpdated[] = "not updated";

// The channel line of a note, newline included; line breaks inside `text` become blanks, so a
// note is always one line.
std::string NoteLine(std::string_view word, std::string_view text);

// The text of `line` when it is a note of `word` (the word, a blank, at least one character).
std::optional<std::string> NoteText(std::string_view line, std::string_view word);

}  // namespace kitformat
