// The point-code document type: its menu and toolbar, and the two-extension template the
// module registers.
#pragma once

#include <quillary/document.h>

#include <memory>

namespace olwen {

QBResourceSet Resources();
std::unique_ptr<CQBDocTemplate> MakeTemplate();
// Adds the template to the process's list.
void RegisterTemplate();

} // namespace olwen
