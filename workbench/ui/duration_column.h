// The file list with a duration column: each voice's length in seconds ("1.25"), a mute's
// time. The column comes after the list's own and Q columns (their order stays); the page
// shows it beside Size. A voice file's data size is read from its header when its cell is shown
// and kept with the version of the file (its size and modification time): an edit reads no
// file, an unchanged file is never read twice, and one replaced under the same path is read
// again.
#pragma once

#include <map>
#include <string>

#include "toolio/file_identity.h"
#include "ui/quality_column.h"

namespace workbench {

class DurationFileListModel : public QualityFileListModel {
  Q_OBJECT
 public:
  static constexpr int kDurationColumn = 8;
  static constexpr int kColumnWidths[9] = {100, 40, 55, 70, 100, 0, 0, 37, 40};

  explicit DurationFileListModel(const VoiceProject& project, QObject* parent = nullptr)
      : QualityFileListModel(project, parent) {}

  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  // The data size of the voice file `path`, read again when the file changed since.
  uint32_t DataSizeOf(const std::string& path) const;

  struct KnownSize {
    toolio::FileVersion version;
    uint32_t data_size = 0;
  };
  // Data sizes by path of the files listed, with the version of the file they were read from.
  mutable std::map<std::string, KnownSize> data_sizes_;
};

}  // namespace workbench
