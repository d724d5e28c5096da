// ZennorMain: the conversion dialog for a host, with a Qt application and Qt
// boxes where the host has none.

#include "zennor.h"

#include <QWidget>

#include "dialog.h"
#include "suite_qt/qt_services.h"
#include "view.h"

ZENNOR_API int ZennorMain(void* owner, void* instance, int unused, const char* source) {
  (void)instance;
  (void)unused;
  try {
    const suite_qt::HostApplication application("zennor");
    if (!application.Usable()) return 0;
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
