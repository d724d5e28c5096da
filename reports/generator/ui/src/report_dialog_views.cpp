/*
 * Builds the two report dialogs in Qt and ties each to the model it is given. Typing in a field
 * goes straight to the model, Browse lets the model choose and then shows its names again, and OK
 * copies the fields once more before asking the model whether the dialog may close. The Show
 * functions run a view modally and turn its result into QB_IDOK or QB_IDCANCEL.
 * InstallReportDialogViews registers them as the models' presenters, so it has to run before a
 * dialog is to appear through these views.
 */
#include "scrivel_ui/report_dialog_views.h"

#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <quillary/cp1252.h>

#include <string>

namespace {

// Paths are the system's file-name bytes; the comment is report text in Windows-1252.
QString PathToQt(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }
std::string PathFromQt(const QString& text) { return QFile::encodeName(text).toStdString(); }

QString TextToQt(const std::string& text) {
  QString out;
  out.reserve(static_cast<qsizetype>(text.size()));
  for (const char c : text) {
    // The cast matters where char is signed: byte 0xE9 would otherwise arrive as a negative number
    // and not as the code of "é".
    const char32_t code = quillary::Cp1252ToUnicode(static_cast<unsigned char>(c));
    out += QString::fromUcs4(&code, 1);
  }
  return out;
}
std::string TextFromQt(const QString& text) {
  std::string out;
  // toUcs4 yields whole code points, so a character outside the basic plane becomes one "?" and
  // not two. "é" turns into byte 0xE9, while an arrow such as U+2192 has no byte in Windows-1252
  // and becomes "?".
  for (const char32_t code : text.toUcs4()) {
    const int byte = quillary::UnicodeToCp1252(code);
    out += byte < 0 ? '?' : static_cast<char>(byte);
  }
  return out;
}

// Leaves an unchanged field alone, because setText moves the cursor to the end and clears the
// selection and the undo history.
void Show(QLineEdit* edit, const QString& value) {
  if (edit->text() != value) edit->setText(value);
}

// The widgets are created without a parent; they pass to the dialog when AddButtons installs the
// grid in its layout. The caption goes in column 0 and the field in column 1, leaving column 2 for
// AddBrowse.
QLineEdit* AddEdit(QGridLayout* grid, int row, const char* label, const char* name) {
  auto* edit = new QLineEdit;
  edit->setObjectName(QString::fromLatin1(name));
  auto* caption = new QLabel(QString::fromLatin1(label));
  caption->setBuddy(edit);
  grid->addWidget(caption, row, 0);
  grid->addWidget(edit, row, 1);
  return edit;
}

QPushButton* AddBrowse(QGridLayout* grid, int row, const char* name) {
  auto* button = new QPushButton(QString::fromLatin1(kReportBrowseText));
  button->setObjectName(QString::fromLatin1(name));
  // Push buttons in a dialog are auto-default, so a focused Browse button would take the Enter key
  // from OK.
  button->setAutoDefault(false);
  grid->addWidget(button, row, 2);
  return button;
}

// OK and Cancel under the fields.
void AddButtons(QDialog* dialog, QGridLayout* grid, QPushButton*& ok, QPushButton*& cancel) {
  ok = new QPushButton(QString::fromLatin1(kReportOkText));
  ok->setObjectName(QStringLiteral("ok"));
  ok->setDefault(true);
  cancel = new QPushButton(QString::fromLatin1(kReportCancelText));
  cancel->setObjectName(QStringLiteral("cancel"));
  cancel->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  // Makes this the dialog's layout, which then owns the grid and the button row and gives their
  // widgets the dialog as parent.
  auto* layout = new QVBoxLayout(dialog);
  layout->addLayout(grid);
  layout->addLayout(buttons);
  // OK is left for the view to connect, since its model can refuse to close. Cancel closes at once
  // and does not undo edits that already reached the model.
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
}

}  // namespace

// The view keeps a reference, so the model must outlive it. Refresh comes last, when both fields
// exist.
CFileReportView::CFileReportView(CFileReportDlg& model, QWidget* parent) : QDialog(parent), m_model(model) {
  setWindowTitle(QString::fromLatin1(CFileReportDlg::kCaption));
  auto* grid = new QGridLayout;
  m_source = AddEdit(grid, 0, CFileReportDlg::kSourceLabel, "source");
  m_browseSource = AddBrowse(grid, 0, "browseSource");
  m_template = AddEdit(grid, 1, CFileReportDlg::kTemplateLabel, "template");
  m_browseTemplate = AddBrowse(grid, 1, "browseTemplate");
  AddButtons(this, grid, m_ok, m_cancel);

  // textEdited fires for the user's edits but not for setText, so Refresh does not send the names
  // back to the model.
  connect(m_source, &QLineEdit::textEdited, this,
          [this](const QString& text) { m_model.SetSource(PathFromQt(text)); });
  connect(m_template, &QLineEdit::textEdited, this,
          [this](const QString& text) { m_model.SetTemplate(PathFromQt(text)); });
  connect(m_browseSource, &QPushButton::clicked, this, [this] {
    if (m_model.OnBrowseSource()) Refresh();
  });
  connect(m_browseTemplate, &QPushButton::clicked, this, [this] {
    if (m_model.OnBrowseTemplate()) Refresh();
  });
  connect(m_ok, &QPushButton::clicked, this, &CFileReportView::OnOk);
  Refresh();
}

// Call this after changing the model from outside, as the view is not told of such changes.
void CFileReportView::Refresh() {
  Show(m_source, PathToQt(m_model.GetSource()));
  Show(m_template, PathToQt(m_model.GetTemplate()));
}

// Copies the fields again because text put in with setText has not reached the model through
// textEdited. If OnOK returns zero, the dialog stays open.
void CFileReportView::OnOk() {
  m_model.SetSource(PathFromQt(m_source->text()));
  m_model.SetTemplate(PathFromQt(m_template->text()));
  if (m_model.OnOK()) accept();
}

CStakeoutReportView::CStakeoutReportView(CStakeoutReportDlg& model, QWidget* parent)
    : QDialog(parent), m_model(model) {
  setWindowTitle(QString::fromLatin1(CStakeoutReportDlg::kCaption));
  auto* grid = new QGridLayout;
  m_area = AddEdit(grid, 0, CStakeoutReportDlg::kAreaLabel, "area");
  m_browseArea = AddBrowse(grid, 0, "browseArea");
  m_job = AddEdit(grid, 1, CStakeoutReportDlg::kJobLabel, "job");
  m_browseJob = AddBrowse(grid, 1, "browseJob");
  m_comment = AddEdit(grid, 2, CStakeoutReportDlg::kCommentLabel, "comment");
  AddButtons(this, grid, m_ok, m_cancel);

  connect(m_area, &QLineEdit::textEdited, this,
          [this](const QString& text) { m_model.SetArea(PathFromQt(text)); });
  connect(m_job, &QLineEdit::textEdited, this,
          [this](const QString& text) { m_model.SetJob(PathFromQt(text)); });
  // The model holds the comment in Windows-1252. A character without a byte there is stored as
  // "?", and the field shows that "?" at the next Refresh, for example after Browse.
  connect(m_comment, &QLineEdit::textEdited, this,
          [this](const QString& text) { m_model.SetComment(TextFromQt(text)); });
  connect(m_browseArea, &QPushButton::clicked, this, [this] {
    if (m_model.OnBrowseArea()) Refresh();
  });
  connect(m_browseJob, &QPushButton::clicked, this, [this] {
    if (m_model.OnBrowseJob()) Refresh();
  });
  connect(m_ok, &QPushButton::clicked, this, &CStakeoutReportView::OnOk);
  Refresh();
}

void CStakeoutReportView::Refresh() {
  Show(m_area, PathToQt(m_model.GetArea()));
  Show(m_job, PathToQt(m_model.GetJob()));
  Show(m_comment, TextToQt(m_model.GetComment()));
}

// The two names go back as file-name bytes and the comment as Windows-1252, so the two conversions
// must not be swapped.
void CStakeoutReportView::OnOk() {
  m_model.SetArea(PathFromQt(m_area->text()));
  m_model.SetJob(PathFromQt(m_job->text()));
  m_model.SetComment(TextFromQt(m_comment->text()));
  if (m_model.OnOK()) accept();
}

int ShowFileReportDlg(CFileReportDlg& model) {
  CFileReportView view(model);
  // exec blocks until the dialog closes. Escape or closing the window counts as rejected and gives
  // QB_IDCANCEL.
  return view.exec() == QDialog::Accepted ? QB_IDOK : QB_IDCANCEL;
}

int ShowStakeoutReportDlg(CStakeoutReportDlg& model) {
  CStakeoutReportView view(model);
  return view.exec() == QDialog::Accepted ? QB_IDOK : QB_IDCANCEL;
}

void InstallReportDialogViews() {
  CFileReportDlg::SetPresenter(&ShowFileReportDlg);
  CStakeoutReportDlg::SetPresenter(&ShowStakeoutReportDlg);
}
