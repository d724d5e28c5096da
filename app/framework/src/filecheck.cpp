/*
 * Decides what a file dialog does with a typed name, apart from the toolkit that shows it. Names
 * such as "COM1:\RUN.DAT" lie on an instrument and are checked through CTollan, while other names
 * are passed on to the disk dialog. OnOkCommand makes that choice, and an accepted instrument path
 * is kept in static members, which all dialogs share and the constructor sets anew.
 */
#include <quillary/filecheck.h>

#include <platform/file_dialogs.h>
#include <platform/files.h>
#include <platform/messages.h>
#include <platform/text.h>
#include <tollan/filemgr.h>

#include <cstring>

#include <fcntl.h>
#include <unistd.h>

int CQBFileDialogModel::m_SaveAsDialog = 0;
int CQBFileDialogModel::m_bInstrument = 0;
unsigned long CQBFileDialogModel::m_dwInitFlags = 0;
char CQBFileDialogModel::m_szBuffer[260] = {};

namespace {

// "COM", any character, ":\" in the first six characters of an upper-cased copy.
bool HasInstrumentPrefix(const std::string& text) {
  if (text.size() < 6) {
    return false;
  }
  const std::string head = platform::FoldedKey(text.substr(0, 6));
  // The fourth character is not looked at, so "COM1:\" and "COMA:\" both pass.
  return head.compare(0, 3, "COM") == 0 && head[4] == ':' && head[5] == '\\';
}

}  // namespace

CQBFileDialogModel::CQBFileDialogModel(bool openDialog, std::string defaultExtension, unsigned long flags)
    : m_defaultExtension(std::move(defaultExtension)), m_flags(flags) {
  if (CTollan::m_fileMgr) {
    CTollan::m_fileMgr->GetCurrentSelectedDir(sizeof m_initialFolder, m_initialFolder);
  }
  m_dwInitFlags = flags;
  m_SaveAsDialog = openDialog ? 0 : 1;
  m_bInstrument = 0;
}

// An ending counts as an extension only up to three characters: "run.txt" stays, while
// "notes.backup" gets the default added. A dot in a folder name does not count. The default is
// appended as it is, so it must bring its own dot.
std::string CQBFileDialogModel::Complete(const std::string& path) const {
  std::string out = path;
  if (!out.empty() && out.back() == '.') {
    out.pop_back();
  }
  const size_t sep = out.find_last_of("/\\");
  const size_t nameStart = sep == std::string::npos ? 0 : sep + 1;
  const size_t dot = out.rfind('.');
  if (dot == std::string::npos || dot < nameStart || out.size() - dot - 1 > 3) {
    out += m_defaultExtension;
  }
  return out;
}

std::string CQBFileDialogModel::OnFileNameOK(const std::string& path) const { return Complete(path); }

int CQBFileDialogModel::InstrumentFileValidation(std::string& path) const {
  // Six characters are the bare prefix with no file name after it.
  if (path.size() <= 6) {
    return 0;
  }
  // The caller's path is changed here, so the checks below and the caller see the completed name.
  path = Complete(path);
  CTollan* files = CTollan::m_fileMgr;
  if (m_dwInitFlags & platform::kFileMustExist) {
    // With no file manager nothing can be found, so a file that must exist is refused.
    if (!files || !files->InstrumentFileExist(path)) {
      platform::ShowMessage(path + " does not exist", platform::MessageButtons::Ok, platform::MessageIcon::Warning);
      return 0;
    }
  } else if (m_dwInitFlags & platform::kPathMustExist) {
    if (!files || !files->InstrumentPathExist(path)) {
      platform::ShowMessage(path.substr(0, 4) + " is not open", platform::MessageButtons::Ok,
                            platform::MessageIcon::Warning);
      return 0;
    }
  }
  // A save dialog asks before replacing; any answer but Yes keeps the dialog open.
  if ((m_dwInitFlags & platform::kOverwritePrompt) && m_SaveAsDialog && files && files->InstrumentFileExist(path)) {
    if (platform::ShowMessage(path + " already exists.\nDo you want to replace it?", platform::MessageButtons::YesNo,
                              platform::MessageIcon::Warning) != platform::MessageResult::Yes) {
      return 0;
    }
  }
  return 1;
}

CQBFileDialogModel::OkAction CQBFileDialogModel::OnOkCommand(const std::string& text) {
  if (!HasInstrumentPrefix(text)) {
    return OkAction::PassOn;
  }
  std::string path = text;
  if (!InstrumentFileValidation(path)) {
    return OkAction::StayOpen;
  }
  m_bInstrument = 1;
  // Paths longer than 259 bytes are cut so that the closing zero fits.
  const size_t n = std::min(path.size(), sizeof m_szBuffer - 1);
  std::memcpy(m_szBuffer, path.data(), n);
  m_szBuffer[n] = '\0';
  return OkAction::Accept;
}

std::string CQBFileDialogModel::GetInstrumentTitle() {
  const std::string path = m_szBuffer;
  return path.size() > 6 ? path.substr(6) : std::string();
}

// Tests the folder, not the file: a temporary file is made there, opened for writing and removed
// again. "a.txt" probes ".", "/a.txt" probes "/" and "/tmp/a.txt" probes "/tmp".
int CQBFileDialogModel::IsValidPath(const std::string& path) const {
  const size_t sep = path.find_last_of('/');
  const std::string folder = sep == std::string::npos ? "." : (sep == 0 ? "/" : path.substr(0, sep));
  const std::string probe = platform::MakeTempFile(folder, "Test");
  if (probe.empty()) {
    return 0;
  }
  const int fd = ::open(probe.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  const int ok = fd >= 0 ? 1 : 0;
  if (fd >= 0) {
    ::close(fd);
  }
  ::unlink(probe.c_str());
  return ok;
}
