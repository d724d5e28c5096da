// Long tasks on the user-interface thread (transfers, conversions): while one runs, the
// window keeps painting, Esc is noted for the platform's Esc poll, and every other key,
// click or close waits until the task is over, so no command starts in the middle of
// another. A task begins with its first progress text or Esc poll and ends when the event
// that started it has been handled.
#pragma once

#include <QApplication>
#include <QPointer>

#include <memory>
#include <utility>
#include <vector>

class CQBBusy;

// The program's application object: every event passes the long-task guard first.
class CQBApplication : public QApplication {
public:
  CQBApplication(int& argc, char** argv);
  ~CQBApplication() override;
  bool notify(QObject* receiver, QEvent* event) override;
  CQBBusy& Busy() { return *m_busy; }
  static CQBApplication* Instance();

private:
  std::unique_ptr<CQBBusy> m_busy;
};

class CQBBusy {
public:
  // A long task is running from now on (nothing when one already is).
  void Begin();
  bool IsBusy() const { return m_busy; }
  // Paints and handles what is waiting, at most every 30 ms unless forced.
  void Pump(bool force = false);
  // True once for every Esc pressed since the last call (pumps first).
  bool TakeEscape();
  // Ends the task now: the waiting input is delivered in order.
  void End();
  int HeldEvents() const { return static_cast<int>(m_held.size()); }

  // The guard's part of CQBApplication::notify: true when the event is taken.
  bool Filter(QObject* receiver, QEvent* event);
  void Entered() { ++m_depth; }
  void Left();
  // The event loop is about to wait: a task begun outside any event is over.
  void Idle();

private:
  void Hold(QObject* receiver, QEvent* event);

  bool m_busy = false;
  int m_depth = 0;       // events being handled, outermost first
  int m_startDepth = 0;  // the depth the task began at
  int m_pumping = 0;     // inside Pump
  bool m_escape = false;
  qint64 m_lastPump = 0;
  std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> m_held;
};
