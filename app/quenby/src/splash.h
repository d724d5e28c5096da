// The splash window: one picture over the main frame for five seconds after start-up,
// closed early by any key or mouse button, which it swallows.
#pragma once

#include <QPixmap>
#include <QWidget>

class QEvent;

class CSplashWnd : public QWidget {
public:
  static constexpr int kTimeoutMs = 5000;

  // Whether ShowOver may show a window (the command line's choice).
  static void SetEnabled(bool enabled);
  // Shows the window over `parent`: nothing when disabled or when one already exists.
  static void ShowOver(QWidget* parent);
  // The first look at every event while a splash exists: a key or mouse button press
  // closes it and is taken (true).
  static bool OnAppMessage(QEvent* event);
  static CSplashWnd* Current();

  // The picture (bitmap 102).
  static QPixmap Picture();

  void Close();

protected:
  void paintEvent(QPaintEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

private:
  explicit CSplashWnd(QWidget* parent);
  ~CSplashWnd() override;
  QPixmap m_picture;
  int m_timer = 0;
};
