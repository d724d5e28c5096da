// The editor makes its own application when the host has none and refuses to
// run under an application without widgets. A program of its own: the other
// editor tests share one application.
#include <QApplication>
#include <QCoreApplication>
#include <cstdio>

#include "suite_qt/qt_services.h"

namespace {
int failures = 0;
void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "FAILED: %s\n", what);
    ++failures;
  }
}
}  // namespace

int main() {
  Check(QCoreApplication::instance() == nullptr, "no application at the start");
  {
    const suite_qt::HostApplication made("trackel3d");
    Check(made.Usable(), "an application is made when the host has none");
    Check(qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr,
          "the application made has widgets");
  }
  Check(QCoreApplication::instance() == nullptr, "the application made goes with the editor");

  int argc = 1;
  char name[] = "host";
  char* argv[] = {name, nullptr};
  QCoreApplication core(argc, argv);
  const suite_qt::HostApplication refused("trackel3d");
  Check(!refused.Usable(), "an application without widgets is refused");
  Check(QCoreApplication::instance() == &core, "the host's application stays");
  return failures == 0 ? 0 : 1;
}
