// What "Compile all languages" and `--build --language all` report for each language: device,
// bytes the chip holds, smallest Q of its voices, placeholders left and the smallest device of
// the catalogue that would hold it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/workbench_settings.h"
#include "prompts/language_variants.h"

namespace workbench {

struct LanguageSummary {
  std::string language;  // empty for a project without languages
  std::string device;
  int64_t bytes = 0;                 // the memory gauge's usage
  std::optional<double> smallest_q;  // none without a voice whose Q can be measured
  size_t placeholders = 0;
  std::string smallest_device;  // empty: no device of the catalogue holds it
};

// The smallest device of the catalogue that offers `trigger_mode` and `voice_output` and holds
// `project` (its gauge allows "Compile"); empty when none does.
std::string SmallestDeviceFor(const VoiceProject& project, const std::string& trigger_mode,
                              const std::string& voice_output, const WorkbenchSettings& settings);

// `language` is one language of a project (ProjectForLanguage) for `device`.
LanguageSummary SummarizeLanguage(const std::string& code, const LanguageProject& language,
                                  const std::string& device, const std::string& trigger_mode,
                                  const std::string& voice_output,
                                  const WorkbenchSettings& settings);

// "summary de: device eVOX10, 13370 bytes, smallest Q 4.1, 1 placeholders left, smallest
// chip eVOX10" ("-" for no language, "none" for no Q or no chip).
std::string SummaryLine(const LanguageSummary& summary);

}  // namespace workbench
