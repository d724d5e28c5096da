/*
 * Runs a file transfer without drawing anything: the view calls the On... methods and supplies
 * callbacks for pumping events and asking names. OnInitDialog loads the settings and must come
 * first, as the type filters start all off and the list empty. Changes of source or type, and a
 * swap, rebuild the list through FillFileList. OnTransfer saves the settings and walks the
 * selected entries, handing each to TransferFile, whose result decides whether the user is asked
 * to go on. One flag both marks a running transfer and carries the request to stop it.
 */
#include "transfer.h"

#include <platform/file_dialogs.h>
#include <platform/messages.h>
#include <platform/registry.h>
#include <platform/text.h>
#include <tollan/filemgr.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

std::string CurrentDirectory() {
  // The error_code form does not throw; on failure "." still names the working directory.
  std::error_code ec;
  const std::filesystem::path here = std::filesystem::current_path(ec);
  return ec ? std::string(".") : here.string();
}

bool EndsWithNoCase(const std::string& name, const char* extension) {
  const std::string ext = extension;
  // The length test comes first because the unsigned subtraction would wrap for a name shorter
  // than the extension. "A.JOB" with ".JOB" compares the last 4 of 5 characters.
  return name.size() >= ext.size() &&
         platform::ToLowerAscii(name.substr(name.size() - ext.size())) == platform::ToLowerAscii(ext);
}

} // namespace

// The file manager is borrowed, never deleted here. It can still be null when the shared one is,
// so its uses below test it first.
CFileTransferDlg::CFileTransferDlg(CTollan* files) : m_files(files ? files : CTollan::m_fileMgr) {}

// Adds the separator only where it is lacking: "COM1:" and "A.JOB" give "COM1:\A.JOB", while
// "/data/" and "A.JOB" give "/data/A.JOB".
std::string CFileTransferDlg::Join(const std::string& location, const std::string& name) {
  if (CTollan::IsInstrumentPath(location)) {
    return !location.empty() && location.back() == '\\' ? location + name : location + "\\" + name;
  }
  return !location.empty() && location.back() == '/' ? location + name : location + "/" + name;
}

void CFileTransferDlg::OnInitDialog() {
  // In the order of Type and kExtensions: without stored values only .ARE and .JOB files are
  // listed.
  const int defaults[kTypes] = {1, 1, 0, 0, 0, 0};
  for (int t = 0; t < kTypes; ++t) {
    m_types[t] = platform::GetAppProfileInt(kSection, std::string(kListFilters) + kExtensions[t], defaults[t]) != 0;
  }
  m_option = platform::GetAppProfileInt(kSection, kOption, PROMPT);
  // A stored number outside 0 to 2, such as 7, falls back to asking before an overwrite.
  if (m_option < RENAME || m_option > PROMPT) {
    m_option = PROMPT;
  }
  const std::string here = CurrentDirectory();
  const auto exists = [this](const std::string& location) {
    return !location.empty() && m_files && m_files->DoesFileExist(location);
  };
  m_source = platform::GetAppProfileString(kSection, kSourceDir, here);
  m_target = platform::GetAppProfileString(kSection, kOutputDir, here);
  if (!exists(m_source)) m_source = here;
  if (!exists(m_target)) m_target = here;
  FillFileList(m_source);
}

void CFileTransferDlg::SaveSettings() const {
  for (int t = 0; t < kTypes; ++t) {
    platform::WriteAppProfileInt(kSection, std::string(kListFilters) + kExtensions[t], m_types[t] ? 1 : 0);
  }
  platform::WriteAppProfileInt(kSection, kOption, m_option);
  platform::WriteAppProfileString(kSection, kSourceDir, m_source);
  platform::WriteAppProfileString(kSection, kOutputDir, m_target);
}

// Rebuilds the list from nothing, so every refill drops the user's selection. A location that
// cannot be read leaves it empty.
void CFileTransferDlg::FillFileList(const std::string& location) {
  m_entries.clear();
  std::vector<std::string> names;
  if (m_files && m_files->InstrumentPathExist(location) && location.size() > 3) {
    // The port number is the fourth character: "COM2:" gives 2. The size test above keeps that
    // index inside the string.
    const std::string list = m_files->GetDeviceFileList(location[3] - '0');
    size_t start = 0;
    while (start < list.size()) {
      size_t end = list.find('\n', start);
      if (end == std::string::npos) end = list.size();
      if (end > start) names.push_back(list.substr(start, end - start));
      start = end + 1;
    }
  } else if (!CTollan::IsInstrumentPath(location)) {
    std::error_code ec;
    // An error while opening or stepping ends the loop quietly and keeps the names found so far.
    for (std::filesystem::directory_iterator it(location, ec), end; !ec && it != end; it.increment(ec)) {
      // A separate error code, so that one entry whose kind cannot be read does not end the whole
      // listing; such an entry counts as a file.
      std::error_code kind;
      if (!it->is_directory(kind)) names.push_back(it->path().filename().string());
    }
  }
  for (const std::string& name : names) {
    for (int t = 0; t < kTypes; ++t) {
      if (m_types[t] && EndsWithNoCase(name, kExtensions[t])) {
        m_entries.push_back({name, false});
        break;
      }
    }
  }
  // The list box sorts its entries.
  std::sort(m_entries.begin(), m_entries.end(), [](const Entry& a, const Entry& b) {
    return platform::ToLowerAscii(a.name) < platform::ToLowerAscii(b.name);
  });
}

void CFileTransferDlg::OnSourceChanged(const std::string& source) {
  m_source = source;
  FillFileList(m_source);
}

void CFileTransferDlg::OnTypeChanged(Type type, bool listed) {
  m_types[type] = listed;
  FillFileList(m_source);
}

void CFileTransferDlg::OnSelectAll() {
  for (Entry& e : m_entries) e.selected = true;
}

void CFileTransferDlg::OnUnselectAll() {
  for (Entry& e : m_entries) e.selected = false;
}

void CFileTransferDlg::Select(const std::string& name, bool selected) {
  for (Entry& e : m_entries) {
    if (e.name == name) e.selected = selected;
  }
}

void CFileTransferDlg::OnSwap() {
  std::swap(m_source, m_target);
  FillFileList(m_source);
}

void CFileTransferDlg::OnTransfer() {
  // The pump called between files can let the user press Transfer again; a nested run is refused
  // here.
  if (m_transferring) {
    return;
  }
  SaveSettings();
  TransferSelectedFiles();
  // With source and target the same, renamed copies land in the listed folder, so the list is read
  // again.
  if (m_source == m_target) {
    FillFileList(m_source);
  }
}

void CFileTransferDlg::TransferSelectedFiles() {
  m_transferring = true;
  // The names are taken first: a refill while the transfer runs must not move them.
  const std::vector<Entry> entries = m_entries;
  int remaining = static_cast<int>(std::count_if(entries.begin(), entries.end(), [](const Entry& e) { return e.selected; }));
  // Tests before it decrements, which suits an unsigned index: 3 entries are visited as 2, 1, 0,
  // and an empty list is never entered.
  for (size_t i = entries.size(); i-- > 0;) {
    if (m_pump) m_pump();
    // OnCancel clears the flag from inside the pump, so a stop takes effect between files and
    // never cuts a copy short.
    if (!m_transferring) break;
    if (!entries[i].selected) continue;
    const int result = TransferFile(entries[i].name);
    --remaining;
    if (result == RENAME_CANCELLED && remaining > 1) {
      char text[128];
      std::snprintf(text, sizeof text, kRemaining, remaining);
      if (platform::ShowMessage(text, platform::MessageButtons::YesNo, platform::MessageIcon::Question) !=
          platform::MessageResult::Yes) {
        break;
      }
    } else if (result == COPY_FAILED) {
      if (platform::ShowMessage(kFailed, platform::MessageButtons::YesNo, platform::MessageIcon::Warning) !=
          platform::MessageResult::Yes) {
        break;
      }
    }
  }
  m_transferring = false;
}

// RENAME asks for a name every time, PROMPT only when the destination exists, and OVERWRITE never.
int CFileTransferDlg::TransferFile(const std::string& name) {
  const std::string source = Join(m_source, name);
  std::string destination = Join(m_target, name);
  const bool ask = m_option == RENAME || (m_option == PROMPT && m_files && m_files->DoesFileExist(destination));
  if (ask) {
    std::string initial = destination;
    if (CTollan::IsInstrumentPath(destination)) {
      // On an instrument only the bare name is offered: "COM1:\A.JOB" becomes "A.JOB". A disk
      // destination is offered with its full path.
      initial = destination.substr(destination.find_last_of('\\') + 1);
    }
    std::string chosen;
    const bool ok = m_askName ? m_askName(initial, chosen) : DefaultAskName(initial, chosen);
    if (!ok) return RENAME_CANCELLED;
    // The answer replaces the whole destination, not just the name, so whether it is an instrument
    // is worked out again for the copy below.
    destination = chosen;
  }
  // A copy of a file onto itself would truncate it.
  if (CTollan::IsSameFile(source, destination)) return COPY_FAILED;
  if (!m_files) return COPY_FAILED;
  return m_files->CopyFile(source, destination, CTollan::IsInstrumentPath(destination) ? 1 : 0) ? COPIED : COPY_FAILED;
}

bool CFileTransferDlg::DefaultAskName(const std::string& initial, std::string& chosen) const {
  platform::FileDialogRequest request;
  request.kind = platform::FileDialogKind::Save;
  request.flags = platform::kHideReadOnly | platform::kOverwritePrompt;
  request.filterText = "All Files (*.*)";
  request.filterPattern = "*.*";
  const size_t slash = initial.find_last_of('/');
  // A bare name from an instrument has no slash and leaves the starting folder unset.
  if (slash != std::string::npos) request.initialFolder = initial.substr(0, slash);
  const platform::FileDialogAnswer answer = platform::AskFileName(request);
  if (!answer.chosen) return false;
  chosen = answer.path;
  return true;
}

bool CFileTransferDlg::OnCancel() {
  // The dialog must stay open here, since the copying loop is still running on this object.
  if (m_transferring) {
    m_transferring = false;
    return false;
  }
  return true;
}
