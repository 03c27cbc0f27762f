/*
 * Sets up and runs compiles through the kit's real tools. MakeRealProgramFolder has to succeed
 * first, because RealCompile reads setup.ini from that folder when constructed and builds its
 * pipeline on its own settings and runner. MakeProject then fills the project, and Run gives the
 * pipeline a callback that writes the script files from it.
 */
#include "testing/real_tools_fixture.h"

#include "core/compile_job.h"
#include "core/project_editing.h"
#include "core/script_writer.h"
#include "testing/test_support.h"

namespace workbench {

namespace fs = std::filesystem;

bool MakeRealProgramFolder(const fs::path& root, const fs::path& folder) {
  const fs::path kit_bin = fs::path(KIT_BIN_DIR);
  // Checked before anything is deleted, so a false return leaves `root` as it was.
  for (const char* needed : {"qv7gen", "voxgen", "voxchk", "cipher.key", "1x1/Z121.pgm"})
    if (!fs::exists(kit_bin / needed))
      return false;
  // Leftovers of an earlier run must go, since copy_file and create_symlink fail on names that
  // already exist.
  fs::remove_all(root);
  fs::create_directories(folder / "bin");
  fs::create_directories(folder / "temp");
  fs::copy_file(fs::path(KIT_DIR) / "setup.ini", folder / "setup.ini");
  for (const auto& entry : fs::directory_iterator(kit_bin))
    fs::create_symlink(entry.path(), folder / "bin" / entry.path().filename());
  return true;
}

// `program_folder` must end with '/', because file names are appended to it directly.
RealCompile::RealCompile(const std::string& program_folder) : folder(program_folder) {
  settings.program_folder = program_folder;
  settings.setup = IniFile(program_folder + "setup.ini");
  settings.devices.Load(settings.setup);
  pipeline =
      std::make_unique<CompilePipeline>(settings.devices, settings.catalogue, runner, folder);
}

void RealCompile::MakeProject(const std::string& wave_folder, int compression_index,
                              uint32_t samples) {
  project = {};
  project.SetGroupCount(2);
  const std::string raw = wave_folder + "/Grüße roh.wav";
  const std::string packed = wave_folder + "/zwei wörter.wav";
  workbench::testing::WriteWave(raw, 8000, samples);
  workbench::testing::WriteWave(packed, 16000, samples);
  // No answers are queued, so a yes/no box gets Yes and any other box gets OK.
  workbench::testing::ScriptedPrompts prompts;
  workbench::AddWaveFiles(project, {raw, packed}, settings.catalogue, prompts);
  project.SetCompression(compression_index, [](const std::string&) { return 0u; });
  workbench::EditItem(project, 1);  // the second file becomes compressed
  const std::optional<size_t> mute = workbench::AddMute(project);
  project.MutableItem(*mute).mute_time = "250";
  for (size_t item : {size_t{0}, size_t{1}, *mute})
    project.AppendToGroup(0, item);
  project.AppendToGroup(1, 0);
}

int32_t RealCompile::WriteScriptFiles(const CompileSelection& selection) {
  // Expects a one-digit pack number: "2" looks up Pack02.
  const std::string trigger_mode =
      settings.setup.ReadString("PackName", "Pack0" + selection.pack_number, "");
  const CompileJob job(project, settings, selection.device_symbol, trigger_mode,
                       selection.voice_output);
  return workbench::WriteScriptFiles(project, job.Script(), folder + "temp");
}

CompileOutcome RealCompile::Run(const CompileSelection& selection, const std::string& dat_path) {
  // The callback refers to this object and to the caller's `selection`, so it may be called only
  // while this Run is in progress.
  return pipeline->Run(selection, dat_path, [&] { return WriteScriptFiles(selection); });
}

}  // namespace workbench
