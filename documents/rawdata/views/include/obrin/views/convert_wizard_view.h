#pragma once
// The conversion wizard's window: the four page views stacked in one dialog with its own
// Back, Next, Finish, Cancel and Help buttons, driven by the wizard model (a QWizard cannot
// stay on the Stations page while it steps through the set-ups).

#include <obrin/convert_wizard.h>

#include <QDialog>

class QLabel;
class QPushButton;
class QStackedWidget;
class QWizardPage;

class CRawConvertWizardDialog : public QDialog {
  Q_OBJECT

 public:
  explicit CRawConvertWizardDialog(CRawConvertWizard &wizard, QWidget *parent = nullptr);

  QWizardPage *Page(int page) const { return m_pages[page]; }
  QPushButton *BackButton() const { return m_back; }
  QPushButton *NextButton() const { return m_next; }
  QPushButton *FinishButton() const { return m_finish; }
  QPushButton *CancelButton() const { return m_cancel; }
  QPushButton *HelpButton() const { return m_help; }
  QString CaptionText() const;
  // Help for a widget: the control id in its name or its parents'.
  bool HelpFor(QWidget *widget);

  void reject() override;

 protected:
  void contextMenuEvent(QContextMenuEvent *e) override;

 private:
  void Sync();

  CRawConvertWizard &m_wizard;
  QWizardPage *m_pages[CRawConvertWizard::kPageCount] = {};
  QStackedWidget *m_stack = nullptr;
  QLabel *m_caption = nullptr;
  QPushButton *m_back = nullptr;
  QPushButton *m_next = nullptr;
  QPushButton *m_finish = nullptr;
  QPushButton *m_cancel = nullptr;
  QPushButton *m_help = nullptr;
};

// Runs the wizard modally; answers its result (12325 Finish, 2 Cancel).
int RunConvertWizardDialog(CRawConvertWizard &wizard, QWidget *parent);
