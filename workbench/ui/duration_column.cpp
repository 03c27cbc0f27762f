/*
 * Adds the seconds column to the quality file list and passes the other columns to the base model.
 * data() gets a voice's byte count from DataSizeOf, which looks in data_sizes_ before it reads a
 * header.
 */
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
  // A row past the project's items gets an empty value instead of an out-of-range Item().
  if (index.row() >= static_cast<int>(project_.Items().size()))
    return {};
  const VoiceItem& item = project_.Item(static_cast<size_t>(index.row()));
  if (role == Qt::ToolTipRole)
    return FileListModel::data(this->index(index.row(), 0), role);
  if (role == Qt::TextAlignmentRole)
    return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
  if (role != Qt::DisplayRole)
    return {};
  // A mute has no file to read, so it passes 0 bytes.
  return QString::fromStdString(ItemDurationText(item, item.IsMute() ? 0 : DataSizeOf(item.path)));
}

uint32_t DurationFileListModel::DataSizeOf(const std::string& path) const {
  // A file without a readable version counts as the default version, so its result is kept too,
  // until the version differs.
  const toolio::FileVersion version = toolio::FileVersionAt(path).value_or(toolio::FileVersion{});
  const auto known = data_sizes_.find(path);
  if (known != data_sizes_.end() && known->second.version == version)
    return known->second.data_size;
  const uint32_t data_size = ReadWaveInfo(path).data_size;
  data_sizes_[path] = {version, data_size};
  return data_size;
}

}  // namespace workbench
