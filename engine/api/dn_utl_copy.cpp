// Copying the selection between open projects.
#include "core/runtime/shell.h"
#include "core/runtime/engine.h"
#include "corvex.h"
#include "drafting/project_copy.h"

using namespace corvex;

extern "C" {

// Passes both project entries to edit_CopyBetweenProjects, which copies the selection, reports the
// error number it leaves, and returns 0 when that is zero or -1 otherwise.
CORVEX_API int DN_RefFile_CopySelection(const RefFileEntry *source,
                                        const RefFileEntry *destination) {
  return ExportNotify(0, [&]() -> int {
    int32_t error = 0;
    edit_CopyBetweenProjects(source, destination, &error);
    ReportCode(error, "dn_utl", __LINE__);
    return error ? -1 : 0;
  });
}

} // extern "C"
