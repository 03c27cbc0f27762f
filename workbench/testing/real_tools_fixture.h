// A program folder for compiles through the kit's real tools: its path holds blanks, a double
// quote and non-ASCII letters; bin/ links the built qv7gen, voxgen and voxchk (they find their
// cipher key beside their real files) and the kit's device folders; setup.ini is the kit's.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "core/voice_project.h"
#include "core/workbench_settings.h"
#include "pipeline/compile_pipeline.h"
#include "toolrunner/blocking_tool_runner.h"

namespace workbench {

// Builds the program folder under `root`; false when the kit's tools or data are not built.
bool MakeRealProgramFolder(const std::filesystem::path& root, const std::filesystem::path& folder);

// Everything one compile needs, over one program folder.
class RealCompile {
 public:
  explicit RealCompile(const std::string& program_folder);

  // A project with a raw item, a compressed item and a mute in group 1, and the raw item again
  // in group 2; `samples` bytes per WAV file, written into `wave_folder`.
  void MakeProject(const std::string& wave_folder, int compression_index, uint32_t samples);
  // Step 1 with the script writer for `selection`.
  int32_t WriteScriptFiles(const CompileSelection& selection);
  CompileOutcome Run(const CompileSelection& selection, const std::string& dat_path);

  workbench::VoiceProject project;
  // setup.ini and the device catalogue of the folder, the built-in message texts.
  WorkbenchSettings settings;
  BlockingToolRunner runner;
  std::unique_ptr<CompilePipeline> pipeline;
  std::string folder;
};

}  // namespace workbench
