/*
 * Qt dialogs behind the Prompter calls. Messages and questions are modal QMessageBoxes, and file
 * and folder choices are QFileDialogs, all parented to parent_. Prompt icons and button sets are
 * mapped onto Qt's, and the pressed button is mapped back to a PromptAnswer. Chosen paths come
 * back as std::optional, which is empty when the user cancels.
 */
#include "qt_prompter.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

namespace kestrion {
namespace {

// Built from the view's own length, so the text need not end in a null character.
QString Q(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<int>(text.size())); }

QMessageBox::Icon BoxIcon(PromptIcon icon) {
  switch (icon) {
    case PromptIcon::Information: return QMessageBox::Information;
    case PromptIcon::Warning: return QMessageBox::Warning;
    case PromptIcon::Error: return QMessageBox::Critical;
    case PromptIcon::Question: return QMessageBox::Question;
    case PromptIcon::None: break;
  }
  // PromptIcon::None, or any value outside the listed cases, shows no icon.
  return QMessageBox::NoIcon;
}

// The dialogs start inside the nearest existing folder with no file name typed
// in: given a folder that does not exist, Qt would offer its last part as the name.
QString StartFolder(std::string_view start) {
  // Climbs one level at a time: for /data/a/b where only /data exists, the loop stops at /data.
  // When no level exists, cdUp fails at the root and the home folder is used.
  QDir folder(Q(start));
  while (!folder.exists() && folder.cdUp()) {
  }
  return folder.exists() ? folder.absolutePath() : QDir::homePath();
}

QString FilterText(const FileFilter& filter) {
  // Qt separates filters with ";;": the caller's description comes first, then an entry for all
  // files.
  return Q(filter.description) + ";;" + QObject::tr("All Files (*)");
}

}  // namespace

void QtPrompter::ShowMessage(std::string_view text, PromptIcon icon, std::string_view title) {
  QMessageBox box(BoxIcon(icon), Q(title), Q(text), QMessageBox::Ok, parent_);
  box.exec();
}

PromptAnswer QtPrompter::Ask(std::string_view text, PromptButtons buttons, PromptIcon icon,
                             std::string_view title) {
  QMessageBox::StandardButtons standard;
  switch (buttons) {
    case PromptButtons::Ok: standard = QMessageBox::Ok; break;
    case PromptButtons::YesNo: standard = QMessageBox::Yes | QMessageBox::No; break;
    case PromptButtons::YesNoCancel:
      standard = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
      break;
    case PromptButtons::OkCancel: standard = QMessageBox::Ok | QMessageBox::Cancel; break;
  }
  QMessageBox box(BoxIcon(icon), Q(title), Q(text), standard, parent_);
  // Any result other than Yes, No or Ok, such as Cancel or closing the box, becomes Cancel.
  switch (box.exec()) {
    case QMessageBox::Yes: return PromptAnswer::Yes;
    case QMessageBox::No: return PromptAnswer::No;
    case QMessageBox::Ok: return PromptAnswer::Ok;
    default: return PromptAnswer::Cancel;
  }
}

std::optional<std::string> QtPrompter::ChooseSaveFile(std::string_view start_folder,
                                                      const FileFilter& filter) {
  QFileDialog dialog(parent_, QString(), StartFolder(start_folder), FilterText(filter));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // Added when the typed name has no suffix of its own.
  dialog.setDefaultSuffix(Q(filter.extension));
  // Replacing a file is asked by the caller, which also finds names that differ in letter case only.
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  // Cancelling, or accepting with no file selected, gives nullopt.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().first().toStdString();
}

std::optional<std::string> QtPrompter::ChooseOpenFile(std::string_view start_folder,
                                                      const FileFilter& filter) {
  QString file = QFileDialog::getOpenFileName(parent_, QString(), StartFolder(start_folder), FilterText(filter));
  if (file.isEmpty()) return std::nullopt;
  return file.toStdString();
}

std::optional<std::string> QtPrompter::ChooseFolder(std::string_view start_folder) {
  // Unlike the file dialogs, this one gets start_folder as given, with no search for an existing
  // parent folder.
  QString folder = QFileDialog::getExistingDirectory(parent_, QString(), Q(start_folder));
  if (folder.isEmpty()) return std::nullopt;
  return folder.toStdString();
}

}  // namespace kestrion
