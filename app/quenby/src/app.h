// The application: refuses a second instance and takes over its file, reads the INI file,
// loads the document plug-ins, creates the main frame and the one engine context of the
// run, opens the command line's file, and undoes it all at exit.
#pragma once

#include "docmanager.h"
#include "mainframe.h"
#include "qt_services.h"

#include <platform/library.h>
#include <platform/single_instance.h>
#include <qbsettings/settings.h>
#include <tollan/filemgr.h>

#include <memory>
#include <string>
#include <vector>

struct TransactionContext;
class QSocketNotifier;

class CQuenbyApp {
public:
  static constexpr const char* kTitle = "OV Fenwray";  // string 57344
  static constexpr const char* kIniFile = "OV Fenwray.ini";
  static constexpr const char* kIniMissing = "The Application INI file was not found.";  // 503
  static constexpr const char* kShellExtension = "libemberly.so";  // 502
  // The suite's manual beside the program, which Help Topics opens.
  static constexpr const char* kHelpFile = "README.md";
  static constexpr int kRecentFiles = 4;
  static constexpr int kRecentFirst = 57616;
  static constexpr int kRecentLast = 57631;

  CQuenbyApp();
  ~CQuenbyApp();
  CQuenbyApp(const CQuenbyApp&) = delete;
  CQuenbyApp& operator=(const CQuenbyApp&) = delete;

  // `arguments` without the program name. False: the process ends.
  bool InitInstance(const std::vector<std::string>& arguments);
  // Shuts down; the main frame goes first.
  int ExitInstance();

  // 1 when this process runs on; 0 when it handed its file over (or must end).
  int CheckSingleInstance();
  void LoadPlugins();
  // Mode 0 registers the shell extension of the install directory, 1 unregisters it; any
  // other mode only loads and frees it.
  void RegisterShellExtension(int mode);
  // Every template's filter extension followed by ";".
  std::string GetSupportedExtensions() const;
  // The INI file's value (message 503 and "" when there is no INI file).
  std::string ReadIniString(const char* section, const char* key, const char* def = nullptr);
  bool WriteIniString(const char* section, const char* key, const char* value);
  // Opens recent-file entry id - 57616; always true. A disk file that is gone is told and
  // leaves the list (but for ".aln" and ".tkl" entries, which always stay).
  bool OnOpenRecentFile(int id);
  void AddToRecentFileList(const std::string& path);
  // Help Topics: the manual in the desktop's browser; false (and a message) when it is
  // missing or no browser took it.
  bool OnHelpTopics();
  // The class library's commands: new, open, save, close, exit, about, print setup, help
  // topics, recent files, windows.
  bool OnAppCommand(int id);

  CMainFrame* GetMainFrame() const { return m_frame.get(); }
  CQBDocManager& GetDocManager() { return m_docManager; }
  CTollan& GetFileManager() { return m_fileMgr; }
  CQBSettings& GetSettings() { return m_settings; }
  bool IsFirstInstance() const { return m_firstInstance; }
  bool IsClient() const { return m_client; }
  TransactionContext* GetContext() const { return m_context; }
  const std::vector<platform::Library>& GetPlugins() const { return m_plugins; }
  platform::SingleInstance& GetMarker() { return m_marker; }
  // The hand-over of a second instance: raise the window and open its file.
  void OnHandOver();
  // The session ends (QGuiApplication::commitDataRequest) and the user may be asked: every
  // modified document is asked about as when the program closes. False when the user
  // cancelled, which asks the session to go on.
  bool OnSessionEnd();

private:
  void LoadRecentFiles();
  void SaveRecentFiles();
  void ShowAbout();

  CQBSettings m_settings;
  CTollan m_fileMgr;
  platform::SingleInstance m_marker{kTitle};
  bool m_firstInstance = false;
  std::vector<platform::Library> m_plugins;
  bool m_client = false;
  TransactionContext* m_context = nullptr;
  std::string m_commandFile;
  bool m_showSplash = true;
  quenby::CQtServices m_services;
  CQBDocManager m_docManager;
  std::unique_ptr<CMainFrame> m_frame;
  std::unique_ptr<QSocketNotifier> m_notifier;
  bool m_exited = false;
};
