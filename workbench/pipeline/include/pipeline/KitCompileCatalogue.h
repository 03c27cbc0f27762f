// The compile pipeline's lookups over the workbench's device and message catalogues and the
// device folders of the program folder. Holds references: both catalogues must outlive it.
#ifndef KIT_WORKBENCH_PIPELINE_KITCOMPILECATALOGUE_H
#define KIT_WORKBENCH_PIPELINE_KITCOMPILECATALOGUE_H

#include "pipeline/CompilePipeline.h"

namespace workbench {
class DeviceCatalogue;
class MessageCatalogue;
}  // namespace workbench

namespace kit {

class KitCompileCatalogue : public CompileCatalogue {
 public:
  KitCompileCatalogue(const workbench::DeviceCatalogue& devices,
                      const workbench::MessageCatalogue& messages, std::string programFolder);

  std::string DeviceSectionOf(const std::string& symbol) const override;
  int32_t DeviceSizeOf(const std::string& section) const override;
  std::string SectionOfFamily(const std::string& text) const override;
  std::string DescriptionOffset(const std::string& section, const std::string& pack) const override;
  std::array<uint8_t, 32> ParameterTable(const std::string& section,
                                         const std::string& voiceOutput) const override;
  std::string MessageText(const std::string& entry) const override;

 private:
  const workbench::DeviceCatalogue& devices_;
  const workbench::MessageCatalogue& messages_;
  std::string programFolder_;
};

}  // namespace kit

#endif
