// A saved project as the fit's commands read it: restored for a device of the catalogue, with
// what the memory gauge needs, its voice files present.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/workbench_settings.h"
#include "project_file/project_file.h"
#include "prompts/language_variants.h"

namespace workbench {

// For one language of a project of languages, `restored.project` is that language's voices and
// `languages` the whole project.
struct DeviceProject {
  RestoredProject restored;
  std::string offset_text;
  std::int64_t size = 0;
  std::optional<VoiceProject> languages;
};

// The language to fit, and where its placeholders come from; no code for a project without
// languages.
struct FitLanguage {
  std::string code;
  PlaceholderVoices* placeholders = nullptr;
};

// `document` restored for `device` (and read for `language`); nullopt with the reason when the
// device does not take it or a prompt has no voice in the language.
std::optional<DeviceProject> RestoreFor(const ProjectDocument& document, const std::string& device,
                                        const WorkbenchSettings& settings,
                                        const std::string& project_folder, std::string& error,
                                        const FitLanguage& language = {});

struct FitProjectFile {
  ProjectDocument document;
  std::string folder;  // the project file's folder
  DeviceProject own;   // restored for its own device
};

// Reads and restores the project at `path` (absolute); nullopt with a line naming the file and
// the fault (unreadable, malformed, a choice the kit does not offer, a voice file missing).
std::optional<FitProjectFile> ReadFitProject(const std::string& path,
                                             const WorkbenchSettings& settings, std::string& error,
                                             const FitLanguage& language = {});

}  // namespace workbench
