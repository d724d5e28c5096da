#include "zennor.h"

#include <memory>

#include <QApplication>

#include "../ui/view.h"
#include "suite_qt/qt_services.h"
#include "dialog.h"

ZENNOR_API int ZennorMain(void* owner, void* instance, int unused, const char* source) {
  (void)instance;
  (void)unused;
  try {
    std::unique_ptr<QApplication> own;
    if (!QCoreApplication::instance()) {
      static int argc = 1;
      static char name[] = "zennor";
      static char* argv[] = {name, nullptr};
      own = std::make_unique<QApplication>(argc, argv);
    } else if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
      return 0;
    }
    zennor::Dialog model(zennor::LocatePlaces(), owner);
    model.Open(source);
    zennor::DialogView view(model, static_cast<QWidget*>(owner));
    const suite_qt::QtServices services(&view);
    view.exec();
    return 1;
  } catch (...) {
    return 0;
  }
}
