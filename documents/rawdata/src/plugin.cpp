// The loadable module: the XYZ parser writes design projects through the engine while the
// plug-in is loaded, and the application calls its one export once, after loading it.
#include <obrin/doc/raw_template.h>
#include <obrin/project_writer.h>

#include <quillary.h>

#include <new>

namespace {

struct ProjectWriterInstall {
  ProjectWriterInstall() { InstallProjectWriter(); }
  ~ProjectWriterInstall() { CQBXyzParser::SetProjectWriter(nullptr); }
};

const ProjectWriterInstall g_install;

}  // namespace

extern "C" __attribute__((visibility("default"))) void RegisterQBDocumentTemplate(void) {
  try {
    obrin::RegisterTemplate();
  } catch (const std::bad_alloc &) {
    // Nothing is registered; the application runs without the raw-data type.
  }
}
