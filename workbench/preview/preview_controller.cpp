#include "preview/preview_controller.h"

#include "ui/compiler_page.h"

namespace workbench {

PreviewController::PreviewController(CompilerPage& page, const std::string& program_folder)
    : QObject(&page),
      preview_(MP_Play_, program_folder + "/bin/Play.wav",
               [&page](bool playing) { page.SetPreviewCaptions(playing); }) {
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
