/*
 * Answers the program's prompts with Qt dialogs and waits for the user in each of them. The file
 * dialogs share one path: FolderFor picks the folder to open in, QtFilterOf rewrites the filter
 * text, and after a choice RememberFolder stores the folder under the key that FolderFor reads
 * next time. A cancelled dialog stores nothing and comes back as an empty result.
 */
#include "ui/qt_prompts.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>
#include <QUrl>

#include "core/dialog_folders.h"
#include "ui/user_settings.h"

namespace workbench {
namespace {

QMessageBox::Icon IconOf(PromptIcon icon) {
  switch (icon) {
    case PromptIcon::kInformation:
      return QMessageBox::Information;
    case PromptIcon::kWarning:
      return QMessageBox::Warning;
    case PromptIcon::kError:
      return QMessageBox::Critical;
    case PromptIcon::kQuestion:
      return QMessageBox::Question;
  }
  // Reached only by a value outside the enumerators; the box then has no icon.
  return QMessageBox::NoIcon;
}

}  // namespace

// Takes the parts in pairs: "Sound (*.wav)|*.wav;*.mp3|All|*" becomes "Sound (*.wav *.mp3);;All
// (*)".
QString QtFilterOf(const std::string& filter) {
  const QStringList parts = QString::fromStdString(filter).split('|');
  // Without a '|' there is no pair to build, so the text goes back unchanged; an empty filter
  // stays empty.
  if (parts.size() < 2)
    return parts.value(0);
  QStringList filters;
  // The test on i + 1 leaves out a last description that has no patterns after it.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString description = parts[i];
    // Qt reads the patterns, blank-separated, from the last parentheses of the description.
    const QString patterns = QString(parts[i + 1]).replace(';', ' ');
    // Everything from the first parenthesis on is cut, so that the patterns added below are the
    // only ones Qt finds.
    if (description.contains('('))
      description = description.left(description.indexOf('(')).trimmed();
    filters << description + " (" + patterns + ")";
  }
  return filters.join(";;");
}

PromptAnswer QtPrompts::ShowMessage(const std::string& text, const std::string& caption,
                                    PromptIcon icon, PromptButtons buttons) {
  QMessageBox box(IconOf(icon), QString::fromStdString(caption), QString::fromStdString(text),
                  QMessageBox::NoButton, owner_);
  switch (buttons) {
    case PromptButtons::kOk:
      box.setStandardButtons(QMessageBox::Ok);
      break;
    case PromptButtons::kOkCancel:
      box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
      break;
    case PromptButtons::kYesNo:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      break;
    case PromptButtons::kYesNoCancel:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
      break;
  }
  // exec() runs its own event loop, so timers and queued calls still arrive while the box is open.
  switch (box.exec()) {
    case QMessageBox::Ok:
      return PromptAnswer::kOk;
    case QMessageBox::Yes:
      return PromptAnswer::kYes;
    case QMessageBox::No:
      return PromptAnswer::kNo;
    // Any other result counts as a refusal: No for a Yes/No box, which has no Cancel to report,
    // and Cancel for the rest.
    default:
      return buttons == PromptButtons::kYesNo ? PromptAnswer::kNo : PromptAnswer::kCancel;
  }
}

// Only collects the candidates; StartFolder chooses among them, using the function passed to it to
// test whether a path is an existing folder.
QString QtPrompts::FolderFor(const std::string& filter, DialogPurpose purpose) const {
  const FileDialogKind kind = DialogKindOf(filter);
  const std::string key = DialogFolderKey(kind);
  DialogFolderCandidates candidates;
  if (!folder_store_.isEmpty() && !key.empty())
    candidates.last_used =
        ReadUserSetting(folder_store_, QString::fromStdString(key)).toString().toStdString();
  // The source is optional, and calling an empty std::function would throw.
  if (project_path_)
    candidates.project_path = project_path_();
  candidates.music_folder =
      QStandardPaths::writableLocation(QStandardPaths::MusicLocation).toStdString();
  return QString::fromStdString(StartFolder(kind, purpose, candidates, [](const std::string& path) {
    return QFileInfo(QString::fromStdString(path)).isDir();
  }));
}

// Keeps the absolute folder of the file, not the file itself. Nothing is written without a store,
// without a key for this kind of dialog, or without a file.
void QtPrompts::RememberFolder(const std::string& filter, const QString& chosen_file) {
  const std::string key = DialogFolderKey(DialogKindOf(filter));
  if (folder_store_.isEmpty() || key.empty() || chosen_file.isEmpty())
    return;
  WriteUserSetting(folder_store_, QString::fromStdString(key),
                   QFileInfo(chosen_file).absolutePath());
}

std::vector<std::string> QtPrompts::ChooseFilesToOpen(const std::string& filter) {
  std::vector<std::string> files;
  const QStringList chosen = QFileDialog::getOpenFileNames(
      owner_, {}, FolderFor(filter, DialogPurpose::kOpen), QtFilterOf(filter));
  for (const QString& file : chosen) {
    files.push_back(file.toStdString());
  }
  // The first file stands for the whole selection; front() needs the list not to be empty.
  if (!chosen.isEmpty())
    RememberFolder(filter, chosen.front());
  return files;
}

std::optional<std::string> QtPrompts::ChooseFileToOpen(const std::string& filter) {
  QString file = QFileDialog::getOpenFileName(owner_, {}, FolderFor(filter, DialogPurpose::kOpen),
                                              QtFilterOf(filter));
  if (file.isEmpty())
    return std::nullopt;
  RememberFolder(filter, file);
  return file.toStdString();
}

std::optional<std::string> QtPrompts::ChooseFileToSave(const std::string& filter,
                                                       const std::string& default_extension,
                                                       const std::string& suggested_name) {
  QFileDialog dialog(owner_, {}, FolderFor(filter, DialogPurpose::kSave), QtFilterOf(filter));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // Cuts the leading dot: ".dat" gives "dat". An extension passed without its dot would lose its
  // first letter.
  dialog.setDefaultSuffix(QString::fromStdString(default_extension).remove(0, 1));
  // The caller asks about replacing an existing file itself.
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  if (!suggested_name.empty())
    dialog.selectFile(QString::fromStdString(suggested_name));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return std::nullopt;
  RememberFolder(filter, dialog.selectedFiles().front());
  return dialog.selectedFiles().front().toStdString();
}

// A colon marks a URL unless the text starts with '/': "https:..." is parsed as one, while
// "/home/a:b.txt" stays a local file. The result tells whether the request could be passed on, not
// whether the other program showed the target.
bool QtPrompts::OpenExternally(const std::string& url) {
  QString text = QString::fromStdString(url);
  QUrl target =
      text.contains(':') && !text.startsWith('/') ? QUrl(text) : QUrl::fromLocalFile(text);
  return QDesktopServices::openUrl(target);
}

}  // namespace workbench
