/*
 * Brings a box from chosen to ready for commands, leaving its link open in the run context.
 * ConnectBox picks the box, opens and tests the link, moves the box out of its boot code if
 * needed, and only then checks the firmware release. Each step relies on the one before, and a
 * failure ends the sequence with an exit code and a reason on the progress channel. The blocking
 * mode that worked when opening is carried over to the reopen after a boot code switch.
 */
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "hidlink/attached_boxes.h"
#include "kitformat/progress_words.h"
#include "protocol/box_commands.h"
#include "tool/run_context.h"
#include "tool/writer_run.h"
#include "toolio/printable_text.h"

namespace writer {
namespace {

constexpr int kFirstReconnectDelayMs = 1000;
constexpr int kSecondReconnectDelayMs = 3000;

void PrintConnectFail(const std::string& reason) {
  std::fputs("[01] _NzzWriter   connect Fail.\n", stdout);
  if (!reason.empty())
    std::printf("     %s\n", toolio::PrintableText(reason).c_str());
}

// Prefers the link's own hint and falls back to a general sentence when there is none.
void PrintConnectFail(const hidlink::WriterLink& link) {
  PrintConnectFail(link.OpenFailureHint().empty()
                       ? std::string("No writer box could be opened: none is attached, or it "
                                     "does not answer.")
                       : link.OpenFailureHint());
}

bool Open(hidlink::WriterLink& link, bool blocking) {
  return link.OpenWriterLink(hidlink::kBoxVendorId, hidlink::kBoxProductId,
                             hidlink::kWantedInputBuffers, 0, blocking);
}

void Sleep(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Opens the link and runs the link test, falling back to blocking mode once for each.
int OpenAndTestLink(hidlink::WriterLink& link) {
  // At most two opens happen here. A failed first open is retried in blocking mode, and a failed
  // link test leads to a blocking reopen only if the link was not blocking already.
  bool blocking = hidlink::QueryPlatformFamily() == 1;
  if (!Open(link, blocking)) {
    blocking = true;
    if (!Open(link, blocking)) {
      PrintConnectFail(link);
      return kExitConnectionError;
    }
  }
  // Input left over from earlier traffic is dropped first, so that it cannot be taken for the link
  // test's reply.
  link.DrainInput();
  if (box::LinkTest(link))
    return 0;
  if (!blocking) {
    if (!Open(link, true)) {
      PrintConnectFail(link);
      return kExitConnectionError;
    }
    link.DrainInput();
    if (box::LinkTest(link))
      return 0;
  }
  std::fputs("[02] _NzzWriter operation Fail.\n", stdout);
  // The link is closed on this failure, while both successful returns leave it open for the
  // caller.
  link.CloseWriterLink();
  return kExitOperationError;
}

// Boot code answers GET_VERSION with bit 7 set; the application comes back re-enumerated.
bool SwitchToApplication(hidlink::WriterLink& link) {
  // Read before the link is closed, so the reopen uses the mode that has already passed the link
  // test.
  const bool blocking = link.IsBlocking();
  link.DrainInput();
  // The call's result is not looked at; whether the box can be opened again decides success. The
  // second try comes about 4 s after the close, 1000 ms plus 3000 ms.
  box::RunApplication(link, box::kWriterRunApplicationTimeoutMs);
  link.CloseWriterLink();
  Sleep(kFirstReconnectDelayMs);
  if (!Open(link, blocking)) {
    Sleep(kSecondReconnectDelayMs);
    if (!Open(link, blocking)) {
      PrintConnectFail(link);
      return false;
    }
  }
  return true;
}

// A box in its boot code is switched to its application and reopened once it is back.
bool LeaveBootCode(hidlink::WriterLink& link) {
  link.DrainInput();
  const box::FirmwareVersion version = box::GetVersion(link);
  if (version.IsBootCode() && !SwitchToApplication(link))
    return false;
  link.DrainInput();
  return true;
}

}  // namespace

int ConnectBox(RunContext& run) {
  hidlink::WriterLink& link = run.link;
  const hidlink::BoxChoice choice =
      hidlink::ChooseBox(run.box_serial, hidlink::kBoxVendorId, hidlink::kBoxProductId);
  // Without a chosen box the link is never touched, and the reason goes both to the console and to
  // the progress channel.
  if (!choice.chosen) {
    PrintConnectFail(choice.reason);
    run.progress.Tell(kitformat::kNoteReason, choice.reason);
    return kExitConnectionError;
  }
  // The open holds the box for this run; a box another run holds is refused untouched.
  link.SelectBox(choice.serial);
  if (!choice.serial.empty())
    run.progress.Tell(kitformat::kNoteBox, choice.serial);
  if (const int code = OpenAndTestLink(link); code != 0) {
    // The reason follows the failure: a link test that got no good answer, then a box held by
    // another run, whose hint is passed on, and otherwise this general sentence.
    std::string reason = "No writer box could be opened.";
    if (code == kExitOperationError)
      reason = "The writer box does not answer the link test.";
    else if (!link.BusyHolder().empty())
      reason = link.OpenFailureHint();
    run.progress.Tell(kitformat::kNoteReason, reason);
    return code;
  }
  if (!LeaveBootCode(link)) {
    run.progress.Tell(kitformat::kNoteReason,
                      "The writer box did not come back from its boot code.");
    return kExitConnectionError;
  }
  // The version is asked again because the one LeaveBootCode read may have come from the boot code
  // rather than from the application now running.
  const box::FirmwareVersion version = box::GetVersion(link);
  // Only the major byte has to match; the minor one is reported but not compared.
  if (version.major != kFirmwareMajor) {
    std::fputs("[01] _NzzWriter connect   Fail.\n", stdout);
    std::fputs("     cannot get correct firmware version!\n", stdout);
    char reason[128];
    std::snprintf(reason, sizeof reason,
                  "Firmware check failed: the box runs release %02X.%02X, this tool works with "
                  "%02X.xx (run the firmware update).",
                  version.major, version.minor, kFirmwareMajor);
    TellReason(run, reason);
    link.CloseWriterLink();
    return kExitConnectionError;
  }
  std::fputs("[01] _NzzWriter connect   Succ.\n", stdout);
  std::fputs("[02] _NzzWriter operation Succ.\n", stdout);
  std::printf("     Operatin with %04d input buffer & %04d pipe stage!!!\n",
              link.GetInputBufferCount(), link.PipelineDepth());
  // For a major byte of 0x01 and a minor byte of 0x10 this prints [01.16], while the release line
  // below prints 01.10.
  std::printf("     Fimware version is [%02d.%02d].\n", version.major, version.minor);
  // The line above shows the bytes in decimal; the release as Update and Boxes name it is hex.
  std::printf("     Firmware release %02X.%02X.\n", version.major, version.minor);
  char release[8];
  std::snprintf(release, sizeof release, "%02X.%02X", version.major, version.minor);
  run.progress.Tell(kitformat::kNoteFirmware, release);
  link.DrainInput();
  return 0;
}

}  // namespace writer
