#include "core/workbench_settings.h"

namespace workbench {

WorkbenchSettings WorkbenchSettings::Load(const std::string& program_folder) {
  WorkbenchSettings settings;
  settings.program_folder = program_folder;
  settings.setup = IniFile(program_folder + "/setup.ini");
  // Without a Language entry the path names the folder itself, which reads
  // as no file, so every lookup gives its built-in text.
  settings.catalogue = MessageCatalogue(program_folder + "/Language/" +
                                        settings.setup.ReadString("System", "Language", ""));
  settings.debug_mode = settings.setup.ReadFlag("System", "DbgMode", false);
  settings.version = settings.setup.ReadString("System", "SwVer", kUnknownVersion);
  settings.devices.Load(settings.setup);
  return settings;
}

std::string WorkbenchSettings::WindowCaption() const {
  return std::string(kProductName) + " - " + version;
}

std::string WorkbenchSettings::OffsetText(const std::string& section,
                                          const std::string& pack_number) const {
  if (section.empty() || pack_number.empty())
    return {};
  return ReadDeviceDescription(program_folder, section, pack_number).offset_text;
}

}  // namespace workbench
