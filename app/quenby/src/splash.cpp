/*
 * Keeps at most one start-up picture on screen, tracked by a file-wide pointer that ShowOver sets.
 * SetEnabled has to come before ShowOver, since the switch starts off. Key and mouse events passed
 * to OnAppMessage, and the window's own timer, all end in Close, which clears the pointer first
 * and then lets Qt delete the window.
 */
#include "splash.h"

#include <QEvent>
#include <QPainter>
#include <QScreen>
#include <QTimerEvent>

namespace {
bool g_enabled = false;
CSplashWnd* g_splash = nullptr;
} // namespace

void CSplashWnd::SetEnabled(bool enabled) { g_enabled = enabled; }

CSplashWnd* CSplashWnd::Current() { return g_splash; }

void CSplashWnd::ShowOver(QWidget* parent) {
  if (!g_enabled || g_splash) {
    return;
  }
  g_splash = new CSplashWnd(parent);
  g_splash->show();
  g_splash->raise();
  g_splash->update();
}

QPixmap CSplashWnd::Picture() {
  QPixmap picture(400, 240);
  picture.fill(QColor(0, 64, 128));
  QPainter painter(&picture);
  painter.setPen(Qt::white);
  // Sizes are in pixels, so the text keeps its place in the fixed 400 by 240 picture whatever the
  // screen's resolution.
  QFont font = painter.font();
  font.setPixelSize(36);
  font.setBold(true);
  painter.setFont(font);
  painter.drawText(QRect(0, 50, 400, 60), Qt::AlignCenter, QStringLiteral("OV Fenwray"));
  font.setPixelSize(16);
  font.setBold(false);
  painter.setFont(font);
  painter.drawText(QRect(0, 120, 400, 30), Qt::AlignCenter, QStringLiteral("Version 2.02"));
  painter.drawText(QRect(0, 190, 400, 30), Qt::AlignCenter, QStringLiteral("Orvane Software"));
  return picture;
}

CSplashWnd::CSplashWnd(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_picture(Picture()) {
  setAttribute(Qt::WA_DeleteOnClose);
  setCursor(Qt::ArrowCursor);
  setFixedSize(m_picture.size());
  const QRect area = parent ? parent->frameGeometry()
                            : (screen() ? screen()->availableGeometry() : QRect(0, 0, 800, 600));
  // Lines up the two centres. With neither parent nor screen, the 800 by 600 area has its centre
  // at (399, 299) and the window at (199, 119), so it moves to (200, 180).
  move(area.center() - rect().center());
  m_timer = startTimer(kTimeoutMs);
}

CSplashWnd::~CSplashWnd() {
  // Covers a window destroyed without Close, as when its parent goes first, so that Current() does
  // not return a dead pointer.
  if (g_splash == this) {
    g_splash = nullptr;
  }
}

void CSplashWnd::Close() {
  // The zeroed id keeps a second call from killing the timer again.
  if (m_timer) {
    killTimer(m_timer);
    m_timer = 0;
  }
  // Gone for every later event at once, deleted by the event loop.
  if (g_splash == this) {
    g_splash = nullptr;
  }
  QWidget* main = parentWidget();
  close();
  if (main) {
    main->update();
  }
}

bool CSplashWnd::OnAppMessage(QEvent* event) {
  if (!g_splash) {
    return false;
  }
  switch (event->type()) {
  case QEvent::ShortcutOverride:
    // Taken as a plain key, which then closes the window: no shortcut runs.
    event->accept();
    return true;
  case QEvent::KeyPress:
  case QEvent::MouseButtonPress:
  case QEvent::MouseButtonDblClick:
  case QEvent::NonClientAreaMouseButtonPress:
  case QEvent::NonClientAreaMouseButtonDblClick:
    g_splash->Close();
    return true;
  default:
    return false;
  }
}

void CSplashWnd::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawPixmap(0, 0, m_picture);
}

void CSplashWnd::timerEvent(QTimerEvent* event) {
  if (event->timerId() == m_timer) {
    Close();
  }
}
