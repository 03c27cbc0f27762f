// What the workbench reads at start from its program folder: setup.ini
// (section System and the device catalogue) and the language file it names.
// Both stay open for the life of the main window; nothing is ever written.
#pragma once

#include <string>

#include "core/device_catalogue.h"
#include "core/ini_file.h"
#include "core/message_catalogue.h"

namespace workbench {

inline constexpr const char* kProductName = "Velmora Zared Ivavudov";
inline constexpr const char* kUnknownVersion = "Unknow Version";

struct WorkbenchSettings {
  std::string program_folder;  // no trailing separator
  IniFile setup;
  MessageCatalogue catalogue;
  DeviceCatalogue devices;
  bool debug_mode = false;  // System/DbgMode, for the tool runner
  std::string version;      // System/SwVer or "Unknow Version"

  // Reads <program_folder>/setup.ini, the language file
  // <program_folder>/Language/<System/Language> and the device catalogue.
  // A missing setup.ini leaves every entry at its default.
  static WorkbenchSettings Load(const std::string& program_folder);

  // "Velmora Zared Ivavudov - <version>"
  std::string WindowCaption() const;
  // The Offset text of the description file of a device section and pack
  // number; empty when the file or the entry is missing.
  std::string OffsetText(const std::string& section, const std::string& pack_number) const;
};

}  // namespace workbench
