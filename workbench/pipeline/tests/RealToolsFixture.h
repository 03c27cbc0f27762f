// A program folder for compiles through the kit's real tools: its path holds blanks, a double
// quote and non-ASCII letters; bin/ links the built qv7gen, voxgen and voxchk (they find their
// cipher key beside their real files) and the kit's device folders; setup.ini is the kit's.
#ifndef KIT_WORKBENCH_PIPELINE_TESTS_REALTOOLSFIXTURE_H
#define KIT_WORKBENCH_PIPELINE_TESTS_REALTOOLSFIXTURE_H

#include "pipeline/CompilePipeline.h"
#include "pipeline/KitCompileCatalogue.h"
#include "toolrunner/ToolRunner.h"

#include "device_catalogue.h"
#include "ini_file.h"
#include "message_catalogue.h"
#include "voice_project.h"

#include <filesystem>
#include <memory>
#include <string>

namespace kit {

// Builds the program folder under `root`; false when the kit's tools or data are not built.
bool MakeRealProgramFolder(const std::filesystem::path& root, const std::filesystem::path& folder);

// Everything one compile needs, over one program folder.
class RealCompile {
 public:
  explicit RealCompile(const std::string& programFolder);

  // A project with a raw item, a compressed item and a mute in group 1, and the raw item again
  // in group 2; `samples` bytes per WAV file, written into `waveFolder`.
  void MakeProject(const std::string& waveFolder, int compressionIndex, uint32_t samples);
  // Step 1 with the script writer for `selection`.
  int32_t WriteScriptFiles(const CompileSelection& selection);
  CompileOutcome Run(const CompileSelection& selection, const std::string& datPath);

  workbench::VoiceProject project;
  workbench::IniFile setup;
  workbench::DeviceCatalogue devices;
  workbench::MessageCatalogue messages;
  std::unique_ptr<KitCompileCatalogue> catalogue;
  ToolRunner runner;
  std::unique_ptr<CompilePipeline> pipeline;
  std::string folder;
};

}  // namespace kit

#endif
