/*
 * Builds the program folder a pipeline test works in, and rewrites parts of it on request. The
 * constructor lays out folders, tool links and data files; WriteSettings then generates setup.ini
 * and the language file from sizes_ and messages_ and reloads settings_. Size and message setters
 * change their map and repeat that step, so earlier changes survive later ones. Tests and fake
 * tools meet in temp/: an exit code is left in a tool's .exit file, its arguments are read back
 * from its .args file.
 */
#include "testing/pipeline_fixture.h"

#include <fstream>
#include <sstream>

namespace workbench::testing {

namespace fs = std::filesystem;

std::string ReadFileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFileBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// pipeline_ is constructed on the catalogues inside settings_ before anything is loaded into them;
// the WriteSettings call at the end of the body fills them.
PipelineTest::PipelineTest()
    : root_(scratch_.Path()), folder_(root_ / "Kit \"Ä\" folder"),
      pipeline_(settings_.devices, settings_.catalogue, runner_, folder_.string() + "/") {
  fs::create_directories(folder_ / "bin");
  fs::create_directories(folder_ / "temp");
  fs::create_directories(folder_ / "Language");
  for (const char* tool : {"qv7gen", "voxgen", "voxchk"})
    fs::create_symlink(FAKE_TOOL, folder_ / "bin" / tool);
  for (const char* device : {"1x1", "1x5", "4x1", "6x1"}) {
    fs::create_directories(folder_ / "bin" / device);
    WriteFileBytes(folder_ / "bin" / device / (std::string(device) + ".ini"),
                   "[Global]\r\nOffset=600\r\nMaxSec=4\r\n");
  }
  WriteFileBytes(Temp("fake.family"), "_Nzz85 fake image");
  WriteFileBytes(Temp("fake.report"), "OTP input: <x>\nCheck Sum: [1A2B] Verify OK.\n");
  WriteSettings();
}

void PipelineTest::WriteSettings() {
  std::string setup =
      "[System]\r\nLanguage=test.lng\r\n\r\n"
      "[PackName]\r\nPack01=Key Trigger\r\nPack02=Busy Output\r\nPack05=Mode 5\r\n\r\n";
  const std::map<std::string, std::string> symbols = {
      {"Z1", "VX010"}, {"Z4", "VX085"}, {"Z6", "VX341"}};
  // Only the sections in this table reach setup.ini, so a size set for another section has no
  // effect on it.
  for (const auto& [section, symbol] : symbols)
    setup += "[" + section + "]\r\nSymbol=" + symbol + "\r\nSize=" + sizes_[section] +
             "\r\nVout=6\r\nCout=1\r\nPack=19\r\n\r\n";
  WriteFileBytes(folder_ / "setup.ini", setup);
  std::string language = "[Message]\r\n";
  for (const auto& [entry, text] : messages_)
    language += entry + "=" + text + "\r\n";
  WriteFileBytes(folder_ / "Language" / "test.lng", language);
  // In place: the pipeline refers to the catalogues.
  settings_ = WorkbenchSettings::Load(folder_.string());
}

void PipelineTest::SetDeviceSize(const std::string& section, const std::string& size) {
  sizes_[section] = size;
  WriteSettings();
}

void PipelineTest::SetOffset(const std::string& offset) {
  // Replaces the whole file, so the MaxSec line from the constructor is gone afterwards.
  WriteFileBytes(folder_ / "bin" / "4x1" / "4x1.ini", "[Global]\r\nOffset=" + offset + "\r\n");
}

void PipelineTest::SetMessage(const std::string& entry, const std::string& text) {
  messages_[entry] = text;
  WriteSettings();
}

void PipelineTest::SetToolExit(const std::string& tool, int code) const {
  WriteFileBytes(Temp(tool + ".exit"), std::to_string(code));
}

std::vector<std::string> PipelineTest::ToolArguments(const std::string& tool) const {
  std::vector<std::string> arguments;
  std::istringstream bytes(ReadFileBytes(Temp(tool + ".args")));
  // Splitting at NUL keeps blanks, quotes and line breaks inside an argument: the bytes a, NUL, "b
  // c", NUL give "a" and "b c", with no empty entry at the end. A missing file gives an empty
  // list.
  for (std::string argument; std::getline(bytes, argument, '\0');)
    arguments.push_back(argument);
  return arguments;
}

}  // namespace workbench::testing
