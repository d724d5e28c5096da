// Trackel3dMain: the editor's window for a host, with a Qt application and
// Qt boxes and file dialogs where the host has none.

#include "trackel3d.h"

#include <dlfcn.h>

#include <string>

#include "suite_qt/qt_services.h"
#include "window.h"

namespace {

// The layout file lies beside the library.
std::string LayoutFile() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&Trackel3dMain), &info) && info.dli_fname) {
    const std::string library = info.dli_fname;
    const std::size_t slash = library.find_last_of('/');
    if (slash != std::string::npos) return library.substr(0, slash + 1) + "OV Fenwray.ini";
  }
  return "OV Fenwray.ini";
}

}  // namespace

TRACKEL3D_API int Trackel3dMain(void* owner, void* instance, int unused, const char* fileName) {
  (void)instance;
  (void)unused;
  try {
    const suite_qt::HostApplication application("trackel3d");
    if (!application.Usable()) return 0;
    trackel3d::ui::EditorWindow window(LayoutFile(), static_cast<QWidget*>(owner));
    const suite_qt::QtServices services(&window);
    window.Run(fileName);
    return 1;
  } catch (...) {
    return 0;
  }
}
