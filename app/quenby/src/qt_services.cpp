/*
 * Puts Qt behind the platform and library hooks: CQtServices installs its own message sink, Esc
 * poll, file dialogs and dialog functions, and its destructor takes them out again. The sink and
 * the file dialogs share the window given to SetFrame, each through a QPointer, so a destroyed
 * frame reads as null. The two dialogs work on an object their caller owns: they fill widgets from
 * it, hand the edits back on OK, and OK closes them only when that object accepts. Text crosses by
 * the small converters at the top, as Windows-1252 or as file-system names.
 */
#include "qt_services.h"

#include "busy.h"

#include <ludden_browser.h>
#include <platform/escape.h>
#include <platform/file_dialogs.h>
#include <platform/messages.h>
#include <quillary/mdiframe.h>
#include <quillary/qtcodec.h>
#include <suite_qt/qt_services.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QVBoxLayout>


namespace quenby {

QString ToQt(std::string_view text) { return QBTextToQt(text, QBTextEncoding::Cp1252); }

std::string FromQt(const QString& text) { return QBTextFromQt(text, QBTextEncoding::Cp1252); }

QString NameToQt(std::string_view name) { return QBNameToQt(name); }

// encodeName yields the bytes Qt itself uses to open the file. Going through Windows-1252 instead
// would damage names with characters outside that set.
std::string NameFromQt(const QString &name) { return QFile::encodeName(name).toStdString(); }

namespace {

// Null while there is no application object, so callers test the result before they pump or ask
// for Esc.
CQBBusy* Busy() {
  CQBApplication* app = CQBApplication::Instance();
  return app ? &app->Busy() : nullptr;
}

class QtMessages final : public platform::MessageSink {
public:
  platform::MessageResult Show(std::string_view text, std::string_view caption, platform::MessageButtons buttons,
                               platform::MessageIcon icon) override {
    if (host) {
      return host->Show(text, caption, buttons, icon);
    }
    // Messages name files as the system writes them.
    return suite_qt::ShowMessageBox(frame ? static_cast<QWidget *>(frame.data()) : nullptr,
                                    QBNameToQt(text), QBNameToQt(caption), buttons, icon);
  }

  // Progress of a transfer lands in pane 1: the window is painted on the way.
  void Status(int pane, std::string_view text) override {
    if (frame) {
      if (QLabel* label = frame->GetPane(pane)) {
        label->setText(QBNameToQt(text));
      }
    }
    if (host) {
      host->Status(pane, text);
    }
    // The label must have its text before the pump, which is what lets it be painted while a
    // transfer keeps the event loop waiting. Texts for other panes are set without a pump.
    if (pane == 1) {
      if (CQBBusy* busy = Busy()) {
        busy->Pump();
      }
    }
  }

  void Beep(int hertz, int milliseconds) override {
    if (host) {
      host->Beep(hertz, milliseconds);
    } else {
      QApplication::beep();
    }
  }

  // Qt keeps override cursors on a stack, so each call with true needs one with false: after two
  // calls with true, a single false still leaves the wait cursor showing. The host is told as well
  // and does not replace the Qt cursor.
  void WaitCursor(bool on) override {
    if (host) {
      host->WaitCursor(on);
    }
    if (on) {
      QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
      QApplication::restoreOverrideCursor();
    }
  }

  QPointer<CQBMDIFrameWnd> frame;
  platform::MessageSink* host = nullptr;
};

class QtEscape final : public platform::EscapePoll {
public:
  // Without an application there is no Esc to report, so a polling loop simply runs to its end.
  bool EscapePressed() override {
    CQBBusy* busy = Busy();
    return busy && busy->TakeEscape();
  }
};

class QtFileDialogs final : public platform::FileDialogs {
public:
  platform::FileDialogAnswer Ask(const platform::FileDialogRequest& request) override {
    if (host) {
      return host->Ask(request);
    }
    return suite_qt::AskInFileDialog(frame, request);
  }
  QPointer<QWidget> frame;
  platform::FileDialogs* host = nullptr;
};

} // namespace

// The platform holds the addresses of these three objects while they are installed, so they must
// outlive the installation. They do, because m_impl is destroyed only after the body of the
// CQtServices destructor has put the earlier hooks back.
struct CQtServices::Impl {
  QtMessages messages;
  QtEscape escape;
  QtFileDialogs dialogs;
  platform::MessageSink* previousSink = nullptr;
  platform::EscapePoll* previousPoll = nullptr;
  platform::FileDialogs* previousDialogs = nullptr;
  BrowseSearchPathView previousBrowser = nullptr;
};

CQtServices::CQtServices() : m_impl(std::make_unique<Impl>()) {
  // Boxes and file dialogs go to what was installed before (a test's recording sink), the
  // status texts to both.
  m_impl->previousSink = platform::SetMessageSink(&m_impl->messages);
  // The earlier sink is known only once SetMessageSink has returned it. When there was none, host
  // stays null and the Qt code does the work itself.
  m_impl->messages.host = m_impl->previousSink;
  m_impl->previousPoll = platform::SetEscapePoll(&m_impl->escape);
  m_impl->previousDialogs = platform::SetFileDialogs(&m_impl->dialogs);
  m_impl->dialogs.host = m_impl->previousDialogs;
  m_impl->previousBrowser = SetBrowseSearchPathView(&ShowBrowseSearchPath);
  // No earlier presenter is kept here, unlike the hooks above; the destructor sets this one to
  // null.
  CQBSettings::SetDialogPresenter(&ShowSettingsDlg);
  InstallFontMeasure(true);
}

// Undoes the constructor's steps in reverse order. Since each object restores what it found,
// nested objects must end in the opposite order of their making, or a hook would point to an
// object already gone.
CQtServices::~CQtServices() {
  InstallFontMeasure(false);
  CQBSettings::SetDialogPresenter(nullptr);
  SetBrowseSearchPathView(m_impl->previousBrowser);
  platform::SetFileDialogs(m_impl->previousDialogs);
  platform::SetEscapePoll(m_impl->previousPoll);
  platform::SetMessageSink(m_impl->previousSink);
}

// Both holders must change together, so that boxes and file dialogs get the same parent. Null is
// allowed and leaves them without one.
void CQtServices::SetFrame(CQBMDIFrameWnd* frame) {
  m_impl->messages.frame = frame;
  m_impl->dialogs.frame = frame;
}

// ---- settings dialog

namespace {

// Turns a model value into a list index by taking off first, the value of the first entry, and
// clamps it. With four names and first 1, value 3 selects index 2, value 9 gives 8 and is held at
// 3, and value 0 gives -1 and is held at 0. A value out of range is thus replaced by the nearest
// choice when OK writes the index back.
QComboBox* Choices(const QStringList& names, int first, int value) {
  auto* box = new QComboBox;
  box->addItems(names);
  box->setCurrentIndex(std::max(0, std::min(static_cast<int>(names.size()) - 1, value - first)));
  return box;
}

QLineEdit* Edit(const std::string& text) { return new QLineEdit(ToQt(text)); }

// Any non-zero value ticks the box, but accept writes back only 1 or 0, so a stored 5 returns as
// 1.
QCheckBox* Check(const char* text, int value) {
  auto* box = new QCheckBox(QString::fromLatin1(text));
  box->setChecked(value != 0);
  return box;
}

} // namespace

// The widgets are made without a parent; adding the form to the dialog's layout hands them to the
// dialog, which deletes them.
CSettingsDlg::CSettingsDlg(CQBSettingsDialogModel& model, QWidget* parent) : QDialog(parent), m_model(model) {
  setWindowTitle(QStringLiteral("OV Fenwray Settings"));
  auto* form = new QFormLayout;
  m_angular = Choices({"Gons", "Degrees-minutes-seconds", "Decimal degrees", "Mils"}, 1, model.angularUnit);
  m_linear = Choices({"Metres", "US survey feet"}, 1, model.linearUnit);
  m_pressure = Choices({"mbar", "mm of mercury", "inches of mercury"}, 1, model.pressureUnit);
  m_temp = Choices({"Celsius", "Fahrenheit"}, 1, model.tempUnit);
  // The station format counts from 0 in the model while the units count from 1. accept adds back
  // the same base, so the two places must change together.
  m_station = Choices({"Format 1", "Format 2", "Format 3", "Format 4"}, 0, model.stationFormatIndex);
  m_ptsIn = Edit(model.ptsInFormat);
  m_ptsOut = Edit(model.ptsOutFormat);
  m_undefined = Edit(model.undefinedElevation);
  m_textHeight = Edit(model.textHeight);
  m_spacing = Edit(model.textVerticalSpacing);
  m_separator = Edit(model.activityLabelSeparator);
  m_layer = Edit(model.layerName);
  m_pcode = Edit(model.pcodeFile);
  m_uds = Check("New sequence files start with 79=10", model.udsFileInit);
  m_comment = Check("Add comments to RAW files", model.addCommentToRawFile);
  m_pcodes = Check("Convert to Pcodes", model.convertToPcodes);
  m_binary = Check("Binary DXF", model.binaryDxf);
  m_blocks = Check("Point blocks", model.pointBlocks);
  m_center = Check("Center elevation", model.centerElevation);
  // Each name is the key Field looks up when the model reports a failed check, so it must match
  // the model's own spelling. The order matters too: the 13 rows that need a label come first, in
  // the order of kLabels, then the six check boxes.
  const std::pair<const char*, QWidget*> rows[] = {
      {"angularUnit", m_angular}, {"linearUnit", m_linear}, {"pressureUnit", m_pressure},
      {"tempUnit", m_temp}, {"stationFormatIndex", m_station}, {"ptsInFormat", m_ptsIn},
      {"ptsOutFormat", m_ptsOut}, {"undefinedElevation", m_undefined}, {"textHeight", m_textHeight},
      {"textVerticalSpacing", m_spacing}, {"activityLabelSeparator", m_separator}, {"layerName", m_layer},
      {"pcodeFile", m_pcode}, {"udsFileInit", m_uds}, {"addCommentToRawFile", m_comment},
      {"convertToPcodes", m_pcodes}, {"binaryDxf", m_binary}, {"pointBlocks", m_blocks},
      {"centerElevation", m_center}};
  static const char* const kLabels[] = {"Angle unit:", "Distance unit:", "Pressure unit:", "Temperature unit:",
                                        "Station format:", "Points input format:", "Points output format:",
                                        "Undefined elevation:", "Text height:", "Text vertical spacing:",
                                        "Activity separator label:", "Layer name:", "Point-code file:"};
  int i = 0;
  for (const auto& [name, widget] : rows) {
    m_fields[name] = widget;
    // Indexes 0 to 12 have an entry in kLabels. The check boxes from 13 on carry their own text
    // and take the whole row; a new labelled row needs this limit raised.
    if (i < 13) {
      form->addRow(QString::fromLatin1(kLabels[i]), widget);
    } else {
      form->addRow(widget);
    }
    ++i;
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  connect(buttons, &QDialogButtonBox::accepted, this, &CSettingsDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CSettingsDlg::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
}

QWidget* CSettingsDlg::Field(const std::string& name) const {
  auto it = m_fields.find(name);
  return it == m_fields.end() ? nullptr : it->second;
}

// Copies every widget into the model first, because Validate looks at the model and not at the
// widgets. After a failed check the model keeps the edited values, even if the user then cancels,
// so a caller must go by the dialog's result.
void CSettingsDlg::accept() {
  m_model.angularUnit = m_angular->currentIndex() + 1;
  m_model.linearUnit = m_linear->currentIndex() + 1;
  m_model.pressureUnit = m_pressure->currentIndex() + 1;
  m_model.tempUnit = m_temp->currentIndex() + 1;
  m_model.stationFormatIndex = m_station->currentIndex();
  m_model.ptsInFormat = FromQt(m_ptsIn->text());
  m_model.ptsOutFormat = FromQt(m_ptsOut->text());
  m_model.undefinedElevation = FromQt(m_undefined->text());
  m_model.textHeight = FromQt(m_textHeight->text());
  m_model.textVerticalSpacing = FromQt(m_spacing->text());
  m_model.activityLabelSeparator = FromQt(m_separator->text());
  m_model.layerName = FromQt(m_layer->text());
  m_model.pcodeFile = FromQt(m_pcode->text());
  m_model.udsFileInit = m_uds->isChecked() ? 1 : 0;
  m_model.addCommentToRawFile = m_comment->isChecked() ? 1 : 0;
  m_model.convertToPcodes = m_pcodes->isChecked() ? 1 : 0;
  m_model.binaryDxf = m_binary->isChecked() ? 1 : 0;
  m_model.pointBlocks = m_blocks->isChecked() ? 1 : 0;
  m_model.centerElevation = m_center->isChecked() ? 1 : 0;
  if (!m_model.Validate()) {
    platform::ShowMessage(m_model.Message(), platform::MessageButtons::Ok, platform::MessageIcon::Warning);
    // A name missing from m_fields gives null; the message is still shown and the focus stays
    // where it was.
    if (QWidget* field = Field(m_model.Field())) {
      field->setFocus();
    }
    return;
  }
  QDialog::accept();
}

int ShowSettingsDlg(CQBSettingsDialogModel& model) {
  CSettingsDlg dialog(model, QApplication::activeWindow());
  return dialog.exec() == QDialog::Accepted ? 1 : 0;
}

// ---- search-path browser

CBrowseSearchPathDlg::CBrowseSearchPathDlg(CSearchPathBrowser& browser, QWidget* parent)
    : QDialog(parent), m_browser(browser), m_folders(new QListWidget), m_mask(new QLineEdit),
      m_files(new QListWidget) {
  setWindowTitle(QString::fromLatin1(CSearchPathBrowser::kCaption));
  m_folders->setObjectName(QString::number(CSearchPathBrowser::kFolderList));
  m_mask->setObjectName(QString::number(CSearchPathBrowser::kMaskField));
  m_files->setObjectName(QString::number(CSearchPathBrowser::kFileList));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QString::fromLatin1(CSearchPathBrowser::kLabel)));
  layout->addWidget(m_folders);
  layout->addWidget(m_mask);
  layout->addWidget(m_files);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  connect(buttons, &QDialogButtonBox::accepted, this, &CBrowseSearchPathDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CBrowseSearchPathDlg::reject);
  layout->addWidget(buttons);
  // editingFinished comes on Enter and when the field loses focus. The text goes to the browser
  // before MaskFieldLeft, which works on it, and Refresh then shows the outcome. The setText in
  // Refresh does not raise this signal, so there is no loop.
  connect(m_mask, &QLineEdit::editingFinished, this, [this] {
    m_browser.SetFieldText(FromQt(m_mask->text()));
    m_browser.MaskFieldLeft();
    Refresh();
  });
  connect(m_files, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
  Refresh();
}

// Rebuilds both lists and the field from the browser, which holds the real state. Clearing the
// list also drops the selected file.
void CBrowseSearchPathDlg::Refresh() {
  m_folders->clear();
  for (const std::string& folder : m_browser.Folders()) {
    m_folders->addItem(ToQt(folder));
  }
  m_files->clear();
  for (const std::string& file : m_browser.Files()) {
    m_files->addItem(ToQt(file));
  }
  m_mask->setText(ToQt(m_browser.FieldText()));
}

// The typed text is handed over again, since OK can come without the field having been left.
// currentRow is -1 when no file is current. If the browser refuses, the dialog stays open, shows
// the browser's present state and selects the mask for retyping.
void CBrowseSearchPathDlg::accept() {
  m_browser.SetFieldText(FromQt(m_mask->text()));
  if (m_browser.Accept(m_files->currentRow())) {
    QDialog::accept();
    return;
  }
  Refresh();
  m_mask->selectAll();
  m_mask->setFocus();
}

int ShowBrowseSearchPath(void*, CSearchPathBrowser& browser) {
  // The caller's owner is not necessarily a widget: the active window owns the dialog.
  CBrowseSearchPathDlg dialog(browser, QApplication::activeWindow());
  return dialog.exec() == QDialog::Accepted ? 1 : 0;
}

} // namespace quenby
