/*
 * Lays out the compile page at fixed positions and connects its controls, while the data stays
 * elsewhere: the grids show models over the project, and device, trigger mode and voice output are
 * read back from ProjectState. The constructor runs the build steps in order, since the first
 * memory update needs controls made before it, then watches the state so that a replaced project
 * is redrawn whole. Memory figures come from a CompileJob made on demand; UpdateMemoryUsage
 * carries them to the gauge, the hint and the Compile button. Compiling itself is left to whoever
 * receives CompileRequested.
 */
#include "ui/compiler_page.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/script_writer.h"
#include "ui/duration_column.h"
#include "ui/grid_models.h"
#include "ui/memory_gauge.h"
#include "ui/quality_column.h"
#include "ui/status_tips.h"
#include "ui/widget_helpers.h"

namespace workbench {
namespace {

// Also sets the grids' header height (2 more) and the height of the I/O table, so a change here
// resizes that table as well.
constexpr int kRowHeight = 18;

// Gives the page's grids their common look. N comes from the width array, so the array decides how
// many columns are set up, and a width of 0 hides its column: {40, 0, 60} shows the first and the
// third. The model goes in first, because setColumnWidth needs existing columns and setModel gives
// the view a new selection model; connect to selectionModel() only after this call.
template <size_t N>
void ConfigureGrid(QTableView* view, QAbstractItemModel* model, const int (&widths)[N]) {
  view->setModel(model);
  view->verticalHeader()->hide();
  view->verticalHeader()->setDefaultSectionSize(kRowHeight);
  // Fixed keeps the user from dragging the column borders, so the widths set below stay as they
  // are.
  view->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  view->horizontalHeader()->setHighlightSections(false);
  view->horizontalHeader()->setSectionsClickable(false);
  view->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  view->horizontalHeader()->setFixedHeight(kRowHeight + 2);
  for (size_t column = 0; column < N; ++column) {
    view->setColumnWidth(static_cast<int>(column), widths[column]);
    view->setColumnHidden(static_cast<int>(column), widths[column] == 0);
  }
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  // Cells open no editor, which leaves the double click to the page's own slots.
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The trailing spacer columns only pad the grid; no scrolling to them.
  view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view->setWordWrap(false);
  // Makes a right click emit customContextMenuRequested, which the build steps connect to the
  // page's slots.
  view->setContextMenuPolicy(Qt::CustomContextMenu);
}

QLabel* MakeLabel(const QString& text, QWidget* parent, const QRect& geometry) {
  auto* label = new QLabel(text, parent);
  label->setGeometry(geometry);
  return label;
}

QFrame* MakePanel(const QString& name, QWidget* parent, const QRect& geometry) {
  auto* panel = new QFrame(parent);
  panel->setObjectName(name);
  panel->setFrameShape(QFrame::StyledPanel);
  panel->setGeometry(geometry);
  return panel;
}

// A titled pair of radio buttons; `off` gets the first button, the second ("on") is returned.
QRadioButton* MakeRadioGroup(QGroupBox*& box, QRadioButton*& off, const QString& name,
                             const QString& title, const QString& first, const QString& second,
                             QWidget* parent, const QRect& geometry) {
  box = new QGroupBox(title, parent);
  box->setObjectName(name);
  box->setGeometry(geometry);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(8, 4, 8, 4);
  // The two buttons exclude each other because they share the box as parent. Their names are
  // numbered from the group's: "RG_Lvl" gives RG_Lvl_0 and RG_Lvl_1.
  off = new QRadioButton(first, box);
  off->setObjectName(name + "_0");
  auto* on = new QRadioButton(second, box);
  on->setObjectName(name + "_1");
  layout->addWidget(off);
  layout->addWidget(on);
  // One button is checked from the start, so the state of the returned button alone tells the
  // choice.
  off->setChecked(true);
  return on;
}

}  // namespace

// The models are made before the build steps because ConfigureGrid hands them to the views; the
// page is their parent and deletes them. `state` must outlive the page, whose destructor still
// calls it.
CompilerPage::CompilerPage(WorkbenchSettings& settings, ProjectState& state, Prompts& prompts,
                           QWidget* parent)
    : QWidget(parent), settings_(settings), state_(state), prompts_(prompts),
      file_model_(new DurationFileListModel(state.Project(), this)),
      group_model_(new GroupListModel(state.Project(), this)),
      table_model_(new GroupTableModel(state.Project(), this)) {
  setObjectName("Compile");
  BuildSelectPanel();
  BuildFileListPanel();
  BuildFileListExtras();
  BuildGroupPanel();
  BuildBottom();
  BuildMenus();
  BuildCompressHint();
  // Sets the gauge, the "as the chip" box and the Compile button, so it can only run once
  // BuildFileListPanel and BuildBottom have made them.
  UpdateMemoryUsage();
  BuildEditing();
  // The page's own edits show the rows they touched; a replaced project is shown whole.
  state_observer_ = state_.Observe([this](ProjectChange change) {
    if (change == ProjectChange::kAll)
      ShowState();
  });
}

// The observer captured the page's address; left registered, it would let a later project change
// call into a destroyed page.
CompilerPage::~CompilerPage() { state_.StopObserving(state_observer_); }

// The three combo boxes are left empty here. Their currentIndexChanged also fires when code fills
// them or sets an index, so the slots connected at the end run for such changes as well as for the
// user's choice.
void CompilerPage::BuildSelectPanel() {
  PL_Select_ = MakePanel("PL_Select", this, {4, 4, 782, 84});
  MakeLabel("Device", PL_Select_, {8, 8, 40, 20});
  CB_Device_ = new QComboBox(PL_Select_);
  CB_Device_->setObjectName("CB_Device");
  CB_Device_->setGeometry(50, 7, 124, 22);
  MakeLabel("Trigger Mode", PL_Select_, {186, 8, 76, 20});
  CB_TgMode_ = new QComboBox(PL_Select_);
  CB_TgMode_->setObjectName("CB_TgMode");
  CB_TgMode_->setGeometry(264, 7, 150, 22);
  MakeLabel("Voice Output", PL_Select_, {426, 8, 70, 20});
  CB_VoutSel_ = new QComboBox(PL_Select_);
  CB_VoutSel_->setObjectName("CB_VoutSel");
  CB_VoutSel_->setGeometry(498, 7, 152, 22);
  BT_AppNote_ = MakeButton("BT_AppNote", "Application Note", PL_Select_, {658, 6, 116, 24});

  SG_IOSetting_ = new QTableWidget(2, 11, PL_Select_);
  SG_IOSetting_->setObjectName("SG_IOSetting");
  // 11 columns of 69 pixels and 2 rows of 18, with 2 more each way for the frame: 761 by 38. The
  // scroll bars are off, so an added row or column would be cut off unless this size grows too.
  SG_IOSetting_->setGeometry(8, 37, 11 * 69 + 2, 2 * kRowHeight + 2);
  SG_IOSetting_->horizontalHeader()->hide();
  SG_IOSetting_->verticalHeader()->hide();
  SG_IOSetting_->horizontalHeader()->setDefaultSectionSize(69);
  SG_IOSetting_->verticalHeader()->setDefaultSectionSize(kRowHeight);
  // The table is for display only: with no editing, selection or focus, Tab passes it by.
  SG_IOSetting_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  SG_IOSetting_->setSelectionMode(QAbstractItemView::NoSelection);
  SG_IOSetting_->setFocusPolicy(Qt::NoFocus);
  SG_IOSetting_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  SG_IOSetting_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

  connect(CB_Device_, &QComboBox::currentIndexChanged, this, &CompilerPage::CB_DeviceChange);
  connect(CB_TgMode_, &QComboBox::currentIndexChanged, this, &CompilerPage::CB_TgModeChange);
  connect(CB_VoutSel_, &QComboBox::currentIndexChanged, this, &CompilerPage::CB_VoutSelChange);
  connect(BT_AppNote_, &QPushButton::clicked, this, &CompilerPage::BT_AppNoteClick);
}

void CompilerPage::BuildFileListPanel() {
  PL_FileList_ = MakePanel("PL_FileList", this, {4, 92, 330, 384});
  MakeLabel("Compression Format:", PL_FileList_, {6, 6, 120, 20});
  CB_ComFmt_ = new QComboBox(PL_FileList_);
  CB_ComFmt_->setObjectName("CB_ComFmt");
  CB_ComFmt_->setGeometry(128, 5, 120, 22);
  // Filled before the signal is connected below: the first item added to an empty combo box
  // becomes current, and that change would otherwise call CB_ComFmtChange while the page is still
  // being built. The length is passed with the data, so the constants need no terminating zero.
  CB_ComFmt_->addItems({QString::fromUtf8(kFormatAdpcm.data(), kFormatAdpcm.size()),
                        QString::fromUtf8(kFormatULaw.data(), kFormatULaw.size())});
  CK_AsChip_ = new QCheckBox("as the chip", PL_FileList_);
  CK_AsChip_->setObjectName("CK_AsChip");
  CK_AsChip_->setGeometry(254, 6, 74, 20);
  CK_AsChip_->setChecked(true);
  CK_AsChip_->setToolTip("Play each voice encoded and at the rate as the chip will play it");

  SG_FileList_ = new QTableView(PL_FileList_);
  SG_FileList_->setObjectName("SG_FileList");
  // The waveform of the selected item goes below it (BuildFileListExtras).
  SG_FileList_->setGeometry(6, 32, 318, 262);
  // Has to come before the currentRowChanged connection below, which needs the selection model
  // made here. It also sets single selection, which the next call replaces.
  ConfigureGrid(SG_FileList_, file_model_, DurationFileListModel::kColumnWidths);
  // Shift and Ctrl select several items for "Edit"; the other actions take the current row.
  SG_FileList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // The Q column shows before the blank spacer column, the duration beside Size.
  SG_FileList_->horizontalHeader()->moveSection(QualityFileListModel::kQualityColumn, 4);
  // moveSection counts in visual positions, not model columns, so a move placed before this one
  // can change which column it takes. The model's own column numbers stay the same.
  SG_FileList_->horizontalHeader()->moveSection(DurationFileListModel::kDurationColumn, 3);

  BT_ItemCtl_ = MakeButton("BT_ItemCtl", "Add", PL_FileList_, {6, 350, 75, 26});
  BT_EditFL_ = MakeButton("BT_EditFL", "Edit", PL_FileList_, {86, 350, 75, 26});
  BT_PlayVoice_ = MakeButton("BT_PlayVoice", "Play", PL_FileList_, {166, 350, 75, 26});
  BT_Remove_ = MakeButton("BT_Remove", "Remove", PL_FileList_, {246, 350, 75, 26});
  // No row is current yet, so these three have nothing to act on.
  BT_EditFL_->setEnabled(false);
  BT_PlayVoice_->setEnabled(false);
  BT_Remove_->setEnabled(false);

  // Asks for the mute's length inside the panel instead of in a dialog. Created after the grid, it
  // is stacked above it, and the background fill keeps the rows from showing through.
  GB_MuteTime_ = new QGroupBox(" Mute Time (1-60000) mS ", PL_FileList_);
  GB_MuteTime_->setObjectName("GB_MuteTime");
  GB_MuteTime_->setGeometry(16, 100, 298, 62);
  GB_MuteTime_->setAutoFillBackground(true);
  // Stands out from the grid it floats over.
  GB_MuteTime_->setStyleSheet(
      "QGroupBox#GB_MuteTime { border: 1px solid #5a7bb5; border-radius: 3px;"
      " margin-top: 8px; padding-top: 6px; background: #eef3fb; font-weight: bold; }"
      "QGroupBox#GB_MuteTime::title { subcontrol-origin: margin; left: 8px; padding: 0 3px; }"
      "QGroupBox#GB_MuteTime QLabel, QGroupBox#GB_MuteTime QPushButton,"
      " QGroupBox#GB_MuteTime QLineEdit { font-weight: normal; }");
  LE_SilTime_ = new QLineEdit(GB_MuteTime_);
  LE_SilTime_->setObjectName("LE_SilTime");
  LE_SilTime_->setGeometry(10, 26, 90, 24);
  MakeLabel("mS", GB_MuteTime_, {104, 28, 20, 20});
  BT_MuteTimeSet_ = MakeButton("BT_MuteTimeSet", "OK", GB_MuteTime_, {140, 25, 70, 26});
  BT_MuteTimeCancel_ = MakeButton("BT_MuteTimeCancel", "Cancel", GB_MuteTime_, {218, 25, 70, 26});
  GB_MuteTime_->hide();

  connect(CB_ComFmt_, &QComboBox::currentIndexChanged, this, &CompilerPage::CB_ComFmtChange);
  // Follows the current row whether the mouse, the keyboard or code moves it. When no row is
  // current any more the index is invalid and the slot gets -1.
  connect(SG_FileList_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) { SG_FileListSelectCell(current.row()); });
  connect(SG_FileList_, &QTableView::customContextMenuRequested, this,
          &CompilerPage::SG_FileListMouseDown);
  connect(SG_FileList_, &QTableView::doubleClicked, this, &CompilerPage::SG_FileListDblClick);
  connect(BT_ItemCtl_, &QPushButton::clicked, this, &CompilerPage::BT_ItemCtlClick);
  connect(BT_EditFL_, &QPushButton::clicked, this, &CompilerPage::BT_EditFLClick);
  connect(BT_PlayVoice_, &QPushButton::clicked, this, &CompilerPage::BT_PlayVoiceClick);
  connect(BT_Remove_, &QPushButton::clicked, this, &CompilerPage::BT_RemoveClick);
  connect(BT_MuteTimeSet_, &QPushButton::clicked, this, &CompilerPage::BT_MuteTimeSetClick);
  connect(BT_MuteTimeCancel_, &QPushButton::clicked, this, &CompilerPage::BT_MuteTimeCancelClick);
  // Enter is taken on key press: a release would also arrive after Enter
  // closed a message box and reopen it at once.
  connect(LE_SilTime_, &QLineEdit::returnPressed, this, &CompilerPage::BT_MuteTimeSetClick);
}

void CompilerPage::BuildGroupPanel() {
  PL_Group_ = MakePanel("PL_Group", this, {338, 92, 448, 384});
  SG_GrpList_ = new QTableView(PL_Group_);
  SG_GrpList_->setObjectName("SG_GrpList");
  SG_GrpList_->setGeometry(6, 6, 436, 150);
  ConfigureGrid(SG_GrpList_, group_model_, GroupListModel::kColumnWidths);

  SG_GrpTab_ = new QTableView(PL_Group_);
  SG_GrpTab_->setObjectName("SG_GrpTab");
  SG_GrpTab_->setGeometry(6, 162, 436, 216);
  ConfigureGrid(SG_GrpTab_, table_model_, GroupTableModel::kColumnWidths);

  // Has the same rectangle as SG_GrpList_, so it covers the list exactly while shown; a change to
  // one geometry has to be made to the other. Created later, it lies on top, and the fill hides
  // the list behind it.
  PL_GrpSet_ = MakePanel("PL_GrpSet", PL_Group_, {6, 6, 436, 150});
  PL_GrpSet_->setAutoFillBackground(true);
  // MakeRadioGroup returns the second button and gives the first through its argument, so RB_Edge_
  // checked means Edge and RB_Level_ checked means Level. The three groups start at Level,
  // UnHoldable and Non-Retrigger.
  RB_Edge_ = MakeRadioGroup(RG_Lvl_, RB_Level_, "RG_Lvl", " Edge ", "Level", "Edge", PL_GrpSet_,
                            {8, 6, 128, 72});
  RB_Holdable_ = MakeRadioGroup(RG_Hld_, RB_UnHoldable_, "RG_Hld", " Holdable ", "UnHoldable",
                                "Holdable", PL_GrpSet_, {146, 6, 132, 72});
  RB_Retrigger_ = MakeRadioGroup(RG_Rtg_, RB_NonRetrigger_, "RG_Rtg", " Retrigger ",
                                 "Non-Retrigger", "Retrigger", PL_GrpSet_, {288, 6, 140, 72});
  // The panel covers the group list, so it names the group it edits.
  group_set_name_ = MakeLabel({}, PL_GrpSet_, {12, 116, 230, 20});
  QFont bold = group_set_name_->font();
  bold.setBold(true);
  group_set_name_->setFont(bold);
  BT_GrpSetOK_ = MakeButton("BT_GrpSetOK", "OK", PL_GrpSet_, {254, 112, 84, 28});
  BT_GrpSetCnl_ = MakeButton("BT_GrpSetCnl", "Cancel", PL_GrpSet_, {344, 112, 84, 28});
  PL_GrpSet_->hide();

  // Depends on ConfigureGrid having set the model above; setting another model later would leave
  // this connection on the old selection model.
  connect(SG_GrpList_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) { SG_GrpListSelectCell(current.row()); });
  connect(SG_GrpList_, &QTableView::doubleClicked, this, &CompilerPage::SG_GrpListDblClick);
  connect(SG_GrpList_, &QTableView::customContextMenuRequested, this,
          &CompilerPage::SG_GrpListMouseDown);
  connect(SG_GrpTab_, &QTableView::customContextMenuRequested, this,
          &CompilerPage::SG_GrpTabMouseDown);
  connect(SG_GrpTab_, &QTableView::doubleClicked, this, &CompilerPage::SG_GrpTabDblClick);
  connect(BT_GrpSetOK_, &QPushButton::clicked, this, &CompilerPage::BT_GrpSetOKClick);
  connect(BT_GrpSetCnl_, &QPushButton::clicked, this, &CompilerPage::BT_GrpSetCnlClick);
}

// Fills the strip under the two panels, which end at y = 92 + 384 = 476; the topmost control here,
// the Compile button, starts at 482.
void CompilerPage::BuildBottom() {
  CG_MemUsg_ = new MemoryGauge(this);
  CG_MemUsg_->setGeometry(8, 484, 338, 28);
  BT_Fit_ = MakeButton("BT_Fit", "Fit to chip...", this, {352, 484, 88, 28});
  BT_Fit_->setToolTip("Choose each voice's rate and type for the best sound that fits the chip");
  connect(BT_Fit_, &QPushButton::clicked, this, &CompilerPage::BT_FitClick);
  MakeLabel("ADPCM encoder:", this, {448, 489, 90, 20});
  CB_AdpcmEnc_ = new QComboBox(this);
  CB_AdpcmEnc_->setObjectName("CB_AdpcmEnc");
  CB_AdpcmEnc_->setGeometry(540, 487, 112, 22);
  CB_AdpcmEnc_->addItems(
      {QString::fromUtf8(kEncoderStandard.data(), kEncoderStandard.size()),
       QString::fromUtf8(kEncoderBestQuality.data(), kEncoderBestQuality.size())});
  // Connected after the items are in, as for CB_ComFmt_, so that filling the list does not count
  // as a change of encoder.
  connect(CB_AdpcmEnc_, &QComboBox::currentIndexChanged, this, &CompilerPage::CB_AdpcmEncChange);
  BT_Compile_ = MakeButton("BT_Compile", "Compile", this, {662, 482, 124, 32});
  QFont bold = BT_Compile_->font();
  bold.setBold(true);
  BT_Compile_->setFont(bold);
  connect(BT_Compile_, &QPushButton::clicked, this, &CompilerPage::BT_CompileClick);
}

// The menus reuse slots of the buttons and of the double click, so a command runs the same code
// however it is asked for. Members keep actions that are changed later, such as the Play entries,
// whose text SetPreviewCaptions switches.
void CompilerPage::BuildMenus() {
  PM_ItemSelect_ = new QMenu(this);
  PM_ItemSelect_->setObjectName("PM_ItemSelect");
  QAction* wave = PM_ItemSelect_->addAction("Wave", this, &CompilerPage::PMB_AddClick);
  wave->setObjectName("PMB_Add");
  QAction* mute = PM_ItemSelect_->addAction("Mute", this, &CompilerPage::PMB_AddMuteClick);
  mute->setObjectName("PMB_AddMute");

  PM_FileList_ = new QMenu(this);
  PM_FileList_->setObjectName("PM_FileList");
  // Runs the same slot as "Wave" in PM_ItemSelect_ but has an object name of its own, so a lookup
  // by name can tell the two actions apart.
  PM_FileList_->addAction("Add File", this, &CompilerPage::PMB_AddClick)
      ->setObjectName("PMB_FileAdd");
  PM_FileList_->addAction("Add Mute", this, &CompilerPage::PMB_AddMuteClick)
      ->setObjectName("PMB_FileAddMute");
  PMB_FileEdit_ = PM_FileList_->addAction("Edit", this, &CompilerPage::BT_EditFLClick);
  PMB_FileEdit_->setObjectName("PMB_FileEdit");
  PMB_FilePlay_ = PM_FileList_->addAction("Play", this, &CompilerPage::BT_PlayVoiceClick);
  PMB_FilePlay_->setObjectName("PMB_FilePlay");
  PMB_FileRemove_ = PM_FileList_->addAction("Remove", this, &CompilerPage::BT_RemoveClick);
  PMB_FileRemove_->setObjectName("PMB_FileRemove");
  PMB_FileConversion_ =
      PM_FileList_->addAction("Conversion...", this, &CompilerPage::PMB_ConversionClick);
  PMB_FileConversion_->setObjectName("PMB_FileConversion");

  PM_GrpList_ = new QMenu(this);
  PM_GrpList_->setObjectName("PM_GrpList");
  // The slot also serves the list's double click, so it cannot take the clicked index as an
  // argument and has to find the row itself.
  PM_GrpList_->addAction("Edit", this, &CompilerPage::SG_GrpListDblClick)
      ->setObjectName("PMB_GrpEdit");
  PMB_GrpPlay_ = PM_GrpList_->addAction("Play", this, &CompilerPage::PMB_GrpPlayClick);
  PMB_GrpPlay_->setObjectName("PMB_GrpPlay");

  PM_GrpTab_ = new QMenu(this);
  PM_GrpTab_->setObjectName("PM_GrpTab");
  PM_GrpTab_->addAction("Remove", this, &CompilerPage::PMB_GrpRemoveClick)
      ->setObjectName("PMB_GrpRemove");
  PMB_MoveUp_ = PM_GrpTab_->addAction("Move Up", this, &CompilerPage::PMB_MoveUpClick);
  PMB_MoveUp_->setObjectName("PMB_MoveUp");
  PMB_MoveDn_ = PM_GrpTab_->addAction("Move Down", this, &CompilerPage::PMB_MoveDnClick);
  PMB_MoveDn_->setObjectName("PMB_MoveDn");
}

// Ties controls to their texts in the message catalogue by entry name. The numbers do not follow
// the screen: Tip002 belongs to the voice output and Tip003 to the trigger mode, which stands to
// its left. "Fit to chip..." and "as the chip" are not registered here; they carry fixed tooltips
// set where they are built.
void CompilerPage::RegisterTips(StatusTips& tips) const {
  const MessageCatalogue& catalogue = settings_.catalogue;
  auto tip = [&](QWidget* control, const char* entry) { tips.Register(control, catalogue, entry); };
  tip(CB_Device_, "Tip001");
  tip(CB_VoutSel_, "Tip002");
  tip(CB_TgMode_, "Tip003");
  tip(BT_AppNote_, "Tip004");
  tip(CB_ComFmt_, "Tip006");
  tip(SG_FileList_, "Tip007");
  tip(GB_MuteTime_, "Tip008");
  tip(BT_ItemCtl_, "Tip009");
  tip(BT_EditFL_, "Tip010");
  tip(BT_PlayVoice_, "Tip011");
  tip(BT_Remove_, "Tip012");
  tip(SG_GrpList_, "Tip014");
  tip(BT_GrpSetOK_, "Tip015");
  tip(BT_GrpSetCnl_, "Tip016");
  tip(SG_GrpTab_, "Tip017");
  tip(BT_Compile_, "Tip019");
}

std::string CompilerPage::DeviceSymbol() const { return state_.Device(); }

// The section and the pack number are worked out by a job, while device, trigger mode and voice
// output come straight from the state.
std::string CompilerPage::DeviceSection() const { return Job().DeviceSection(); }

std::string CompilerPage::TriggerModeText() const { return state_.TriggerMode(); }

std::string CompilerPage::PackNumberText() const { return Job().PackNumber(); }

std::string CompilerPage::VoiceOutputText() const { return state_.VoiceOutput(); }

// The size is looked up by section, so DeviceSymbol's text is not the key to use here.
int32_t CompilerPage::DeviceSize() const { return settings_.devices.DeviceSizeOf(DeviceSection()); }

// Made anew on each call, so an answer starts from the state as it is now and not from a job made
// before the last edit.
CompileJob CompilerPage::Job() const { return CompileJob(state_, settings_); }

// Holds only until the next UpdateMemoryUsage, which sets the button again from the memory state.
void CompilerPage::SetCompileEnabled(bool enabled) { BT_Compile_->setEnabled(enabled); }

// Both tests are needed: UpdateMemoryUsage disables the box without clearing its tick, so a
// project with no chip voice can leave it checked but disabled, and the answer is then false.
bool CompilerPage::PreviewAsChip() const {
  return CK_AsChip_->isEnabled() && CK_AsChip_->isChecked();
}

// The flag and the three captions change together, so the button and both menus agree. It has to
// be called with false however a preview ends, or they go on saying "Stop".
void CompilerPage::SetPreviewCaptions(bool playing) {
  previewing_ = playing;
  QString caption = playing ? "Stop" : "Play";
  BT_PlayVoice_->setText(caption);
  PMB_FilePlay_->setText(caption);
  PMB_GrpPlay_->setText(caption);
}

// Brings what depends on the project's memory use up to date, so it has to follow an edit that
// changes that use. The state is worked out once and shared, which keeps the gauge, the hint and
// the Compile button in agreement.
void CompilerPage::UpdateMemoryUsage() {
  MemoryGaugeState state = Job().Memory();
  CG_MemUsg_->Show(state);
  ShowCompressHint(state);
  // Only the enabled state changes; the user's tick is kept and counts again once the project has
  // a chip voice.
  CK_AsChip_->setEnabled(HasChipVoice(state_.Project()));
  BT_Compile_->setEnabled(state.compile_enabled);
}

// The page only passes the request on; it neither checks the project here nor disables the button,
// which is what SetCompileEnabled lets the receiver do.
void CompilerPage::BT_CompileClick() { emit CompileRequested(); }

}  // namespace workbench
