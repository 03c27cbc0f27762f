#include "preview/preview_controller.h"

#include <QAudioDevice>
#include <QMediaDevices>

#include "chipsound/chip_preview.h"
#include "core/converted_voice.h"
#include "ui/compiler_page.h"
#include "userfolders/user_folders.h"

namespace workbench {

namespace {

bool SystemHasAudioOutput() { return !QMediaDevices::audioOutputs().isEmpty(); }

// The files to play for `paths`: the sources (a converted item's converted voice), or with "as
// the chip" on each voice as the chip plays it, written to the program folder's temp folder.
std::vector<std::string> FilesToPlay(CompilerPage& page, const std::string& temp_folder,
                                     const QStringList& paths) {
  std::vector<std::string> files;
  for (const QString& path : paths)
    files.push_back(path.toStdString());
  // A converted item plays its converted voice: what the chip gets.
  std::string problems;
  VoiceProject project = page.Project();
  files = UseConvertedVoices(project, files, temp_folder + "/" + std::string(kConvertedFolderName),
                             problems);
  if (page.PreviewAsChip())
    files = RenderPreviewAsChip(project, files, temp_folder, problems);
  if (!problems.empty())
    page.ShowStatus(QString::fromStdString(problems.substr(0, problems.find('\n'))));
  return files;
}

}  // namespace

PreviewController::PreviewController(CompilerPage& page, const std::string& program_folder,
                                     std::function<bool()> audio_output_present)
    : QObject(&page), preview_(MP_Play_, program_folder + "/bin/Play.wav",
                               [&page](bool playing) { page.SetPreviewCaptions(playing); }) {
  if (!audio_output_present)
    audio_output_present = SystemHasAudioOutput;
  auto tell_when_silent = [&page, audio_output_present] {
    if (!audio_output_present())
      page.ShowStatus("No audio output: the sound cannot be heard.");
  };
  connect(&page, &CompilerPage::PlayFileRequested, this, tell_when_silent);
  connect(&page, &CompilerPage::PlayGroupRequested, this, tell_when_silent);
  const std::string temp_folder = KitWorkFolder(program_folder) + "temp";
  connect(&page, &CompilerPage::PlayFileRequested, this,
          [this, &page, temp_folder](const QString& path) {
            preview_.Start(FilesToPlay(page, temp_folder, {path}));
          });
  connect(&page, &CompilerPage::PlayGroupRequested, this,
          [this, &page, temp_folder](const QStringList& paths) {
            preview_.Start(FilesToPlay(page, temp_folder, paths));
          });
  connect(&page, &CompilerPage::StopPreviewRequested, this, [this] { preview_.Stop(); });
}

}  // namespace workbench
