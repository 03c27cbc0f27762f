/*
 * Turns the page's play and stop signals into calls on one sound preview, whose playing state goes
 * back to the page as captions. A play signal first runs the audio output check and then fills the
 * preview's queue; a missing output gives a status message but does not keep the preview from
 * starting.
 */
#include "preview/PreviewController.h"

#include "compiler_page.h"

#include <QAudioDevice>
#include <QMediaDevices>

namespace workbench {

namespace {

bool SystemHasAudioOutput() { return !QMediaDevices::audioOutputs().isEmpty(); }

}  // namespace

PreviewController::PreviewController(CompilerPage& page, const std::string& programFolder,
                                     std::function<bool()> audioOutputPresent)
    : QObject(&page),
      preview_(MP_Play_, programFolder + "/bin/Play.wav",
               [&page](bool playing) { page.SetPreviewCaptions(playing); }) {
  if (!audioOutputPresent)
    audioOutputPresent = SystemHasAudioOutput;
  // Holds its own copy of the check, since it runs long after the constructor's parameter is gone.
  auto tellWhenSilent = [&page, audioOutputPresent] {
    if (!audioOutputPresent())
      page.ShowStatus("No audio output: the sound cannot be heard.");
  };
  connect(&page, &CompilerPage::playFileRequested, this, tellWhenSilent);
  connect(&page, &CompilerPage::playGroupRequested, this, tellWhenSilent);
  connect(&page, &CompilerPage::playFileRequested, this,
          [this](const QString& path) { preview_.Start({path.toStdString()}); });
  connect(&page, &CompilerPage::playGroupRequested, this, [this](const QStringList& paths) {
    std::vector<std::string> queue;
    for (const QString& path : paths)
      queue.push_back(path.toStdString());
    preview_.Start(queue);
  });
  connect(&page, &CompilerPage::stopPreviewRequested, this, [this] { preview_.Stop(); });
}

}  // namespace workbench
