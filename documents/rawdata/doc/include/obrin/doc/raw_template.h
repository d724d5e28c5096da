// The raw-data document type: its menu and toolbar, and the template the module registers.
#pragma once

#include <quillary/document.h>

#include <memory>

namespace obrin {

QBResourceSet Resources();
std::unique_ptr<CQBDocTemplate> MakeTemplate();
// Adds the template to the process's list.
void RegisterTemplate();

} // namespace obrin
