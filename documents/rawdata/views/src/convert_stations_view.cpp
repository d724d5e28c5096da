/*
 * Shows one set-up at a time of a CRawConvertStations model as a QWizardPage. The model holds the
 * state of each control under a numeric id, and m_widgets maps the same ids to the Qt widgets. A
 * click or a finished edit is copied into the model, the model's handler runs, and Refresh() then
 * writes the control states back to the widgets. The wizard's Next and Back are routed through the
 * model, so that they step through the set-ups before the page is left.
 */
#include <obrin/views/convert_stations_view.h>

#include <qbparsers/raw_parser.h>
#include <quillary/docfiles.h>
#include <quillary/qtcodec.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QWizard>

namespace {

using S = CRawConvertStations;

// The edits whose typing goes to the model. The two name edits are not among them, so text typed
// there would never reach it.
constexpr int kCoordEdits[] = {S::kStationNorthing,   S::kStationEasting,    S::kStationElevation,
                               S::kBearing,           S::kBacksightNorthing, S::kBacksightEasting,
                               S::kBacksightElevation};

} // namespace

// The encoding is asked for on each call, so a text follows the parser the model holds at that
// moment.
QString CRawConvertStationsPage::ToQt(const std::string &text) const {
  return QBTextToQt(text, Encoding());
}

std::string CRawConvertStationsPage::FromQt(const QString &text) const {
  return QBTextFromQt(text, Encoding());
}

// The page shows the document's texts in the encoding of its file.
QBTextEncoding CRawConvertStationsPage::Encoding() const {
  // A model without a parser falls back to Windows-1252, so the conversions also work before a
  // document is set.
  const CQBRawParser *parser = m_model.RawParser();
  return parser ? QBTextEncodingOf(*parser) : QBTextEncoding::Cp1252;
}

CRawConvertStationsPage::CRawConvertStationsPage(CRawConvertStations &model, QWidget *parent)
    : QWizardPage(parent), m_model(model) {
  setTitle(tr("Verifying station and backsight information"));
  // These helpers register each widget under its id, so a call such as edit(S::kBearing) must run
  // before m_widgets[S::kBearing] is read to place the widget. The object name is the id in
  // decimal, which CRawConvertWizardDialog::HelpFor() turns back into a number.
  auto edit = [this](int id) {
    auto *e = new QLineEdit(this);
    e->setMaxLength(79); // the elements' texts
    e->setObjectName(QString::number(id));
    m_widgets[id] = e;
    return e;
  };
  auto label = [this](int id) {
    auto *l = new QLabel(this);
    l->setObjectName(QString::number(id));
    m_widgets[id] = l;
    return l;
  };
  auto button = [this](int id, QAbstractButton *b) {
    b->setObjectName(QString::number(id));
    m_widgets[id] = b;
    return b;
  };
  // The buddy link makes the mnemonic of the label, such as the N of "&Northing:", move the focus
  // to the edit beside it.
  auto buddy = [this](const char *text, QWidget *widget) {
    auto *l = new QLabel(tr(text), this);
    l->setBuddy(widget);
    return l;
  };

  auto *layout = new QVBoxLayout(this);
  auto *station = new QGroupBox(tr("Occupied station"), this);
  auto *sg = new QGridLayout(station);
  sg->addWidget(buddy("Station name:", edit(S::kStationName)), 0, 0);
  sg->addWidget(m_widgets[S::kStationName], 0, 1);
  sg->addWidget(buddy("&Northing:", edit(S::kStationNorthing)), 1, 0);
  sg->addWidget(m_widgets[S::kStationNorthing], 1, 1);
  sg->addWidget(buddy("&Easting:", edit(S::kStationEasting)), 2, 0);
  sg->addWidget(m_widgets[S::kStationEasting], 2, 1);
  sg->addWidget(buddy("Ele&vation:", edit(S::kStationElevation)), 3, 0);
  sg->addWidget(m_widgets[S::kStationElevation], 3, 1);
  sg->addWidget(button(S::kUseAreaStation, new QCheckBox(tr("&Use area file"), station)), 4, 0);
  sg->addWidget(new QLabel(tr("Instrument height:"), station), 5, 0);
  sg->addWidget(label(S::kInstrumentHeight), 5, 1);
  layout->addWidget(station);

  auto *backsight = new QGroupBox(tr("Backsight"), this);
  auto *bg = new QGridLayout(backsight);
  auto *bearingRadio = button(S::kBearingRadio, new QRadioButton(tr("Bea&ring"), backsight));
  auto *pointRadio = button(S::kPointRadio, new QRadioButton(tr("&Point"), backsight));
  // The model keeps the pair exclusive.
  bearingRadio->setAutoExclusive(false);
  pointRadio->setAutoExclusive(false);
  bg->addWidget(bearingRadio, 0, 0);
  bg->addWidget(pointRadio, 0, 1);
  bg->addWidget(buddy("&Backsight brg:", edit(S::kBearing)), 1, 0);
  bg->addWidget(m_widgets[S::kBearing], 1, 1);
  bg->addWidget(buddy("Point num:", edit(S::kBacksightName)), 2, 0);
  bg->addWidget(m_widgets[S::kBacksightName], 2, 1);
  bg->addWidget(buddy("N&orthing:", edit(S::kBacksightNorthing)), 3, 0);
  bg->addWidget(m_widgets[S::kBacksightNorthing], 3, 1);
  bg->addWidget(buddy("E&asting:", edit(S::kBacksightEasting)), 4, 0);
  bg->addWidget(m_widgets[S::kBacksightEasting], 4, 1);
  bg->addWidget(buddy("E&levation:", edit(S::kBacksightElevation)), 5, 0);
  bg->addWidget(m_widgets[S::kBacksightElevation], 5, 1);
  bg->addWidget(button(S::kUseAreaBacksight, new QCheckBox(tr("Use area &file"), backsight)), 6, 0);
  bg->addWidget(new QLabel(tr("Target height:"), backsight), 7, 0);
  bg->addWidget(label(S::kTargetHeight), 7, 1);
  bg->addWidget(new QLabel(tr("Elevation delta:"), backsight), 8, 0);
  bg->addWidget(label(S::kElevationDelta), 8, 1);
  bg->addWidget(new QLabel(tr("Distance delta:"), backsight), 9, 0);
  bg->addWidget(label(S::kDistanceDelta), 9, 1);
  layout->addWidget(backsight);

  auto *counter = new QHBoxLayout;
  counter->addWidget(label(S::kIndex));
  counter->addWidget(new QLabel(tr("of"), this));
  counter->addWidget(label(S::kCount));
  counter->addStretch(1);
  layout->addLayout(counter);
  QLabel *hint = label(S::kFinishHint);
  hint->setWordWrap(true);
  layout->addWidget(hint);

  // textEdited comes from the user's typing and not from setText(), so Finish can follow each key.
  // Storing the value waits for editingFinished, which goes through KillFocus().
  for (int id : kCoordEdits) {
    auto *e = static_cast<QLineEdit *>(m_widgets[id]);
    connect(e, &QLineEdit::textEdited, this, [this, id](const QString &text) {
      if (!m_refreshing) {
        m_model.SetControlText(id, FromQt(text));
        m_model.OnCoordChange();
      }
    });
    connect(e, &QLineEdit::editingFinished, this, [this, id] { KillFocus(id); });
  }
  auto clicked = [this](int id, void (CRawConvertStations::*handler)()) {
    connect(static_cast<QAbstractButton *>(m_widgets[id]), &QAbstractButton::clicked, this,
            [this, id, handler](bool on) {
              // The model must hold the new check state before its handler runs, and the handler
              // may change other controls, hence the full Refresh() after it.
              m_model.SetControlChecked(id, on);
              (m_model.*handler)();
              Refresh();
            });
  };
  clicked(S::kUseAreaStation, &CRawConvertStations::OnUseAreaFileStation);
  clicked(S::kUseAreaBacksight, &CRawConvertStations::OnUseAreaFileBacksight);
  clicked(S::kBearingRadio, &CRawConvertStations::OnBacksightKind);
  clicked(S::kPointRadio, &CRawConvertStations::OnBacksightKind);

  // The argument is ignored because isComplete() and the listeners read the buttons from the model
  // again.
  m_model.SetWizardButtonsSink([this](int) {
    // The reason Finish is greyed follows the typing too.
    static_cast<QLabel *>(m_widgets[S::kFinishHint])
        ->setText(ToQt(m_model.GetControl(S::kFinishHint).text));
    emit completeChanged();
    emit buttonsChanged();
  });
  m_model.SetEndWizardSink([this] {
    // Not from inside the wizard's page switch.
    if (QWizard *w = wizard())
      QMetaObject::invokeMethod(w, &QWizard::reject, Qt::QueuedConnection);
  });
}

// Gives null for an id that has no widget on this page.
QWidget *CRawConvertStationsPage::ControlWidget(int id) const {
  const auto found = m_widgets.find(id);
  return found == m_widgets.end() ? nullptr : found->second;
}

// Runs on entry to the page, because wizard() is still null in the constructor. Under a host that
// is not a QWizard it returns without setting m_hooked. The flag prevents a second connection,
// which would make one click step back twice.
void CRawConvertStationsPage::HookWizard() {
  QWizard *w = wizard();
  if (m_hooked || !w)
    return;
  m_hooked = true;
  // Back steps through the set-ups first; on the other pages it stays the wizard's.
  QAbstractButton *back = w->button(QWizard::BackButton);
  // Without this the wizard's own slot would also run on the click and leave the page while
  // set-ups remain before the current one.
  disconnect(back, &QAbstractButton::clicked, w, nullptr);
  connect(back, &QAbstractButton::clicked, this, &CRawConvertStationsPage::Back);
  connect(w, &QDialog::rejected, this, [this] { m_model.OnCancel(); });
}

// Runs on each forward entry, but the model is initialised just once, so leaving with Back and
// returning keeps the edits. If that initialisation ends the wizard, the page is not activated;
// the end sink has the closing to do.
void CRawConvertStationsPage::initializePage() {
  HookWizard();
  if (!m_started) {
    m_started = true;
    m_model.OnInitDialog();
    if (m_model.EndedWithCancel())
      return;
  }
  m_model.OnSetActive();
  Refresh();
}

void CRawConvertStationsPage::Back() {
  QWizard *w = wizard();
  if (!w)
    return;
  // The button is hooked for the whole wizard, so clicks on the other pages arrive here too and
  // are handed on.
  if (w->currentPage() != this) {
    w->back();
    return;
  }
  // True means there is no earlier set-up to show and the page is left; otherwise the model has
  // moved back and the widgets need its new values.
  if (m_model.OnWizardBack()) {
    w->back();
  } else {
    Refresh();
  }
}

// Serves both Next and Finish. With two set-ups, index 0 gives 0 + 1 >= 2, false, so the model
// steps on; index 1 gives 2 >= 2 and finishes if no page follows. The base class's nextId() is
// asked because the override answers with this page while set-ups remain. Outside a QWizard the
// base gives -1, so the last set-up finishes.
bool CRawConvertStationsPage::validatePage() {
  const bool lastSetup = m_model.CurrentStation() + 1 >= m_model.StationCount();
  if (lastSetup && QWizardPage::nextId() == -1)
    return m_model.OnWizardFinish();
  const bool leave = m_model.OnWizardNext();
  Refresh();
  return leave;
}

// Just the disabled-Finish bit makes the page incomplete, and the wizard greys its button from
// this answer.
bool CRawConvertStationsPage::isComplete() const {
  return !(m_model.Buttons() & kWizardDisabledFinish);
}

// While set-ups remain the page names itself as its successor. On the wizard's last page the base
// would give -1, which QWizard takes as the end, and it would offer no Next.
int CRawConvertStationsPage::nextId() const {
  if (m_model.CurrentStation() + 1 < m_model.StationCount()) {
    if (const QWizard *w = wizard()) {
      for (int id : w->pageIds()) {
        if (w->page(id) == this)
          return id;
      }
    }
  }
  return QWizardPage::nextId();
}

void CRawConvertStationsPage::KillFocus(int id) {
  // Refresh() may disable the edit that has the focus, which can emit editingFinished in the
  // middle of the update; m_refreshing keeps that from being stored.
  if (m_inKillFocus || m_refreshing)
    return;
  m_inKillFocus = true; // a message box takes the focus again
  // The text is read from the widget again, since a value put there by setText() has sent no
  // textEdited.
  m_model.SetControlText(id, FromQt(static_cast<QLineEdit *>(m_widgets[id])->text()));
  m_model.OnCoordKillFocus();
  Refresh();
  m_inKillFocus = false;
}

void CRawConvertStationsPage::Refresh() {
  m_refreshing = true;
  for (const auto &[id, widget] : m_widgets) {
    const StationControl &c = m_model.GetControl(id);
    widget->setEnabled(c.enabled);
    if (auto *e = qobject_cast<QLineEdit *>(widget)) {
      const QString text = ToQt(c.text);
      // An equal text is left alone, because setText() would move the cursor to the end and drop
      // the selection.
      if (e->text() != text)
        e->setText(text);
      e->setReadOnly(c.readOnly);
    } else if (auto *b = qobject_cast<QAbstractButton *>(widget)) {
      // Unchecking a radio this way works because auto-exclusion is off; Qt refuses to uncheck the
      // checked button of an exclusive group.
      b->setChecked(c.checked);
    } else if (auto *l = qobject_cast<QLabel *>(widget)) {
      l->setText(ToQt(c.text));
    }
  }
  m_refreshing = false;
  // At the last set-up the page counts as final and the wizard offers Finish, even if further
  // pages follow.
  setFinalPage(m_model.CurrentStation() + 1 >= m_model.StationCount());
  emit completeChanged();
}
