// Files dropped onto the window: sound files onto the file list are added as "Add" adds the
// files chosen in its dialog; one voice project (*.vvp) dropped anywhere on the window opens
// as File > Open does. Only local files count; a drop of anything else is refused.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QObject>
#include <QStringList>

class QMimeData;
class QWidget;

namespace workbench {

// The local files a drop carries, in order; empty when it carries anything else too.
std::vector<std::string> DroppedFiles(const QMimeData* data);
// The project file a drop opens: the one file, when it ends in ".vvp"; empty otherwise.
std::string DroppedProject(const std::vector<std::string>& files);

// Accepts drops on `target` and hands the files to `on_files` (any files but a lone project)
// or `on_project` (a lone project file), after the drop has ended; an empty handler takes no
// such drops. A drop the target does not take goes on to its parent widgets.
class FileDropTarget : public QObject {
 public:
  using Handler = std::function<void(const std::vector<std::string>&)>;
  // `target` receives the drops (for a grid: its viewport); the target owns this object.
  FileDropTarget(QWidget* target, Handler on_files, Handler on_project);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Which handler takes this drop; nullptr for none.
  const Handler* HandlerOf(const QMimeData* data) const;

  Handler on_files_;
  Handler on_project_;
};

}  // namespace workbench
