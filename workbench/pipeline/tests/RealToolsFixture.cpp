/*
 * Sets up compiles with the real tools instead of fakes. MakeRealProgramFolder has to succeed
 * first, because RealCompile reads setup.ini from that folder; MakeProject then fills the project,
 * and Run compiles it, writing the script files from inside the pipeline. Folder paths are joined
 * by plain concatenation, so the program folder must end with '/'.
 */
#include "RealToolsFixture.h"

#include "project_editing.h"
#include "script_writer.h"
#include "test_support.h"

namespace kit {

namespace fs = std::filesystem;

// Returns false if a needed tool or data file is missing. That is checked before anything is
// deleted or created, so root is then left as it was.
bool MakeRealProgramFolder(const fs::path& root, const fs::path& folder) {
  const fs::path kitBin = fs::path(KIT_BIN_DIR);
  for (const char* needed : {"qv7gen", "voxgen", "voxchk", "cipher.key", "1x1/Z121.pgm"})
    if (!fs::exists(kitBin / needed))
      return false;
  // Leftovers of an earlier run have to go, since creating a link fails when its name already
  // exists.
  fs::remove_all(root);
  fs::create_directories(folder / "bin");
  fs::create_directories(folder / "temp");
  fs::copy_file(fs::path(KIT_DIR) / "setup.ini", folder / "setup.ini");
  // Links every entry, subfolders included, so the tools find their data files beside them without
  // a copy.
  for (const auto& entry : fs::directory_iterator(kitBin))
    fs::create_symlink(entry.path(), folder / "bin" / entry.path().filename());
  return true;
}

RealCompile::RealCompile(const std::string& programFolder)
    : setup(programFolder + "setup.ini"), folder(programFolder) {
  // The catalogue keeps references to devices and messages, and the pipeline is built on the
  // catalogue, so this order matters and all of them have to live as long as this object.
  devices.Load(setup);
  catalogue = std::make_unique<KitCompileCatalogue>(devices, messages, folder);
  pipeline = std::make_unique<CompilePipeline>(*catalogue, runner, folder);
}

void RealCompile::MakeProject(const std::string& waveFolder, int compressionIndex,
                              uint32_t samples) {
  // Starts from an empty project, so a second call does not add to the first one's items.
  project = {};
  project.SetGroupCount(2);
  const std::string raw = waveFolder + "/Grüße roh.wav";
  const std::string packed = waveFolder + "/zwei wörter.wav";
  workbench::testing::WriteWave(raw, 8000, samples);
  workbench::testing::WriteWave(packed, 16000, samples);
  workbench::testing::ScriptedPrompts prompts;
  workbench::AddWaveFiles(project, {raw, packed}, messages, prompts);
  project.SetCompression(compressionIndex, [](const std::string&) { return 0u; });
  workbench::EditItem(project, 1);  // the second file becomes compressed
  const std::optional<size_t> mute = workbench::AddMute(project);
  project.MutableItem(*mute).name = "Mute: 250 mS";
  project.MutableItem(*mute).path = "*Mute250";
  // Group 0 gets both voices and the mute; group 1 uses the first voice again, so one item is
  // shared between groups.
  for (size_t item : {size_t{0}, size_t{1}, *mute})
    project.AppendToGroup(0, item);
  project.AppendToGroup(1, 0);
}

int32_t RealCompile::WriteScriptFiles(const CompileSelection& selection) {
  workbench::ScriptSettings settings;
  settings.device_section = devices.DeviceSectionOf(selection.deviceSymbol);
  settings.pack_number = selection.packNumber;
  settings.offset_text =
      workbench::ReadDeviceDescription(folder, settings.device_section, selection.packNumber)
          .offset_text;
  settings.voice_output = selection.voiceOutput;
  // Pack number "1" reads the key Pack01. The busy mode is taken from Pack02 whatever the
  // selection.
  settings.trigger_mode = setup.ReadString("PackName", "Pack0" + selection.packNumber, "");
  settings.busy_mode_name = setup.ReadString("PackName", "Pack02", "");
  return workbench::WriteScriptFiles(project, settings, folder + "temp");
}

CompileOutcome RealCompile::Run(const CompileSelection& selection, const std::string& datPath) {
  // The script step uses the same selection as the pipeline, so the script and the later steps
  // agree on device, pack and output.
  return pipeline->Run(selection, datPath, [&] { return WriteScriptFiles(selection); });
}

}  // namespace kit
