// Load-time set-up of the raw-data plug-in: the XYZ parser writes design projects through
// the engine while the plug-in is loaded.
#include <obrin/project_writer.h>

namespace {

struct ProjectWriterInstall {
  ProjectWriterInstall() { InstallProjectWriter(); }
  ~ProjectWriterInstall() { CQBXyzParser::SetProjectWriter(nullptr); }
};

const ProjectWriterInstall g_install;

}  // namespace
