#include "headless/fit_project.h"

#include <filesystem>

namespace workbench {

std::optional<DeviceProject> RestoreFor(const ProjectDocument& document, const std::string& device,
                                        const WorkbenchSettings& settings,
                                        const std::string& project_folder, std::string& error,
                                        const FitLanguage& language) {
  ProjectDocument copy = document;
  copy.device = device;
  RestoreResult result = RestoreProject(copy, settings.devices, settings.setup,
                                        settings.program_folder, project_folder);
  if (!result.restored) {
    error = result.error.Text();
    return std::nullopt;
  }
  DeviceProject project{std::move(*result.restored), {}, 0, std::nullopt};
  if (!language.code.empty()) {
    LanguageProject voices =
        ProjectForLanguage(project.restored.project, language.code, *language.placeholders);
    if (!voices.error.empty()) {
      error = "language " + language.code + ": " + voices.error;
      return std::nullopt;
    }
    project.languages = std::move(project.restored.project);
    project.restored.project = std::move(voices.project);
  }
  project.offset_text =
      settings.OffsetText(project.restored.device_section, project.restored.pack_number);
  project.size = settings.devices.DeviceSizeOf(project.restored.device_section);
  return project;
}

std::optional<FitProjectFile> ReadFitProject(const std::string& path,
                                             const WorkbenchSettings& settings, std::string& error,
                                             const FitLanguage& language) {
  const ParsedProject parsed = ReadProjectFile(path);
  if (!parsed.document) {
    error = path + ": " + parsed.error.Text();
    return std::nullopt;
  }
  const std::string folder = std::filesystem::path(path).parent_path().string();
  std::optional<DeviceProject> own =
      RestoreFor(*parsed.document, parsed.document->device, settings, folder, error, language);
  if (!own) {
    error = path + ": " + error;
    return std::nullopt;
  }
  if (!own->restored.missing_paths.empty()) {
    error = MissingFilesMessage(own->restored.missing_paths);
    return std::nullopt;
  }
  return FitProjectFile{*parsed.document, folder, std::move(*own)};
}

}  // namespace workbench
