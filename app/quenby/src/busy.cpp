#include "busy.h"

#include "splash.h"

#include <QAbstractEventDispatcher>
#include <QDateTime>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

namespace {

CQBApplication* g_app = nullptr;

// Whether the event goes to the modal dialog or popup that is up now (a message box
// shown by the task itself), which takes its input as usual.
bool ForModalWindow(QObject* receiver) {
  QWidget* modal = QApplication::activePopupWidget();
  if (!modal) {
    modal = QApplication::activeModalWidget();
  }
  if (!modal) {
    return false;
  }
  if (auto* widget = qobject_cast<QWidget*>(receiver)) {
    return widget->window() == modal;
  }
  if (auto* window = qobject_cast<QWindow*>(receiver)) {
    return modal->windowHandle() == window;
  }
  return false;
}

} // namespace

CQBApplication::CQBApplication(int& argc, char** argv) : QApplication(argc, argv), m_busy(std::make_unique<CQBBusy>()) {
  g_app = this;
  // A task begun outside any event (at start-up) ends when the program waits for input.
  if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
    connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
      m_busy->Idle();
    });
  }
}

CQBApplication::~CQBApplication() {
  if (g_app == this) {
    g_app = nullptr;
  }
}

CQBApplication* CQBApplication::Instance() { return g_app; }

bool CQBApplication::notify(QObject* receiver, QEvent* event) {
  if (CSplashWnd::OnAppMessage(event) || m_busy->Filter(receiver, event)) {
    return true;
  }
  m_busy->Entered();
  const bool result = QApplication::notify(receiver, event);
  m_busy->Left();
  return result;
}

void CQBBusy::Begin() {
  if (!m_busy) {
    m_busy = true;
    m_startDepth = m_depth;

    m_escape = false;
  }
}

void CQBBusy::Pump(bool force) {
  Begin();
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  if (!force && now - m_lastPump < 30) {
    return;
  }
  m_lastPump = now;
  ++m_pumping;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  --m_pumping;
}

bool CQBBusy::TakeEscape() {
  Pump();
  const bool pressed = m_escape;
  m_escape = false;
  return pressed;
}

void CQBBusy::Left() {
  if (m_depth > 0) {
    --m_depth;
  }
  if (m_busy && m_depth < m_startDepth) {
    End();
  } else if (m_busy && m_startDepth == 0 && m_depth == 0 && m_pumping == 0 && !QApplication::activeModalWidget()) {
    // Begun outside any event: an event handled outside the task's own look at the
    // queue means the task is over.
    End();
  }
}

void CQBBusy::Idle() {
  if (m_busy && m_startDepth == 0 && m_depth == 0 && !QApplication::activeModalWidget()) {
    End();
  }
}

void CQBBusy::End() {
  if (!m_busy) {
    return;
  }
  m_busy = false;
  m_escape = false;
  auto held = std::move(m_held);
  m_held.clear();
  for (auto& [receiver, event] : held) {
    if (receiver) {
      QCoreApplication::postEvent(receiver, event.release());
    }
  }
}

void CQBBusy::Hold(QObject* receiver, QEvent* event) {
  m_held.emplace_back(receiver, std::unique_ptr<QEvent>(event->clone()));
}

bool CQBBusy::Filter(QObject* receiver, QEvent* event) {
  if (!m_busy) {
    return false;
  }
  switch (event->type()) {
  case QEvent::ShortcutOverride:
    if (ForModalWindow(receiver)) {
      return false;
    }
    // Taken as a plain key, so no shortcut runs; the key itself waits.
    event->accept();
    return true;
  case QEvent::KeyPress:
    if (ForModalWindow(receiver)) {
      return false;
    }
    if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
      m_escape = true;
      return true;
    }
    Hold(receiver, event);
    return true;
  case QEvent::KeyRelease:
    if (ForModalWindow(receiver)) {
      return false;
    }
    if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape) {
      Hold(receiver, event);
    }
    return true;
  case QEvent::MouseButtonPress:
  case QEvent::MouseButtonRelease:
  case QEvent::MouseButtonDblClick:
  case QEvent::Wheel:
  case QEvent::ContextMenu:
    if (ForModalWindow(receiver)) {
      return false;
    }
    Hold(receiver, event);
    return true;
  case QEvent::Close:
    // A close asked for by the user waits; the program's own closes go ahead.
    if (!event->spontaneous() || ForModalWindow(receiver)) {
      return false;
    }
    Hold(receiver, event);
    return true;
  case QEvent::MouseMove:
  case QEvent::Shortcut:
  case QEvent::DragEnter:
  case QEvent::DragMove:
  case QEvent::Drop:
    return !ForModalWindow(receiver);
  default:
    return false;
  }
}
