// The link run's state and its keyword handlers (inside voxgen only).
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "linker/voxgen.h"
#include "toolio/replacing_file.h"
#include "toolio/tool_output.h"

namespace linker {

// RomSize variable value meaning "unset".
inline constexpr std::uint32_t kRomSizeUnset = 0x10000000;

struct LinkState {
  LinkState(const LinkerEnvironment& env, std::FILE* console) : environment(env), out(console) {}

  const LinkerEnvironment& environment;
  toolio::ToolOutput out;
  std::FILE* output_file = nullptr;
  std::string output_path;
  std::FILE* duplicate_file = nullptr;
  std::string duplicate_path;
  std::FILE* input_file = nullptr;
  std::FILE* link_script = nullptr;
  // Every image this run created, oldest first, still under its temporary name: all are
  // renamed into place when the script has run, all removed when it fails.
  std::vector<std::unique_ptr<toolio::ReplacingFile>> images;
  // The files AddFile@ read that are no image of this run: no image may replace them.
  std::vector<std::string> inputs;
  std::string log_path;  // from the command line; empty without a log
  std::uint32_t rom_size = kRomSizeUnset;
  bool first_file = true;
  std::int32_t header_base = 0;
  std::uint32_t appended_total = 0;
  bool warning_mode = true;
};

// A path named in the script, as the environment maps it.
std::string ScriptPath(const LinkState& state, const std::string& path);

// Closes the image open as output or duplicate (file is then null); false when its bytes did
// not all reach the disk.
bool CloseImage(LinkState& state, std::FILE*& file);

// Each handler gets the value (the line right after its keyword) and reports success; a
// failing handler has already written its own message, if it has one.
bool LinkOutputFile(LinkState& state, std::string_view value);
bool LinkDuplicateFile(LinkState& state, std::string_view value);
bool LinkRomSize(LinkState& state, std::string_view value);
bool LinkAddFile(LinkState& state, std::string_view value);
bool LinkSetParameter(LinkState& state, std::string_view value);
bool LinkInfoCopy(LinkState& state, std::string_view value);
bool LinkRomCopy(LinkState& state, std::string_view value);
bool LinkChecksum(LinkState& state, std::string_view value);

}  // namespace linker
