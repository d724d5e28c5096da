#pragma once
// The one application object of the view tests.

#include <QApplication>

inline QApplication &App() {
  static int argc = 1;
  static char name[] = "obrin_views_tests";
  static char *argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}
