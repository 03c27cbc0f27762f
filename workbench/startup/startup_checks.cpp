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
#include "kitfiles/tool_exit_codes.h"
#include "toolrunner/tool_runner.h"

namespace workbench {

namespace {

constexpr const char* kDotFrames[] = {"..", "...", "."};

std::string Hex6(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%06X", value);
  return text;
}

// A release name that stays a file name inside bin/.
bool IsPlainReleaseName(const std::string& release) {
  return release.find('/') == std::string::npos && release.find('\\') == std::string::npos &&
         release.find("..") == std::string::npos;
}

}  // namespace

bool OffersFirmwareUpdate(int32_t result) {
  return result == updater::kVersionUnreadable || result == updater::kOlderRelease ||
         result == updater::kNewerRelease;
}

LabelText FirmwareVersionLabel(int32_t result) {
  if (OffersFirmwareUpdate(result))
    return {"Incorrect writer firmware detected."};
  return FirmwareUpdateLabel(result);
}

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
      check_list_(check_list), messages_(messages), program_folder_(std::move(program_folder)) {}

bool StartupChecks::Run() {
  if (!setup_.ReadFlag("System", "SysChk", true))
    return true;

  view_.SetSystemFileBox(true, true);
  if (!SystemFileCheck()) {
    view_.SetSystemFileLabel({"System Files Missed!"});
    Fail();
    return false;
  }
  view_.SetSystemFileBox(false, true);
  view_.SetFirmwareBox(true, true);
  if (!FirmwareCheck()) {
    Fail();
    return false;
  }
  view_.SetFirmwareBox(false, true);
  return true;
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
    const int32_t code = check_list_.ReadInteger(section, "ChkCode", 0);
    if (code <= 0)
      return false;
    std::replace(relative.begin(), relative.end(), '\\', '/');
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

int32_t StartupChecks::RunUpdater(const std::string& mode, const std::string& serial) {
  const std::string release = setup_.ReadString("System", "FwVer", "");
  if (!IsPlainReleaseName(release))
    return workbench::kToolNotStarted;
  workbench::ToolCommand command;
  command.AddQuotedPath(workbench::ToolProgramPath(program_folder_ + "/", "Update" + release));
  if (!serial.empty()) {
    command.AddWord("--box", true);
    command.AddWord(serial, true);
  }
  command.AddWord(mode, true);
  command.AddWord("nonwait", false);
  view_.SetFirmwareLabelColour(LabelColour::kBlack);
  workbench::PacingStep pacing;
  pacing.interval = std::chrono::milliseconds(200);
  pacing.step = [this] {
    view_.SetFirmwareLabel({kDotFrames[dot_frame_], LabelColour::kBlack});
    dot_frame_ = (dot_frame_ + 1) % 3;
  };
  return runner_.RunAndWait(command, pacing);
}

bool StartupChecks::FirmwareCheck() {
  if (setup_.ReadString("System", "FwVer", "").empty())
    return false;
  const std::vector<std::string> serials = box_lister_ ? box_lister_() : std::vector<std::string>();
  if (serials.size() < 2)
    return FirmwareCheckOfBox("");
  // Every box gets its check (and its offer), also after one has failed.
  std::optional<LabelText> first_failure;
  bool all_missing = true;
  for (const std::string& serial : serials) {
    const bool passed = FirmwareCheckOfBox(serial);
    all_missing = all_missing && writer_missing_;
    if (!passed && !first_failure)
      first_failure = LabelText{serial + ": " + last_label_.text, last_label_.colour};
  }
  writer_missing_ = all_missing;
  if (first_failure) {
    view_.SetFirmwareLabel(*first_failure);
    return false;
  }
  return true;
}

bool StartupChecks::FirmwareCheckOfBox(const std::string& serial) {
  int32_t result = RunUpdater("version", serial);
  writer_missing_ = result == -4;
  if (!OffersFirmwareUpdate(result)) {
    ShowFirmwareLabel(FirmwareVersionLabel(result));
    return result == 0;
  }
  ShowFirmwareLabel(FirmwareVersionLabel(result));
  const std::string box = serial.empty() ? "" : "Writer box " + serial + ":\n";
  const PromptAnswer answer =
      prompts_.ShowMessage(box + messages_.MessageText("Msg016"), "Warning!", PromptIcon::kQuestion,
                           PromptButtons::kYesNo);
  if (answer == PromptAnswer::kYes) {
    prompts_.ShowMessage(messages_.MessageText("Msg017") + "\n" + messages_.MessageText("Msg018"),
                         "Warning!", PromptIcon::kInformation, PromptButtons::kOk);
    result = RunUpdater("update", serial);
  }
  ShowFirmwareLabel(FirmwareUpdateLabel(result));
  return result == 0;
}

void StartupChecks::ShowFirmwareLabel(const LabelText& label) {
  last_label_ = label;
  view_.SetFirmwareLabel(label);
}

}  // namespace workbench
