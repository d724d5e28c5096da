// The file dialog's checks, free of any toolkit: the instrument path typed into the name
// field is checked on the instrument through the file manager before the dialog closes, and
// names typed without a proper extension get the dialog's default one.
#pragma once

#include <quillary.h>

#include <string>

// Flags are the platform's file-dialog flags (kFileMustExist, kPathMustExist, kOverwritePrompt).
class QUILLARY_API CQBFileDialogModel {
public:
  // What the OK button does with the typed text.
  enum class OkAction { PassOn, StayOpen, Accept };

  // Takes the flags, starts in the file manager's selected folder and forgets any instrument
  // path accepted before. defaultExtension comes with its point (".pts"), or empty.
  CQBFileDialogModel(bool openDialog, std::string defaultExtension, unsigned long flags);
  virtual ~CQBFileDialogModel() = default;

  // The folder selected in the file-system tree, or empty.
  const char* GetInitialFolder() const { return m_initialFolder; }
  const std::string& GetDefaultExtension() const { return m_defaultExtension; }
  unsigned long GetFlags() const { return m_flags; }

  // OK pressed with text in the name field. Instrument paths ("COM?:\" in any case) are
  // checked here: Accept stores the completed path, StayOpen keeps the dialog (any message
  // shown); any other text is passed on to the dialog's own handling.
  OkAction OnOkCommand(const std::string& text);
  // A disk name chosen: a trailing point goes, and a name without a point or with more than
  // three characters after its last one gets the default extension.
  std::string OnFileNameOK(const std::string& path) const;
  // 1 when the instrument path may be used; path is completed in place.
  int InstrumentFileValidation(std::string& path) const;
  // 1 when a file can be made in the path's folder.
  virtual int IsValidPath(const std::string& path) const;

  // The chosen path and its title after an instrument path was accepted.
  static std::string GetInstrumentPath() { return m_szBuffer; }
  static std::string GetInstrumentTitle();

  // Shared by every dialog of the process; one file dialog runs at a time.
  static int m_SaveAsDialog;
  static int m_bInstrument;
  static unsigned long m_dwInitFlags;
  static char m_szBuffer[260];

protected:
  std::string Complete(const std::string& path) const;

  char m_initialFolder[260] = {};
  std::string m_defaultExtension;
  unsigned long m_flags;
};
