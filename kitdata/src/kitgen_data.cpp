// The catalogue-driven commands: texts and device program files.
#include <filesystem>

#include "device_table.h"
#include "file_output.h"
#include "kit_cipher_link.h"
#include "kit_text.h"
#include "kitgen_commands.h"
#include "program_file.h"

namespace kitdata {
namespace {

namespace fs = std::filesystem;

// On failure error holds a complete message: a rejected catalogue gets its path put in front of
// what LoadDeviceTable reported.
bool LoadCatalogue(const std::string& path, DeviceTable& table, std::string& error) {
  const std::optional<kitfiles::IniFile> ini = kitfiles::IniFile::Load(path);
  if (!ini) {
    error = "cannot read " + path;
    return false;
  }
  if (!LoadDeviceTable(*ini, table, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

fs::path FolderPath(const fs::path& kit_dir, const DeviceFolder& folder) {
  return kit_dir / "bin" / folder.name;
}

}  // namespace

// Reads the catalogue and both source texts before the first write, so unusable input leaves the
// kit directory as it was. A failed write ends the run, and nothing here removes the files written
// before it.
int RunTextCommand(const Arguments& args) {
  if (args.size() != 4)
    return ReportFailure("text needs <devices.ini> <setup template> <language> <kit dir>");
  std::string error;
  DeviceTable table;
  if (!LoadCatalogue(args[0], table, error))
    return ReportFailure(error);
  std::string setup_template;
  std::string language;
  if (!ReadWholeFile(args[1], setup_template, error) || !ReadWholeFile(args[2], language, error)) {
    return ReportFailure(error);
  }
  const fs::path kit_dir = args[3];
  // The language file keeps its own name: "src/English.ini" goes to Language/English.ini. The ||
  // stops at the first failure, so error describes that one.
  if (!WriteWholeFile(kit_dir / "setup.ini", SetupIniText(setup_template, table), error) ||
      !WriteWholeFile(kit_dir / "Language" / fs::path(args[2]).filename(), WithCrLf(language),
                      error)) {
    return ReportFailure(error);
  }
  for (const Device& device : table.devices) {
    for (const DeviceFolder& folder : device.folders) {
      // Folder "1x1" gets bin/1x1/1x1.ini, the path pattern kitnote later reads.
      const fs::path path = FolderPath(kit_dir, folder) / (folder.name + ".ini");
      if (!WriteWholeFile(path, DescriptionText(folder), error))
        return ReportFailure(error);
    }
  }
  return 0;
}

int RunProgramsCommand(const Arguments& args) {
  if (args.size() != 3)
    return ReportFailure("programs needs <devices.ini> <key file> <kit dir>");
  std::string error;
  DeviceTable table;
  if (!LoadCatalogue(args[0], table, error))
    return ReportFailure(error);
  BlockEncipher encipher;
  // The key is loaded ahead of the loops because BuildProgramFile calls encipher for the blocks of
  // each program; a bad key thus stops the run before any program file is written.
  if (!LoadKitCipher(args[1], encipher, error))
    return ReportFailure(error);
  for (const Device& device : table.devices) {
    for (const DeviceFolder& folder : device.folders) {
      // The compression code is part of the file name, so the builds of one folder do not
      // overwrite each other: digit 1 with pack number 1 gives Z121.pgm and Z171.pgm.
      for (const Codec& codec : kCodecs) {
        const fs::path path = FolderPath(args[2], folder) / ProgramFileName(device, folder, codec);
        if (!WriteWholeFile(path, BuildProgramFile(device, folder, codec, encipher), error)) {
          return ReportFailure(error);
        }
      }
    }
  }
  return 0;
}

}  // namespace kitdata
