// workbench_screenshots FOLDER: saves the Compiler, Writer and About pages of a window with a
// small project as PNG files in FOLDER, for people to look at, and three of its message boxes (the
// question before group entries are dropped, the failure box of "Compile", its question for a
// voice at a rate the chip cannot play). The project has a noise in ADPCM, two items in no group,
// and two items converted from sound files that are not 8-bit mono WAV files (FLAC, 16-bit stereo
// WAV), with the conversion dialog of one of them, and "Fit to chip..." (fit_dialog.png); last
// the window with its Edit menu open (edit_menu.png, a picture of the screen around the window).
// Offscreen unless
// QT_QPA_PLATFORM says otherwise; with WORKBENCH_SCREENSHOT_HOLD_MS set the Compiler page stays
// on screen that long first, for a picture of the whole screen. Exit code 0 when every picture
// was saved. The window is also saved at its smallest size and maximised.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>

#include "compile/compile_summary.h"
#include "core/project_editing.h"
#include "core/unplayable_rates.h"
#include "project_menu/project_menu.h"
#include "sound_files.h"
#include "testing/test_support.h"
#include "ui/compile_notice.h"
#include "ui/compiler_page.h"
#include "ui/fit_dialog.h"
#include "ui/main_window.h"
#include "ui/qt_prompts.h"
#include "ui/quality_column.h"
#include "ui/writer_page.h"

namespace {

using namespace workbench;

template <typename T>
T* Find(MainWindow& window, const char* name) {
  T* found = window.findChild<T*>(name);
  if (found == nullptr)
    std::fprintf(stderr, "no control %s\n", name);
  return found;
}

bool Save(MainWindow& window, const QString& path) {
  QApplication::processEvents();
  if (window.grab().save(path))
    return true;
  std::fprintf(stderr, "cannot save %s\n", path.toLocal8Bit().constData());
  return false;
}

// Shows `message` in the workbench's real message box and saves that box as `file`.
bool SaveMessageBox(const testing::ShownMessage& message, const QString& file) {
  QtPrompts prompts;
  bool saved = false;
  QTimer::singleShot(300, [file, &saved] {
    QWidget* box = QApplication::activeModalWidget();
    if (box == nullptr)
      return;
    saved = box->grab().save(file);
    box->close();
  });
  prompts.ShowMessage(message.text, message.caption, message.icon, message.buttons);
  if (!saved)
    std::fprintf(stderr, "cannot save %s\n", file.toLocal8Bit().constData());
  return saved;
}

// An 8-bit mono voice at 8000 Hz: a tone the codecs follow, or noise they cannot.
void WriteVoice(const std::string& path, bool noise) {
  constexpr uint32_t kCount = 6000;
  workbench::testing::WriteWave(path, 8000, kCount);
  std::string samples(kCount, '\x80');
  uint32_t state = 7;
  for (uint32_t i = 0; i < kCount; ++i) {
    state = state * 1664525u + 1013904223u;
    const double tone = 100.0 * std::sin(i * 0.06) * (0.6 + 0.4 * std::sin(i * 0.001));
    samples[i] = static_cast<char>(noise ? state >> 24 : static_cast<uint32_t>(128 + tone));
  }
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(44);
  file.write(samples.data(), kCount);
}

// Lets the Q column's measurement deliver its values.
void WaitForQuality(MainWindow& window) {
  auto* model =
      qobject_cast<QualityFileListModel*>(Find<QTableView>(window, "SG_FileList")->model());
  QElapsedTimer timer;
  timer.start();
  while (model != nullptr && model->Measuring() && timer.elapsed() < 30000)
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  QApplication::processEvents();
}

// Adds two sound files that are converted, edits the second one's conversion in its dialog
// (saved as conversion_dialog.png while open) and saves the page as compiler_converted.png.
bool SaveConverted(MainWindow& window, CompilerPage& page, const testing::ScratchFolder& kit,
                   testing::ScriptedPrompts& prompts, const QString& folder) {
  using audioconv_testing::Tone;
  const std::string interview = kit.File("interview_48k_stereo.flac");
  const std::string music = kit.File("music_44k_16bit.wav");
  if (!audioconv_testing::WriteSound(interview, SF_FORMAT_FLAC | SF_FORMAT_PCM_24,
                                     Tone(48000, 2, 0.5, 300.0)) ||
      !audioconv_testing::WriteSound(music, SF_FORMAT_WAV | SF_FORMAT_PCM_16,
                                     Tone(44100, 2, 0.6, 440.0))) {
    std::fprintf(stderr, "cannot write the sound files\n");
    return false;
  }
  Find<QTabWidget>(window, "PC_PageSelect")->setCurrentIndex(0);
  prompts.files_to_open.push_back({interview, music});
  Find<QAction>(window, "PMB_Add")->trigger();
  page.SelectFileRow(static_cast<int>(page.Project().Items().size()) - 1);
  bool dialog_saved = false;
  QTimer::singleShot(300, [&dialog_saved, folder] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr)
      return;
    dialog->findChild<QSpinBox*>("SE_ConvRate")->setValue(11025);
    dialog->findChild<QCheckBox*>("CK_ConvTrim")->setChecked(true);
    dialog->findChild<QComboBox*>("CB_ConvNorm")->setCurrentIndex(2);
    QApplication::processEvents();
    dialog_saved = dialog->grab().save(folder + "/conversion_dialog.png");
    dialog->accept();
  });
  Find<QAction>(window, "PMB_FileConversion")->trigger();
  if (!dialog_saved)
    std::fprintf(stderr, "cannot save the conversion dialog\n");
  WaitForQuality(window);
  return Save(window, folder + "/compiler_converted.png") && dialog_saved;
}

// "Fit to chip..." on the project once its voices are measured.
bool SaveFitDialog(MainWindow& window, CompilerPage& page, const testing::ScratchFolder& kit,
                   const QString& folder) {
  FitDialog dialog(window.Settings(), window.State(), page.Edits(), kit.File("fit cache"), &window);
  dialog.show();
  QElapsedTimer timer;
  timer.start();
  while (dialog.Measuring() && timer.elapsed() < 60000)
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  QApplication::processEvents();
  if (dialog.grab().save(folder + "/fit_dialog.png"))
    return true;
  std::fprintf(stderr, "cannot save the fit dialog\n");
  return false;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "Usage: workbench_screenshots FOLDER\n");
    return 1;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  const QString folder = QString::fromLocal8Bit(argv[1]);

  workbench::testing::ScratchFolder kit;
  workbench::testing::WriteProgramFolder(kit.Path());
  workbench::testing::ScriptedPrompts prompts;
  MainWindow window(kit.Path(), prompts);
  CompilerPage& page = *window.Compiler();

  std::vector<std::string> paths;
  for (const auto& [name, size] : std::vector<std::pair<std::string, uint32_t>>{
           {"hello_world_greeting.wav", 6000}, {"beep.wav", 800}, {"goodbye.wav", 4000}}) {
    workbench::testing::WriteWave(kit.File(name), 8000, size);
    paths.push_back(kit.File(name));
  }
  prompts.files_to_open.push_back(paths);
  Find<QAction>(window, "PMB_Add")->trigger();
  Find<QAction>(window, "PMB_AddMute")->trigger();
  Find<QPushButton>(window, "BT_MuteTimeSet")->click();
  page.SelectFileRow(1);
  Find<QPushButton>(window, "BT_EditFL")->click();
  page.SelectGroup(0);
  for (int row : {0, 3, 1}) {
    page.SelectFileRow(row);
    page.SG_FileListDblClick();
  }
  page.SelectGroupEntry(1);
  page.SG_GrpTabDblClick();
  page.SelectGroup(1);
  page.SelectFileRow(2);
  page.SG_FileListDblClick();
  // Two voices in the project's format for the Q column: a clean tone and a weak noise.
  paths.clear();
  for (const char* name : {"tone.wav", "hiss.wav"}) {
    WriteVoice(kit.File(name), std::string(name) == "hiss.wav");
    paths.push_back(kit.File(name));
  }
  prompts.files_to_open.push_back(paths);
  Find<QAction>(window, "PMB_Add")->trigger();
  for (int row : {4, 5}) {
    page.SelectFileRow(row);
    page.BT_EditFLClick();
  }
  page.SelectFileRow(4);
  window.show();
  WaitForQuality(window);
  if (const int hold = qEnvironmentVariableIntValue("WORKBENCH_SCREENSHOT_HOLD_MS"); hold > 0) {
    // A loop of its own: quitting the application's would end the message boxes' loops too.
    QEventLoop hold_loop;
    QTimer::singleShot(hold, &hold_loop, &QEventLoop::quit);
    hold_loop.exec();
  }

  bool saved = true;
  auto* pages = Find<QTabWidget>(window, "PC_PageSelect");
  const char* names[] = {"compiler", "writer", "about"};
  for (int index = 0; index < 3; ++index) {
    pages->setCurrentIndex(index);
    saved = Save(window, folder + "/" + names[index] + ".png") && saved;
  }
  saved = SaveFitDialog(window, page, kit, folder) && saved;
  saved = SaveConverted(window, page, kit, prompts, folder) && saved;

  // A production log that could not take a row: the line beside the status.
  auto* writer = Find<WriterPage>(window, "Writer");
  writer->SetLogProblem(
      "Production log not written (2 rows kept for the next try): cannot write "
      "/home/maker/.local/share/velmora-kit/production.csv: No space left on device");
  pages->setCurrentIndex(1);
  saved = Save(window, folder + "/writer_log_problem.png") && saved;
  writer->SetLogProblem("");

  // The large verdict of each ending, with the counts and the firmware check beside it.
  writer->SetProductionCounts({118, 3, 4, 7, 2}, {512, 9, 11, 20, 6});
  writer->OfferFirmwareCheck(true);
  using Look = WriterPage::VerdictLook;
  for (const auto& [word, look, file] :
       {std::tuple{"PASS", Look::kGood, "pass"}, std::tuple{"COMPLETED", Look::kGood, "completed"},
        std::tuple{"SAME IMAGE", Look::kSameImage, "same_image"},
        std::tuple{"FAIL", Look::kBad, "fail"}, std::tuple{"WRONG CHIP", Look::kBad, "wrong_chip"},
        std::tuple{"NO CHIP", Look::kNoChip, "no_chip"},
        std::tuple{"NO BOX", Look::kNoChip, "no_box"}}) {
    writer->L_Status->setText("ProgramFinish!");
    writer->SetReason(look == Look::kBad ? "The chip is not blank: 32768 bytes are not FF, the "
                                           "first at address 0000."
                                         : "");
    writer->ShowLargeVerdict(word, look, "");
    saved = Save(window, folder + "/writer_verdict_" + file + ".png") && saved;
  }
  std::vector<WriterBoxRow> rows(3);
  const char* words[] = {"PASS", "SAME IMAGE", "FAIL"};
  for (size_t i = 0; i < rows.size(); ++i) {
    rows[i].serial = QString("BOX-%1").arg(QChar('A' + static_cast<int>(i)));
    rows[i].ticked = true;
    rows[i].firmware = "01.10";
    rows[i].chip = "eVOX10";
    rows[i].verdict = i == 2 ? "ProgramFailed!" : "ProgramPassed!";
    rows[i].word = words[i];
    rows[i].passed = i != 2;
    rows[i].colour = i == 2 ? QColor(Qt::red) : QColor(Qt::blue);
    rows[i].progress = 100;
  }
  writer->ShowBoxes(rows);
  writer->L_Status->setText(
      "ProgramFinish!\n\nBOX-A: ProgramPassed!\nBOX-B: ProgramPassed!\nBOX-C: ProgramFailed!");
  writer->SetReason("1 of 3 boxes failed; each row says why.");
  writer->ShowLargeVerdict("FAIL", Look::kBad, "");
  saved = Save(window, folder + "/writer_verdict_several.png") && saved;
  writer->ShowBoxes({});
  writer->ShowLargeVerdict("", Look::kGood, "");
  writer->OfferFirmwareCheck(false);
  writer->SetReason("");

  page.SelectGroup(0);
  pages->setCurrentIndex(0);
  page.SG_GrpListDblClick();
  page.SelectFileRow(0);
  page.BT_EditFLClick();
  Find<QAction>(window, "PMB_AddMute")->trigger();
  saved = Save(window, folder + "/compiler_panels.png") && saved;

  // A trigger mode with fewer groups than one in use asks before dropping its entries.
  page.SelectGroup(6);
  page.SelectFileRow(0);
  page.SG_FileListDblClick();
  prompts.answers.push_back(PromptAnswer::kNo);
  const size_t shown = prompts.shown.size();
  Find<QComboBox>(window, "CB_TgMode")->setCurrentIndex(1);
  if (prompts.shown.size() > shown)
    saved = SaveMessageBox(prompts.shown.back(), folder + "/group_drop_question.png") && saved;
  else
    saved = false;

  // The whole window at its smallest and maximised, with the notice of a compile in the status
  // bar and an item with a waveform selected.
  page.BT_MuteTimeCancelClick();
  page.BT_GrpSetCnlClick();
  page.SelectGroup(0);
  page.SelectFileRow(4);
  auto* notice = new CompileNotice(window.statusBar());
  window.statusBar()->addWidget(notice, 1);
  notice->ShowCompiled(QString::fromStdString(CompiledText(kit.File("door bell.dat"), "3A7C")),
                       QString::fromStdString(kit.File("door bell.dat")));
  pages->setCurrentIndex(0);
  // The pointer of a virtual screen rests in its middle; its status-bar tip would cover the
  // notice.
  QCursor::setPos(0, 0);
  window.statusBar()->clearMessage();
  window.resize(window.minimumSize());
  saved = Save(window, folder + "/window_minimum.png") && saved;
  window.showMaximized();
  QElapsedTimer settle;
  settle.start();
  while (settle.elapsed() < 1500)
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  // Without a window manager (a bare virtual screen) nothing maximises: the screen's size then.
  if (window.size() == window.minimumSize() && window.screen() != nullptr)
    window.resize(window.screen()->availableGeometry().size());
  saved = Save(window, folder + "/window_maximised.png") && saved;
  pages->setCurrentIndex(1);
  saved = Save(window, folder + "/writer_maximised.png") && saved;
  pages->setCurrentIndex(0);

  // The box "Compile" shows for a voice file deleted after it was added.
  std::filesystem::remove(kit.File("beep.wav"));
  const testing::ShownMessage failure{"Compile failed!\n" + VoiceFileProblems(page.Project()),
                                      "Error!", PromptIcon::kError, PromptButtons::kOk};
  saved = SaveMessageBox(failure, folder + "/compile_failure.png") && saved;

  // The question "Compile" asks before it compiles a voice at a rate the chip cannot play.
  VoiceProject slow;
  VoiceItem slow_item;
  slow_item.name = "door bell 3k.wav";
  slow_item.path = kit.File(slow_item.name);
  slow_item.sample_rate = 3000;
  slow.AddItem(slow_item);
  const testing::ShownMessage rate_question{
      UnplayableVoicesText(slow, FindUnplayableVoices(slow)) + "\n\n" + ConvertRatesQuestion(1),
      "Warning!", PromptIcon::kQuestion, PromptButtons::kYesNo};
  saved = SaveMessageBox(rate_question, folder + "/rate_conversion.png") && saved;

  // The Edit menu open after a step was taken back: Undo and Redo name their steps.
  Find<QPushButton>(window, "BT_MuteTimeCancel")->click();
  page.BT_GrpSetCnlClick();
  ProjectMenu project_menu(window, prompts, kit.File("recent.ini"));
  Find<QAction>(window, "MMB_Undo")->trigger();
  window.menuBar()->setActiveAction(Find<QMenu>(window, "MM_Edit")->menuAction());
  QApplication::processEvents();
  const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
  const QRect around = window.frameGeometry().adjusted(-8, -8, 8, 8);
  if (!screen.copy(around).save(folder + "/edit_menu.png")) {
    std::fprintf(stderr, "cannot save the Edit menu\n");
    saved = false;
  }
  return saved ? 0 : 1;
}
