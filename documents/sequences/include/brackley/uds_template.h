// The sequence document type: its menu and toolbar, and the template the module registers.
#pragma once

#include <quillary/document.h>

#include <memory>

namespace brackley {

QBResourceSet Resources();
std::unique_ptr<CQBDocTemplate> MakeTemplate();
// Adds the template to the process's list.
void RegisterTemplate();

} // namespace brackley
