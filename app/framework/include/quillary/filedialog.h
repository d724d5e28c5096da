// The open/save dialog of the program and the plug-ins: a non-native QFileDialog whose OK
// sees the typed text first, so instrument paths are checked (CQBFileDialogModel) before
// the toolkit handles them.
#pragma once

#include <quillary/filecheck.h>

#include <QFileDialog>

#include <memory>

class QLineEdit;
class QToolButton;

namespace emberly {
class CollectorModule;
class CCollectorPane;
}  // namespace emberly

class QUILLARY_API CQBFileDialog : public QFileDialog, public CQBFileDialogModel {
  Q_OBJECT

public:
  // defaultExtension with its point (".pts"); flags are the platform's file-dialog flags;
  // filter as "Area Files (*.are)|*.are|All Files (*.*)|*.*||", one entry per type.
  CQBFileDialog(bool openDialog, const std::string& defaultExtension = {}, const std::string& fileName = {},
                unsigned long flags = 0, const std::string& filter = {}, QWidget* parent = nullptr);

  // 1 (OK) or 2 (Cancel).
  int DoModal();
  std::string GetPathName() const;
  std::string GetFileTitle() const;
  QLineEdit* GetFileNameEdit() const;

  ~CQBFileDialog() override;
  // The "Data Collectors" folder, offered while it is registered: its button beside the
  // folder buttons and its view in place of the file list. Null when not offered.
  QToolButton* GetCollectorButton() const { return m_collectorButton; }
  emberly::CCollectorPane* GetCollectorPane() const { return m_collectorPane; }
  void ShowCollectors(bool show);

public slots:
  void accept() override;

private:
  void OfferCollectors();

  std::unique_ptr<emberly::CollectorModule> m_collectors;
  emberly::CCollectorPane* m_collectorPane = nullptr;
  QToolButton* m_collectorButton = nullptr;
  int m_filePage = 0;
};
