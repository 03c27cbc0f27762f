/*
 * Watches the drag and drop events of one widget through an event filter. HandlerOf() tells a lone
 * project from other files and picks the handler, for the drag events and again for the drop. The
 * files are handed over by a queued call, after the drop event has returned.
 */
#include "ui/file_drops.h"

#include <cctype>

#include <QDropEvent>
#include <QMetaObject>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace workbench {

std::vector<std::string> DroppedFiles(const QMimeData* data) {
  if (data == nullptr || !data->hasUrls())
    return {};
  std::vector<std::string> files;
  for (const QUrl& url : data->urls()) {
    // One URL that is not a local file refuses the whole drop, so a mixed drop is never taken in
    // part.
    if (!url.isLocalFile() || url.toLocalFile().isEmpty())
      return {};
    files.push_back(url.toLocalFile().toStdString());
  }
  return files;
}

std::string DroppedProject(const std::vector<std::string>& files) {
  // The length test keeps size() - 4 from wrapping around for a short path, and refuses a bare
  // ".vvp".
  if (files.size() != 1 || files.front().size() <= 4)
    return {};
  std::string extension = files.front().substr(files.front().size() - 4);
  // Only this copy is lowered: "SONG.VVP" counts as a project and is returned in its own case.
  for (char& c : extension)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension == ".vvp" ? files.front() : std::string();
}

FileDropTarget::FileDropTarget(QWidget* target, Handler on_files, Handler on_project)
    : QObject(target), on_files_(std::move(on_files)), on_project_(std::move(on_project)) {
  target->setAcceptDrops(true);
  target->installEventFilter(this);
}

const FileDropTarget::Handler* FileDropTarget::HandlerOf(const QMimeData* data) const {
  const std::vector<std::string> files = DroppedFiles(data);
  if (files.empty())
    return nullptr;
  const bool project = !DroppedProject(files).empty();
  // A lone project without a project handler is refused here and does not fall to on_files_.
  if (project && on_project_)
    return &on_project_;
  if (!project && on_files_)
    return &on_files_;
  return nullptr;
}

bool FileDropTarget::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      // QDragEnterEvent derives from QDragMoveEvent, so this cast fits both events.
      auto* drag = static_cast<QDragMoveEvent*>(event);
      if (HandlerOf(drag->mimeData()) == nullptr || !static_cast<QWidget*>(watched)->isEnabled()) {
        drag->ignore();
        return false;
      }
      drag->setDropAction(Qt::CopyAction);
      drag->accept();
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      // This points into the object; the queued call below copies the handler and the files, as
      // the mime data need not outlive the event.
      const Handler* handler = HandlerOf(drop->mimeData());
      if (handler == nullptr) {
        drop->ignore();
        return false;
      }
      drop->setDropAction(Qt::CopyAction);
      drop->accept();
      // The handler may show boxes; the program the files came from must not wait for them.
      QMetaObject::invokeMethod(
          this, [handler = *handler, files = DroppedFiles(drop->mimeData())] { handler(files); },
          Qt::QueuedConnection);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace workbench
