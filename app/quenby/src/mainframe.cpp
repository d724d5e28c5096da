/*
 * Runs the main window: it registers the menu, toolbar and shortcuts, builds the docked file tree,
 * keeps the window's placement and carries out the frame's commands. A command goes first to the
 * active view, then past GetFrameCommandState, which stops disabled ones, then to the switch in
 * OnCommand and last to the fallback. The file commands act on the shared CTollan object and do
 * nothing while it is null. A timer refreshes the command states and collects ended tools. Create
 * must have succeeded before commands arrive, since some use the dock and toolbar unchecked.
 */
#include "mainframe.h"

#include "qt_services.h"
#include "report_driver.h"
#include "report_output.h"
#include "splash.h"
#include "transfer_view.h"

#include <ludden.h>
#include <platform/messages.h>
#include <platform/registry.h>
#include <qbsettings/settings.h>
#include <quillary/dialogs.h>
#include <quillary/view.h>
#include <tollan/filemgr.h>
#include <tollan/tree_ctrl.h>

#include <QApplication>
#include <QScreen>
#include <QDockWidget>
#include <QMdiSubWindow>
#include <QLabel>
#include <QStatusBar>
#include <QToolBar>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

// POSIX leaves this declaration to the program; RunTool passes it on so that a tool inherits the
// environment.
extern char** environ;

namespace {

constexpr const char* kFilterSection = "ViewFileFilter";  // 504
constexpr const char* kInstrFiles = "InstrFiles";         // 505
constexpr const char* kDiskFiles = "DiskFiles";           // 506
constexpr const char* kPlacementSection = "Settings";
constexpr const char* kPlacement = "WindowPlacement";

// Read at each use and not kept, so a manager that is set or cleared later is noticed.
CTollan* Files() { return CTollan::m_fileMgr; }

} // namespace

// Has to run before LoadFrame, which asks for the resources by the same id.
void CMainFrame::RegisterResources() {
  QBResourceSet set;
  QBMenuEntry file{
      0,
      "&File",
      {{57600, "&New\tCtrl+N"}, {57601, "&Open...\tCtrl+O"}, {ID_FILE_DELETE, "&Delete"}, {}}};
  // The instrument items belong between Delete and Print Setup, so the File menu is put together
  // in steps before it moves into the set.
  for (QBMenuEntry &item : QBInstrumentFileItems())
    file.items.push_back(std::move(item));
  file.items.insert(file.items.end(),
                    {{57606, "P&rint Setup..."}, {}, {57616, "Recent File"}, {}, {57665, "E&xit"}});
  set.menu = {
      std::move(file),
      {0,
       "&Edit",
       {{ID_FILE_CUT, "Cu&t\tCtrl+X"},
        {ID_FILE_COPY, "&Copy\tCtrl+C"},
        {ID_FILE_PASTE, "&Paste\tCtrl+V"}}},
      {0,
       "&View",
       {{ID_VIEW_FILE_SYSTEM, "&File System"},
        {kToolbarId, "&Toolbar"},
        {kStatusBarId, "&Status Bar"},
        {},
        {ID_VIEW_SUPPORTED_FILES, "OV Fenwray &Files"},
        {0,
         "&Instrument",
         {{ID_VIEW_INSTRUMENT_JOB, "&JOB"},
          {ID_VIEW_INSTRUMENT_ARE, "&ARE"},
          {ID_VIEW_INSTRUMENT_UDS, "&UDS"},
          {ID_VIEW_INSTRUMENT_PCO, "&PCO"}}}}},
      QBDocumentReportsMenu(),
      {0, "&Help", {{57667, "&Help Topics"}, {}, {57664, "&About OV Fenwray..."}}},
  };
  set.toolbar = {{ID_VIEW_FILE_SYSTEM, "View File System"},
                 {0, ""},
                 {57600, "New"},
                 {57601, "Open"},
                 {57603, "Save"},
                 {57607, "Print"},
                 {0, ""},
                 {ID_FILE_CUT, "Cut"},
                 {ID_FILE_COPY, "Copy"},
                 {ID_FILE_PASTE, "Paste"},
                 {0, ""},
                 {ID_OPEN_INSTRUMENT, "Open Instrument"},
                 {ID_CLOSE_INSTRUMENT, "Close Instrument"},
                 {0, ""},
                 {kContextHelpId, "Help"}};
  set.accelerators = {{57600, "Ctrl+N"},      {57601, "Ctrl+O"},      {ID_FILE_CUT, "Ctrl+X"},
                      {ID_FILE_COPY, "Ctrl+C"}, {ID_FILE_PASTE, "Ctrl+V"}, {ID_INSERT_LABEL, "Ctrl+L"}};
  CQBResources::Register(kResourceId, std::move(set));
}

CMainFrame::CMainFrame() { setObjectName(QStringLiteral("CMainFrame")); }

// Qt deletes the child widgets in the base class's destructor, after this body, and a dock hidden
// at that point could still emit visibilityChanged.
CMainFrame::~CMainFrame() {
  // The children's signals must not reach a frame that is half gone.
  if (m_dock) {
    disconnect(m_dock, nullptr, this, nullptr);
  }
  if (m_tree) {
    disconnect(m_tree, nullptr, this, nullptr);
  }
  // Collects only the tools that have already ended; running ones carry on without the program.
  ReapTools();
}

bool CMainFrame::Create() {
  RegisterResources();
  setAcceptDrops(true);
  setWindowTitle(QStringLiteral("OV Fenwray"));
  if (!LoadFrame(kResourceId)) {
    return false;
  }
  RestorePlacement();
  // The tree's filters come first, so that it fills with them.
  if (CTollan* files = Files()) {
    // The default 15 is 1 + 2 + 4 + 8, so all four instrument file types show until the user turns
    // one off.
    files->SetInstrumentFileFilter(platform::GetAppProfileInt(kFilterSection, kInstrFiles, 15));
    files->CheckFileExtension(platform::GetAppProfileInt(kFilterSection, kDiskFiles, 1), 0);
  }
  m_dock = new QDockWidget(QStringLiteral("File System"), this);
  m_dock->setObjectName(QString::number(kFileSystemId));
  m_dock->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
  m_tree = new CQBTreeCtrl(m_dock);
  m_dock->setWidget(m_tree);
  m_dock->resize(200, 100);
  addDockWidget(Qt::LeftDockWidgetArea, m_dock);
  m_dock->show();
  // The dock can also be closed by its own button, so the menu's check mark follows the signal and
  // not just the command.
  connect(m_dock, &QDockWidget::visibilityChanged, this, [this] { UpdateCommandStates(); });
  connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] { UpdateCommandStates(); });

  CSplashWnd::ShowOver(this);

  m_label = new CLabelInsertDlg(this);
  m_label->hide();

  // The state of the buttons follows the selection, the clipboard and the instruments.
  auto* idle = new QTimer(this);
  connect(idle, &QTimer::timeout, this, [this] {
    UpdateCommandStates();
    ReapTools();
  });
  // Twice a second, so a change that sends the frame no signal still shows up within about half a
  // second.
  idle->start(500);
  UpdateCommandStates();
  return true;
}

// Nine tenths of the screen, centred: 1920 x 1080 at 0,0 gives 1728 x 972 at 96,54.
QRect CMainFrame::DefaultPlacement(const QRect& screen) {
  const QSize size = screen.size() * 9 / 10;
  return {screen.left() + (screen.width() - size.width()) / 2, screen.top() + (screen.height() - size.height()) / 2,
          size.width(), size.height()};
}

QRect CMainFrame::FitPlacement(const QRect& saved, const QRect& screen) {
  // Smaller than this is no placement anyone chose.
  if (saved.width() < 200 || saved.height() < 150) {
    return DefaultPlacement(screen);
  }
  // The size is cut to the screen first, so the upper bounds below cannot fall under the lower
  // ones, as std::clamp requires. On a 1920 x 1080 screen at 0,0, a saved 800 x 600 window at
  // 1800,100 moves to 1120,100.
  const int width = std::min(saved.width(), screen.width());
  const int height = std::min(saved.height(), screen.height());
  const int left = std::clamp(saved.left(), screen.left(), screen.left() + screen.width() - width);
  const int top = std::clamp(saved.top(), screen.top(), screen.top() + screen.height() - height);
  return {left, top, width, height};
}

void CMainFrame::RestorePlacement() {
  const std::string text = platform::GetAppProfileString(kPlacementSection, kPlacement);
  int left = 0, top = 0, width = 0, height = 0, maximised = 0;
  // All five numbers must be there; a shorter or damaged text counts as no saved placement.
  const bool read = std::sscanf(text.c_str(), "%d %d %d %d %d", &left, &top, &width, &height, &maximised) == 5;
  const QRect saved = read ? QRect(left, top, width, height) : QRect();
  // Null when the saved centre lies on no present screen, for example after a monitor was removed.
  // The primary screen then takes over, and FitPlacement moves the window onto it.
  QScreen* screen = read ? QGuiApplication::screenAt(saved.center()) : nullptr;
  if (!screen) {
    screen = QGuiApplication::primaryScreen();
  }
  const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  setGeometry(read ? FitPlacement(saved, area) : DefaultPlacement(area));
  // Comes after setGeometry, so the saved rectangle is the one the window returns to when it is no
  // longer maximised.
  if (read && maximised) {
    setWindowState(windowState() | Qt::WindowMaximized);
  }
}

void CMainFrame::SavePlacement() const {
  // A frame that was never shown must not overwrite the placement of an earlier run.
  if (!m_shown) {
    return;
  }
  const bool maximised = isMaximized();
  // While maximised, geometry() is the full-screen rectangle; normalGeometry() keeps the size to
  // return to.
  const QRect r = maximised ? normalGeometry() : geometry();
  // Five numbers in the order RestorePlacement reads them, such as "96 54 1728 972 0".
  const std::string text = std::to_string(r.left()) + " " + std::to_string(r.top()) + " " + std::to_string(r.width()) +
                           " " + std::to_string(r.height()) + " " + (maximised ? "1" : "0");
  platform::WriteAppProfileString(kPlacementSection, kPlacement, text);
}

void CMainFrame::showEvent(QShowEvent* event) {
  m_shown = true;
  CQBMDIFrameWnd::showEvent(event);
}

// `checked` is written only for the commands that toggle something, so the caller sets its
// starting value. NotHandled means that the frame has no opinion, not that the command is off.
QBCommandState CMainFrame::GetFrameCommandState(int id, bool& checked) const {
  const auto state = [](bool on) { return on ? QBCommandState::Enabled : QBCommandState::Disabled; };
  CTollan* files = Files();
  const bool treeShown = m_dock && m_dock->isVisible();
  switch (id) {
  case ID_FILE_DELETE:
  case ID_FILE_COPY:
  // A hidden tree disables these, so a shortcut cannot delete or cut a file whose selection is out
  // of sight.
  case ID_FILE_CUT: return state(treeShown && files && files->IsFileSelected() == 1);
  case ID_FILE_PASTE: return state(treeShown && files && files->CanPaste() == 1);
  case ID_VIEW_FILE_SYSTEM: checked = treeShown; return QBCommandState::Enabled;
  case kToolbarId:
    // isHidden() tells only whether the bar itself was hidden, so it still counts as on while the
    // frame is not visible.
    checked = GetToolBar() && !GetToolBar()->isHidden();
    return QBCommandState::Enabled;
  case kStatusBarId:
    checked = !statusBar()->isHidden();
    return QBCommandState::Enabled;
  case ID_VIEW_SUPPORTED_FILES: checked = files && files->IsCheckFileExtension() == 1; return QBCommandState::Enabled;
  case ID_VIEW_INSTRUMENT_JOB:
  case ID_VIEW_INSTRUMENT_ARE:
  case ID_VIEW_INSTRUMENT_UDS:
  case ID_VIEW_INSTRUMENT_PCO:
    // The four ids must be consecutive in this order: JOB is bit 1, ARE 2, UDS 4 and PCO 8.
    // OnCommand relies on the same order.
    checked = files && (files->GetInstrumentFileFilter() & (1 << (id - ID_VIEW_INSTRUMENT_JOB))) != 0;
    return QBCommandState::Enabled;
  // Off while the label window counts as shown; OnInsertLabel sets that mark.
  case ID_INSERT_LABEL: return state(m_label && m_label->GetModel().shown == 0);
  case ID_FILE_REPORT:
  case ID_STAKEOUT_REPORT:
  case ID_UPLOAD_DOWNLOAD: return QBCommandState::Enabled;
  case 57603: {
    // Save on the main frame's toolbar: only while a document window is active.
    const CQBMDIChildWnd* child = MDIGetActive();
    return state(child && child->GetActiveDocument());
  }
  case kContextHelpId: return QBCommandState::Disabled;  // there is no context help
  case 57607:
  case 57608:
  case 57609: return QBCommandState::Disabled;  // printing is the grid view's
  default: return QBCommandState::NotHandled;
  }
}

// True means the command is finished with, which includes a disabled one. False comes only after
// commandUnhandled was emitted.
bool CMainFrame::OnCommand(int id) {
  if (CQBView* view = GetActiveView(); view && view->OnCommand(id)) {
    return true;
  }
  bool checked = false;
  // Only Disabled stops here. NotHandled goes on to the switch, which is how the open and close
  // instrument commands get through.
  if (GetFrameCommandState(id, checked) == QBCommandState::Disabled) {
    return true;
  }
  CTollan* files = Files();
  switch (id) {
  case ID_OPEN_INSTRUMENT: OnOpenInstrument(); return true;
  case ID_CLOSE_INSTRUMENT: OnCloseInstrument(); return true;
  case ID_FILE_DELETE:
    if (files) files->CutCopySelectedFile(CTollan::FILE_DELETE);
    return true;
  case ID_FILE_COPY:
    if (files) files->CutCopySelectedFile(CTollan::FILE_COPY);
    return true;
  case ID_FILE_CUT:
    if (files) files->CutCopySelectedFile(CTollan::FILE_CUT);
    return true;
  case ID_FILE_PASTE:
    if (files) files->PasteToSelectedLoc();
    return true;
  case ID_L1_DOWNLOAD: RunTool("hcy_file.pif"); return true;
  case ID_L1_CARD_READER: RunTool("orbfile.pif"); return true;
  case ID_HALCYRA_TRANSFER: RunTool("orbcom.exe"); return true;
  case ID_SETTINGS:
    if (CQBSettings::m_settings) CQBSettings::m_settings->EditSettings();
    return true;
  case ID_VIEW_FILE_SYSTEM: m_dock->setVisible(!m_dock->isVisible()); UpdateCommandStates(); return true;
  case kToolbarId:
    GetToolBar()->setVisible(GetToolBar()->isHidden());
    UpdateCommandStates();
    return true;
  case kStatusBarId:
    statusBar()->setVisible(statusBar()->isHidden());
    UpdateCommandStates();
    return true;
  case ID_VIEW_SUPPORTED_FILES: OnViewSupportedFiles(); return true;
  case ID_VIEW_INSTRUMENT_JOB:
  case ID_VIEW_INSTRUMENT_ARE:
  case ID_VIEW_INSTRUMENT_UDS:
  // Turns the id back into its filter bit, so UDS passes 4.
  case ID_VIEW_INSTRUMENT_PCO: OnViewInstrument(1 << (id - ID_VIEW_INSTRUMENT_JOB)); return true;
  case ID_INSERT_LABEL: OnInsertLabel(); return true;
  case ID_FILE_REPORT: GenerateReport(0); return true;
  case ID_STAKEOUT_REPORT: GenerateReport(1); return true;
  case ID_UPLOAD_DOWNLOAD: {
    CFileTransferView dialog(files, this);
    dialog.exec();
    return true;
  }
  default: break;
  }
  // Sees only ids that the view and the switch both left alone, and that are not disabled.
  if (m_fallback && m_fallback(id)) {
    return true;
  }
  emit commandUnhandled(id);
  return false;
}

void CMainFrame::OnOpenInstrument() {
  CTollan* files = Files();
  char name[256] = {};
  // The pane changes only on a result of 1, so a failed or cancelled opening leaves the earlier
  // text.
  if (files && files->OpenInstrument(name, sizeof name) == 1) {
    GetPane(0)->setText(quenby::ToQt(std::string(name) + " opened"));
  }
}

void CMainFrame::OnCloseInstrument() {
  if (CTollan* files = Files()) {
    files->CloseInstrument(-1);
  }
}

void CMainFrame::OnViewSupportedFiles() {
  CTollan* files = Files();
  if (!files) {
    return;
  }
  const int flag = files->IsCheckFileExtension() ? 0 : 1;
  // Create reads this value back at the next start.
  platform::WriteAppProfileInt(kFilterSection, kDiskFiles, flag);
  files->CheckFileExtension(flag, 1);
  UpdateCommandStates();
}

void CMainFrame::OnViewInstrument(int bit) {
  CTollan* files = Files();
  if (!files) {
    return;
  }
  // Flips one bit and keeps the others: 15 with bit 4 gives 11, which turns UDS off. A second call
  // turns it on again.
  const int bits = files->GetInstrumentFileFilter() ^ bit;
  files->SetInstrumentFileFilter(bits);
  platform::WriteAppProfileInt(kFilterSection, kInstrFiles, bits);
  UpdateCommandStates();
}

void CMainFrame::OnInsertLabel() {
  if (!m_label) {
    return;
  }
  m_label->show();
  m_label->raise();
  // Disables the Insert Label command through GetFrameCommandState until the mark is cleared.
  m_label->GetModel().shown = 1;
}

bool CMainFrame::RunTool(const std::string& name) {
  char folder[LUDDEN_MAX_PATH] = {};
  if (GetAppInstallDir(sizeof folder, folder) <= 0) {
    return false;
  }
  // Joined without a separator, so the install folder has to end with one.
  const std::string path = std::string(folder) + name;
  struct stat st {};
  int started = -1;
  // A missing file or a folder leaves `started` at -1 and so ends in the same message as a failed
  // start.
  if (::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
    // Started by its path, never through a shell.
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = 0;
    // posix_spawn returns the error number itself, and 0 on success. It does not wait for the
    // tool, so the window stays usable.
    started = ::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ);
    if (started == 0) {
      // Kept for ReapTools; a child nobody waits for would stay in the process table after it
      // ended.
      m_tools.push_back(pid);
    }
  }
  if (started != 0) {
    platform::ShowMessage("An unexpected error occurred while accessing " + path + ".", platform::MessageButtons::Ok,
                          platform::MessageIcon::Warning);
    return false;
  }
  return true;
}

void CMainFrame::ReapTools() {
  // WNOHANG makes waitpid return 0 at once for a tool that still runs, and only that keeps the
  // entry. An ended tool gives its pid and an unknown one -1, and both are dropped.
  std::erase_if(m_tools, [](pid_t pid) {
    int status = 0;
    return ::waitpid(pid, &status, WNOHANG) != 0;
  });
}

namespace {

// The first template whose document name is exactly "RPT".
CQBDocTemplate* ReportTemplate() {
  // The list keeps ownership of the template; the caller gets a plain pointer, or null when none
  // matches.
  for (const auto& t : CQBTemplateList::Instance().GetTemplates()) {
    std::string name;
    if (t->GetDocString(name, QB_DOC_NAME) && name == "RPT") {
      return t.get();
    }
  }
  return nullptr;
}

// Closes the windows of a document, which takes the document with them.
void CloseReport(CQBDocument* document) {
  // Gathered before anything is closed, because closing a window can change the list of views
  // being walked.
  std::vector<QMdiSubWindow*> windows;
  for (CQBViewBase* base : document->GetViews()) {
    // Climbs from the view to the nearest MDI window around it. A view that is not a CQBView casts
    // to null and is passed over.
    for (QWidget* w = dynamic_cast<CQBView*>(base); w; w = w->parentWidget()) {
      if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) {
        windows.push_back(sub);
        break;
      }
    }
  }
  // Without a window there is nothing whose closing would end the document, so its template closes
  // it directly.
  if (windows.empty()) {
    if (CQBDocTemplate* t = document->GetDocTemplate()) t->CloseDocument(document);
    return;
  }
  for (QMdiSubWindow* sub : windows) {
    sub->close();
    // Deletion waits for the event loop, so work still under way in the window can finish.
    sub->deleteLater();
  }
}

// Qt stacks override cursors, so each set needs exactly one restore. Copying is barred because a
// copy would restore once too often.
struct WaitCursor {
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

// Hands RunReport two callbacks, one that opens the report's document and one that throws it away.
// Both work on the local `document` and `wait` by reference, so they may be called only while this
// method runs.
void CMainFrame::GenerateReport(int kind) {
  CQBDocument* document = nullptr;
  // If `discard` is never called, the normal cursor comes back when this goes out of scope.
  std::unique_ptr<WaitCursor> wait;
  const auto open = [&]() -> CQBReportOutput* {
    CQBDocTemplate* docTemplate = ReportTemplate();
    // The empty path asks for a new document and not for a file on disk.
    document = docTemplate ? docTemplate->OpenDocumentFile({}) : nullptr;
    if (!document) {
      return nullptr;
    }
    if (document->GetTitle().empty()) {
      // Numbered by how many documents the template holds, so with two of them the title is
      // "Report2".
      document->SetTitle("Report" + std::to_string(docTemplate->GetDocuments().size()));
    }
    CreateDocumentWindow(document);
    CQBReportOutput* output = quenby::ReportOutputOf(document);
    // A document without a report output gives null but stays in `document`, so `discard` can
    // still close it.
    if (output) {
      wait = std::make_unique<WaitCursor>();
    }
    return output;
  };
  const auto discard = [&] {
    wait.reset();
    if (document) {
      CloseReport(document);
      // A second call then finds nothing to close.
      document = nullptr;
    }
  };
  quenby::RunReport(kind, m_makeGenerator, open, discard);
}

int CMainFrame::WriteDataRecords(quenby::ReportLines* lines, CQBReportOutput* output,
                                 CQBReportGenerator* generator) {
  // Without an output or a generator there is nothing to write, and that counts as success.
  if (!output || !generator) {
    return 1;
  }
  // The qualified name is needed: inside the class, the plain one would find this method.
  return quenby::WriteDataRecords(lines, *output, *generator) ? 1 : 0;
}

void CMainFrame::WriteSectionRecords(quenby::ReportLines* lines, CQBReportOutput* output,
                                     CQBReportGenerator* generator) {
  // Unlike WriteDataRecords this reports nothing, so a caller cannot tell a skipped call from a
  // finished one.
  if (output && generator) {
    quenby::WriteSectionRecords(lines, *output, *generator);
  }
}
