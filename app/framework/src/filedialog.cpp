#include <quillary/filedialog.h>

#include <platform/file_dialogs.h>

#include <QFileInfo>
#include <QLineEdit>

CQBFileDialog::CQBFileDialog(bool openDialog, const std::string& defaultExtension, const std::string& fileName,
                             unsigned long flags, const QString& filter, QWidget* parent)
    : QFileDialog(parent), CQBFileDialogModel(openDialog, defaultExtension, flags) {
  setOption(QFileDialog::DontUseNativeDialog, true);
  setAcceptMode(openDialog ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  setFileMode(openDialog && (flags & platform::kFileMustExist) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  setOption(QFileDialog::DontConfirmOverwrite, !(flags & platform::kOverwritePrompt));
  if (!filter.isEmpty()) {
    setNameFilter(filter);
  }
  if (GetInitialFolder()[0] != '\0') {
    setDirectory(QString::fromLocal8Bit(GetInitialFolder()));
  }
  if (!fileName.empty()) {
    selectFile(QString::fromLocal8Bit(fileName.c_str()));
  }
}

QLineEdit* CQBFileDialog::GetFileNameEdit() const { return findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); }

int CQBFileDialog::DoModal() {
  m_dwInitFlags = m_flags;
  return exec() == QDialog::Accepted ? 1 : 2;
}

void CQBFileDialog::accept() {
  QLineEdit* edit = GetFileNameEdit();
  const QString typed = edit ? edit->text() : QString();
  switch (OnOkCommand(typed.toLocal8Bit().toStdString())) {
  case OkAction::Accept: QDialog::done(QDialog::Accepted); return;
  case OkAction::StayOpen: return;
  case OkAction::PassOn: break;
  }
  // A disk name: completed with the default extension unless it names a folder.
  if (edit && !typed.isEmpty()) {
    const QFileInfo info(directory(), typed);
    if (!info.isDir()) {
      edit->setText(QString::fromLocal8Bit(OnFileNameOK(typed.toLocal8Bit().toStdString()).c_str()));
    }
  }
  QFileDialog::accept();
}

std::string CQBFileDialog::GetPathName() const {
  if (m_bInstrument) {
    return GetInstrumentPath();
  }
  const QStringList files = selectedFiles();
  return files.isEmpty() ? std::string() : files.first().toLocal8Bit().toStdString();
}

std::string CQBFileDialog::GetFileTitle() const {
  if (m_bInstrument) {
    return GetInstrumentTitle();
  }
  return QFileInfo(QString::fromLocal8Bit(GetPathName().c_str())).fileName().toLocal8Bit().toStdString();
}
