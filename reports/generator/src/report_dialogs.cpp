// The File Report and Stakeout Report dialogs.
#include <scrivel/report_dialogs.h>

#include <ludden.h>
#include <platform/file_dialogs.h>
#include <platform/files.h>
#include <platform/messages.h>
#include <platform/text.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <initializer_list>
#include <mutex>
#include <string_view>
#include <system_error>

namespace {

std::atomic<FileReportPresenter> g_filePresenter{nullptr};
std::atomic<StakeoutReportPresenter> g_stakePresenter{nullptr};

// The template chosen last with Browse; kept for the rest of the process.
std::mutex g_rememberedMutex;
std::string g_rememberedTemplate;

bool FileExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

// An open-file dialog with the report dialogs' flags; the chosen path, or empty.
std::string AskOpen(const char* filter, const char* title, const std::string& folder = {}) {
  platform::FileDialogRequest request;
  request.kind = platform::FileDialogKind::Open;
  request.title = title;
  platform::SetFileFilter(request, filter);
  request.initialFolder = folder;
  request.flags = platform::kHideReadOnly | platform::kOverwritePrompt;
  const platform::FileDialogAnswer answer = platform::AskFileName(request);
  return answer.chosen ? answer.path : std::string();
}

// The extension of the file name, without the point; empty when it has none.
std::string ExtensionOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  const std::size_t name = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot < name) return {};
  return path.substr(dot + 1);
}

// The install folder, where the shipped templates are; empty when unknown.
std::string InstallFolder() {
  char folder[LUDDEN_MAX_PATH] = {};
  return GetAppInstallDir(LUDDEN_MAX_PATH, folder) ? std::string(folder) : std::string();
}

// A path given for a report: a message naming it unless it is a file whose extension is
// one of `kinds` (lower case).
bool CheckFile(const std::string& path, std::initializer_list<std::string_view> kinds, const char* what) {
  if (!FileExists(path)) {
    std::error_code ec;
    const bool there = std::filesystem::exists(path, ec);
    platform::ShowMessage(path + (there ? " is not a file." : " does not exist."), platform::MessageButtons::Ok,
                          platform::MessageIcon::Warning);
    return false;
  }
  const std::string kind = platform::ToLowerAscii(ExtensionOf(path));
  if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) {
    platform::ShowMessage(path + " is not " + what + ".", platform::MessageButtons::Ok,
                          platform::MessageIcon::Warning);
    return false;
  }
  return true;
}

}  // namespace

CFileReportDlg::CFileReportDlg() {
  const std::lock_guard lock(g_rememberedMutex);
  if (g_rememberedTemplate.empty() || !FileExists(g_rememberedTemplate)) g_rememberedTemplate.clear();
  m_template = g_rememberedTemplate;
}

int CFileReportDlg::DoModal() {
  const FileReportPresenter presenter = g_filePresenter.load();
  return presenter ? presenter(*this) : QB_IDCANCEL;
}

bool CFileReportDlg::OnBrowseSource() {
  const std::string path = AskOpen(kSourceFilter, kSourceTitle);
  if (path.empty()) return false;
  m_extension = ExtensionOf(path);
  m_source = path;
  return true;
}

bool CFileReportDlg::OnBrowseTemplate() {
  // Where the template of the field is, else where the shipped ones are.
  std::error_code ec;
  std::string folder = m_template.empty() ? std::string() : platform::FolderOf(m_template);
  if (folder.empty() || !std::filesystem::is_directory(folder, ec)) folder = InstallFolder();
  const std::string path = AskOpen(kTemplateFilter, kTemplateTitle, folder);
  if (path.empty()) return false;
  m_template = path;
  const std::lock_guard lock(g_rememberedMutex);
  g_rememberedTemplate = path;
  return true;
}

bool CFileReportDlg::OnOK() {
  if (m_source.empty() || m_template.empty()) return false;
  // The source's type is its name's, typed or browsed.
  if (!CheckFile(m_source, {"raw", "are", "xyz"}, "a RAW, area or XYZ file")) return false;
  if (!CheckFile(m_template, {"qbr"}, "a report template (.qbr)")) return false;
  m_extension = ExtensionOf(m_source);
  const std::lock_guard lock(g_rememberedMutex);
  g_rememberedTemplate = m_template;
  return true;
}

std::string CFileReportDlg::GetRememberedTemplate() {
  const std::lock_guard lock(g_rememberedMutex);
  return g_rememberedTemplate;
}

void CFileReportDlg::SetPresenter(FileReportPresenter presenter) { g_filePresenter = presenter; }

int CStakeoutReportDlg::DoModal() {
  const StakeoutReportPresenter presenter = g_stakePresenter.load();
  return presenter ? presenter(*this) : QB_IDCANCEL;
}

bool CStakeoutReportDlg::OnBrowseArea() {
  const std::string path = AskOpen(kAreaFilter, kAreaTitle);
  if (path.empty()) return false;
  m_area = path;
  return true;
}

bool CStakeoutReportDlg::OnBrowseJob() {
  const std::string path = AskOpen(kJobFilter, kJobTitle);
  if (path.empty()) return false;
  m_job = path;
  return true;
}

bool CStakeoutReportDlg::OnOK() {
  if (m_area.empty() || m_job.empty()) return false;
  if (!CheckFile(m_area, {"are"}, "an area file (.are)")) return false;
  if (!CheckFile(m_job, {"job"}, "a JOB file (.job)")) return false;
  char folder[LUDDEN_MAX_PATH] = {};
  if (!GetAppInstallDir(LUDDEN_MAX_PATH, folder) || !*folder) return false;
  m_template = std::string(folder) + kTemplateName;
  return true;
}

void CStakeoutReportDlg::SetPresenter(StakeoutReportPresenter presenter) { g_stakePresenter = presenter; }
