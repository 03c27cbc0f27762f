// A scripted stand-in for the writer box and the console, for tests of the updater's steps.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "box_port.h"
#include "console.h"
#include "firmware.h"

namespace updater::testing {

// Answers Open, LinkTest and GetVersion from queues, and once a queue is empty as a box that
// switches between its application and boot code on a clock of its own. Behaves as the boot
// code for the download: each reply carries the result of the request before it, and the
// result of a PROGRAM_RECORD is the read-back of that record.
class FakeBox final : public BoxPort {
 public:
  using Milliseconds = std::chrono::milliseconds;

  int family = 2;
  std::deque<bool> open_results;
  std::deque<bool> link_test_results;
  std::deque<BoxVersion> versions;

  // The versions each code answers, and the code running now.
  BoxVersion application{0x01, 0x10};
  BoxVersion boot_code{0x81, 0x00};
  bool in_boot_code = false;
  // After ENTER_BOOT or RUN_APPLICATION the box goes on answering from its old code until
  // leaves_after, is off the bus until back_after, then runs the code it was switched to.
  Milliseconds leaves_after{0};
  Milliseconds back_after{0};
  std::optional<Milliseconds> back_after_run_application;  // overrides back_after
  bool ignores_switches = false;                           // never leaves its code
  bool application_starts = true;  // false: RUN_APPLICATION brings the boot code back
  Milliseconds now{0};             // moved on by the test's sleep
  // Commands and reports that reached a box still running the code it was switched from.
  int sent_before_switch = 0;
  std::set<std::uint32_t> addresses_reading_back_wrong;
  bool replies_missing = false;
  // The reason SelectBox refuses with; empty: it picks the box.
  std::string select_refusal;
  std::optional<std::string> selected_serial;  // what SelectBox was asked for
  std::string serial = "BOX-F";                // the serial number the box reports
  // The release the application answers once a record has been programmed at 0x2000 (a
  // downloaded firmware states its release there); unset: the application keeps its version.
  std::optional<BoxVersion> downloaded_release;
  // Box addresses of the PROGRAM_RECORD requests whose reply never comes.
  std::set<std::uint32_t> addresses_without_reply;

  std::vector<std::string> calls;  // Open, Close, LinkTest, EnterBoot, ... in order
  std::vector<Request> requests;   // every report written
  std::map<std::uint32_t, FirmwareRecord> programmed;

  int QueryPlatformFamily() override { return family; }
  bool SelectBox(const std::string& serial, std::string& reason) override {
    selected_serial = serial;
    reason = select_refusal;
    return select_refusal.empty();
  }
  std::string Serial() const override { return serial; }
  bool Open(bool blocking) override {
    calls.push_back(blocking ? "OpenBlocking" : "Open");
    if (!open_results.empty())
      return Next(open_results, true);
    Settle();
    return !switch_to_boot_ || now - switched_at_ < leaves_after;
  }
  void Close() override { calls.push_back("Close"); }
  void DrainInput() override {}
  bool LinkTest() override {
    calls.push_back("LinkTest");
    return Next(link_test_results, true);
  }
  BoxVersion GetVersion() override {
    calls.push_back("GetVersion");
    Settle();
    return Next(versions, in_boot_code ? boot_code : application);
  }
  void EnterBoot() override {
    calls.push_back("EnterBoot");
    Switch(true, back_after);
  }
  void RunApplication() override {
    calls.push_back("RunApplication");
    Switch(!application_starts, back_after_run_application.value_or(back_after));
  }

  bool WriteReport(const Request& request) override {
    Settle();
    sent_before_switch += switch_to_boot_ ? 1 : 0;
    requests.push_back(request);
    pending_reply_ = result_;
    result_ = Reply{};
    result_[0] = request[0];
    const std::uint32_t address = request[2] | request[3] << 8 | request[4] << 16;
    reply_withheld_ = request[0] == 0x82 && addresses_without_reply.count(address) != 0;
    if (request[0] == 0x82) {
      FirmwareRecord record{};
      std::copy_n(request.begin() + 5, record.size(), record.begin());
      programmed[address] = record;
      if (address == 0x2000 && downloaded_release)
        application = *downloaded_release;
      if (addresses_reading_back_wrong.count(address) != 0)
        record[3] ^= 0x40;
      std::copy(record.begin(), record.end(), result_.begin() + 5);
    }
    return true;
  }
  int ReadReport(Reply& reply, int /*timeout_ms*/) override {
    if (replies_missing || reply_withheld_)
      return 0;
    reply = pending_reply_;
    return 64;
  }

 private:
  void Switch(bool to_boot_code, Milliseconds back) {
    Settle();
    sent_before_switch += switch_to_boot_ ? 1 : 0;
    if (ignores_switches)
      return;
    switch_to_boot_ = to_boot_code;
    switched_at_ = now;
    back_ = back;
  }
  // Completes a switch whose time has come.
  void Settle() {
    if (switch_to_boot_ && now - switched_at_ >= back_) {
      in_boot_code = *switch_to_boot_;
      switch_to_boot_.reset();
    }
  }

  template <typename T>
  static T Next(std::deque<T>& queue, T otherwise) {
    if (queue.empty())
      return otherwise;
    T value = queue.front();
    queue.pop_front();
    return value;
  }

  std::optional<bool> switch_to_boot_;  // a switch under way, to the boot code or not
  Milliseconds switched_at_{0};
  Milliseconds back_{0};
  bool reply_withheld_ = false;
  Reply pending_reply_{};
  Reply result_{};
};

// Keeps what was printed and answers questions from a queue of keys (no key: "no").
class RecordingConsole final : public Console {
 public:
  std::string printed;
  int keystroke_waits = 0;
  std::deque<char> answers;

  void Print(std::string_view text) override { printed += text; }
  void WaitForKeystroke() override { ++keystroke_waits; }
  bool ReadYes() override {
    if (answers.empty())
      return false;
    const char key = answers.front();
    answers.pop_front();
    return key == 'y' || key == 'Y';
  }
};

}  // namespace updater::testing
