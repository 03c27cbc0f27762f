// The file list with a duration column: each voice's length in seconds ("1.25"), a mute's
// time. The column comes after the list's own and SNR columns (their order stays); the page
// shows it beside Size. A voice file's data size is read from its header once per path and
// kept, so refreshing the list after an edit reads no file twice.
#pragma once

#include <map>
#include <string>

#include "ui/snr_column.h"

namespace workbench {

class DurationFileListModel : public SnrFileListModel {
  Q_OBJECT
 public:
  static constexpr int kDurationColumn = 8;
  static constexpr int kColumnWidths[9] = {100, 40, 55, 70, 100, 0, 0, 37, 40};

  explicit DurationFileListModel(const VoiceProject& project, QObject* parent = nullptr)
      : SnrFileListModel(project, parent) {}

  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  void Refresh() override;

 private:
  // Data sizes by path of the files listed, read when a path first shows.
  std::map<std::string, uint32_t> data_sizes_;
};

}  // namespace workbench
