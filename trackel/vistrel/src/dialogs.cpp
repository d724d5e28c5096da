// The open and save dialogs for ALN files.

#include "platform/file_dialogs.h"
#include "tessik/file_dialog.h"
#include "vistrel.h"

namespace {

// The values are matched to the fields by position, and neighbours are all strings, so a swap
// would compile unnoticed. The last one titles the error box of the save dialog too.
constexpr tessik::FileDialogTexts kAlnTexts = {
    "Open a Velmora ALN File", "Save a Velmora ALN File", "ALN files (*.aln)", "*.aln", "*.aln", "aln",
    "Error Opening ALN File"};

}  // namespace

// Answers 1 once a file is chosen and 0 when the dialog is cancelled or fails.
extern "C" int AlnGetOpenFileName(void* owner, char* fileName, int32_t fileNameSize, char* fileTitle,
                                  int32_t fileTitleSize, const char* initialDirectory) {
  return tessik::AskFileName(kAlnTexts, platform::FileDialogKind::Open, owner, fileName, fileNameSize, fileTitle,
                             fileTitleSize, initialDirectory);
}

// Differs from the open dialog only in the kind passed on.
extern "C" int AlnGetSaveFileName(void* owner, char* fileName, int32_t fileNameSize, char* fileTitle,
                                  int32_t fileTitleSize, const char* initialDirectory) {
  return tessik::AskFileName(kAlnTexts, platform::FileDialogKind::Save, owner, fileName, fileNameSize, fileTitle,
                             fileTitleSize, initialDirectory);
}
