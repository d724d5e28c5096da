#pragma once
// The one application object of the view tests: the test environment's, made before the
// first test and ended after the last one.

#include <QApplication>

inline QApplication &App() { return *qobject_cast<QApplication *>(QCoreApplication::instance()); }
