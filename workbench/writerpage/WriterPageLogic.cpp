/*
 * Carries out the Writer page's four buttons: loading an image file, and blank checking,
 * programming or verifying a chip by running voxwriter. Each handler disables the controls, works
 * through the view and enables them again on every way out. Loading selects the device from the
 * image's family and has the compile pipeline check the image; Program and Verify first make sure
 * that the loaded file is unchanged and fits the selected device. The tool's exit code then
 * becomes a status text, a sound and, if the operation ran to its end, a verdict.
 */
#include "writerpage/WriterPageLogic.h"

#include "device_catalogue.h"
#include "kitfiles/tool_exit_codes.h"
#include "message_catalogue.h"
#include "pipeline/CompileClick.h"
#include "pipeline/CompilePipeline.h"
#include "pipeline/KitCompileCatalogue.h"
#include "prompts.h"
#include "toolrunner/ToolRunner.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>

namespace workbench {

namespace {

// The ROM size as voxchk takes it: upper-case hexadecimal, at least six digits. A size the
// catalogue does not know becomes "NULL", which the image check refuses at once.
std::string RomSizeText(int32_t size) {
  if (size <= 0)
    return "NULL";
  char text[16];
  // 65536 becomes "010000". An int32_t has at most eight hexadecimal digits, so the buffer is
  // large enough.
  std::snprintf(text, sizeof text, "%06X", static_cast<unsigned>(size));
  return text;
}

}  // namespace

// A size of zero or less, or above 16 MiB, counts as 16 MiB, so an unknown chip gets the longest
// limit for its passes. 1 MiB in two passes: 1048576 bytes round up to 21846 chunks of 48, times 2
// and 10 ms makes 436.92 s, and the fixed 60 s brings it to 496.92 s.
std::chrono::milliseconds WriterTimeLimit(int64_t chipBytes, int passes) {
  constexpr int64_t kLargestRom = int64_t{1} << 24;
  constexpr int64_t kChunkBytes = 48;
  constexpr int64_t kMarginTimes = 10;
  const int64_t bytes = chipBytes > 0 ? std::min(chipBytes, kLargestRom) : kLargestRom;
  const int64_t chunks = (bytes + kChunkBytes - 1) / kChunkBytes;
  return std::chrono::seconds(60) +
         std::chrono::milliseconds(chunks * std::max(passes, 1) * kMarginTimes);
}

WriterPageLogic::WriterPageLogic(WriterView& view, Prompts& prompts, kit::SystemSound& sound,
                                 kit::ToolRunner& runner, const DeviceCatalogue& devices,
                                 const MessageCatalogue& messages, std::string programFolder)
    : view_(view),
      prompts_(prompts),
      sound_(sound),
      runner_(runner),
      devices_(devices),
      messages_(messages),
      programFolder_(std::move(programFolder)) {}

std::string WriterPageLogic::SelectedFamily() const {
  return FamilyOfSection(devices_.DeviceSectionOf(view_.DeviceText()));
}

// The old file name and checksum go before the dialog opens, so after a cancel no file is loaded
// and Program or Verify will ask for one.
void WriterPageLogic::B_LoadFileClick() {
  view_.DisableWriterControls();
  view_.ResetProgress();
  view_.SetFileName("");
  view_.SetCheckSum("");
  view_.ClearVerdict();
  view_.SetStatus("Loading file...");

  // A report that cannot be deleted stays; the image check empties it before it runs.
  std::error_code ignored;
  std::filesystem::remove(programFolder_ + "/temp/temp.csm", ignored);

  const std::optional<std::string> chosen = prompts_.ChooseFileToOpen(kDatFileOpenFilter);
  if (!chosen) {
    view_.SetStatus("Load File Cancelled!");
    view_.EnableWriterControls();
    return;
  }
  LoadChosenFile(*chosen);
  view_.EnableWriterControls();
}

namespace {

// Size and modification time joined as text, to be compared for equality only. Empty when either
// cannot be read, so a file that has vanished differs from the stamp of one that was loaded.
std::string FileStamp(const std::string& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  if (error)
    return {};
  const auto time = std::filesystem::last_write_time(path, error);
  if (error)
    return {};
  return std::to_string(size) + "/" + std::to_string(time.time_since_epoch().count());
}

}  // namespace

// True means that a load was attempted, not that it succeeded; the outcome is in the status text.
// The caller must stop its operation in either case.
bool WriterPageLogic::ReloadIfChanged() {
  const std::string path = view_.FileName();
  if (path.empty() || FileStamp(path) == loadedStamp_)
    return false;
  LoadChosenFile(path, "The DAT file changed since it was loaded and has been loaded again.\n\n");
  return true;
}

void WriterPageLogic::LoadChosenFile(const std::string& path, const std::string& statusPrefix) {
  // Taken before the file is read: if it is rewritten during the load, its stamp differs from this
  // one and the next operation loads it again.
  loadedStamp_ = FileStamp(path);
  const std::string family = kit::ReadImageFamily(path);
  const int previousIndex = view_.DeviceIndex();
  // The selection doubles as the test: a symbol missing from the device list gives index -1, which
  // is read back below. The previous index is kept so that a refused file leaves the user's device
  // as it was.
  view_.SetDeviceIndex(view_.IndexOfDevice(devices_.DeviceSymbolOf(SectionOfFamily(family))));
  if (family.empty() || view_.DeviceIndex() < 0) {
    view_.SetDeviceIndex(previousIndex);
    view_.SetStatus(statusPrefix + messages_.MessageText("Msg021"));
    return;
  }

  view_.SetFileName(path);
  const std::string section = SectionOfFamily(kit::ReadImageFamily(view_.FileName()));
  kit::KitCompileCatalogue catalogue(devices_, messages_, programFolder_ + "/");
  kit::CompilePipeline pipeline(catalogue, runner_, programFolder_ + "/");
  const kit::ImageCheck check =
      pipeline.CheckImage(view_.FileName(), RomSizeText(devices_.DeviceSizeOf(section)));
  // The check answers through one text: exactly four characters are the checksum, any other length
  // is a message to show. After a timeout the runner's own explanation is added to it.
  if (check.text.size() != 4) {
    view_.SetCheckSum("");
    view_.SetStatus(statusPrefix +
                    (runner_.TimedOut() ? check.text + "\n\n" + runner_.TimeOutText() : check.text));
    return;
  }
  view_.SetCheckSum(check.text);
  view_.SetStatus(statusPrefix + "Load file finished!\n\n" + messages_.MessageText("Msg023") + view_.DeviceText() +
                  "\n\n" + messages_.MessageText("Msg024") + check.text);
}

// Only the program and its function word; callers append the file and then the chip family, in
// that order.
kit::ToolCommand WriterPageLogic::WriterCommand(const std::string& function) const {
  kit::ToolCommand command;
  command.AddQuotedPath(kit::ToolProgramPath(programFolder_ + "/", "voxwriter"));
  command.AddWord(function, true);
  return command;
}

int32_t WriterPageLogic::RunWriter(kit::ToolCommand& command, int passes) {
  // The limit follows the selected device's size, and passes multiplies the part that depends on
  // it.
  command.SetTimeLimit(
      WriterTimeLimit(devices_.DeviceSizeOf(devices_.DeviceSectionOf(view_.DeviceText())), passes));
  const int index = view_.DeviceIndex();
  kit::PacingStep pacing;
  // The bar moves by the clock, not by reports from the tool, and slower for devices further down
  // the list: index 0 steps every 250 ms, index 3 every 1000 ms.
  pacing.interval = std::chrono::milliseconds(250 * (index + 1));
  pacing.step = [this] { view_.AdvanceProgress(); };
  return runner_.RunAndWait(command, pacing);
}

// Needs no loaded file, so it skips the reload and family checks that Program and Verify go
// through.
void WriterPageLogic::B_BlankCheckClick() {
  view_.DisableWriterControls();
  view_.ClearVerdict();
  view_.ResetProgress();
  view_.SetStatus("Blank Checking...");

  kit::ToolCommand command = WriterCommand("Blank");
  // Without a selected device no chip name goes on the line and the tool identifies the chip.
  if (const std::string family = SelectedFamily(); !family.empty())
    command.AddWord(family, false);
  const int32_t result = RunWriter(command, 1);
  view_.FillProgress();
  ShowWriterResult("Blank Check", result);
}

void WriterPageLogic::B_ProgramClick() { RunWriterFunction("Program", "Program", "Programming..."); }

void WriterPageLogic::B_VerifyClick() { RunWriterFunction("Verify", "Verify", "Verifying..."); }

// The checks run from cheap to specific: file changed, no file, wrong device. Each one leaves
// before a command is built, so the chip is not touched unless all three pass.
void WriterPageLogic::RunWriterFunction(const std::string& operation, const std::string& function,
                                        const std::string& busyText) {
  view_.DisableWriterControls();
  view_.ClearVerdict();
  view_.ResetProgress();
  view_.SetStatus(busyText);

  // What is written must be what the page shows: a file compiled again is reloaded first and
  // the user starts the operation again after seeing its new checksum.
  if (ReloadIfChanged()) {
    // The load has already replaced the busy text with its own status, so only the controls are
    // left to restore.
    view_.EnableWriterControls();
    return;
  }
  if (view_.FileName().empty()) {
    prompts_.ShowMessage(messages_.MessageText("Msg009"), "Warning!", PromptIcon::kInformation,
                         PromptButtons::kOk);
    view_.SetStatus(messages_.MessageText("Msg010"));
    view_.EnableWriterControls();
    return;
  }

  const std::string family = SelectedFamily();
  // Read from the file again rather than remembered, because the user can pick another device
  // after loading.
  const std::string loadedFamily = kit::ReadImageFamily(view_.FileName());
  if (family != loadedFamily) {
    prompts_.ShowMessage(messages_.MessageText("Msg011"), "Warning!", PromptIcon::kInformation,
                         PromptButtons::kOk);
    view_.SetStatus(messages_.MessageText("Msg012") + "\n\n" + messages_.MessageText("Msg013") +
                    devices_.DeviceSymbolOf(SectionOfFamily(loadedFamily)) + "\n" +
                    messages_.MessageText("Msg014") + view_.DeviceText() + "\n\n" +
                    messages_.MessageText("Msg015"));
    view_.EnableWriterControls();
    return;
  }

  kit::ToolCommand command = WriterCommand(function);
  command.AddQuotedPath(view_.FileName());
  if (!family.empty())
    command.AddWord(family, false);
  // Program writes the chip and reads it back.
  const int32_t result = RunWriter(command, function == "Program" ? 2 : 1);
  view_.FillProgress();
  ShowWriterResult(operation, result);
}

// Splits the exit codes in two groups. Success and function error mean that the operation ran to
// its end, so they get a verdict and keep the full bar; the rest mean that it could not be carried
// out.
void WriterPageLogic::ShowWriterResult(const std::string& operation, int32_t result) {
  if (result == writer::kExitSuccess || result == writer::kExitFunctionError) {
    const bool passed = result == writer::kExitSuccess;
    view_.SetStatus(operation + "Finish!");
    view_.SetVerdict(operation + (passed ? "Passed!" : "Failed!"),
                     passed ? VerdictColour::kBlue : VerdictColour::kRed);
    sound_.Play(passed ? kit::SystemSoundAlias::kSystemDefault : kit::SystemSoundAlias::kSystemHand);
    view_.EnableWriterControls();
    return;
  }
  if (result == writer::kExitConnectionError)
    view_.SetStatus("USB writer not found!");
  else if (result == writer::kExitChipError)
    view_.SetStatus("IC detection failed!");
  else if (result == kit::kToolNoExitCode && runner_.TimedOut())
    view_.SetStatus("Unknown Failed!\n\n" + runner_.TimeOutText());
  else
    view_.SetStatus("Unknown Failed!");
  // No verdict here: the chip was not judged. The bar, which the callers fill before they come
  // here, goes back to empty.
  sound_.Play(kit::SystemSoundAlias::kSystemHand);
  view_.ResetProgress();
  view_.EnableWriterControls();
}

}  // namespace workbench
