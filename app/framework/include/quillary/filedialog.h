// The open/save dialog of the program and the plug-ins: a non-native QFileDialog whose OK
// sees the typed text first, so instrument paths are checked (CQBFileDialogModel) before
// the toolkit handles them.
#pragma once

#include <quillary/filecheck.h>

#include <QFileDialog>

class QLineEdit;

class QUILLARY_API CQBFileDialog : public QFileDialog, public CQBFileDialogModel {
  Q_OBJECT

public:
  // defaultExtension with its point (".pts"); flags are the platform's file-dialog flags.
  CQBFileDialog(bool openDialog, const std::string& defaultExtension = {}, const std::string& fileName = {},
                unsigned long flags = 0, const QString& filter = {}, QWidget* parent = nullptr);

  // 1 (OK) or 2 (Cancel).
  int DoModal();
  std::string GetPathName() const;
  std::string GetFileTitle() const;
  QLineEdit* GetFileNameEdit() const;

public slots:
  void accept() override;
};
