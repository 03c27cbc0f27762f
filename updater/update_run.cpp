#include "update_run.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>

#include "cipher/cipher.h"
#include "download.h"
#include "kitformat/progress_words.h"

namespace updater {
namespace {

constexpr int kNoVersion = 255;
constexpr int kFamilyWindows9x = 1;
constexpr int kFamilyNt = 2;

constexpr const char* kConnectFail = "[  ] USB Writer   connect Fail.\n";
constexpr const char* kOperationFail = "[  ] USB Writer operation Fail.\n";
constexpr const char* kBootConnectFail = "[  ] USB Writer boot mode connect   Fail.\n";
constexpr const char* kBootCodeFail = "[  ] USB Writer boot code check     Fail.\n";
constexpr const char* kUserAbort = "\n     User Abort!!\n";

// The code a switch is to bring up.
enum class BoxCode { kBootCode, kApplication };

// The box is back from a switch when it answers from the code it was switched to; 255 is no
// answer at all.
bool Runs(const BoxVersion& version, BoxCode code) {
  if (code == BoxCode::kApplication)
    return !version.IsBootCode();
  return version.IsBootCode() && version.major != kNoVersion;
}

// What a switch left: whether the link is open again, and the version the box answered when
// that already showed it running the code it was switched to.
struct Reconnection {
  bool reopened = false;
  std::optional<BoxVersion> version;
};

// Formats one progress line whose only variable parts are numbers.
template <typename... Numbers>
std::string Format(const char* format, Numbers... numbers) {
  char text[128];
  const int length = std::snprintf(text, sizeof text, format, numbers...);
  return length < 0 ? std::string() : std::string(text);
}

class UpdateRun {
 public:
  UpdateRun(const Arguments& arguments, RunEnvironment& environment)
      : arguments_(arguments), env_(environment), box_(environment.box) {}

  int Run() {
    Print(
        "\n***************************************************************\n\n"
        "***************************************************************\n\n");
    if (arguments_.error != ArgumentError::kNone)
      return EndWithArgumentError();

    const int family = box_.QueryPlatformFamily();
    if (family != kFamilyWindows9x && family != kFamilyNt) {
      Print(Format("Unknow OS ID is %d\n", family));
      return End(kArgumentError);
    }
    blocking_ = family == kFamilyWindows9x;
    if (const std::optional<int> failed = Connect())
      return End(*failed);
    if (!box_.Serial().empty())
      Tell(kitformat::kNoteBox, box_.Serial());

    Print("[  ] Version Checking....\n");
    const Reconnection boot = SwitchBox(&BoxPort::EnterBoot, BoxCode::kBootCode);
    if (!boot.reopened) {
      Print(kBootConnectFail);
      return End(kConnectFailed);
    }
    if (VersionAfter(boot).major == kNoVersion) {
      Print(kBootCodeFail);
      return End(kConnectFailed);
    }
    // A box whose application does not come back is updated without asking, in every mode.
    const Reconnection application = SwitchBox(&BoxPort::RunApplication, BoxCode::kApplication);
    if (application.reopened) {
      if (const std::optional<int> done = CheckApplication(VersionAfter(application)))
        return End(*done);
    }
    return End(Update());
  }

 private:
  void Print(const std::string& text) { env_.console.Print(text); }

  void Tell(const char* word, const std::string& text) {
    if (env_.tell)
      env_.tell(word, text);
  }

  // "Writer box BOX-A", or "The writer box" when its serial number is not known; in lower case
  // within a sentence.
  std::string BoxName(bool sentence_start = true) const {
    const std::string name =
        box_.Serial().empty() ? std::string("the writer box") : "writer box " + box_.Serial();
    return sentence_start ? static_cast<char>(std::toupper(name[0])) + name.substr(1) : name;
  }

  // The release as Boxes and voxwriter's release line show it: "01.05".
  static std::string Release(const BoxVersion& version) {
    return Format("%02X.%02X", version.major, version.minor);
  }

  void Sleep(std::chrono::milliseconds pause) {
    if (env_.sleep)
      env_.sleep(pause);
    else
      std::this_thread::sleep_for(pause);
  }

  std::chrono::steady_clock::time_point Now() const {
    return env_.now ? env_.now() : std::chrono::steady_clock::now();
  }

  int EndWithArgumentError() {
    switch (arguments_.error) {
      case ArgumentError::kUnknown:
        Print("Unknow parameter\n");
        break;
      case ArgumentError::kVersionAndUpdate:
        Print("Error: Select both Version and update\n");
        break;
      case ArgumentError::kMissingBoxSerial:
        Print("--box needs the serial number of a writer box\n");
        break;
      case ArgumentError::kBadProgressFd:
        Print("--progress-fd needs a file descriptor open for writing\n");
        break;
      case ArgumentError::kTooMany:
      case ArgumentError::kNone:
        break;
    }
    Print("Usage: " + env_.program_path + " [Version/Update] [Nonwait] \n");
    return End(kArgumentError);
  }

  // The ending step of every path.
  int End(int code) {
    if (arguments_.wait_at_end) {
      Print("\n[  ] Press any key to end the operation. ");
      env_.console.WaitForKeystroke();
    }
    Print("\n");
    return code;
  }

  // Opens the link and tests it, falling back to blocking mode. Returns the exit code of a
  // failure, nothing when the link works.
  std::optional<int> Connect() {
    if (std::string reason; !box_.SelectBox(arguments_.box_serial, reason)) {
      Print(kConnectFail);
      Print("     " + reason + "\n");
      return kConnectFailed;
    }
    if (!box_.Open(blocking_) && !ReopenBlocking())
      return ConnectFailed();
    if (LinkWorks())
      return std::nullopt;
    if (!blocking_) {
      if (!ReopenBlocking())
        return ConnectFailed();
      if (LinkWorks())
        return std::nullopt;
    }
    Print(kOperationFail);
    box_.Close();
    return kLinkFailed;
  }

  int ConnectFailed() {
    Print(kConnectFail);
    if (const std::string reason = box_.OpenFailureReason(); !reason.empty())
      Print("     " + reason + "\n");
    return kConnectFailed;
  }

  bool ReopenBlocking() {
    blocking_ = true;
    return box_.Open(blocking_);
  }

  bool LinkWorks() {
    box_.DrainInput();
    return box_.LinkTest();
  }

  // Sends the switch command and reconnects once the box is back in the code it was switched
  // to. A box that still answers from its old code has not left yet and is closed again; one
  // that needs the whole bound is opened once more at its end, as a fixed pause would.
  Reconnection SwitchBox(void (BoxPort::*command)(), BoxCode target) {
    box_.DrainInput();
    (box_.*command)();
    box_.Close();
    const auto deadline = Now() + 2 * env_.switch_pause;
    bool left = false;
    bool back_in_old_code = false;
    for (auto now = Now(); now < deadline; now = Now()) {
      Sleep(
          std::min(env_.switch_poll, std::chrono::ceil<std::chrono::milliseconds>(deadline - now)));
      if (!box_.Open(blocking_)) {
        left = true;
        back_in_old_code = false;
        continue;
      }
      const BoxVersion version = box_.GetVersion();
      if (Runs(version, target))
        return {true, version};
      box_.Close();
      back_in_old_code = left && version.major != kNoVersion;
    }
    // Off the bus and back in its boot code for the rest of the bound: the application does
    // not start, the same as a box that cannot be reopened after RUN_APPLICATION.
    if (target == BoxCode::kApplication && back_in_old_code)
      return {};
    return {box_.Open(blocking_), std::nullopt};
  }

  // The version the reconnection already read, or a fresh answer of the reopened box.
  BoxVersion VersionAfter(const Reconnection& reconnection) {
    return reconnection.version ? *reconnection.version : box_.GetVersion();
  }

  // Checks the application's version. Returns the exit code when the run ends here, nothing
  // when the download is to follow.
  std::optional<int> CheckApplication(const BoxVersion& version) {
    if (version.major == kNoVersion) {
      Print("[  ] Cannot detect current version.\n");
      if (arguments_.version_mode) {
        box_.Close();
        return kVersionUnreadable;
      }
    } else {
      Print(Format("[  ] On-Board Version is V%02x.%02x,Update Version is V%02x.%02x .\n",
                   version.major, version.minor, kReleaseMajor, kReleaseMinor));
      Tell(kitformat::kNoteFirmware, Release(version));
    }
    if (arguments_.version_mode) {
      box_.Close();
      const int on_board = version.major * 256 + version.minor;
      if (on_board < kRelease)
        return kOlderRelease;
      if (on_board > kRelease)
        return kNewerRelease;
      return kSuccess;
    }
    if (arguments_.update_mode)
      return std::nullopt;
    const std::string carried = "V" + Release({kReleaseMajor, kReleaseMinor});
    const bool known = version.major != kNoVersion;
    // The question names the box and both releases, so the answer is given knowing them.
    Print("     " + BoxName() +
          (known ? " runs firmware V" + Release(version) : " gave no version") +
          "; this Update carries " + carried + ".\n");
    Print("     Are you went to continue ? (yY/others)");
    if (env_.console.ReadYes())
      return std::nullopt;
    Print(kUserAbort);
    Print("     Not updated: " + BoxName(false) + " keeps its firmware" +
          (known ? " V" + Release(version) : std::string()) + ".\n");
    Tell(kitformat::kNoteResult, kitformat::kResultNotUpdated);
    box_.Close();
    return kLinkFailed;
  }

  int Update() {
    Print("\n     Updating[" + std::string(48, ' ') + "]\r");
    if (!SwitchBox(&BoxPort::EnterBoot, BoxCode::kBootCode).reopened) {
      Print(kBootConnectFail);
      return kConnectFailed;
    }
    box_.DrainInput();
    // Without the kit's key the image cannot be deciphered: stop before anything is erased.
    std::string key_error;
    cipher::CipherContext cipher;
    const bool cipher_ready = env_.prepare_cipher ? env_.prepare_cipher(cipher, key_error)
                                                  : PrepareKitCipher(cipher, key_error);
    if (!cipher_ready) {
      Print("     " + key_error + "\n     Firmware download fail.\n");
      Tell(kitformat::kNoteResult, kitformat::kResultFailed);
      box_.Close();
      return kDownloadFailed;
    }
    if (env_.count)
      env_.count(0, kFirmwareSize);
    const bool downloaded = DownloadFirmware(box_, env_.console, cipher, env_.firmware,
                                             [this](std::size_t sent) { RecordSent(sent); });
    Print(downloaded ? "     Firmware download succ.\n" : "     Firmware download fail.\n");
    if (downloaded)
      StartNewApplication();
    Tell(kitformat::kNoteResult, downloaded ? kitformat::kResultUpdated : kitformat::kResultFailed);
    box_.Close();
    return downloaded ? kSuccess : kDownloadFailed;
  }

  // After each record: the count for a watching program and, right after a dot, the percentage
  // behind the brackets, the cursor then back behind the dots, so the next dot lands in place.
  void RecordSent(std::size_t sent) {
    if (env_.count)
      env_.count(sent, kFirmwareSize);
    if ((sent - kRecordSize) % kBytesPerDot != 0)
      return;
    if (!env_.console_percent)
      return;
    const std::size_t dots = (sent - kRecordSize) / kBytesPerDot + 1;
    Print(std::string(kProgressDots - dots, ' ') +
          Format("] %3d%%\r     Updating[", static_cast<int>(dots * 100 / kProgressDots)) +
          std::string(dots, '.'));
  }

  // A downloaded box is started in its new application at once: left in its boot code it would
  // show the boot code to anyone who looks before a writer run switches it.
  void StartNewApplication() {
    const Reconnection application = SwitchBox(&BoxPort::RunApplication, BoxCode::kApplication);
    const BoxVersion version =
        application.reopened ? VersionAfter(application) : BoxVersion{kNoVersion, kNoVersion};
    if (version.major != kNoVersion && !version.IsBootCode()) {
      Print("     " + BoxName() + " runs its new application, release " + Release(version) + ".\n");
      return;
    }
    Print("     " + BoxName() + " did not start its new application.\n");
  }

  const Arguments& arguments_;
  RunEnvironment& env_;
  BoxPort& box_;
  bool blocking_ = false;
};

}  // namespace

bool PrepareKitCipher(cipher::CipherContext& context, std::string& error) {
  return cipher::LoadCipherContext("", context, error);
}

int RunUpdater(const Arguments& arguments, RunEnvironment& environment) {
  return UpdateRun(arguments, environment).Run();
}

}  // namespace updater
