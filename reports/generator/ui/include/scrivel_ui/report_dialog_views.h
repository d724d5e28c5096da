#pragma once
// The File Report and Stakeout Report dialogs on screen, bound to their models: every
// edit goes to the model at once, and after Browse the fields show the model again.

#include <QDialog>

#include <scrivel/report_dialogs.h>

#if defined(SCRIVEL_UI_BUILD)
#define SCRIVEL_UI_API __attribute__((visibility("default")))
#else
#define SCRIVEL_UI_API
#endif

class QLineEdit;
class QPushButton;

class SCRIVEL_UI_API CFileReportView : public QDialog {
 public:
  explicit CFileReportView(CFileReportDlg& model, QWidget* parent = nullptr);

  // Shows the model's names in the fields.
  void Refresh();

  QLineEdit* SourceEdit() const { return m_source; }
  QLineEdit* TemplateEdit() const { return m_template; }
  QPushButton* BrowseSourceButton() const { return m_browseSource; }
  QPushButton* BrowseTemplateButton() const { return m_browseTemplate; }
  QPushButton* OkButton() const { return m_ok; }
  QPushButton* CancelButton() const { return m_cancel; }

 private:
  void OnOk();

  CFileReportDlg& m_model;
  QLineEdit* m_source = nullptr;
  QLineEdit* m_template = nullptr;
  QPushButton* m_browseSource = nullptr;
  QPushButton* m_browseTemplate = nullptr;
  QPushButton* m_ok = nullptr;
  QPushButton* m_cancel = nullptr;
};

class SCRIVEL_UI_API CStakeoutReportView : public QDialog {
 public:
  explicit CStakeoutReportView(CStakeoutReportDlg& model, QWidget* parent = nullptr);

  void Refresh();

  QLineEdit* AreaEdit() const { return m_area; }
  QLineEdit* JobEdit() const { return m_job; }
  QLineEdit* CommentEdit() const { return m_comment; }
  QPushButton* BrowseAreaButton() const { return m_browseArea; }
  QPushButton* BrowseJobButton() const { return m_browseJob; }
  QPushButton* OkButton() const { return m_ok; }
  QPushButton* CancelButton() const { return m_cancel; }

 private:
  void OnOk();

  CStakeoutReportDlg& m_model;
  QLineEdit* m_area = nullptr;
  QLineEdit* m_job = nullptr;
  QLineEdit* m_comment = nullptr;
  QPushButton* m_browseArea = nullptr;
  QPushButton* m_browseJob = nullptr;
  QPushButton* m_ok = nullptr;
  QPushButton* m_cancel = nullptr;
};

// Run the dialogs modally in their views (no parent window): the presenters.
SCRIVEL_UI_API int ShowFileReportDlg(CFileReportDlg& model);
SCRIVEL_UI_API int ShowStakeoutReportDlg(CStakeoutReportDlg& model);

// Makes the views the presenters of every File Report and Stakeout Report dialog.
SCRIVEL_UI_API void InstallReportDialogViews();
