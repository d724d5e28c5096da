// Quenby, the desktop program.
#include "app.h"
#include "busy.h"

#include <string>
#include <vector>

int main(int argc, char** argv) {
  CQBApplication qapp(argc, argv);
  QApplication::setApplicationName(QStringLiteral("OV Fenwray"));
  QApplication::setOrganizationName(QStringLiteral("Orvane Software"));
  std::vector<std::string> arguments(argv + 1, argv + argc);
  int result = 0;
  {
    // The block destroys `app` while `qapp` still exists.
    CQuenbyApp app;
    if (app.InitInstance(arguments)) {
      result = QApplication::exec();
    }
    // Runs also when InitInstance failed; the program then returns 0 without entering the event
    // loop.
    app.ExitInstance();
  }
  return result;
}
