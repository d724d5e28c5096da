/*
 * Asks for the begin label and the mask, and checks them. The model holds both as text in the
 * document's encoding. The dialog converts that text for its edits, and on OK writes it back and
 * lets Validate decide whether to close. GetLabel gives the typed number only after Validate has
 * succeeded.
 */
#include <yarrick/pcode_select.h>

#include <qbsettings/settings.h>

#include <quillary/dialogs.h>
#include <quillary/qtcodec.h>

#include <platform/messages.h>

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace {

// Shared by every DoModal call until SetPresenter changes it.
CPcodeSelectDlg::Presenter g_presenter = nullptr;

} // namespace

// Without settings the label starts as "0".
CPcodeSelectModel::CPcodeSelectModel()
    : labelText(std::to_string(
          CQBSettings::m_settings ? CQBSettings::m_settings->GetActivityLabelSeparator() : 0)) {}

bool CPcodeSelectModel::Validate() {
  // A whole number, blanks around it allowed, as the class library reads an int field.
  const size_t first = labelText.find_first_not_of(" \t");
  const size_t last = labelText.find_last_not_of(" \t");
  // Text that is empty or all blanks has no first position to cut from, so it becomes an empty
  // string and is refused below.
  const std::string t =
      first == std::string::npos ? std::string() : labelText.substr(first, last - first + 1);
  size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
    ++i;
  }
  const size_t digits = t.find_first_not_of("0123456789", i);
  // At most nine digits pass, so std::stoi cannot overflow. " +38 " is trimmed to "+38" and gives
  // 38; a lone "-" has no digits and is refused. "-5" passes here and fails the range check.
  if (t.empty() || i == t.size() || digits != std::string::npos || t.size() - i > 9) {
    platform::ShowMessage("Please enter an integer.", platform::MessageButtons::Ok,
                          platform::MessageIcon::Warning);
    return false;
  }
  const int value = std::stoi(t);
  if (value < 0 || value > kMaxLabel) {
    platform::ShowMessage("Please enter an integer between 0 and 1000.",
                          platform::MessageButtons::Ok, platform::MessageIcon::Warning);
    return false;
  }
  if (wildname.size() > static_cast<size_t>(kMaxWildname)) {
    platform::ShowMessage("Please enter no more than 256 characters.", platform::MessageButtons::Ok,
                          platform::MessageIcon::Warning);
    return false;
  }
  // Set only after all the checks, so a refused entry leaves the earlier label in place.
  m_label = value;
  return true;
}

// The dialog keeps a reference to the model, which must outlive it.
CPcodeSelectDlg::CPcodeSelectDlg(CPcodeSelectModel &model, QWidget *parent)
    : QDialog(parent), labelEdit(new QLineEdit(this)), wildnameEdit(new QLineEdit(this)),
      select(new QPushButton(tr("Select"), this)), cancel(new QPushButton(tr("Cancel"), this)),
      m_model(model) {
  setWindowTitle(tr("Data Selection by Pcode"));
  labelEdit->setObjectName(QStringLiteral("1402"));
  wildnameEdit->setObjectName(QStringLiteral("1403"));
  wildnameEdit->setMaxLength(CPcodeSelectModel::kMaxWildname);
  labelEdit->setText(QBTextToQt(m_model.labelText, m_model.encoding));
  wildnameEdit->setText(QBTextToQt(m_model.wildname, m_model.encoding));
  auto *form = new QFormLayout;
  form->addRow(new QLabel(tr("Beg. record label"), this), labelEdit);
  form->addRow(new QLabel(tr("Pcode wildname"), this), wildnameEdit);
  auto *buttons = new QDialogButtonBox(this);
  select->setDefault(true);
  buttons->addButton(select, QDialogButtonBox::AcceptRole);
  buttons->addButton(cancel, QDialogButtonBox::RejectRole);
  // OK has to run the override below, which checks the fields before the dialog may close.
  connect(buttons, &QDialogButtonBox::accepted, this, &CPcodeSelectDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CPcodeSelectDlg::reject);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
}

void CPcodeSelectDlg::accept() {
  // A character the file cannot hold would become "?", which matches any one.
  std::string wildname;
  // Encoded into a local string first, so a refusal leaves the model untouched and the dialog
  // open.
  if (!quillary::EncodeOrRefuse(wildnameEdit->text().toStdU32String(), m_model.encoding,
                                wildname)) {
    return;
  }
  m_model.labelText = QBTextFromQt(labelEdit->text(), m_model.encoding);
  m_model.wildname = std::move(wildname);
  // The model already holds the typed text here. If it is refused, the dialog stays open and the
  // next OK overwrites both fields.
  if (m_model.Validate()) {
    QDialog::accept();
  }
}

void CPcodeSelectDlg::SetPresenter(Presenter presenter) { g_presenter = presenter; }

int CPcodeSelectDlg::DoModal(CPcodeSelectModel &model, QWidget *parent) {
  return QBDoModal<CPcodeSelectDlg>(g_presenter, model, parent);
}
