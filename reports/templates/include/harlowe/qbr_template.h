// The report template type: its resources and document template, registered by the
// plug-in export RegisterQBDocumentTemplate.
#pragma once


#include <quillary/document.h>

#include <memory>

namespace harlowe {

QBResourceSet Resources();
std::unique_ptr<CQBDocTemplate> MakeTemplate();
void RegisterTemplate();

}  // namespace harlowe

