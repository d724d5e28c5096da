/*
 * Runs the conversion wizard in a plain QDialog with its own buttons instead of a QWizard. The
 * CRawConvertWizard model decides which page is current and which buttons apply, and it reaches
 * the QWizardPage views through hooks set for each page index. After a step, Sync() copies the
 * model's state to the page stack, caption and buttons, or closes the dialog once the model has
 * ended. RunConvertWizardDialog() is the modal entry point and returns the model's result.
 */
#include <obrin/views/convert_wizard_view.h>

#include <obrin/convert_pages.h>
#include <obrin/convert_stations.h>
#include <obrin/views/convert_pages_view.h>
#include <obrin/views/convert_stations_view.h>

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

CRawConvertWizardDialog::CRawConvertWizardDialog(CRawConvertWizard &wizard, QWidget *parent)
    : QDialog(parent), m_wizard(wizard) {
  auto *files = new CRawConvertFilesPage(wizard.Files(), this);
  auto *settings = new CRawConvertSettingsPage(wizard.Settings(), this);
  auto *corrections = new CRawConvertCorrectionsPage(wizard.Corrections(), this);
  auto *stations = new CRawConvertStationsPage(wizard.Stations(), this);
  m_pages[CRawConvertWizard::kFilesPage] = files;
  m_pages[CRawConvertWizard::kSettingsPage] = settings;
  m_pages[CRawConvertWizard::kCorrectionsPage] = corrections;
  m_pages[CRawConvertWizard::kStationsPage] = stations;
  // The views' own end-of-wizard hook knows only a QWizard: the model ends the run here.
  wizard.Stations().SetEndWizardSink([this] {
    m_wizard.EndWithCancel();
    QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
  });

  m_caption = new QLabel(this);
  m_stack = new QStackedWidget(this);
  // The pages go in by index, which lets Sync() use the model's page number directly as the stack
  // index.
  for (QWizardPage *page : m_pages) m_stack->addWidget(page);
  m_back = new QPushButton(tr("< &Back"), this);
  m_next = new QPushButton(tr("&Next >"), this);
  m_finish = new QPushButton(tr("&Finish"), this);
  m_cancel = new QPushButton(tr("Cancel"), this);
  m_help = new QPushButton(tr("&Help"), this);
  // Without a help hook there is nothing the button could open.
  m_help->setVisible(CRawConvertWizard::HasHelp());
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  for (QPushButton *b : {m_back, m_next, m_finish, m_cancel, m_help}) {
    // QDialog buttons are auto-default otherwise, and Enter in a line edit would press one of
    // them.
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(m_caption);
  layout->addWidget(m_stack, 1);
  layout->addLayout(buttons);

  // The hooks do what QWizard would do: entering or refreshing initialises a page, and Next and
  // Finish both validate it. A refresh can repeat initializePage() on the stations page, which
  // sets up its model just the first time.
  for (int i = 0; i < CRawConvertWizard::kPageCount; ++i) {
    QWizardPage *page = m_pages[i];
    CRawConvertWizard::PageHooks hooks;
    hooks.enter = [page] { page->initializePage(); };
    hooks.next = [page] { return page->validatePage(); };
    hooks.finish = [page] { return page->validatePage(); };
    hooks.refresh = [page] { page->initializePage(); };
    wizard.SetPageHooks(i, std::move(hooks));
  }
  // Lets a change inside a page, such as a typed coordinate, update the buttons without a step of
  // the wizard.
  connect(files, &CRawConvertFilesPage::buttonsChanged, this, &CRawConvertWizardDialog::Sync);
  connect(settings, &CRawConvertSettingsPage::buttonsChanged, this, &CRawConvertWizardDialog::Sync);
  connect(stations, &CRawConvertStationsPage::buttonsChanged, this, &CRawConvertWizardDialog::Sync);
  connect(m_next, &QPushButton::clicked, this, [this] {
    m_wizard.Next();
    Sync();
  });
  connect(m_back, &QPushButton::clicked, this, [this] {
    m_wizard.Back();
    Sync();
  });
  connect(m_finish, &QPushButton::clicked, this, [this] {
    m_wizard.Finish();
    Sync();
  });
  connect(m_cancel, &QPushButton::clicked, this, &CRawConvertWizardDialog::reject);
  connect(m_help, &QPushButton::clicked, this, [this] { HelpFor(focusWidget()); });
  auto *f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
  connect(f1, &QShortcut::activated, this, [this] { HelpFor(focusWidget()); });

  // Comes last, when the hooks and connections a starting page may need are in place. The run can
  // already be over here, in which case Sync() closes the dialog before it was ever shown.
  m_wizard.Start();
  Sync();
}

QString CRawConvertWizardDialog::CaptionText() const { return m_caption->text(); }

void CRawConvertWizardDialog::Sync() {
  if (m_wizard.Ended()) {
    if (m_wizard.Result() == CRawConvertWizard::kFinish) {
      accept();
    } else {
      // Qualified on purpose: the override would call Cancel() on a model that has already ended.
      QDialog::reject();
    }
    return;
  }
  const int page = m_wizard.CurrentPage();
  m_stack->setCurrentIndex(page);
  m_caption->setText(QString::fromLatin1(CRawConvertWizard::Caption(page)));
  setWindowTitle(m_caption->text());
  const int buttons = m_wizard.Buttons();
  m_back->setEnabled(buttons & kWizardBack);
  m_next->setEnabled(buttons & kWizardNext);
  // Next and Finish replace each other. With kWizardBack | kWizardDisabledFinish, for example,
  // Finish is visible but greyed and Next is hidden.
  const bool finish = buttons & (kWizardFinish | kWizardDisabledFinish);
  m_finish->setVisible(finish);
  m_finish->setEnabled((buttons & kWizardFinish) && !(buttons & kWizardDisabledFinish));
  m_next->setVisible(!finish);
}

// Escape and the window's close button arrive here as well as Cancel, so the model learns of each
// way of giving up.
void CRawConvertWizardDialog::reject() {
  m_wizard.Cancel();
  QDialog::reject();
}

// Climbs from the widget towards the dialog and stops at the first numeric object name for which
// help could be shown. A plain label without an id thus falls back to its parents. A null widget
// gives false.
bool CRawConvertWizardDialog::HelpFor(QWidget *widget) {
  for (QWidget *w = widget; w && w != this; w = w->parentWidget()) {
    bool number = false;
    const int id = w->objectName().toInt(&number);
    if (number && CRawConvertWizard::ShowHelp(id)) return true;
  }
  return false;
}

void CRawConvertWizardDialog::contextMenuEvent(QContextMenuEvent *e) {
  HelpFor(childAt(e->pos()));
}

int RunConvertWizardDialog(CRawConvertWizard &wizard, QWidget *parent) {
  CRawConvertWizardDialog dialog(wizard, parent);
  // When the wizard ended in the constructor, exec() would show a dialog that nothing closes any
  // more, so it is skipped.
  if (!wizard.Ended()) dialog.exec();
  return wizard.Ended() ? wizard.Result() : CRawConvertWizard::kCancel;
}
