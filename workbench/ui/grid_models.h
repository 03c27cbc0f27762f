// Table models that show the voice project in the three grids of the
// Compiler page. The header row of each grid is the view's horizontal header,
// so grid row r (1-based) is model row r - 1. Call Refresh() after an edit.
#pragma once

#include <QAbstractTableModel>

#include "voice_project.h"

namespace workbench {

// SG_FileList: 7 columns, the items and then 22 blank rows.
class FileListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  static constexpr int kColumnWidths[7] = {100, 40, 55, 70, 100, 0, 0};
  explicit FileListModel(const VoiceProject& project, QObject* parent = nullptr)
      : QAbstractTableModel(parent), project_(project) {}
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  void Refresh();

 private:
  const VoiceProject& project_;
};

// SG_GrpList: 6 columns, one row per group.
class GroupListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  static constexpr int kColumnWidths[6] = {100, 100, 100, 100, 100, 0};
  explicit GroupListModel(const VoiceProject& project, QObject* parent = nullptr)
      : QAbstractTableModel(parent), project_(project) {}
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  void Refresh();

 private:
  const VoiceProject& project_;
};

// SG_GrpTab: the entries of one group, 12 rows at least and always one blank
// row after the last entry; a seventh unnamed column stays empty.
class GroupTableModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  static constexpr int kColumnWidths[7] = {150, 50, 100, 100, 100, 0, 50};
  explicit GroupTableModel(const VoiceProject& project, QObject* parent = nullptr)
      : QAbstractTableModel(parent), project_(project) {}
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  // Shows the entries of group `group` (0-based); -1 shows none.
  void ShowGroup(int group);
  int Group() const { return group_; }
  void Refresh();

 private:
  const VoiceProject& project_;
  int group_ = -1;
  std::vector<GroupEntry> entries_;
};

}  // namespace workbench
