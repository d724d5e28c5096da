// The loadable module: the application calls its one export once, after loading it.
#include <harlowe/qbr_template.h>

#include <quillary.h>

#include <new>

extern "C" __attribute__((visibility("default"))) void RegisterQBDocumentTemplate(void) {
  try {
    harlowe::RegisterTemplate();
  } catch (const std::bad_alloc&) {
    // Nothing is registered; the application runs without report templates.
  }
}
