// Table models that show the voice project in the three grids of the
// Compiler page. The header row of each grid is the view's horizontal header,
// so grid row r (1-based) is model row r - 1. Call Refresh() after an edit.
#pragma once

#include <QAbstractTableModel>

#include "core/voice_project.h"

namespace workbench {

// What the three grids share: the project they show, fixed headers, and a
// full refresh after each edit.
class ProjectGridModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  ProjectGridModel(const VoiceProject& project, QStringList headers, QObject* parent)
      : QAbstractTableModel(parent), project_(project), headers_(std::move(headers)) {}
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  virtual void Refresh();

 protected:
  const VoiceProject& project_;

 private:
  QStringList headers_;
};

// SG_FileList: 7 columns, the items and then 22 blank rows.
class FileListModel : public ProjectGridModel {
  Q_OBJECT
 public:
  static constexpr int kBlankRows = 22;
  static constexpr int kColumnWidths[7] = {100, 40, 55, 70, 100, 0, 0};
  explicit FileListModel(const VoiceProject& project, QObject* parent = nullptr)
      : ProjectGridModel(project, {"File Name", "Rate", "Size", "Type", "", "File Path", "I0000"},
                         parent) {}
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
};

// SG_GrpList: 6 columns, one row per group.
class GroupListModel : public ProjectGridModel {
  Q_OBJECT
 public:
  static constexpr int kColumnWidths[6] = {100, 100, 100, 100, 100, 0};
  explicit GroupListModel(const VoiceProject& project, QObject* parent = nullptr)
      : ProjectGridModel(project, {"Group", "Edge", "Holdable", "ReTrigger", "", "ItemList"},
                         parent) {}
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
};

// SG_GrpTab: the entries of one group, 12 rows at least and always one blank
// row after the last entry; a seventh unnamed column stays empty.
class GroupTableModel : public ProjectGridModel {
  Q_OBJECT
 public:
  static constexpr int kMinRows = 12;
  static constexpr int kColumnWidths[7] = {150, 50, 100, 100, 100, 0, 50};
  explicit GroupTableModel(const VoiceProject& project, QObject* parent = nullptr)
      : ProjectGridModel(project, {"Voice File", "Rate", "Type", "Busy Enable", "", "Code", ""},
                         parent) {}
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  // Shows the entries of group `group` (0-based); -1 shows none.
  void ShowGroup(int group);
  int Group() const { return group_; }
  void Refresh() override;

 private:
  int group_ = -1;
  std::vector<GroupEntry> entries_;
};

}  // namespace workbench
