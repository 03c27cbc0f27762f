// Every shipped device program file goes through the real tools as a compile would use it:
// voxgen appends it and a section file, patches a parameter byte and stores the checksum;
// voxchk verifies the result and reports the device's family code in the header text.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "image_reading.h"
#include "kitfiles/ini_file.h"

namespace kitdata {
namespace {

namespace fs = std::filesystem;

// Returns the exit code as a signed byte: 255 comes back as -1. The 999 for a command that could
// not be started or did not exit normally lies outside -128..127, so it can't be taken for a
// tool's own code.
int RunTool(const std::string& command) {
  const int status = std::system(command.c_str());
  if (status == -1 || !WIFEXITED(status))
    return 999;
  const int code = WEXITSTATUS(status);
  return code >= 128 ? code - 256 : code;
}

// The command line passes through the shell; the quotes keep a path with blanks as one argument.
std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// Gives an empty string when the file can't be opened, so it can be used in failure messages even
// if a tool wrote no log.
std::string ReadText(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

class DeviceProgramLink : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run side by side out of each other's folder.
    work_ = fs::temp_directory_path() / ("kit_link_" + std::to_string(::getpid()));
    fs::create_directories(work_);
    // A stand-in for the compiled sections: the linker only appends it.
    std::ofstream(work_ / "Script.qv7", std::ios::binary) << std::string(300, '\x5A');
  }
  void TearDown() override { fs::remove_all(work_); }
  fs::path work_;
};

TEST_F(DeviceProgramLink, EveryProgramFileLinksAndVerifies) {
  const std::optional<kitfiles::IniFile> setup = kitfiles::IniFile::Load(KIT_DIR "/setup.ini");
  ASSERT_TRUE(setup);
  int linked = 0;
  for (const auto& entry : fs::recursive_directory_iterator(KIT_BIN_DIR)) {
    if (entry.path().extension() != ".pgm")
      continue;
    const fs::path folder = entry.path().parent_path();
    const std::string name = entry.path().filename().string();  // Z<n><c><p>.pgm
    SCOPED_TRACE(name);
    // The second character of the name picks the device: Z425.pgm belongs to section Z4, and its
    // folder 4x5 holds 4x5.ini.
    const std::string section = std::string("Z") + name[1];
    const long long size = setup->ReadInteger(section, "Size", 0);
    const std::optional<kitfiles::IniFile> description =
        kitfiles::IniFile::Load((folder / (folder.filename().string() + ".ini")).string());
    ASSERT_TRUE(description);
    // A missing or malformed Offset becomes 0 and is stopped by the assertion below, before it is
    // used in the subtraction.
    const long long offset =
        kitfiles::ParseHexDigits(description->ReadString("Global", "Offset", "")).value_or(0);
    ASSERT_GT(offset, 32);

    char rom_size[16];
    char parameter[16];
    std::snprintf(rom_size, sizeof rom_size, "%06llX", size);
    // The patched byte is the first of the 32 parameter bytes that end the program: an Offset of
    // 0A00 gives 0009E0.
    std::snprintf(parameter, sizeof parameter, "%06llX", offset - 32);
    const fs::path script = work_ / "result.lns";
    // The stream is a temporary, so the script is flushed and closed at the end of this statement,
    // before voxgen reads it. The program file is listed ahead of the section file because its
    // header must open the output.
    std::ofstream(script) << "%DupFile@=\"" << (work_ / "shadow.dat").string() << "\"\n"
                          << "%OutFile@=\"" << (work_ / "out.dat").string() << "\"\n"
                          << "%RomSize@=\"" << rom_size << "\"\n"
                          << "%AddFile@=\"" << entry.path().string() << "\"\n"
                          << "%AddFile@=\"" << (work_ / "Script.qv7").string() << "\"\n"
                          << "%SetParm@=\"[" << parameter << "]=4C\"\n"
                          << "%CheckSum@=\"Generate\"\n";
    ASSERT_EQ(RunTool(Quoted(fs::path(KIT_BIN_DIR) / "voxgen") + " " + Quoted(script) + " " +
                      Quoted(work_ / "VoxGen.log") + " +w > /dev/null"),
              0)
        << ReadText(work_ / "VoxGen.log");
    // Removes the report of the previous round, which could otherwise be read as this file's
    // result.
    fs::remove(work_ / "temp.csm");
    ASSERT_EQ(RunTool(Quoted(fs::path(KIT_BIN_DIR) / "voxchk") + " " + Quoted(work_ / "out.dat") +
                      " " + rom_size + " " + Quoted(work_ / "temp.csm") + " > /dev/null"),
              0)
        << ReadText(work_ / "temp.csm");
    const std::string report = ReadText(work_ / "temp.csm");
    const size_t begin = report.find("<Header Begin>");
    ASSERT_NE(begin, std::string::npos) << report;
    // The checker prints the header text first thing after its marker: the family code.
    EXPECT_EQ(report.compare(report.find('\n', begin) + 1, 4, "_Nzz"), 0) << report;
    EXPECT_EQ(testing::SectionOfHeader(testing::ReadFileBytes(work_ / "out.dat")), section);
    EXPECT_NE(report.find("Verify OK."), std::string::npos);
    // The output grows by exactly the 300 bytes written in SetUp; patching and checksum replace
    // bytes and add none.
    EXPECT_EQ(fs::file_size(work_ / "out.dat"), fs::file_size(entry.path()) + 300);
    ++linked;
  }
  // Keeps an empty or half-filled folder from passing: five device folders with two program files
  // each make ten.
  EXPECT_GE(linked, 10);
}

}  // namespace
}  // namespace kitdata
