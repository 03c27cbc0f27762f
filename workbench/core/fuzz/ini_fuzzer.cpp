// Any bytes as a settings file: the reader must neither crash nor read out of
// bounds, and the catalogue built on it must stay usable.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/device_catalogue.h"
#include "core/ini_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  workbench::IniFile file;
  file.Parse(std::string_view(reinterpret_cast<const char*>(data), size));
  workbench::DeviceCatalogue catalogue;
  catalogue.Load(file);
  for (const workbench::DeviceEntry& entry : catalogue.Entries()) {
    workbench::VoiceOutputsOf(entry);
    workbench::TriggerModesOf(entry, file);
  }
  workbench::ReadDeviceDescription(file);
  return 0;
}
