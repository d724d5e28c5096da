// The File Report and Stakeout Report dialogs.
#include <scrivel/report_dialogs.h>

#include <ludden.h>
#include <platform/file_dialogs.h>

#include <atomic>
#include <filesystem>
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

// A filter "text|pattern|text|pattern||" as the request takes it: the texts and the
// patterns, each list "|"-separated and paired by position.
void SetFilter(platform::FileDialogRequest& request, std::string_view filter) {
  bool text = true;
  while (!filter.empty()) {
    const std::size_t bar = filter.find('|');
    const std::string_view part = filter.substr(0, bar);
    if (part.empty()) break;
    std::string& list = text ? request.filterText : request.filterPattern;
    if (!list.empty()) list += '|';
    list += part;
    text = !text;
    if (bar == std::string_view::npos) break;
    filter.remove_prefix(bar + 1);
  }
}

// An open-file dialog with the report dialogs' flags; the chosen path, or empty.
std::string AskOpen(const char* filter, const char* title) {
  platform::FileDialogRequest request;
  request.kind = platform::FileDialogKind::Open;
  request.title = title;
  SetFilter(request, filter);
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
  const std::string path = AskOpen(kTemplateFilter, kTemplateTitle);
  if (path.empty()) return false;
  m_template = path;
  const std::lock_guard lock(g_rememberedMutex);
  g_rememberedTemplate = path;
  return true;
}

bool CFileReportDlg::OnOK() const { return !m_source.empty() && !m_template.empty(); }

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
  char folder[LUDDEN_MAX_PATH] = {};
  if (!GetAppInstallDir(LUDDEN_MAX_PATH, folder) || !*folder) return false;
  m_template = std::string(folder) + kTemplateName;
  return true;
}

void CStakeoutReportDlg::SetPresenter(StakeoutReportPresenter presenter) { g_stakePresenter = presenter; }
