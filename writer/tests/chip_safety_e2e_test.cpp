// voxwriter against the box emulator on the paths that could ruin a one-time chip: an image of
// another family, a chip that already holds data, two runs on one box. Every refused run must
// leave the chip file byte for byte as it was, and every failure must say why.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "box_fixture.h"

namespace writer {
namespace {

using namespace testing_support;
namespace fs = std::filesystem;

constexpr size_t kSafetyImageSize = 4096;

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class ChipSafetyEndToEnd : public BoxTest {
 protected:
  std::string Image(const std::string& name, uint8_t seed, const std::string& family = "_Nzz21",
                    size_t size = kSafetyImageSize) {
    return MakeImage(name, PatternRom(size, 16, seed), {16, 1024, family});
  }

  // Runs voxwriter with a progress channel into a file; `channel` receives its lines.
  ToolRun RunWithChannel(std::vector<std::string> arguments, std::string& channel,
                         const ToolRunOptions& options = {},
                         const std::string& name = "channel.txt") {
    const std::string path = folder_ + "/" + name;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);  // inherited
    arguments.insert(arguments.begin(), {"--progress-fd", std::to_string(fd)});
    ToolRun run = RunVoxwriterProcess(arguments, options);
    close(fd);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    channel = text.str();
    EXPECT_FALSE(run.timed_out) << run.output;
    return run;
  }
};

// Each row: the chip seated, what was burnt into it before (empty: blank), the run, its exit
// code, the console's texts and channel lines it must show, and whether it may write the chip.
TEST_F(ChipSafetyEndToEnd, RefusedAndRepeatedRunsSayWhyAndLeaveTheChipAlone) {
  const std::string image = Image("first.dat", 1);
  const std::string other = Image("second.dat", 2);
  const std::string image_for_10 = Image("for10.dat", 1, "_Nzz10");
  const struct {
    const char* name;
    std::string seated;
    std::vector<std::string> burnt_before;
    std::vector<std::string> run;
    int code;
    std::vector<std::string> console;
    std::vector<std::string> channel;
    bool may_write;
  } cases[] = {
      {"image of another family, chip identified by the box",
       "_Nzz21",
       {},
       {"Program", image_for_10},
       -7,
       {"[??] Velmora OTP series auto detect error.\n"
        "     The image is for [eVOX10], the socket holds [eVOX21].\n"},
       {"chip eVOX21\n", "reason The image is for [eVOX10], the socket holds [eVOX21].\n"},
       false},
      {"image of another family, Slave, chip named by its device name",
       "_Nzz21",
       {},
       {"Slave", image_for_10, "eVOX21"},
       -7,
       {"     The image is for [eVOX10], the socket holds [eVOX21].\n"},
       {},
       false},
      {"same image again: verified, not written, not a new pass",
       "_Nzz21",
       {"Program", image},
       {"Program", image},
       0,
       {"[  ] The chip is already programmed with this image: it is verified, not written "
        "again.\n",
        "Pass Ratio = 100.000000. (0 Errors)"},
       {"result already programmed\n", "4096/4096\n"},
       false},
      {"same image again as slave",
       "_Nzz21",
       {"Slave", image},
       {"Slave", image},
       0,
       {"already programmed with this image"},
       {"result already programmed\n"},
       false},
      {"another image over a written chip",
       "_Nzz21",
       {"Program", image},
       {"Program", other},
       -6,
       {"[XX] The chip is not blank: nothing was written.\n",
        "     The chip is not blank and cannot become this image: address 000002 reads 3F where "
        "the image needs 40 (a bit that is 0 cannot become 1); nothing was written.\n",
        "<  End Error  >"},
       {"result failed\n", "reason The chip is not blank"},
       false},
      {"blank check of a written chip names count and first address",
       "_Nzz21",
       {"Program", image},
       {"Blank"},
       -6,
       // the reason on a line of its own, not glued onto the progress line
       {"(hex) < In Progress >.\n     The chip is not blank: "},
       {"reason The chip is not blank: "},
       false},
      {"verify against another image names count and first address",
       "_Nzz21",
       {"Program", image},
       {"Verify", other},
       -6,
       {"     Verify found ", " bytes that differ from the image, the first at address 0000"},
       {"result failed\n"},
       false},
      {"unknown chip name says so and lists the known ones",
       "_Nzz21",
       {},
       {"Program", image, "eVOX2"},
       -7,
       {"     Unknown chip name \"eVOX2\"; known names: _Nzz10 (eVOX10), _Nzz21 (eVOX21)"},
       {},
       false},
      {"device name as chip name forces that chip",
       "_Nzz21",
       {},
       {"Program", image, "evox21"},
       0,
       {"[03] Force with  [evox21]     .\n", "(0 Errors)",
        // the release as Update and Boxes show it, below the specified decimal line
        "     Fimware version is [01.16].\n     Firmware release 01.10.\n"},
       {"chip eVOX21\n", "result passed\n"},
       true},
      {"empty socket in auto mode",
       "none",
       {},
       {"Blank"},
       -7,
       {"     No chip answers in the socket.\n"},
       {"chip none\n"},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartBox({"--chip", c.seated});
    if (!c.burnt_before.empty()) {
      const ToolRun burnt = RunVoxwriterProcess(c.burnt_before);
      ASSERT_EQ(burnt.exit_code, 0) << burnt.output;
    }
    const std::vector<uint8_t> before = c.seated == "none" ? std::vector<uint8_t>{} : Chip();
    std::string channel;
    const ToolRun run = RunWithChannel(c.run, channel);
    EXPECT_EQ(run.exit_code, c.code) << run.output;
    for (const std::string& text : c.console)
      EXPECT_TRUE(Has(run.output, text)) << "missing: " << text << "\n" << run.output;
    for (const std::string& line : c.channel)
      EXPECT_TRUE(Has(channel, line)) << "missing: " << line << "\n" << channel;
    if (!c.may_write && c.seated != "none") {
      EXPECT_EQ(Chip(), before) << "the chip was written";
    }
    box_.Stop();
    fs::remove(box_.ChipFile());
  }
}

// The channel's result word of a run, empty when it told none.
std::string ResultOf(const std::string& channel) {
  const size_t at = channel.rfind("result ");
  return at == std::string::npos ? std::string()
                                 : channel.substr(at + 7, channel.find('\n', at) - at - 7);
}

// What the check before writing makes of a chip a Program left half-written (the box unplugged
// at its 40th data chunk, 1872 of 4096 bytes): the rest is programmed when every byte can still
// become the image, and nothing is written when one cannot, wherever that byte lies. The
// channel's result always agrees with the exit code.
TEST_F(ChipSafetyEndToEnd, CutOffChipIsCompletedOnlyWhenEveryByteCanStillBecomeTheImage) {
  const std::string image = Image("cut.dat", 1);
  const std::string other = Image("other.dat", 2);
  const std::vector<uint8_t> rom = PatternRom(kSafetyImageSize, 16, 1);
  const struct {
    const char* name;
    std::string cut_run;  // the function cut off, on `image`; empty: the chip stays blank
    std::vector<std::pair<size_t, uint8_t>> pokes;  // chip bytes changed after the cut
    std::vector<std::string> run;
    int code;
    std::string result;
    std::vector<std::string> console;
    bool chip_holds_image;  // afterwards; else the chip must be as it was before the run
  } cases[] = {
      {"blank chip", "", {}, {"Program", image}, 0, "passed", {"(0 Errors)"}, true},
      {"cut-off chip",
       "Program",
       {},
       {"Program", image},
       0,
       "completed",
       {"[  ] The chip holds part of this image (a run was cut off): addresses 000750 to 000FFF "
        "are programmed, then the whole chip is verified.\n",
        "[  ] Completed: the chip now holds this image, read back whole.\n", "< Complete OK >",
        "Pass Ratio = 100.000000. (0 Errors)"},
       true},
      {"cut-off slave chip", "Slave", {}, {"Slave", image}, 0, "completed", {"Completed"}, true},
      {"cut-off chip with a bit cleared in a byte still to be written",
       "Program",
       {{3000, 0x00}},
       {"Program", image},
       -6,
       "failed",
       {"[XX] The chip is not blank: nothing was written.\n",
        "     The chip is not blank and cannot become this image: address 000BB8 reads 00 where "
        "the image needs "},
       false},
      {"cut-off chip with a byte that differs in the part written",
       "Program",
       {{20, 0x00}},
       {"Program", image},
       -6,
       "failed",
       {"cannot become this image: address 000014 reads 00 where"},
       false},
      {"cut-off chip of another image",
       "Program",
       {},
       {"Program", other},
       -6,
       "failed",
       {"cannot become this image"},
       false},
      {"cut-off chip verified",
       "Program",
       {},
       {"Verify", image},
       -6,
       "failed",
       {"Verify found "},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.cut_run.empty()) {
      StartBox({"--chip", "_Nzz21", "--fault-unplug", "0x16@40"});
      const ToolRun cut = RunVoxwriterProcess({c.cut_run, image});
      ASSERT_EQ(cut.exit_code, -6) << cut.output;
      box_.Stop();
      std::vector<uint8_t> chip = Chip();
      ASSERT_NE(std::vector<uint8_t>(chip.begin(), chip.begin() + kSafetyImageSize), rom);
      for (const auto& [address, value] : c.pokes)
        chip[address] = value;
      WriteFileBytes(box_.ChipFile(), chip);
    }
    StartBox({"--chip", "_Nzz21"});
    const std::vector<uint8_t> before = Chip();
    std::string channel;
    const ToolRun run = RunWithChannel(c.run, channel);
    EXPECT_EQ(run.exit_code, c.code) << run.output;
    EXPECT_EQ(ResultOf(channel), c.result) << channel;
    EXPECT_EQ(ResultOf(channel) == "failed", run.exit_code != 0) << channel;
    for (const std::string& text : c.console)
      EXPECT_TRUE(Has(run.output, text)) << "missing: " << text << "\n" << run.output;
    std::vector<uint8_t> after = Chip();
    if (c.chip_holds_image) {
      std::vector<uint8_t> expected = rom;
      if (c.run[0] == "Slave")
        expected[8] = 0x5A;  // the slave marker
      after.resize(rom.size());
      EXPECT_EQ(after, expected);
    } else if (c.code != 0) {
      EXPECT_EQ(after, before) << "the chip was written";
    }
    box_.Stop();
    fs::remove(box_.ChipFile());
  }
}

// A box that vanishes in the middle of a program run: the specified closing lines stay, and a
// line says where the run stopped and that the box went away.
TEST_F(ChipSafetyEndToEnd, VanishedBoxIsNamedWithTheAddressWhereTheRunStopped) {
  StartBox({"--chip", "_Nzz21", "--report-us", "1000"});
  const std::string image = Image("large.dat", 3, "_Nzz21", 0x10000);
  // Unplugged once the transfer has counted its first kilobytes.
  std::thread unplug([this] {
    const std::string channel_file = folder_ + "/channel.txt";
    for (int i = 0; i < 2000; ++i) {
      std::ifstream in(channel_file);
      std::string line;
      bool moving = false;
      while (std::getline(in, line))
        moving = moving || (!line.empty() && line[0] >= '1' && line[0] <= '9');
      if (moving)
        break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    box_.Stop();
  });
  std::string channel;
  const ToolRun run = RunWithChannel({"Program", image}, channel);
  unplug.join();
  EXPECT_EQ(run.exit_code, -6) << run.output;
  EXPECT_TRUE(Has(run.output,
                  "\n[XX] Operation Aborted with error!\n     The writer box vanished "
                  "(unplugged, or taken over by another program) while "))
      << run.output;
  EXPECT_TRUE(Has(run.output, "<  End Error  >.")) << run.output;
  EXPECT_TRUE(Has(channel, "reason The writer box vanished")) << channel;
}

// Sets an environment variable (or removes it, for nullptr) until the end of the scope.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name))
      old_ = old;
    if (value != nullptr)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedVariable() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Waits until the run that writes `channel_file` has moved its first bytes: it holds the box.
void AwaitTransfer(const std::string& channel_file) {
  for (int i = 0; i < 2000; ++i) {
    std::ifstream in(channel_file);
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line[0] >= '1' && line[0] <= '9')
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Two runs on one box, each row a way the two runs could have missed each other (other
// environments, other users, names planted where a lock could be looked for): the second stops
// before it sends anything, naming the box and the run that holds it; the first is not
// disturbed and the chip holds its image.
TEST_F(ChipSafetyEndToEnd, SecondRunOnABoxInUseStopsBeforeSendingAnything) {
  const std::string serial = "LK" + std::to_string(getpid());
  const std::string lock_name = "velmora-box-lk" + std::to_string(getpid()) + ".lock";
  const std::string runtime = folder_ + "/runtime";
  mkdir(runtime.c_str(), 0700);
  const std::string image = Image("locked.dat", 4, "_Nzz21", 0x10000);
  const std::string other = Image("other.dat", 5, "_Nzz21", 0x10000);
  // Another user's run must be able to read and update the images (they are opened "rb+").
  chmod(image.c_str(), 0666);
  chmod(other.c_str(), 0666);
  std::vector<std::string> planted = {runtime + "/velmora-kit/" + lock_name,
                                      "/run/lock/" + lock_name, "/tmp/" + lock_name};
  if (const char* temporary = std::getenv("TMPDIR"); temporary != nullptr && temporary[0] == '/')
    planted.push_back(std::string(temporary) + "/" + lock_name);
  const struct {
    const char* name;
    const char* first_runtime;  // XDG_RUNTIME_DIR of each run; nullptr: not set
    const char* second_runtime;
    mode_t first_umask;
    bool second_unprivileged;
    bool plant_links;  // dangling links, named after the box, in the runtime and lock folders
  } cases[] = {
      {"one run with a runtime folder, one without", runtime.c_str(), nullptr, 022, false, false},
      {"first user's umask 077, second user", nullptr, nullptr, 077, true, false},
      {"dangling links planted under the box's name", runtime.c_str(), runtime.c_str(), 022, false,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartBox({"--chip", "_Nzz21", "--report-us", "1000", "--serial", serial});
    chmod(box_.Folder().c_str(), 0755);
    chmod(box_.SocketPath().c_str(), 0777);
    if (c.plant_links) {
      fs::create_directories(runtime + "/velmora-kit");
      for (const std::string& link : planted)
        ASSERT_EQ(symlink((folder_ + "/nowhere").c_str(), link.c_str()), 0) << link;
    }
    ToolRun first;
    std::thread first_run;
    fs::remove(folder_ + "/first.txt");
    {
      const ScopedVariable variable("XDG_RUNTIME_DIR", c.first_runtime);
      const mode_t old_umask = umask(c.first_umask);
      first_run = std::thread([&] {
        std::string ignored;
        first = RunWithChannel({"Program", image}, ignored, {}, "first.txt");
      });
      AwaitTransfer(folder_ + "/first.txt");
      umask(old_umask);
    }
    std::string channel;
    ToolRun second;
    {
      const ScopedVariable variable("XDG_RUNTIME_DIR", c.second_runtime);
      ToolRunOptions options;
      options.unprivileged = c.second_unprivileged;
      second = RunWithChannel({"Program", other}, channel, options);
    }
    EXPECT_EQ(second.exit_code, -4) << second.output;
    EXPECT_TRUE(Has(second.output, "[01] _NzzWriter   connect Fail.\n     The writer box " +
                                       serial + " is in use by process "))
        << second.output;
    EXPECT_TRUE(Has(second.output, "(voxwriter); nothing was sent to it.\n")) << second.output;
    EXPECT_TRUE(Has(channel, "reason The writer box " + serial + " is in use by process "))
        << channel;
    // The listing leaves a box in use alone and calls it busy.
    const ToolRun listing = RunVoxwriterProcess({"Boxes"});
    EXPECT_TRUE(Has(listing.output, "Box " + serial + "  busy, in use by process "))
        << listing.output;
    first_run.join();
    EXPECT_EQ(first.exit_code, 0) << first.output;
    const std::vector<uint8_t> rom = PatternRom(0x10000, 16, 4);
    std::vector<uint8_t> chip = Chip();
    chip.resize(rom.size());
    EXPECT_EQ(chip, rom);
    // The box is free again once the run that held it has ended.
    EXPECT_EQ(RunVoxwriterProcess({"Verify", image}).exit_code, 0);
    for (const std::string& link : planted)
      unlink(link.c_str());
    fs::remove(box_.ChipFile());
    box_.Stop();
  }
}

// Nothing another user can hold blocks the box: an flock on a file named after it in the
// runtime and lock folders.
TEST_F(ChipSafetyEndToEnd, LockOnAFileNameBlocksNoBox) {
  const std::string serial = "LF" + std::to_string(getpid());
  const std::string name = "velmora-box-lf" + std::to_string(getpid()) + ".lock";
  const std::string runtime = folder_ + "/runtime";
  fs::create_directories(runtime + "/velmora-kit");
  const ScopedVariable variable("XDG_RUNTIME_DIR", runtime.c_str());
  std::vector<int> held;
  for (const std::string& path : {runtime + "/velmora-kit/" + name, "/run/lock/" + name}) {
    held.push_back(open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644));
    ASSERT_GE(held.back(), 0) << path;
    ASSERT_EQ(flock(held.back(), LOCK_EX), 0) << path;
  }
  StartBox({"--chip", "_Nzz21", "--serial", serial});
  const ToolRun run = RunVoxwriterProcess({"Program", Image("free.dat", 6)});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  for (const int fd : held)
    close(fd);
  unlink(("/run/lock/" + name).c_str());
}

TEST_F(ChipSafetyEndToEnd, UsageListsTheAddedFunctionsAndOptions) {
  const ToolRun run = RunVoxwriterProcess({});
  EXPECT_EQ(run.exit_code, -1);
  const size_t box_end = run.output.find("  *         return: (ERRORLEVEL)");
  ASSERT_NE(box_end, std::string::npos) << run.output;
  for (const char* text :
       {"Boxes", "--box SERIAL", "--progress-fd N", "--force-unidentified", "eVOX10"}) {
    const size_t at = run.output.find(text);
    EXPECT_NE(at, std::string::npos) << text;
    EXPECT_GT(at, box_end) << text << " stands before the specified usage box";
  }
}

}  // namespace
}  // namespace writer
