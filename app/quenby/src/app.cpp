/*
 * Drives one run of the program from start-up to exit. InitInstance settles whether this process
 * runs on, reads the INI file, loads the plug-ins, builds the frame and opens the command line's
 * file. After that, frame commands arrive through OnAppCommand and files from later processes
 * through OnHandOver, and both open files through the document manager. The template list is
 * shared state: plug-ins register in it, and the recent files are reached through it. ExitInstance
 * takes everything down in an order that keeps plug-in code loaded until the windows and templates
 * are gone.
 */
#include "app.h"
#include "report_output.h"

#include "busy.h"
#include "splash.h"

#include <corvex.h>
#include <emberly.h>
#include <ludden.h>
#include <maundy_ui/vel_settings_view.h>
#include <platform/messages.h>
#include <platform/profile.h>
#include <platform/registry.h>
#include <quillary.h>
#include <quillary/printsetup.h>
#include <quillary/view.h>
#include <scrivel_ui/report_dialog_views.h>
#include <tollan/tree_ctrl.h>

#include <QDesktopServices>
#include <QMdiArea>
#include <QGuiApplication>
#include <QMessageBox>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include <pwd.h>
#include <unistd.h>

namespace {

constexpr const char* kSystem = "System";
constexpr const char* kRecentSection = "Recent File List";

// Gives the whole text when it is shorter than count; ("plan.aln", 3) gives "ALN". The cast to
// unsigned char is needed because toupper is undefined for negative char values.
std::string EndingUpper(const std::string& text, size_t count) {
  std::string end = text.size() >= count ? text.substr(text.size() - count) : text;
  for (char& c : end) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return end;
}

// A name for an engine item: the call's answer when it fits 32 characters, else "System".
std::string ItemName(const char* name) {
  // The closing zero counts toward the 32, so 31 characters is the longest name kept.
  if (!name || !*name || std::char_traits<char>::length(name) >= 32) {
    return "System";
  }
  return name;
}

// getpwuid gives null when the user has no account entry; ItemName then falls back to "System".
std::string UserName() {
  const passwd* entry = ::getpwuid(::getuid());
  return ItemName(entry ? entry->pw_name : nullptr);
}

std::string ComputerName() {
  char host[64] = {};
  // The last byte of the zeroed buffer is held back, so a host name that had to be cut still ends
  // in a zero.
  if (::gethostname(host, sizeof host - 1) != 0) {
    return "System";
  }
  return ItemName(host);
}

} // namespace

CQuenbyApp::CQuenbyApp() = default;

// The destructor may follow an explicit ExitInstance call; m_exited makes the second run do
// nothing.
CQuenbyApp::~CQuenbyApp() { ExitInstance(); }

std::string CQuenbyApp::ReadIniString(const char* section, const char* key, const char* def) {
  char ini[LUDDEN_MAX_PATH] = {};
  // The path is looked up on every call, so without an INI file each read shows the message again.
  if (GetAppIniFile(kIniFile, kTitle, sizeof ini, ini) <= 0) {
    platform::ShowMessage(kIniMissing, platform::MessageButtons::Ok, platform::MessageIcon::Warning);
    return {};
  }
  char buffer[260] = {};
  platform::GetPrivateProfileString(section, key, def ? def : "", buffer, sizeof buffer, ini);
  return buffer;
}

bool CQuenbyApp::WriteIniString(const char* section, const char* key, const char* value) {
  char ini[LUDDEN_MAX_PATH] = {};
  if (GetAppIniFile(kIniFile, kTitle, sizeof ini, ini) <= 0) {
    platform::ShowMessage(kIniMissing, platform::MessageButtons::Ok, platform::MessageIcon::Warning);
    return false;
  }
  return platform::WritePrivateProfileString(section, key, value, ini);
}

// InitInstance calls this before it reads the INI file or registers anything, so a second process
// leaves that shared state alone.
int CQuenbyApp::CheckSingleInstance() {
  // The marker is the display this program's windows go to.
  m_marker.SetWindowSystem(QGuiApplication::platformName().toStdString());
  m_firstInstance = m_marker.Acquire();
  if (m_firstInstance) {
    return 1;
  }
  // The first instance has its own current folder: the name goes over whole.
  m_client = m_marker.HandOver(m_commandFile);
  return 0;
}

void CQuenbyApp::OnHandOver() {
  if (CQBApplication* app = CQBApplication::Instance(); app && app->Busy().IsBusy()) {
    // Nothing starts in the middle of a long task: the file waits.
    m_notifier->setEnabled(false);
    QTimer::singleShot(250, m_frame.get(), [this] {
      if (m_notifier) {
        m_notifier->setEnabled(true);
      }
    });
    return;
  }
  const std::optional<std::string> file = m_marker.Receive();
  if (!file || !m_frame) {
    return;
  }
  if (m_frame->isMinimized()) {
    m_frame->showNormal();
  }
  m_frame->raise();
  m_frame->activateWindow();
  // An empty name comes from a process started without a file: the window is only raised.
  if (!file->empty()) {
    m_docManager.OpenDocumentFile(*file);
  }
}

bool CQuenbyApp::OnSessionEnd() { return !m_frame || m_frame->SaveAllModified(); }

void CQuenbyApp::RegisterShellExtension(int mode) {
  char folder[LUDDEN_MAX_PATH] = {};
  if (GetAppInstallDir(sizeof folder, folder) <= 0) {
    return;
  }
  // Folder and file name are joined without a separator, so the folder has to end in one.
  platform::Library library = platform::Library::Open(std::string(folder) + kShellExtension);
  if (!library.IsOpen()) {
    return;
  }
  const char* entry = mode == 0 ? "DllRegisterServer" : mode == 1 ? "DllUnregisterServer" : nullptr;
  // A mode without an entry name, or a library without that export, leaves the pointer null and
  // nothing is called. The call's result is not looked at.
  if (auto call = entry ? library.Function<EmberlyServerProc>(entry) : nullptr) {
    call();
  }
}

void CQuenbyApp::LoadPlugins() {
  char folder[LUDDEN_MAX_PATH] = {};
  if (GetAppInstallDir(sizeof folder, folder) <= 0) {
    return;
  }
  // "Filetypes" is a comma-separated list of INI section names, and the "DLL" key of each section
  // names the library to load from the install folder.
  const std::string types = ReadIniString(kSystem, "Filetypes");
  if (types.empty()) {
    return;
  }
  std::string failures;
  // The added comma closes the last name, so the loop needs no special case: "A,B" becomes "A,B,"
  // and yields "A" and "B".
  const std::string list = types + ",";
  size_t start = 0;
  for (size_t comma; (comma = list.find(',', start)) != std::string::npos; start = comma + 1) {
    const std::string section = list.substr(start, comma - start);
    const std::string dll = ReadIniString(section.c_str(), "DLL");
    if (dll.empty()) {
      continue;
    }
    const std::string path = std::string(folder) + dll;
    platform::Library library = platform::Library::Open(path);
    if (!library.IsOpen()) {
      failures += path + "\n";
      continue;
    }
    auto reg = library.Function<QBRegisterDocumentTemplateProc>(QB_REGISTER_TEMPLATE_EXPORT);
    // The library moves into m_plugins before its function runs, because closing it would unload
    // the code behind the templates it registers. A library without the export stays loaded too.
    m_plugins.push_back(std::move(library));
    if (reg) {
      reg();
    }
  }
  if (!failures.empty()) {
    platform::ShowMessage("The following modules could not be loaded:\n\n" + failures, platform::MessageButtons::Ok,
                          platform::MessageIcon::Warning);
  }
}

std::string CQuenbyApp::GetSupportedExtensions() const {
  std::string out;
  for (const auto& t : CQBTemplateList::Instance().GetTemplates()) {
    // A report is saved as a text, never opened as one.
    if (quenby::IsReportTemplate(t.get())) {
      continue;
    }
    std::string extension;
    t->GetDocString(extension, QB_DOC_FILTER_EXT);
    // A template without an extension adds nothing; one with ".raw;*.job" adds ".raw;*.job;".
    if (!extension.empty()) {
      out += extension + ";";
    }
  }
  return out;
}

void CQuenbyApp::LoadRecentFiles() {
  CQBRecentFileList& recent = CQBTemplateList::Instance().GetRecentFileList();
  recent.Clear();
  // Add puts its entry on top, so the list is read from the oldest, File4, to the newest; File1 is
  // added last and ends up first.
  for (int i = kRecentFiles; i >= 1; --i) {
    const std::string path = platform::GetAppProfileString(kRecentSection, "File" + std::to_string(i));
    if (!path.empty()) {
      recent.Add(path);
    }
  }
}

void CQuenbyApp::SaveRecentFiles() {
  const auto& files = CQBTemplateList::Instance().GetRecentFileList().GetFiles();
  // All four entries are written, blank past the end of the list, so that an old path does not
  // come back at the next start. Loading skips the blanks.
  for (int i = 1; i <= kRecentFiles; ++i) {
    const size_t index = static_cast<size_t>(i - 1);
    platform::WriteAppProfileString(kRecentSection, "File" + std::to_string(i),
                                    index < files.size() ? files[index] : std::string());
  }
}

void CQuenbyApp::AddToRecentFileList(const std::string& path) {
  CQBTemplateList::Instance().GetRecentFileList().Add(path);
}

bool CQuenbyApp::OnOpenRecentFile(int id) {
  CQBRecentFileList& recent = CQBTemplateList::Instance().GetRecentFileList();
  // 57618 gives index 2. An id below kRecentFirst wraps to a huge index, but the range test turns
  // it away before the list is read.
  const size_t index = static_cast<size_t>(id - kRecentFirst);
  if (id < kRecentFirst || id > kRecentLast || index >= recent.GetFiles().size()) {
    return true;
  }
  // A copy, not a reference: opening the file may reorder the list, and the path is still needed
  // afterwards.
  const std::string path = recent.GetFiles()[index];
  const std::string end = EndingUpper(path, 3);
  const bool keep = end == "ALN" || end == "TKL";
  std::error_code ec;
  // An instrument path names no file on disk, so the existence test is passed over for it.
  if (!keep && !CTollan::IsInstrumentPath(path) && !std::filesystem::exists(path, ec)) {
    // Gone since it was listed: no template is asked about it.
    platform::ShowMessage(path + " does not exist", platform::MessageButtons::Ok, platform::MessageIcon::Warning);
    recent.Remove(index);
    return true;
  }
  if (!m_docManager.OpenDocumentFile(path) && !keep) {
    // The list may have changed meanwhile: the entry goes by its name.
    const auto& files = recent.GetFiles();
    const auto it = std::find(files.begin(), files.end(), path);
    if (it != files.end()) {
      recent.Remove(static_cast<size_t>(it - files.begin()));
    }
  }
  return true;
}

bool CQuenbyApp::OnHelpTopics() {
  char folder[LUDDEN_MAX_PATH] = {};
  // Without an install folder the bare file name is used, which is looked up in the current
  // folder.
  const std::string path = GetAppInstallDir(sizeof folder, folder) > 0 ? std::string(folder) + kHelpFile : kHelpFile;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    platform::ShowMessage("The help file " + path + " was not found.", platform::MessageButtons::Ok,
                          platform::MessageIcon::Warning);
    return false;
  }
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromLocal8Bit(path.c_str())))) {
    // Nothing here shows a page: the user can open the file by its name.
    platform::ShowMessage("Failed to launch help.\nThe help is the file " + path + ".",
                          platform::MessageButtons::Ok, platform::MessageIcon::Warning);
    return false;
  }
  return true;
}

void CQuenbyApp::ShowAbout() {
  QMessageBox about(m_frame.get());
  about.setWindowTitle(QStringLiteral("About OV Fenwray"));
  about.setIconPixmap(CSplashWnd::Picture().scaledToWidth(96));
  about.setText(QStringLiteral("OV Fenwray Version 2.02"));
  about.setStandardButtons(QMessageBox::Ok);
  about.exec();
}

// The frame calls this through its fallback. True means the id was recognised, not that the
// command succeeded; recent-file ids without an entry count as handled as well.
bool CQuenbyApp::OnAppCommand(int id) {
  if (id >= kRecentFirst && id <= kRecentLast) {
    return OnOpenRecentFile(id);
  }
  CQBMDIChildWnd* child = m_frame ? m_frame->MDIGetActive() : nullptr;
  // Stays null when no child window is active; DoSave accepts that and returns false.
  CQBDocument* document = child ? child->GetActiveDocument() : nullptr;
  switch (id) {
  case 57600: m_docManager.OnFileNew(); return true;
  case 57601: m_docManager.OnFileOpen(); return true;
  case 57602:
    if (child) child->close();
    return true;
  case 57603: m_docManager.DoSave(document, false); return true;
  case 57604: m_docManager.DoSave(document, true); return true;
  case 57665:
    if (m_frame) m_frame->close();
    return true;
  case 57664: ShowAbout(); return true;
  case 57606: CQBPrintSetup::RunPageSetup(m_frame.get()); return true;
  case 57667: OnHelpTopics(); return true;
  case 57650:
    if (m_frame) m_frame->GetMdiArea()->cascadeSubWindows();
    return true;
  case 57651:
    if (m_frame) m_frame->GetMdiArea()->tileSubWindows();
    return true;
  case QB_ID_WINDOW_ARRANGE:
    if (m_frame) m_frame->ArrangeIcons();
    return true;
  default: return false;
  }
}

bool CQuenbyApp::InitInstance(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    // The first argument that is not empty becomes the file to open; later ones are ignored.
    if (!argument.empty() && m_commandFile.empty()) {
      // Made whole before the working directory of the INI file changes the current folder.
      m_commandFile = CQBDocManager::WholeDiskName(argument);
    }
  }
  if (!CheckSingleInstance()) {
    return false;
  }
  const std::string working = ReadIniString(kSystem, "WorkingDirectory");
  if (!working.empty() && ::chdir(working.c_str()) != 0) {
    // A folder that is gone leaves the current one.
  }
  CSplashWnd::SetEnabled(m_showSplash);
  LoadRecentFiles();
  RegisterShellExtension(0);
  InstallVelSettingsView();
  InstallReportDialogViews();
  // The plug-ins must register their templates before the supported extensions are gathered from
  // the template list below.
  LoadPlugins();
  // The tree also lists what the conversion wizard writes and no editor opens: results
  // (the file report's source), fieldbooks, drawings and design projects.
  m_fileMgr.SetSupportDocExt(GetSupportedExtensions() + ".xyz;.fbk;.dxf;.pro;");
  // The reports' own document type, after the extensions: it reads no file.
  quenby::RegisterReportTemplate();
  m_settings.LoadSettings();

  m_frame = std::make_unique<CMainFrame>();
  m_frame->SetFallback([this](int id) { return OnAppCommand(id); });
  // The document manager and the services are told of the frame, which this object owns;
  // ExitInstance sets both back to null before it deletes the frame.
  m_docManager.SetFrame(m_frame.get());
  m_services.SetFrame(m_frame.get());
  // A new document asked about on closing is saved through Save As.
  CQBDocument::SetSaveAsHandler([this](CQBDocument& document) { return m_docManager.DoSave(&document, true); });
  // On failure the frame stays in place and is taken down by ExitInstance.
  if (!m_frame->Create()) {
    return false;
  }
  if (CQBTreeCtrl* tree = m_frame->GetTree()) {
    tree->GetModel().SetOpenDocumentHook([this](const std::string& path) { m_docManager.OpenDocumentFile(path); });
  }
  // Closing the frame asks about the modified documents; the end of the session does too.
  QObject::connect(qApp, &QGuiApplication::commitDataRequest, m_frame.get(), [this](QSessionManager& manager) {
    if (manager.allowsInteraction()) {
      const bool end = OnSessionEnd();
      // release gives back the permission to interact once the questions are answered; cancel then
      // asks the session manager to call off the logout.
      manager.release();
      if (!end) {
        manager.cancel();
      }
    }
  });
  // A negative descriptor means there is nothing to listen on, so no notifier is made.
  if (m_marker.ListenDescriptor() >= 0) {
    m_notifier = std::make_unique<QSocketNotifier>(m_marker.ListenDescriptor(), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_frame.get(), [this] { OnHandOver(); });
  }

  TransactionContext* context = nullptr;
  if (DN_ContextCreate(&context) == 0 && context) {
    m_context = context;
    TransactionContext* previous = nullptr;
    DN_SetTransactionContext(context, &previous);
    int32_t done = 0;
    const std::string user = UserName();
    const std::string host = ComputerName();
    // The lengths include the closing zero: a user "ann" is passed with 4, and the literal
    // "System" below with 7.
    DN_ContextPutItem(context, 0, static_cast<int32_t>(user.size() + 1), user.c_str(), &done);
    DN_ContextPutItem(context, 2, static_cast<int32_t>(host.size() + 1), host.c_str(), &done);
    DN_ContextPutItem(context, 1, 7, "System", &done);
  }

  // This happens before the frame is shown, so a file that cannot be opened ends the run without a
  // main window. Names ending in ".aln" or ".tkl" are excepted and the program starts anyway.
  if (!m_commandFile.empty() && !m_docManager.OpenDocumentFile(m_commandFile)) {
    const std::string end = EndingUpper(m_commandFile, 4);
    if (end != ".ALN" && end != ".TKL") {
      return false;
    }
  }
  m_frame->show();
  return true;
}

int CQuenbyApp::ExitInstance() {
  if (m_exited) {
    return 0;
  }
  // Set before the teardown, so a call that comes in while the windows close returns at once.
  m_exited = true;
  // The windows go first: the views are the plug-ins' code.
  m_notifier.reset();
  if (m_frame) {
    m_frame->SavePlacement();
    m_frame->GetMdiArea()->closeAllSubWindows();
    // Cleared only after the sub-windows are closed, since a new document may still need Save As
    // while closing. It has to go before the frame, which the handler's dialogs use as their
    // parent.
    CQBDocument::SetSaveAsHandler(nullptr);
    m_services.SetFrame(nullptr);
    m_docManager.SetFrame(nullptr);
    m_frame.reset();
  }
  if (m_context) {
    DN_ContextDestroy(m_context);
    m_context = nullptr;
  }
  // A second process ends before it loads the list, so saving from there would blank the first
  // one's entries.
  if (m_firstInstance) {
    SaveRecentFiles();
  }
  // Templates from plug-ins run plug-in code when destroyed, so they must go before the libraries
  // are closed.
  CQBTemplateList::Instance().RemoveAll();
  for (platform::Library& plugin : m_plugins) {
    plugin.Close();
  }
  m_plugins.clear();
  if (m_firstInstance) {
    RegisterShellExtension(1);
    std::error_code ec;
    // InitInstance changes back to this folder at the next start. If it cannot be determined, the
    // old INI value stays.
    const std::string current = std::filesystem::current_path(ec).string();
    if (!ec) {
      WriteIniString(kSystem, "WorkingDirectory", current.c_str());
    }
  }
  // The marker is held until the settings are written, so no new process becomes the first
  // instance halfway through.
  m_marker.Release();
  return 0;
}
