/*
 * Builds the widgets of the three pages and connects them to their models. User actions are taken
 * from signals that Qt sends for the user's own input (clicked, textEdited), so setting a widget
 * from the model does not call back into it. The first showing of a page calls the model's
 * OnInitDialog, marked by a property on the page; later showings do not repeat it. File choices
 * are described by the model as a FileChoice and shown by one shared function, which answers the
 * path or nothing.
 */
#include <obrin/views/convert_pages_view.h>
#include <platform/file_dialogs.h>
#include <quillary/filedialog.h>
#include <suite_qt/qt_services.h>

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The models hold text in the local 8-bit encoding and the widgets hold Unicode. A character the
// local encoding lacks does not survive the way to the model.
QString Local(const std::string& text) { return QString::fromLocal8Bit(text.c_str()); }
std::string Local(const QString& text) { return text.toLocal8Bit().toStdString(); }

// The dialog for a page's request: the program's file dialog for opening (it knows the
// instruments' files), the toolkit's plain one for saving, since outputs go to disk.
std::optional<std::string> ShowFileDialog(const FileChoice& choice, QWidget* parent) {
  if (choice.open) {
    // The extension gets its dot here, "raw" becoming ".raw". An empty one stays empty, so that no
    // lone dot is passed.
    const std::string extension = choice.defaultExtension.empty() ? std::string() : "." + choice.defaultExtension;
    CQBFileDialog dialog(true, extension, choice.initialName, choice.flags, choice.filter, parent);
    if (!choice.initialFolder.empty()) dialog.setDirectory(Local(choice.initialFolder));
    // Anything but 1 counts as cancelled and gives no path.
    if (dialog.DoModal() != 1) return std::nullopt;
    return dialog.GetPathName();
  }
  QFileDialog dialog(parent);
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // Qt asks before overwriting unless told not to, so the option is the reverse of the flag.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !(choice.flags & platform::kOverwritePrompt));
  suite_qt::SetFileFilters(dialog, platform::ParseFileFilter(choice.filter));
  // Added by Qt when the user types a name without an extension.
  dialog.setDefaultSuffix(Local(choice.defaultExtension));
  if (!choice.initialFolder.empty()) dialog.setDirectory(Local(choice.initialFolder));
  // Set after the folder, because a bare name is looked up in the dialog's current folder.
  if (!choice.initialName.empty()) dialog.selectFile(Local(choice.initialName));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return Local(dialog.selectedFiles().first());
}

}  // namespace

// ---- Files page

CRawConvertFilesPage::CRawConvertFilesPage(CRawConvertFiles& model, QWidget* parent)
    : QWizardPage(parent), m_model(model) {
  setTitle(tr("How shall the data be saved?"));
  // Indexed by output type. The order on the page comes from the loop below, which puts XYZ before
  // the points.
  static const char* const kTexts[kOutputTypes] = {"ASCII &Points", "Orvane &XYZ", "&Softdesk Fieldbook (FBK)",
                                                   "Autodesk &DXF", "&Dunmervale Project"};
  auto* layout = new QVBoxLayout(this);
  for (int type : {kOutputXyz, kOutputPts, kOutputFbk, kOutputDxf, kOutputPro}) {
    m_boxes[type] = new QCheckBox(QString::fromLatin1(kTexts[type]), this);
    layout->addWidget(m_boxes[type]);
    // Uses clicked and not toggled: Refresh calls setChecked, which would send toggled and lead
    // back into the model.
    connect(m_boxes[type], &QCheckBox::clicked, this, [this, type](bool checked) {
      m_model.OnCheckOutput(type, checked);
      Refresh();
    });
  }
  auto* label = new QLabel(tr("&Filenames:"), this);
  m_list = new QListWidget(this);
  label->setBuddy(m_list);
  m_change = new QPushButton(tr("&Change filename"), this);
  layout->addWidget(label);
  layout->addWidget(m_list);
  layout->addWidget(m_change);
  connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
    // Rebuilding the list changes the current row as well; without this test, Refresh would
    // overwrite the model's selection while reading from it.
    if (!m_refreshing) m_model.SetSelection(row);
  });
  auto change = [this] {
    m_model.ChangeFileName();
    Refresh();
  };
  connect(m_change, &QPushButton::clicked, this, change);
  connect(m_list, &QListWidget::itemDoubleClicked, this, change);
  // The model reports its buttons through this function. completeChanged makes Qt ask isComplete
  // again, and buttonsChanged tells the sheet to read the new mask. The function holds this page's
  // address, so the model must not call it once the page is gone.
  m_model.SetWizardButtonsSink([this](int buttons) {
    m_buttons = buttons;
    emit completeChanged();
    emit buttonsChanged();
  });
  // ChangeFileName in the model asks for a path through this function, which keeps the model free
  // of Qt.
  m_model.SetFileChooser([this](const FileChoice& choice) { return ShowFileDialog(choice, this); });
}

void CRawConvertFilesPage::initializePage() {
  // A page can be entered several times. The first entry sets the model up, later ones only
  // activate it, so choices already made are not initialised again.
  if (!property("obrinInitialised").toBool()) {
    setProperty("obrinInitialised", true);
    m_model.OnInitDialog();
  } else {
    m_model.OnSetActive();
  }
  Refresh();
}

bool CRawConvertFilesPage::isComplete() const { return m_model.AnyOutput(); }

void CRawConvertFilesPage::Refresh() {
  // Held from here to the end, since both clear and setCurrentRow can send currentRowChanged.
  m_refreshing = true;
  for (int type = 0; type < kOutputTypes; ++type) m_boxes[type]->setChecked(m_model.IsOutput(type) != 0);
  m_list->clear();
  for (const CRawConvertFiles::ListLine& line : m_model.Lines()) {
    auto* item = new QListWidgetItem(Local(line.text), m_list);
    // Keeps the output type with the line, because a row number does not tell it: the list follows
    // the model's lines.
    item->setData(Qt::UserRole, line.type);
  }
  m_list->setCurrentRow(m_model.GetSelection());
  m_refreshing = false;
}

// ---- Settings page

CRawConvertSettingsPage::CRawConvertSettingsPage(CRawConvertSettings& model, QWidget* parent)
    : QWizardPage(parent), m_model(model) {
  setTitle(tr("How shall the conversion be performed?"));
  auto* layout = new QVBoxLayout(this);
  auto* group = new QGroupBox(tr("Calculate observed point coordinates "), this);
  auto* groupLayout = new QVBoxLayout(group);
  m_modes[0] = new QRadioButton(tr("&Whenever sufficient data are present in the RAW file."), group);
  m_modes[1] = new QRadioButton(tr("&Only when N, E, and Z are absent from the RAW file."), group);
  m_modes[2] = new QRadioButton(tr("No calculation."), group);
  for (int mode = 0; mode < 3; ++mode) {
    groupLayout->addWidget(m_modes[mode]);
    // The button's index is the mode value itself, so the three texts above must stay in the order
    // of the model's modes. No Refresh is needed, as the group box keeps the buttons exclusive.
    connect(m_modes[mode], &QRadioButton::clicked, this, [this, mode] { m_model.OnMode(mode); });
  }
  layout->addWidget(group);
  m_verify = new QCheckBox(tr("&Verify station establishments"), this);
  m_useArea = new QCheckBox(tr("&Use an area file for OS and BS coordinates"), this);
  auto* areaRow = new QHBoxLayout;
  auto* areaLabel = new QLabel(tr("Area file:"), this);
  m_areaFile = new QLineEdit(this);
  areaLabel->setBuddy(m_areaFile);
  m_browse = new QPushButton(tr("&Browse"), this);
  areaRow->addWidget(areaLabel);
  areaRow->addWidget(m_areaFile, 1);
  areaRow->addWidget(m_browse);
  m_prevHeight = new QCheckBox(tr("Use previous &target height"), this);
  layout->addWidget(m_verify);
  layout->addWidget(m_useArea);
  layout->addLayout(areaRow);
  layout->addWidget(m_prevHeight);

  connect(m_verify, &QCheckBox::clicked, this, [this](bool on) { m_model.OnVerifyStations(on); });
  connect(m_prevHeight, &QCheckBox::clicked, this, [this](bool on) { m_model.OnUsePrevTargetHeight(on); });
  connect(m_useArea, &QCheckBox::clicked, this, [this](bool on) {
    m_model.OnUseAreaFile(on);
    // The area file's edit and Browse button are enabled by this choice, so they have to be set
    // again.
    Refresh();
  });
  connect(m_areaFile, &QLineEdit::textEdited, this,
          [this](const QString& text) { m_model.SetAreaFileName(Local(text)); });
  connect(m_browse, &QPushButton::clicked, this, &CRawConvertSettingsPage::Browse);
  m_model.SetWizardButtonsSink([this](int buttons) {
    m_buttons = buttons;
    // The Finish bit in the mask decides whether Qt treats this as a final page, so that follows
    // the model and is not fixed when the page is built.
    setFinalPage((buttons & kWizardFinish) != 0);
    emit completeChanged();
    emit buttonsChanged();
  });
}

void CRawConvertSettingsPage::initializePage() {
  if (!property("obrinInitialised").toBool()) {
    setProperty("obrinInitialised", true);
    m_model.OnInitDialog();
  } else {
    m_model.OnSetActive();
  }
  Refresh();
}

void CRawConvertSettingsPage::Refresh() {
  // The mode is used as an index, so the model must hold 0, 1 or 2. Setting one button releases
  // the other two.
  m_modes[m_model.GetCalcMode()]->setChecked(true);
  m_verify->setChecked(m_model.IsVerifyStations() != 0);
  m_useArea->setChecked(m_model.IsUseAreaFile() != 0);
  m_prevHeight->setChecked(m_model.IsUsePrevTargetHeight() != 0);
  m_areaFile->setText(Local(m_model.AreaFileText()));
  m_areaFile->setEnabled(m_model.IsUseAreaFile() != 0);
  m_browse->setEnabled(m_model.IsBrowseEnabled());
}

void CRawConvertSettingsPage::Browse() {
  const FileChoice choice = m_model.BrowseChoice();
  Refresh();
  // A cancelled dialog gives no path, and OnBrowseChosen is then not called.
  if (const std::optional<std::string> path = ShowFileDialog(choice, this)) m_model.OnBrowseChosen(*path);
  Refresh();
}

int CRawConvertSettingsPage::nextId() const {
  // In Qt, -1 means that no page follows. The other two modes go on to the next page in the
  // wizard's order.
  return m_model.GetCalcMode() == CRawConvertSettings::kNoCalculation ? -1 : QWizardPage::nextId();
}

bool CRawConvertSettingsPage::validatePage() {
  // Reads the edit once more, because textEdited reports only typing and not text set by code.
  if (m_model.IsUseAreaFile()) m_model.SetAreaFileName(Local(m_areaFile->text()));
  // Without a calculation this is the last step, so the model finishes here and writes the
  // outputs. An answer of false keeps the wizard on the page.
  if (m_model.GetCalcMode() == CRawConvertSettings::kNoCalculation) return m_model.OnWizardFinish();
  return m_model.OnWizardNext();
}

// ---- Corrections page

namespace {

// Ties an edit to its control id in the model and to the label beside it. The label is null for
// the scale factor, whose edit stands next to the "User input" button instead.
struct EditSpec {
  int id;
  const char* label;
};
// In the order of CRawConvertCorrectionsPage::m_edits.
constexpr EditSpec kEdits[6] = {
    {CRawConvertCorrections::kEarthRadius, "&Earth's radius\n(Kilometers):"},
    {CRawConvertCorrections::kRefraction, "Refraction\nco&nstant:"},
    {CRawConvertCorrections::kScaleFactor, nullptr},
    {CRawConvertCorrections::kPrismConstant, "Pris&m constant\n(mm):"},
    {CRawConvertCorrections::kOffset, "Offse&t:"},
    {CRawConvertCorrections::kPartsPerMillion, "Parts per mi&llion:"},
};

}  // namespace

CRawConvertCorrectionsPage::CRawConvertCorrectionsPage(CRawConvertCorrections& model, QWidget* parent)
    : QWizardPage(parent), m_model(model) {
  setTitle(tr("Verify corrections"));
  auto* grid = new QGridLayout(this);
  m_curvature = new QCheckBox(tr("Apply &curvature correction"), this);
  m_scale = new QCheckBox(tr("Apply &scale factor"), this);
  m_prism = new QCheckBox(tr("Apply &prism correction"), this);
  m_offset = new QCheckBox(tr("Apply &offset correction"), this);
  m_atmos = new QCheckBox(tr("Apply &atmospheric correction"), this);
  m_userInput = new QRadioButton(tr("&User input"), this);
  m_fromFile = new QRadioButton(tr("&From file"), this);
  for (int i = 0; i < 6; ++i) {
    m_edits[i] = new QLineEdit(this);
    // The control id serves as the widget's name, so that help can be found from the widget.
    m_edits[i]->setObjectName(QString::number(kEdits[i].id));
    // Copied for the lambda, which runs long after the loop has ended.
    const int id = kEdits[i].id;
    connect(m_edits[i], &QLineEdit::textEdited, this,
            [this, id](const QString& text) { m_model.SetEditText(id, Local(text)); });
  }
  // Must not be called for index 2, which has no label text.
  auto label = [this](int i) {
    auto* l = new QLabel(QString::fromLatin1(kEdits[i].label), this);
    l->setBuddy(m_edits[i]);
    return l;
  };
  // The row moves on with the last widget placed in it. A label therefore uses row as it stands
  // and its edit uses row++, while a check box takes both columns and a row of its own.
  int row = 0;
  grid->addWidget(m_curvature, row++, 0, 1, 2);
  grid->addWidget(label(0), row, 0);
  grid->addWidget(m_edits[0], row++, 1);
  grid->addWidget(label(1), row, 0);
  grid->addWidget(m_edits[1], row++, 1);
  grid->addWidget(m_scale, row++, 0, 1, 2);
  grid->addWidget(m_userInput, row, 0);
  // The scale factor's edit shares the row of "User input"; "From file" follows alone in the next
  // one.
  grid->addWidget(m_edits[2], row++, 1);
  grid->addWidget(m_fromFile, row++, 0);
  grid->addWidget(m_prism, row++, 0, 1, 2);
  grid->addWidget(label(3), row, 0);
  grid->addWidget(m_edits[3], row++, 1);
  grid->addWidget(m_offset, row++, 0, 1, 2);
  grid->addWidget(label(4), row, 0);
  grid->addWidget(m_edits[4], row++, 1);
  grid->addWidget(m_atmos, row++, 0, 1, 2);
  grid->addWidget(label(5), row, 0);
  grid->addWidget(m_edits[5], row++, 1);

  for (QAbstractButton* button :
       std::initializer_list<QAbstractButton*>{m_curvature, m_scale, m_prism, m_offset, m_atmos, m_userInput,
                                               m_fromFile}) {
    connect(button, &QAbstractButton::clicked, this, [this] {
      // The model has to know the new state first, since Refresh asks it which controls are
      // enabled.
      ReadControls();
      Refresh();
    });
  }
}

QLineEdit* CRawConvertCorrectionsPage::Edit(int id) const {
  for (int i = 0; i < 6; ++i) {
    if (kEdits[i].id == id) return m_edits[i];
  }
  return nullptr;
}

void CRawConvertCorrectionsPage::initializePage() {
  // Coming back to the page changes nothing, so what the user entered before stays.
  if (property("obrinInitialised").toBool()) return;
  setProperty("obrinInitialised", true);
  m_model.OnInitDialog();
  // The check boxes are filled before the edits. This is harmless because setChecked does not send
  // clicked: ReadControls would otherwise run here and copy the still empty edits into the model.
  const CorrectionFactors& v = m_model.Values();
  m_curvature->setChecked(v.applyCurvature != 0);
  m_scale->setChecked(v.applyScaleFactor != 0);
  m_prism->setChecked(v.applyPrism != 0);
  m_offset->setChecked(v.applyOffset != 0);
  m_atmos->setChecked(v.applyAtmospheric != 0);
  (v.scaleFactorSource == 1 ? m_fromFile : m_userInput)->setChecked(true);
  for (int i = 0; i < 6; ++i) m_edits[i]->setText(Local(m_model.EditText(kEdits[i].id)));
  Refresh();
}

void CRawConvertCorrectionsPage::ReadControls() {
  m_model.SetApplyCurvature(m_curvature->isChecked());
  m_model.SetApplyScaleFactor(m_scale->isChecked());
  // Source 1 is the file and 0 the user's input, the same meaning as in initializePage.
  m_model.SetScaleFactorSource(m_fromFile->isChecked() ? 1 : 0);
  m_model.SetApplyPrism(m_prism->isChecked());
  m_model.SetApplyOffset(m_offset->isChecked());
  m_model.SetApplyAtmospheric(m_atmos->isChecked());
  // All six edits are copied, disabled ones included, so a value stays in the model while its
  // correction is switched off.
  for (int i = 0; i < 6; ++i) m_model.SetEditText(kEdits[i].id, Local(m_edits[i]->text()));
}

void CRawConvertCorrectionsPage::Refresh() {
  // Only the enabled state is set. The texts are left alone, so a click on a check box does not
  // disturb what was typed.
  for (int i = 0; i < 6; ++i) m_edits[i]->setEnabled(m_model.IsEnabled(kEdits[i].id));
  // 1025 and 1107 are the model's control ids for the two source buttons.
  m_userInput->setEnabled(m_model.IsEnabled(1025));
  m_fromFile->setEnabled(m_model.IsEnabled(1107));
}

bool CRawConvertCorrectionsPage::validatePage() {
  // Brings the model up to date before it judges the page; its answer decides whether the wizard
  // moves on.
  ReadControls();
  return m_model.OnWizardNext();
}
