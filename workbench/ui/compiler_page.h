// The Compiler page: device selection with its pin table (PL_Select), the
// voice item list with the mute box (PL_FileList), the voice groups with their
// settings panel and item table (PL_Group), the memory gauge and "Compile".
// Handlers carry the names of the controls and events they serve.
//
// Seams for later work:
// - "Compile" emits CompileRequested(); the compile controller connects to it,
//   compiles the page's Job() and uses SetCompileEnabled().
// - "Play" (button and the two pop-up entries) emits PlayFileRequested() and
//   PlayGroupRequested() with the paths to preview, or StopPreviewRequested()
//   while a preview plays; the preview tells the page with SetPreviewCaptions(),
//   which also switches the captions to "Stop" and back.
//
// The page holds no project of its own: it shows the ProjectState it is given (core/
// project_state.h) and changes it through its handlers; a project replaced as a whole (Open,
// New, Undo, Redo) is shown from the state.
#pragma once

#include <vector>

#include <QWidget>

#include "core/compile_job.h"
#include "core/project_state.h"
#include "core/voice_project.h"
#include "core/workbench_settings.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QPushButton;
class QRadioButton;
class QTableView;
class QTableWidget;
class QFrame;

namespace workbench {

class Anchors;
class HintStrip;
class DurationFileListModel;
class GroupListModel;
class GroupTableModel;
class MemoryGauge;
class ProjectEdits;
class Prompts;
class StatusTips;
class WaveformView;

class CompilerPage : public QWidget {
  Q_OBJECT
 public:
  // The page shows `state` and changes it; the state must outlive the page.
  CompilerPage(WorkbenchSettings& settings, ProjectState& state, Prompts& prompts,
               QWidget* parent = nullptr);
  ~CompilerPage() override;

  // Fills CB_Device from the catalogue, selects the first device and applies it.
  void LoadDevices();
  void RegisterTips(StatusTips& tips) const;
  // Lets the page grow with the window: the two panels share the extra width, the grids and
  // the waveform take the extra height, the bottom row follows the bottom edge.
  void AnchorControls(Anchors& anchors);

  const VoiceProject& Project() const { return state_.Project(); }
  // Replaces the project with a restored one (the device must offer the trigger mode and voice
  // output) and shows it from group 1; the undo steps of the one before are gone.
  void RestoreProject(const std::string& device, const std::string& trigger_mode,
                      const std::string& voice_output, VoiceProject project);
  // The page as at start: no items, the first device and its groups.
  void ResetProject();
  // Undo and Redo of the page's edits; a new edit kind runs through Edits().Record().
  ProjectEdits& Edits() const { return *edits_; }
  // The project's setting as the compile steps read it (from the state); empty texts when
  // missing.
  std::string DeviceSymbol() const;
  std::string DeviceSection() const;
  std::string TriggerModeText() const;
  std::string PackNumberText() const;
  std::string VoiceOutputText() const;
  int32_t DeviceSize() const;  // -1 without a device
  // The compile the project state describes; it refers to the state and the settings.
  CompileJob Job() const;
  void SetCompileEnabled(bool enabled);
  void SetPreviewCaptions(bool playing);
  void ShowStatus(const QString& text) { emit StatusMessage(text); }
  // Paths a group preview plays: its entries' files in order, mutes left out.
  QStringList GroupPreviewPaths(int group) const;
  // "As the chip" is on: a preview plays each voice as the chip will.
  bool PreviewAsChip() const;

  // Selected rows (0-based model rows); -1 without a selection.
  int SelectedFileRow() const;
  // The file list's selected rows that hold an item, rising (the current row when none is);
  // "Edit" works on all of them.
  std::vector<int> SelectedFileRows() const;
  // Selects `rows` of the file list, the first as the current row.
  void SelectFileRows(const std::vector<int>& rows);
  int SelectedGroup() const;
  int SelectedGroupEntry() const;
  void SelectFileRow(int row);
  void SelectGroup(int group);
  void SelectGroupEntry(int row);
  // The device list, for its size tips; the three grids, for their remembered column widths.
  QComboBox* DeviceList() const { return CB_Device_; }
  std::vector<QTableView*> Grids() const { return {SG_FileList_, SG_GrpList_, SG_GrpTab_}; }

 signals:
  void CompileRequested();
  void PlayFileRequested(const QString& path);
  void PlayGroupRequested(const QStringList& paths);
  // "Stop" clicked while a preview runs.
  void StopPreviewRequested();
  // A line for the status bar: something the user asked for could not be done.
  void StatusMessage(const QString& text);

 public slots:
  // Device catalogue.
  void CB_DeviceChange();
  void CB_TgModeChange();
  void CB_VoutSelChange();
  void BT_AppNoteClick();
  // Voice items.
  void BT_ItemCtlClick();
  void PMB_AddClick();
  // Adds `paths` as "Add" adds the files chosen in its dialog (files dropped on the list).
  void AddFiles(const std::vector<std::string>& paths);
  void PMB_AddMuteClick();
  void BT_EditFLClick();
  void BT_MuteTimeSetClick();
  void BT_MuteTimeCancelClick();
  void BT_RemoveClick();
  void SG_FileListSelectCell(int row);
  void SG_FileListMouseDown(const QPoint& position);
  void SG_FileListDblClick();
  void CB_ComFmtChange();
  void CB_AdpcmEncChange();
  void BT_PlayVoiceClick();
  // "Conversion..." of a converted item (compiler_page_conversion.cpp).
  void PMB_ConversionClick();
  // Groups.
  void SG_GrpListSelectCell(int row);
  void SG_GrpListDblClick();
  void SG_GrpListMouseDown(const QPoint& position);
  void BT_GrpSetOKClick();
  void BT_GrpSetCnlClick();
  void SG_GrpTabMouseDown(const QPoint& position);
  void PMB_GrpRemoveClick();
  void PMB_MoveUpClick();
  void PMB_MoveDnClick();
  void SG_GrpTabDblClick();
  void PMB_GrpPlayClick();
  // Memory.
  void UpdateMemoryUsage();
  // "Compress" of the hint under an over-full gauge (compiler_page_compress_hint.cpp).
  void BT_CompressFitClick();
  // "Remove" of the line that items in no group take bytes (compiler_page_compress_hint.cpp).
  void BT_RemoveUnplayedClick();
  void BT_CompileClick();
  // "Fit to chip..." (compiler_page_fit.cpp).
  void BT_FitClick();

 private:
  void BuildSelectPanel();
  void BuildFileListPanel();
  // The waveform of the selected item under the file list, and drops onto the list.
  void BuildFileListExtras();
  void ShowWaveform();
  void BuildGroupPanel();
  void BuildBottom();
  void BuildMenus();
  void ShowPinTable(const DeviceDescription& description);
  void BuildCompressHint();
  // The hints over the foot of the file list: compressing to fit, items in no group.
  void ShowCompressHint(const MemoryGaugeState& memory);
  // Changes the state's device, trigger mode and voice output, with the group count of that
  // setting's description file, as one undo step named `text`; when the user declines to drop
  // the entries of groups the new setting does not have, the state stays as it was.
  void ApplySetting(const std::string& device, const std::string& trigger_mode,
                    const std::string& voice_output, const QString& text);
  bool GroupDropAccepted(int group_count);
  // The device, trigger mode, voice output lists and the pin table as the state has them.
  void ShowSetting();
  // The whole state: lists, grids (keeping the selected rows where they still exist), gauge.
  void ShowState();
  // Runs `edit` on the state's project as a change of kind `what`.
  template <typename Edit>
  void ChangeProject(ProjectChange what, Edit edit) {
    state_.Change(what, [&](ProjectSnapshot& values) { edit(values.project); });
  }
  void ShowGroupItems(int group);
  void RemoveCurrentItem();
  // The item at file-list row `row`; nullptr for a blank row.
  const VoiceItem* ItemAt(int row) const;
  void OpenMuteBox(int row);
  // Row of the item the mute box was opened for; -1 once it is gone.
  int EditedMuteRow() const;
  void CloseMuteBox();
  // Takes the open mute box's edit out of `project`, as "Cancel" does.
  void DropMuteBoxEdit(VoiceProject& project) const;
  void SetFileControlsEnabled(bool enabled);
  void RefreshFileList(int select_row);
  void RefreshGroupTable(int select_row);
  void ApplyMuteTime();
  // Runs a VoiceProject entry edit on the selected row of the group table; the
  // selection follows an entry moved by `moved_by` rows.
  template <typename Edit>
  void EditSelectedEntry(const QString& text, Edit edit, int moved_by = 0);
  // Undo and Redo, and Delete on the file list and the group item table.
  void BuildEditing();
  ProjectSnapshot Snapshot() const;
  void ApplySnapshot(const ProjectSnapshot& snapshot);

  WorkbenchSettings& settings_;
  ProjectState& state_;
  Prompts& prompts_;
  DurationFileListModel* file_model_;
  GroupListModel* group_model_;
  GroupTableModel* table_model_;
  ProjectEdits* edits_ = nullptr;

  // Top panel.
  QFrame* PL_Select_ = nullptr;
  QComboBox* CB_Device_ = nullptr;
  QComboBox* CB_TgMode_ = nullptr;
  QComboBox* CB_VoutSel_ = nullptr;
  QPushButton* BT_AppNote_ = nullptr;
  QTableWidget* SG_IOSetting_ = nullptr;
  // File list panel.
  QFrame* PL_FileList_ = nullptr;
  QComboBox* CB_ComFmt_ = nullptr;
  QComboBox* CB_AdpcmEnc_ = nullptr;  // "Standard" or "Best quality"
  QTableView* SG_FileList_ = nullptr;
  WaveformView* waveform_ = nullptr;
  QPushButton* BT_ItemCtl_ = nullptr;
  QPushButton* BT_EditFL_ = nullptr;
  QPushButton* BT_PlayVoice_ = nullptr;
  QCheckBox* CK_AsChip_ = nullptr;
  QPushButton* BT_Remove_ = nullptr;
  QGroupBox* GB_MuteTime_ = nullptr;
  QLineEdit* LE_SilTime_ = nullptr;
  QPushButton* BT_MuteTimeSet_ = nullptr;
  QPushButton* BT_MuteTimeCancel_ = nullptr;
  // Group panel.
  QFrame* PL_Group_ = nullptr;
  QTableView* SG_GrpList_ = nullptr;
  QTableView* SG_GrpTab_ = nullptr;
  QFrame* PL_GrpSet_ = nullptr;
  QGroupBox* RG_Lvl_ = nullptr;
  QGroupBox* RG_Hld_ = nullptr;
  QGroupBox* RG_Rtg_ = nullptr;
  QRadioButton* RB_Level_ = nullptr;
  QRadioButton* RB_Edge_ = nullptr;
  QRadioButton* RB_UnHoldable_ = nullptr;
  QRadioButton* RB_Holdable_ = nullptr;
  QRadioButton* RB_NonRetrigger_ = nullptr;
  QRadioButton* RB_Retrigger_ = nullptr;
  QLabel* group_set_name_ = nullptr;
  QPushButton* BT_GrpSetOK_ = nullptr;
  QPushButton* BT_GrpSetCnl_ = nullptr;
  // Bottom.
  MemoryGauge* CG_MemUsg_ = nullptr;
  HintStrip* compress_hint_ = nullptr;
  HintStrip* unplayed_hint_ = nullptr;
  QPushButton* BT_Compile_ = nullptr;
  QPushButton* BT_Fit_ = nullptr;
  // Pop-up menus.
  QMenu* PM_ItemSelect_ = nullptr;
  QMenu* PM_FileList_ = nullptr;
  QMenu* PM_GrpList_ = nullptr;
  QMenu* PM_GrpTab_ = nullptr;
  QAction* PMB_FileEdit_ = nullptr;
  QAction* PMB_FilePlay_ = nullptr;
  QAction* PMB_FileRemove_ = nullptr;
  QAction* PMB_FileConversion_ = nullptr;
  QAction* PMB_GrpPlay_ = nullptr;
  QAction* PMB_MoveUp_ = nullptr;
  QAction* PMB_MoveDn_ = nullptr;

  int state_observer_ = -1;
  bool previewing_ = false;     // a preview plays: "Play" reads "Stop" and stops it
  int mute_row_ = -1;           // row edited in the open mute box; -1 while it is closed
  VoiceItem mute_before_edit_;  // that row as it was when the box opened
};

}  // namespace workbench
