/*
 * Gives each pipeline test its own program folder with fake tools, and a catalogue that answers
 * from fixed tables. Tests steer the tools through small files in temp/, such as an exit code, and
 * read back the arguments a tool was started with. The folder is built before each test and
 * removed after it, so nothing carries over.
 */
#include "PipelineFixture.h"

#include "message_catalogue.h"

#include <fstream>
#include <sstream>
#include <unistd.h>

namespace kit {

namespace fs = std::filesystem;

std::string FakeCatalogue::DeviceSectionOf(const std::string& symbol) const {
  const auto found = sections.find(symbol);
  return found == sections.end() ? "" : found->second;
}

int32_t FakeCatalogue::DeviceSizeOf(const std::string& section) const {
  const auto found = sizes.find(section);
  // -1 marks an unknown section, which keeps it apart from any real size.
  return found == sizes.end() ? -1 : found->second;
}

std::string FakeCatalogue::SectionOfFamily(const std::string& text) const {
  static const std::map<std::string, std::string> families = {
      {"_Nzz10", "Z1"}, {"_Nzz21", "Z2"}, {"_Nzz42", "Z3"}, {"_Nzz85", "Z4"}};
  // Six characters decide the first four families: "_Nzz85 fake image" is cut to "_Nzz85" and
  // gives Z4. A shorter text is simply not found.
  const auto found = families.find(text.substr(0, 6));
  if (found != families.end())
    return found->second;
  // This family name has seven characters, so the six-character lookup above cannot match it.
  return text.substr(0, 7) == "_Nzz341" ? "Z6" : "";
}

std::string FakeCatalogue::DescriptionOffset(const std::string&, const std::string&) const {
  return offset;
}

std::array<uint8_t, 32> FakeCatalogue::ParameterTable(const std::string& section,
                                                      const std::string& voiceOutput) const {
  // Unset bytes are 0xFF; only the two pairs of section and output below change any.
  std::array<uint8_t, 32> table;
  table.fill(0xFF);
  if (section == "Z4" && voiceOutput == "COUT[DAC]")
    table[0] = 0xCC;
  if (section == "Z6" && voiceOutput == "VOUT[PWM] - Level 4") {
    table[0] = 0x08;
    table[1] = 0x3D;
  }
  return table;
}

std::string FakeCatalogue::MessageText(const std::string& entry) const {
  const auto found = messages.find(entry);
  // An entry that is present but empty is returned as it is.
  return found == messages.end() ? std::string(workbench::BuiltInMessage(entry)) : found->second;
}

std::string ReadFileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFileBytes(const fs::path& path, const std::string& bytes) {
  // The temporary stream closes at the end of the statement, so the bytes are written out before
  // the caller goes on.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The process id and the test name keep tests that run at the same time apart. Members are
// initialised in the order of their declaration, so root_ is ready for folder_, and the catalogue
// and runner for pipeline_.
PipelineTest::PipelineTest()
    : root_(fs::temp_directory_path() /
            ("pipeline_" + std::to_string(getpid()) + "_" +
             testing::UnitTest::GetInstance()->current_test_info()->name())),
      folder_(root_ / "Kit \"Ä\" folder"),
      pipeline_(catalogue_, runner_, folder_.string() + "/") {
  fs::create_directories(folder_ / "bin");
  fs::create_directories(folder_ / "temp");
  // All three names link to one program.
  for (const char* tool : {"qv7gen", "voxgen", "voxchk"})
    fs::create_symlink(FAKE_TOOL, folder_ / "bin" / tool);
  WriteFileBytes(Temp("fake.family"), "_Nzz85 fake image");
  WriteFileBytes(Temp("fake.report"), "OTP input: <x>\nCheck Sum: [1A2B] Verify OK.\n");
}

PipelineTest::~PipelineTest() { fs::remove_all(root_); }

void PipelineTest::SetToolExit(const std::string& tool, int code) const {
  WriteFileBytes(Temp(tool + ".exit"), std::to_string(code));
}

std::vector<std::string> PipelineTest::ToolArguments(const std::string& tool) const {
  std::vector<std::string> arguments;
  std::istringstream bytes(ReadFileBytes(Temp(tool + ".args")));
  // Arguments end with a zero byte, so blanks, quotes and line breaks inside them survive. A
  // missing file gives an empty list.
  for (std::string argument; std::getline(bytes, argument, '\0');)
    arguments.push_back(argument);
  return arguments;
}

}  // namespace kit
