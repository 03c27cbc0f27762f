/*
 * Turns a voice project into text for three read-only table views, one cell request at a time. The
 * file and group lists read the project on each call, while the entry table serves its cells from
 * a copy of one group's entries taken in Refresh. Nothing here watches the project, so without a
 * Refresh after an edit the views keep old row counts and the entry table keeps old entries.
 */
#include "ui/grid_models.h"

#include <algorithm>

#include "core/item_texts.h"
#include "core/text_util.h"

namespace workbench {
namespace {

QVariant Text(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// A valid parent is a cell, and cells of a flat table have no children, so it gets 0 here and in
// each rowCount below.
int ProjectGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(headers_.size());
}

QVariant ProjectGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
    return {};
  if (section < 0 || section >= headers_.size())
    return {};
  return headers_[section];
}

// The reset makes attached views ask for everything again, and it also drops their selection and
// current cell.
void ProjectGridModel::Refresh() {
  beginResetModel();
  endResetModel();
}

int FileListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(project_.Items().size()) + kBlankRows;
}

QVariant FileListModel::data(const QModelIndex& index, int role) const {
  // Rows past the last item are padding and must leave before Item() is asked for them: with 3
  // items, rows 3 to 24 are blank.
  if (index.row() >= static_cast<int>(project_.Items().size()))
    return {};
  const VoiceItem& item = project_.Item(static_cast<size_t>(index.row()));
  // Anywhere on a voice's row: its full path (names are cut by their 100-pixel column).
  if (role == Qt::ToolTipRole && !item.IsMute())
    return Text(item.path);
  if (role != Qt::DisplayRole)
    return {};
  switch (index.column()) {
    case 0:
      return Text(ItemNameText(item));
    case 1:
      return Text(ItemRateText(item));
    case 2:
      return Text(ItemSizeText(item));
    case 3:
      return Text(std::string(ItemTypeText(project_, item)));
    case 5:
      return Text(ItemPathText(item));
    case 6:
      return Text(ItemIdText(item.id));
    default:
      return QString();
  }
}

int GroupListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : project_.GroupCount();
}

QVariant GroupListModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || index.row() >= project_.GroupCount())
    return {};
  const VoiceGroup& group = project_.Groups()[static_cast<size_t>(index.row())];
  switch (index.column()) {
    case 0:
      return QString::fromStdString("Group: " + ZeroPadded(index.row() + 1, 3));
    case 1:
      return Text(std::string(AttributeText(group.edge)));
    case 2:
      return Text(std::string(AttributeText(group.hold)));
    case 3:
      return Text(std::string(AttributeText(group.retrigger)));
    case 5:
      return Text(ItemListText(group));
    default:
      return QString();
  }
}

int GroupTableModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid())
    return 0;
  if (group_ < 0 || group_ >= project_.GroupCount())
    return kMinRows;
  const size_t entries = project_.Groups()[static_cast<size_t>(group_)].entries.size();
  // The extra 1 is the blank row after the last entry: 3 entries give 12 rows, 11 still give 12,
  // and 12 give 13.
  return std::max(kMinRows, static_cast<int>(entries) + 1);
}

QVariant GroupTableModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || index.row() >= static_cast<int>(entries_.size()))
    return {};
  const GroupEntry& entry = entries_[static_cast<size_t>(index.row())];
  // An entry refers to its item by id, not by position. When no item has that id, name, rate and
  // type stay blank, but the busy state and code still show.
  std::optional<size_t> item_index = project_.IndexOfId(entry.id);
  const VoiceItem* item = item_index ? &project_.Item(*item_index) : nullptr;
  switch (index.column()) {
    case 0:
      return item ? Text(ItemNameText(*item)) : QString();
    case 1:
      return item ? Text(ItemRateText(*item)) : QString();
    case 2:
      return item ? Text(std::string(ItemTypeText(project_, *item))) : QString();
    case 3:
      return entry.busy ? QString("Enable") : QString("Disable");
    case 5:
      return Text(entry.Code());
    default:
      return QString();
  }
}

void GroupTableModel::ShowGroup(int group) {
  group_ = group >= 0 && group < project_.GroupCount() ? group : -1;
  Refresh();
}

void GroupTableModel::Refresh() {
  beginResetModel();
  // The group shown may have been removed since ShowGroup checked it, so the index is tested again
  // before it is used below.
  if (group_ >= project_.GroupCount())
    group_ = -1;
  // The copy is replaced inside the reset, so no view reads new entries against its old row count.
  entries_ = group_ < 0 ? std::vector<GroupEntry>{}
                        : project_.Groups()[static_cast<size_t>(group_)].entries;
  endResetModel();
}

}  // namespace workbench
