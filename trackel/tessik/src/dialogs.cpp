// The open and save dialogs of the Trackel files, and those for TKL files.

#include <cstring>
#include <new>
#include <string>

#include "platform/file_dialogs.h"
#include "platform/messages.h"
#include "tessik.h"
#include "tessik/file_dialog.h"

namespace {

// Runs a file dialog and brings its outcome back into C character buffers. The two exported
// functions pass the TKL texts and the dialog kind to tessik::AskFileName, which fills a request,
// shows the dialog and copies the chosen path and title out. A failed dialog, or a choice too long
// for the buffers, becomes an error code that ErrorText words for a message box. The caller sees 0
// both for these failures and for a dialog left without a choice.
std::string ErrorText(unsigned long code) {
  switch (code) {
    case 2: return "Failed during initialization.\nThis error often occurs when insufficient memory is available.";
    case 5: return "Failed to load a specified string.";
    case 6: return "Failed to find a specified resource.";
    case 7: return "Failed to load a specified resource.";
    case 8: return "Failed to lock a specified resource.";
    case 9: return "Unable to allocate memory for internal structures.";
    case 10: return "Unable to lock the memory associated with a handle.";
    case 12:
      return "The RegisterWindowMessage function returned an error\nvalue when it was called by the common dialog box "
             "procedure.";
    case 12289: return "An attempt to subclass a list box failed\ndue to insufficient memory.";
    case 12290: return "A filename is invalid.";
    case 12291: return "The buffer for a filename is too small.";
    default: return "The dialog failed with error code " + std::to_string(code) + ".";
  }
}

// The strict comparison keeps one byte for the terminator: with size 260, 259 characters fit and
// 260 do not. Testing size > 0 first keeps a negative size from turning into a huge unsigned one.
bool Fits(const std::string& text, int32_t size) { return size > 0 && text.size() < static_cast<std::size_t>(size); }

// Filled by position, so the order must follow the fields of FileDialogTexts: the third and fourth
// strings are the open and save filter texts, the fifth is the pattern.
constexpr tessik::FileDialogTexts kTklTexts = {
    "Open a Velmora TKL File", "Save a Velmora TKL File", "TKL files (*.tkl)", "*.tkl", "*.tkl", "tkl",
    "Error Opening TKL File"};

}  // namespace

int tessik::AskFileName(const FileDialogTexts& texts, platform::FileDialogKind kind, void* owner, char* fileName,
                        int32_t fileNameSize, char* fileTitle, int32_t fileTitleSize, const char* initialDirectory) {
  // Without a buffer there is nowhere to put a path, so this returns before a dialog or box
  // appears.
  if (!fileName || fileNameSize <= 0) return 0;
  // Running out of memory ends as a plain 0 with no box, so std::bad_alloc doesn't reach the C
  // callers.
  try {
    platform::FileDialogRequest request;
    request.kind = kind;
    request.owner = owner;
    request.filterPattern = texts.filterPattern;
    request.defaultExtension = texts.defaultExtension;
    if (kind == platform::FileDialogKind::Open) {
      request.title = texts.openTitle;
      request.filterText = texts.openFilterText;
      request.flags = platform::kFileMustExist | platform::kPathMustExist | platform::kHideReadOnly;
    } else {
      request.title = texts.saveTitle;
      request.filterText = texts.saveFilterText;
      request.flags = platform::kOverwritePrompt | platform::kPathMustExist | platform::kHideReadOnly;
    }
    if (initialDirectory) request.initialFolder = initialDirectory;
    // The buffer's own text is the name the dialog starts with.
    request.initialName.assign(fileName, strnlen(fileName, static_cast<std::size_t>(fileNameSize)));

    const platform::FileDialogAnswer answer = platform::AskFileName(request);
    unsigned long code = answer.error;
    if (answer.chosen) {
      // Both lengths are checked before either copy, so a choice that doesn't fit leaves both
      // buffers as they were. With a null fileTitle its size is ignored.
      if (Fits(answer.path, fileNameSize) && (!fileTitle || Fits(answer.title, fileTitleSize))) {
        std::memcpy(fileName, answer.path.c_str(), answer.path.size() + 1);
        if (fileTitle) std::memcpy(fileTitle, answer.title.c_str(), answer.title.size() + 1);
        return 1;
      }
      // Replaces the dialog's own code, so that a choice that was made but can't be returned is
      // still reported below.
      code = platform::kDialogBufferTooSmall;
    }
    // A zero code here means nothing was chosen and no error was given, so no box is shown.
    if (code != 0) {
      platform::Messages().Show(ErrorText(code), texts.errorCaption, platform::MessageButtons::Ok,
                                platform::MessageIcon::Error);
    }
  } catch (const std::bad_alloc&) {
  }
  return 0;
}

extern "C" int TklGetOpenFileName(void* owner, char* fileName, int32_t fileNameSize, char* fileTitle,
                                  int32_t fileTitleSize, const char* initialDirectory) {
  return tessik::AskFileName(kTklTexts, platform::FileDialogKind::Open, owner, fileName, fileNameSize, fileTitle,
                             fileTitleSize, initialDirectory);
}

extern "C" int TklGetSaveFileName(void* owner, char* fileName, int32_t fileNameSize, char* fileTitle,
                                  int32_t fileTitleSize, const char* initialDirectory) {
  return tessik::AskFileName(kTklTexts, platform::FileDialogKind::Save, owner, fileName, fileNameSize, fileTitle,
                             fileTitleSize, initialDirectory);
}
