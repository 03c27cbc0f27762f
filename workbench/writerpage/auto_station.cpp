/*
 * Runs one tool process per writer box and turns what each reports into that box's row in the
 * session. Start numbers a session run and launches the commands; the runner's callbacks then find
 * their box by its index in boxes_, update its view and publish it through Show. The last run to
 * end empties boxes_, which is what makes Running() false.
 */
#include "writerpage/auto_station.h"

#include <charconv>
#include <optional>

#include "kitformat/progress_words.h"
#include "writerpage/writer_page_logic.h"

namespace workbench {
namespace {

constexpr char kWaiting[] = "Auto: waiting for a chip";
constexpr char kProgramming[] = "Auto: programming...";

// The whole text must be a number: "-6" gives -6, while "6x" or an empty text gives nothing, and
// Note then files the line with the chip's other notes.
std::optional<int32_t> ExitOf(const std::string& note) {
  const std::optional<std::string> text = kitformat::NoteText(note, kitformat::kNoteExit);
  int32_t code = 0;
  if (!text)
    return std::nullopt;
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), code);
  if (error != std::errc() || end != text->data() + text->size())
    return std::nullopt;
  return code;
}

}  // namespace

AutoStation::AutoStation(WriterSession& session, ToolRunner& runner, Hooks hooks)
    : session_(session), runner_(runner), hooks_(std::move(hooks)) {}

void AutoStation::Start(std::vector<AutoBox> boxes) {
  std::vector<std::string> serials;
  for (const AutoBox& box : boxes)
    serials.push_back(box.serial);
  run_ = session_.BeginRun(serials);
  boxes_.clear();
  for (const AutoBox& box : boxes) {
    Box entry;
    entry.serial = box.serial;
    entry.view.state = kWaiting;
    boxes_.push_back(std::move(entry));
  }
  // boxes_ is complete before the first run starts, because the callbacks index into it and use
  // references to its elements.
  for (size_t i = 0; i < boxes.size(); ++i) {
    Show(boxes_[i]);
    ToolRunHandlers handlers;
    handlers.note = [this, i](const std::string& note) { Note(i, note); };
    handlers.progress = [this, i](uint64_t done, uint64_t total) {
      Box& box = boxes_[i];
      box.view.progress = static_cast<int>(done * 100 / total);
      Show(box);
    };
    handlers.finished = [this, i](const ToolRunEnd& end) { Ended(i, end); };
    boxes_[i].id = runner_.Start(boxes[i].command, std::move(handlers));
  }
}

void AutoStation::Stop() {
  for (const Box& box : boxes_)
    if (!box.ended)
      runner_.Cancel(box.id);
}

void AutoStation::Show(Box& box) {
  // RowOf is dereferenced only after SetOutcome returned true; otherwise the hook is not called.
  if (session_.SetOutcome(run_, box.serial, box.view) && hooks_.row_changed)
    hooks_.row_changed(*session_.RowOf(box.serial));
}

void AutoStation::Note(size_t index, const std::string& note) {
  Box& box = boxes_[index];
  if (const auto socket = kitformat::NoteText(note, kitformat::kNoteSocket)) {
    // A change at the socket starts afresh, so one chip's notes and verdict never mix with the
    // next one's.
    box.chip_notes.clear();
    box.view = {};
    box.view.state = *socket == kitformat::kSocketSeated ? kProgramming : kWaiting;
    Show(box);
    return;
  }
  const std::optional<int32_t> code = ExitOf(note);
  if (!code) {
    box.chip_notes.push_back(note);
    return;
  }
  ToolRunEnd chip;
  chip.result = *code;
  chip.notes = std::move(box.chip_notes);
  box.chip_notes.clear();
  // BoxVerdict replaces the whole view, so state and reason must be set after it.
  box.view = BoxVerdict("Program", chip);
  box.view.state = "Auto: take the chip out";
  box.view.reason = FailureReason({chip.result, false, "", ParseWriterRunNotes(chip.notes)});
  Show(box);
  if (hooks_.chip_done)
    hooks_.chip_done(box.serial, chip);
}

void AutoStation::Ended(size_t index, const ToolRunEnd& end) {
  Box& box = boxes_[index];
  box.ended = true;
  box.view.state = "Auto stopped";
  if (!end.cancelled && end.result != 0)
    box.view.reason = FailureReason(
        {end.result, end.timed_out, end.time_out_text, ParseWriterRunNotes(end.notes)});
  Show(box);
  if (hooks_.box_ended)
    hooks_.box_ended(box.serial, end);
  for (const Box& other : boxes_)
    if (!other.ended)
      return;
  // Cleared before the hook, so Running() is already false inside `stopped`.
  boxes_.clear();
  if (hooks_.stopped)
    hooks_.stopped();
}

}  // namespace workbench
