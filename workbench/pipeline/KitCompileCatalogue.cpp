/*
 * Answers lookups of device data and message texts by forwarding them to the two workbench
 * catalogues and to free workbench functions, with no checks or caching of its own.
 */
#include "pipeline/KitCompileCatalogue.h"

#include "device_catalogue.h"
#include "message_catalogue.h"

namespace kit {

KitCompileCatalogue::KitCompileCatalogue(const workbench::DeviceCatalogue& devices,
                                         const workbench::MessageCatalogue& messages,
                                         std::string programFolder)
    : devices_(devices), messages_(messages), programFolder_(std::move(programFolder)) {}

std::string KitCompileCatalogue::DeviceSectionOf(const std::string& symbol) const {
  return devices_.DeviceSectionOf(symbol);
}

// A negative size passes through unchanged; WriteSetupLog turns it into "NULL" and
// CompileToolTimeLimit gives it the longest limit.
int32_t KitCompileCatalogue::DeviceSizeOf(const std::string& section) const {
  return devices_.DeviceSizeOf(section);
}

std::string KitCompileCatalogue::SectionOfFamily(const std::string& text) const {
  // The workbench:: prefix is needed: the bare name would find this method and recurse without
  // end.
  return workbench::SectionOfFamily(text);
}

std::string KitCompileCatalogue::DescriptionOffset(const std::string& section,
                                                   const std::string& pack) const {
  // Reads the description anew on each call and keeps only its offset text.
  return workbench::ReadDeviceDescription(programFolder_, section, pack).offset_text;
}

std::array<uint8_t, 32> KitCompileCatalogue::ParameterTable(const std::string& section,
                                                            const std::string& voiceOutput) const {
  return workbench::FillParameterTable(section, voiceOutput);
}

std::string KitCompileCatalogue::MessageText(const std::string& entry) const {
  return messages_.MessageText(entry);
}

}  // namespace kit
