#include "preview/PreviewController.h"

#include "compiler_page.h"

namespace workbench {

PreviewController::PreviewController(CompilerPage& page, const std::string& programFolder)
    : QObject(&page),
      preview_(MP_Play_, programFolder + "/bin/Play.wav",
               [&page](bool playing) { page.SetPreviewCaptions(playing); }) {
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
