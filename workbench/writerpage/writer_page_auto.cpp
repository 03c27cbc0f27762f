// The Writer page's Auto switch: the page's side of auto_station.h.
#include <chrono>

#include "core/device_catalogue.h"
#include "core/system_sound.h"
#include "kitformat/tool_exit_codes.h"
#include "writerpage/voxwriter_command.h"
#include "writerpage/writer_page_logic.h"

namespace workbench {
namespace {

// Auto runs for a shift; the bound only keeps a forgotten station from running for ever.
constexpr std::chrono::hours kAutoTimeLimit{24};

}  // namespace

// The constructor calls this while it is still initialising members, which works because the hooks
// only capture `this` and touch nothing until the station calls them.
AutoStation::Hooks WriterPageLogic::AutoHooks() {
  AutoStation::Hooks hooks;
  hooks.row_changed = [this](const BoxRow& row) {
    if (session_.Rows().size() >= 2) {
      view_.ShowBoxRun(row);
      return;
    }
    // With a single box the page's own texts serve. A row that already has a verdict is left to
    // chip_done, which shows the result and its reason.
    if (row.outcome.verdict.empty()) {
      view_.ClearVerdict();
      view_.SetReason("");
      view_.SetStatus(row.outcome.state);
    }
  };
  hooks.chip_done = [this](const std::string& serial, const ToolRunEnd& chip) {
    // The chip is logged with the present time as its start and a duration of zero, since the hook
    // is given neither.
    const WriterRunEnding ending{chip.result, false, "", ParseWriterRunNotes(chip.notes)};
    const std::string reason =
        LogChipOperation(serial, "Program", ending, std::chrono::system_clock::now(), {});
    if (session_.Rows().size() >= 2) {
      sound_.Play(chip.result == writer::kExitSuccess ? SystemSoundAlias::kSystemDefault
                                                      : SystemSoundAlias::kSystemHand);
      return;
    }
    // ShowWriterResult plays the sound for a single box, and resets the bar after a stop, so the
    // bar is filled first.
    view_.FillProgress();
    ShowWriterResult("Program", chip);
    view_.SetReason(reason);
  };
  hooks.stopped = [this] {
    session_.SetAutoOn(false);
    view_.ShowAutoMode(false);
    view_.SetStatus("Auto stopped.");
    Finish();
  };
  return hooks;
}

void WriterPageLogic::SetAutoMode(bool on) {
  if (!on) {
    // Switching off only asks the station to stop; the switch and the controls change in the
    // stopped hook.
    if (auto_->Running()) {
      auto_->Stop();
      view_.SetStatus("Auto: stopping once every box has finished the chip it works...");
    }
    return;
  }
  if (session_.AutoOn() || session_.Busy()) {
    view_.ShowAutoMode(session_.AutoOn());
    return;
  }
  SetControlsBusy(true);
  view_.ClearVerdict();
  view_.ResetProgress();
  view_.SetStatus("Auto...");
  // On false, ReadyToWrite has called Finish or left it to the reload it started, so only the
  // switch is put back here.
  if (!ReadyToWrite()) {
    view_.ShowAutoMode(false);
    return;
  }
  const bool several = session_.Rows().size() >= 2;
  const std::vector<std::string> serials =
      several ? session_.TickedSerials() : std::vector<std::string>{session_.SingleSerial()};
  if (serials.empty()) {
    view_.SetStatus("No writer box is ticked.");
    view_.ShowAutoMode(false);
    Finish();
    return;
  }
  // The same allowance as a Program run, which counts two passes.
  const auto grace =
      WriterTimeLimit(devices_.DeviceSizeOf(devices_.DeviceSectionOf(DeviceText())), 2);
  std::vector<AutoBox> boxes;
  for (const std::string& serial : serials) {
    ToolCommand command = VoxwriterCommand(
        program_folder_, {several ? serial : "", "Auto", session_.File().path, SelectedFamily()},
        true);
    command.SetTimeLimit(kAutoTimeLimit);
    // Stopping lets each box finish the chip it works, however long that takes.
    command.SetTerminateGrace(grace);
    boxes.push_back({serial, std::move(command)});
  }
  session_.SetAutoOn(true);
  view_.ShowAutoMode(true);
  view_.SetReason("");
  if (several)
    view_.ShowBoxes(session_.Rows());
  view_.SetStatus(several ? "Auto: each ticked box programs the chip seated in it."
                          : "Auto: the box programs each chip seated in it.");
  // The controls stay busy from here on; the stopped hook calls Finish.
  auto_->Start(std::move(boxes));
}

}  // namespace workbench
