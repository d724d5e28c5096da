#pragma once
// The open and save dialogs of the Trackel file libraries: each library gives
// its own titles, filters and failure-box caption.

#include <cstdint>

#include "platform/file_dialogs.h"
#include "tessik.h"

namespace tessik {

struct FileDialogTexts {
  const char* openTitle;
  const char* saveTitle;
  const char* openFilterText;
  const char* saveFilterText;
  const char* filterPattern;
  const char* defaultExtension;
  const char* errorCaption;  // title of the box that reports a failed dialog
};

// Shows the dialog; answers 1 when the user chose a file (fileName and, when
// given, fileTitle then hold its path and name), else 0. A failed dialog, or
// a choice too long for the buffers, is reported in a box with an error icon.
TESSIK_API int AskFileName(const FileDialogTexts& texts, platform::FileDialogKind kind, void* owner, char* fileName,
                           int32_t fileNameSize, char* fileTitle, int32_t fileTitleSize,
                           const char* initialDirectory);

}  // namespace tessik
