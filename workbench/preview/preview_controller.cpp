#include "preview/preview_controller.h"

#include "ui/compiler_page.h"

#include <QAudioDevice>
#include <QMediaDevices>

namespace workbench {

namespace {

bool SystemHasAudioOutput() { return !QMediaDevices::audioOutputs().isEmpty(); }

}  // namespace

PreviewController::PreviewController(CompilerPage& page, const std::string& program_folder,
                                     std::function<bool()> audio_output_present)
    : QObject(&page),
      preview_(MP_Play_, program_folder + "/bin/Play.wav",
               [&page](bool playing) { page.SetPreviewCaptions(playing); }) {
  if (!audio_output_present)
    audio_output_present = SystemHasAudioOutput;
  auto tell_when_silent = [&page, audio_output_present] {
    if (!audio_output_present())
      page.ShowStatus("No audio output: the sound cannot be heard.");
  };
  connect(&page, &CompilerPage::PlayFileRequested, this, tell_when_silent);
  connect(&page, &CompilerPage::PlayGroupRequested, this, tell_when_silent);
  connect(&page, &CompilerPage::PlayFileRequested, this,
          [this](const QString& path) { preview_.Start({path.toStdString()}); });
  connect(&page, &CompilerPage::PlayGroupRequested, this, [this](const QStringList& paths) {
    std::vector<std::string> queue;
    for (const QString& path : paths)
      queue.push_back(path.toStdString());
    preview_.Start(queue);
  });
  connect(&page, &CompilerPage::StopPreviewRequested, this, [this] { preview_.Stop(); });
}

}  // namespace workbench
