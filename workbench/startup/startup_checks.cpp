/*
 * Decides whether the main window may open, by comparing the installed files with a check list and
 * then asking the firmware updater about the writer. The file check runs to its end inside Run,
 * while each updater run ends in a callback that starts the next step, such as the offer, the
 * update or the next box. One set of members holds the running flag, the percentage and the box
 * details of the last run, so updater runs must follow one another and never overlap. A result
 * reaches the label before the caller is told.
 */
#include "startup/startup_checks.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>

#include "core/ini_file.h"
#include "core/message_catalogue.h"
#include "core/prompts.h"
#include "core/system_sound.h"
#include "kitfiles/file_sum.h"
#include "kitformat/progress_words.h"
#include "kitformat/tool_exit_codes.h"
#include "kitformat/voxwriter_command.h"
#include "toolrunner/tool_runner.h"

namespace workbench {

namespace {

// ShowDots steps through these with a modulus of 3, so the number of frames and that modulus must
// change together.
constexpr const char* kDotFrames[] = {"..", "...", "."};

// Pads to six digits: 255 becomes "0000FF". A value above 24 bits prints up to eight digits, which
// still fits the buffer.
std::string Hex6(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%06X", value);
  return text;
}

// A release name that stays a file name inside bin/.
bool IsPlainReleaseName(const std::string& release) {
  // An empty name passes here; FirmwareCheck turns it away before any updater run.
  return release.find('/') == std::string::npos && release.find('\\') == std::string::npos &&
         release.find("..") == std::string::npos;
}

}  // namespace

// Only a text of exactly three digits is rewritten: "110" gives "V0" + "1" + "." + "10". Anything
// else, empty text included, comes back unchanged.
std::string ReleaseText(const std::string& release) {
  if (release.size() != 3 || release.find_first_not_of("0123456789") != std::string::npos)
    return release;
  return "V0" + release.substr(0, 1) + "." + release.substr(1);
}

// The "V" is put in front of box_release here, so it must arrive without one, while the carried
// release gets its own from ReleaseText.
std::string FirmwareDifference(int32_t result, const std::string& release,
                               const std::string& box_release) {
  const std::string carried = ReleaseText(release);
  const std::string runs = "The box runs firmware V" + box_release + ", a release ";
  if (!box_release.empty() && result == updater::kOlderRelease)
    return runs + "older than " + carried + ", the one this kit carries.";
  if (!box_release.empty() && result == updater::kNewerRelease)
    return runs + "newer than " + carried + ", the one this kit carries.";
  // Reached when the box's release is unknown, or when the result is neither older nor newer; in
  // the second case a known box_release is left out of the sentence.
  switch (result) {
    case updater::kOlderRelease:
      return "The box runs a release older than " + carried + ", the one this kit carries.";
    case updater::kNewerRelease:
      return "The box runs a release newer than " + carried + ", the one this kit carries.";
    default:
      return "The box's release cannot be read; this kit carries " + carried + ".";
  }
}

// An empty serial or box release changes the wording instead of leaving a gap. With box release
// "01.05" and release "110" the text reads "runs firmware V01.05; this kit carries V01.10".
std::string FirmwareNotUpdatedText(const std::string& serial, const std::string& box_release,
                                   const std::string& release) {
  const std::string box = serial.empty() ? std::string("the writer box") : "writer box " + serial;
  const std::string runs =
      box_release.empty() ? " gave no firmware release" : " runs firmware V" + box_release;
  return "Firmware not updated: " + box + runs + "; this kit carries " + ReleaseText(release) +
         ". \"Check Firmware\" offers the update again.";
}

bool OffersFirmwareUpdate(int32_t result) {
  return result == updater::kVersionUnreadable || result == updater::kOlderRelease ||
         result == updater::kNewerRelease;
}

// The codes that lead to an offer read differently before and after it: kOlderRelease is
// "Incorrect writer firmware detected." here, but "Firmware update Failed!" once an update has
// been tried.
LabelText FirmwareVersionLabel(int32_t result) {
  if (OffersFirmwareUpdate(result))
    return {"Incorrect writer firmware detected."};
  return FirmwareUpdateLabel(result);
}

// Labels given without a colour take the red default of LabelText, so success alone turns blue.
// Codes not listed share the last text.
LabelText FirmwareUpdateLabel(int32_t result) {
  switch (result) {
    case updater::kSuccess:
      return {"Done", LabelColour::kBlue};
    case updater::kVersionUnreadable:
    case updater::kOlderRelease:
    case updater::kNewerRelease:
      return {"Firmware update Failed!"};
    case updater::kLinkFailed:
      return {"FCS error: 0002"};
    case updater::kConnectFailed:
      return {"USB writer connection Failure!"};
    case updater::kArgumentError:
      return {"FCS error: 0001"};
    default:
      return {"FCS error: 0004"};
  }
}

StartupChecks::StartupChecks(StartupView& view, Prompts& prompts, workbench::SystemSound& sound,
                             workbench::ToolRunner& runner, const IniFile& setup,
                             const IniFile& check_list, const MessageCatalogue& messages,
                             std::string program_folder)
    : view_(view), prompts_(prompts), sound_(sound), runner_(runner), setup_(setup),
      check_list_(check_list), messages_(messages), program_folder_(std::move(program_folder)) {
  // Sets the period only; RunUpdater starts the timer and the end of the run stops it.
  dots_.setInterval(200);
  QObject::connect(&dots_, &QTimer::timeout, [this] { ShowDots(); });
}

// Calls done once on every path. With the checks switched off or a failed file check that happens
// before Run returns; callers must be ready for both orders.
void StartupChecks::Run(Done done) {
  if (!setup_.ReadFlag("System", "SysChk", true)) {
    done(true);
    return;
  }
  view_.SetSystemFileBox(true, true);
  if (!SystemFileCheck()) {
    view_.SetSystemFileLabel({"System Files Missed!"});
    Fail();
    done(false);
    return;
  }
  view_.SetSystemFileBox(false, true);
  view_.SetFirmwareBox(true, true);
  FirmwareCheck([this, done = std::move(done)](bool passed) {
    if (!passed) {
      Fail();
      done(false);
      return;
    }
    view_.SetFirmwareBox(false, true);
    done(true);
  });
}

void StartupChecks::Fail() {
  view_.EnableCancel();
  sound_.Play(workbench::SystemSoundAlias::kSystemHand);
  view_.BringToFront();
}

bool StartupChecks::SystemFileCheck() {
  const bool print_failures = setup_.ReadFlag("System", "PrtSysFail", false);
  const int32_t file_count = check_list_.ReadInteger("Info", "FileNo", 0);
  if (file_count <= 5)
    return false;
  for (int32_t i = 1; i <= file_count; ++i) {
    view_.ProcessEvents();
    const std::string section = "File." + std::to_string(i);
    std::string relative = check_list_.ReadString(section, "FilePath", "");
    if (relative.empty())
      return false;
    // A missing ChkCode reads as 0 and fails like a negative one. Passing this test also means the
    // casts to unsigned below keep the value.
    const int32_t code = check_list_.ReadInteger(section, "ChkCode", 0);
    if (code <= 0)
      return false;
    std::replace(relative.begin(), relative.end(), '\\', '/');
    // No separator is added after "bin", so FilePath must begin with one: "\sub\a.dat" becomes the
    // program folder plus "/bin/sub/a.dat".
    const std::string path = program_folder_ + "/bin" + relative;
    const std::optional<uint32_t> sum = kitfiles::FileSum24(path);
    if (!sum) {
      if (print_failures)
        prompts_.ShowMessage("System files missed: " + path, "ERROR", PromptIcon::kError,
                             PromptButtons::kOk);
      return false;
    }
    if (*sum == static_cast<uint32_t>(code))
      continue;
    if (print_failures)
      prompts_.ShowMessage("File:        " + path + "\nCode:    0x" +
                               Hex6(static_cast<uint32_t>(code)) + "\nFileSum: 0x" + Hex6(*sum),
                           "ERROR", PromptIcon::kError, PromptButtons::kOk);
    return false;
  }
  view_.SetSystemFileLabel({"Done", LabelColour::kBlue});
  return true;
}

// At frame 0 and 35 percent the label reads "..", two spaces and "35%". The frame index is not
// reset between runs, so a new run goes on where the last one stopped.
void StartupChecks::ShowDots() {
  std::string frame = kDotFrames[dot_frame_];
  if (update_percent_ >= 0)
    frame += "  " + std::to_string(update_percent_) + "%";
  view_.SetFirmwareLabel({frame, LabelColour::kBlack});
  dot_frame_ = (dot_frame_ + 1) % 3;
}

void StartupChecks::RunUpdater(const std::string& mode, const std::string& serial,
                               std::function<void(int32_t result)> then) {
  running_ = true;
  const std::string release = setup_.ReadString("System", "FwVer", "");
  if (!IsPlainReleaseName(release)) {
    // Reports the refusal from the event loop, so that `then` runs after RunUpdater has returned,
    // and Running() stays true until then. The object must still exist at that moment.
    QTimer::singleShot(0, [this, then = std::move(then)] {
      running_ = false;
      then(workbench::kToolNotStarted);
    });
    return;
  }
  workbench::ToolCommand command;
  command.AddQuotedPath(workbench::ToolProgramPath(program_folder_ + "/", "Update" + release));
  if (!serial.empty()) {
    command.AddWord(std::string(kitformat::kBoxOption), true);
    command.AddWord(serial, true);
  }
  command.AddWord(mode, true);
  command.AddWord("nonwait", false);
  // The box's serial and release for the offer, the download's progress for the bars.
  command.AddProgressChannel(std::string(kitformat::kProgressOption));
  view_.SetFirmwareLabelColour(LabelColour::kBlack);
  // A negative percentage keeps the number out of the dot frames until the first progress report
  // arrives.
  update_percent_ = -1;
  workbench::ToolRunHandlers handlers;
  // The callback hears of progress at once; the label follows at the next timer tick.
  handlers.progress = [this](uint64_t done, uint64_t total) {
    const int percent = static_cast<int>(done * 100 / total);
    update_percent_ = percent;
    if (update_progress_)
      update_progress_(percent);
  };
  handlers.finished = [this, serial, then = std::move(then)](const workbench::ToolRunEnd& end) {
    // The timer stops first, or a late dot frame could overwrite the final label. The running flag
    // is cleared before `then`, because `then` may start the next updater run.
    dots_.stop();
    running_ = false;
    update_percent_ = -1;
    // The requested serial stands in until a note names the box, and the release is cleared so
    // that an earlier box's release is not shown for this one. If a kind of note comes twice, the
    // last one counts.
    channel_box_ = serial;
    channel_release_.clear();
    for (const std::string& note : end.notes) {
      if (std::optional<std::string> box = kitformat::NoteText(note, kitformat::kNoteBox))
        channel_box_ = std::move(*box);
      else if (std::optional<std::string> release =
                   kitformat::NoteText(note, kitformat::kNoteFirmware))
        channel_release_ = std::move(*release);
    }
    then(end.result);
  };
  // Started ahead of the runner, so that an end reported from within Start would still find a
  // running timer to stop.
  dots_.start();
  runner_.Start(command, std::move(handlers));
}

std::string StartupChecks::ReleaseName() const { return setup_.ReadString("System", "FwVer", ""); }

void StartupChecks::FirmwareCheck(Done done) {
  // Cleared before the early exit below, so that a missing FwVer is not taken for an offer
  // declined in an earlier check.
  update_declined_ = false;
  if (setup_.ReadString("System", "FwVer", "").empty()) {
    done(false);
    return;
  }
  const std::vector<std::string> serials = box_lister_ ? box_lister_() : std::vector<std::string>();
  if (serials.size() < 2) {
    FirmwareCheckOfBox("", std::move(done));
    return;
  }
  // Every box gets its check (and its offer), also after one has failed.
  serials_ = serials;
  first_failure_.reset();
  // Both flags start true because each box can only turn them false through &&.
  all_missing_ = true;
  only_declined_ = true;
  boxes_done_ = std::move(done);
  CheckBoxesFrom(0);
}

// Works as a loop spread over callbacks: with two boxes it is entered with 0, 1 and 2, and the
// last entry gives the verdict.
void StartupChecks::CheckBoxesFrom(size_t next) {
  if (next == serials_.size()) {
    // Each box's check has overwritten these two members, so the verdict over all boxes replaces
    // them here. only_declined_ is also true when every box passed, hence the extra test for a
    // failure.
    writer_missing_ = all_missing_;
    update_declined_ = first_failure_.has_value() && only_declined_;
    if (first_failure_)
      view_.SetFirmwareLabel(*first_failure_);
    // Moved out before the call, so that a new check started from within done can store its own
    // callback.
    Done done = std::move(boxes_done_);
    done(!first_failure_);
    return;
  }
  FirmwareCheckOfBox(serials_[next], [this, next](bool passed) {
    all_missing_ = all_missing_ && writer_missing_;
    // A passed box does not count against this: one pass and one declined offer leave it true,
    // while one failed link makes it false for the whole check.
    only_declined_ = only_declined_ && (passed || update_declined_);
    if (!passed && !first_failure_)
      first_failure_ = LabelText{serials_[next] + ": " + last_label_.text, last_label_.colour};
    CheckBoxesFrom(next + 1);
  });
}

void StartupChecks::FirmwareCheckOfBox(const std::string& serial, Done done) {
  update_declined_ = false;
  RunUpdater("version", serial, [this, serial, done = std::move(done)](int32_t result) {
    // Taken from the version query alone; a later update run leaves it as it is.
    writer_missing_ = result == -4;
    ShowFirmwareLabel(FirmwareVersionLabel(result));
    if (!OffersFirmwareUpdate(result)) {
      done(result == 0);
      return;
    }
    OfferUpdate(serial, result, done);
  });
}

void StartupChecks::OfferUpdate(const std::string& serial, int32_t result, Done done) {
  // The question names the box, also when it is the only one, and both releases.
  const std::string box = channel_box_.empty() ? "" : "Writer box " + channel_box_ + ":\n";
  const PromptAnswer answer =
      prompts_.ShowMessage(box + messages_.MessageText("Msg016") + "\n\n" +
                               FirmwareDifference(result, ReleaseName(), channel_release_),
                           "Warning!", PromptIcon::kQuestion, PromptButtons::kYesNo);
  // Any answer other than kYes counts as declining.
  update_declined_ = answer != PromptAnswer::kYes;
  if (update_declined_) {
    // Declining is the user's choice, not a failure of the update.
    ShowFirmwareLabel({"Firmware not updated."});
    // Built now, since the next box's run replaces the channel's serial and release.
    not_updated_text_ = FirmwareNotUpdatedText(channel_box_, channel_release_, ReleaseName());
    done(false);
    return;
  }
  prompts_.ShowMessage(messages_.MessageText("Msg017") + "\n" + messages_.MessageText("Msg018"),
                       "Warning!", PromptIcon::kInformation, PromptButtons::kOk);
  // Uses the same serial as the query, so the box that was asked about is the one updated. A
  // failure here leaves update_declined_ false and so counts as a real failure.
  RunUpdater("update", serial, [this, done](int32_t updated) {
    ShowFirmwareLabel(FirmwareUpdateLabel(updated));
    done(updated == 0);
  });
}

// Keeps a copy for CheckBoxesFrom, which puts the serial in front of it. Dot frames go straight to
// the view, so the copy never holds one.
void StartupChecks::ShowFirmwareLabel(const LabelText& label) {
  last_label_ = label;
  view_.SetFirmwareLabel(label);
}

}  // namespace workbench
