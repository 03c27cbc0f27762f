#include "ui/duration_column.h"

#include "core/item_texts.h"
#include "core/wave_header.h"

namespace workbench {

int DurationFileListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kDurationColumn + 1;
}

QVariant DurationFileListModel::headerData(int section, Qt::Orientation orientation,
                                           int role) const {
  if (section != kDurationColumn || orientation != Qt::Horizontal)
    return QualityFileListModel::headerData(section, orientation, role);
  if (role == Qt::DisplayRole)
    return QStringLiteral("Sec");
  if (role == Qt::ToolTipRole)
    return QStringLiteral("Duration in seconds");
  return {};
}

QVariant DurationFileListModel::data(const QModelIndex& index, int role) const {
  if (index.column() != kDurationColumn)
    return QualityFileListModel::data(index, role);
  if (index.row() >= static_cast<int>(project_.Items().size()))
    return {};
  const VoiceItem& item = project_.Item(static_cast<size_t>(index.row()));
  if (role == Qt::ToolTipRole)
    return FileListModel::data(this->index(index.row(), 0), role);
  if (role == Qt::TextAlignmentRole)
    return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
  if (role != Qt::DisplayRole)
    return {};
  const auto size = data_sizes_.find(item.path);
  return QString::fromStdString(
      ItemDurationText(item, size != data_sizes_.end() ? size->second.data_size : 0));
}

void DurationFileListModel::Refresh() {
  for (const VoiceItem& item : project_.Items()) {
    if (item.IsMute())
      continue;
    const toolio::FileVersion version =
        toolio::FileVersionAt(item.path).value_or(toolio::FileVersion{});
    const auto known = data_sizes_.find(item.path);
    if (known == data_sizes_.end() || !(known->second.version == version))
      data_sizes_[item.path] = {version, ReadWaveInfo(item.path).data_size};
  }
  QualityFileListModel::Refresh();
}

}  // namespace workbench
