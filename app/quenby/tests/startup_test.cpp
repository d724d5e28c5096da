// Start-up and exit of the application: the INI file, the plug-ins, the engine context,
// the command line's file, the single instance, the recent files and Help Topics.
#include "app.h"
#include "fixture.h"

#include <corvex.h>
#include <ludden.h>
#include <platform/registry.h>
#include <platform/single_instance.h>
#include <quillary/mdiframe.h>
#include <suite_testing/scoped_env.h>

#include <QAction>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <QToolBar>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using quenby_test::QuenbyTest;
using quenby_test::Slurp;
using quenby_test::Spit;
using quenby_test::WaitFor;

using quenby_test::InstallDir;

// Hands the instance listening on `socket` an empty name (which only brings it to the front)
// and waits until it has read the message and closed the connection, as it does from its
// event loop: true when it did within `ms`.
bool Answers(const std::string &socket, int ms) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (socket.size() >= sizeof address.sun_path) {
    return false;
  }
  std::memcpy(address.sun_path, socket.c_str(), socket.size() + 1);
  const std::string message = platform::HandOverMessage("");
  // The socket's file is there from its bind on; it takes connections once it listens.
  QElapsedTimer clock;
  clock.start();
  for (;;) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
      return false;
    }
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0) {
      bool answered = false;
      if (::send(fd, message.data(), message.size(), MSG_NOSIGNAL) ==
          static_cast<ssize_t>(message.size())) {
        pollfd ready{fd, POLLIN, 0};
        const int left = std::max<int>(0, ms - static_cast<int>(clock.elapsed()));
        char byte = 0;
        answered = ::poll(&ready, 1, left) == 1 && ::recv(fd, &byte, 1, 0) == 0;
      }
      ::close(fd);
      return answered;
    }
    const int why = errno;
    ::close(fd);
    if ((why != ECONNREFUSED && why != ENOENT) || clock.elapsed() >= ms) {
      return false;
    }
    QThread::msleep(10);
  }
}

class StartupTest : public QuenbyTest {
protected:
  void SetUp() override {
    QuenbyTest::SetUp();
    area = home + "/AREA1.ARE";
    Spit(area, Slurp(QUENBY_DATA "/AREA1.ARE"));
  }
  std::string area;
};

// Runs first, while no INI file has been found by the process yet.
TEST_F(StartupTest, WithoutAnIniFileEveryAccessShows503AndStartGoesOn) {
  char found[LUDDEN_MAX_PATH] = {};
  env.Set("OV Fenwray", dir + "/missing.ini");
  if (GetAppIniFile("OV Fenwray.ini", "OV Fenwray", sizeof found, found) != 0) {
    GTEST_SKIP() << "an INI file was found before";
  }
  {
    CQuenbyApp app;
    ASSERT_TRUE(app.InitInstance({}));
    EXPECT_TRUE(app.GetPlugins().empty());
    // Only the reports' own document type.
    ASSERT_EQ(CQBTemplateList::Instance().GetTemplates().size(), 1u);
    EXPECT_STREQ(CQBTemplateList::Instance().GetTemplates()[0]->GetRuntimeClassName(), "CRptDocTemplate");
    // WorkingDirectory and Filetypes.
    EXPECT_EQ(sink.Texts(), (std::vector<std::string>(2, "The Application INI file was not found.")));
    app.ExitInstance();
    // And the working directory written back.
    EXPECT_EQ(sink.Texts().size(), 3u);
  }
}

TEST_F(StartupTest, LoadsThePluginsOfTheIniAndRunsWithOneEngineContext) {
  std::filesystem::create_directories(dir + "/work");
  UseIni("[System]\r\nWorkingDirectory=" + dir + "/work\r\nFiletypes=AreaFile,NoModule,Missing, AreaFile\r\n"
         "[AreaFile]\r\nDLL=libyarrick.so\r\n[NoModule]\r\nName=none\r\n[Missing]\r\nDLL=nosuch.so\r\n");
  {
    CQuenbyApp app;
    ASSERT_TRUE(app.InitInstance({}));
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(dir + "/work"));
    // The section named " AreaFile" (no trimming) finds no key; "NoModule" is skipped silently.
    ASSERT_EQ(app.GetPlugins().size(), 1u);
    EXPECT_EQ(app.GetPlugins()[0].Path(), InstallDir() + "libyarrick.so");
    // The plug-in's type and the reports' own.
    ASSERT_EQ(CQBTemplateList::Instance().GetTemplates().size(), 2u);
    EXPECT_STREQ(CQBTemplateList::Instance().GetTemplates()[1]->GetRuntimeClassName(), "CRptDocTemplate");
    EXPECT_EQ(sink.Texts(), (std::vector<std::string>{"The following modules could not be loaded:\n\n" +
                                                      InstallDir() + "nosuch.so\n"}));
    EXPECT_EQ(app.GetSupportedExtensions(), ".are;");
    // The tree also shows what the conversion wizard writes.
    EXPECT_EQ(app.GetFileManager().GetSupportDocExt(), ".ARE;.XYZ;.FBK;.DXF;.PRO;");
    EXPECT_TRUE(app.IsFirstInstance());
    ASSERT_NE(app.GetMainFrame(), nullptr);
    EXPECT_TRUE(app.GetMainFrame()->isVisible());

    ASSERT_NE(app.GetContext(), nullptr);
    char item[64] = {};
    int32_t found = 0;
    ASSERT_EQ(DN_ContextGetItem(app.GetContext(), 1, sizeof item, &found, item), 0);
    EXPECT_EQ(found, 1);
    EXPECT_STREQ(item, "System");
    ASSERT_EQ(DN_ContextGetItem(app.GetContext(), 0, sizeof item, &found, item), 0);
    EXPECT_EQ(found, 1);
    EXPECT_GT(std::strlen(item), 0u);
    ASSERT_EQ(DN_ContextGetItem(app.GetContext(), 2, sizeof item, &found, item), 0);
    EXPECT_EQ(found, 1);
    char host[64] = {};
    ::gethostname(host, sizeof host - 1);
    EXPECT_STREQ(item, std::strlen(host) > 0 && std::strlen(host) < 32 ? host : "System");

    std::filesystem::create_directories(dir + "/later");
    std::filesystem::current_path(dir + "/later");
    app.ExitInstance();
    // The context went first, then the plug-ins and their templates.
    EXPECT_EQ(app.GetContext(), nullptr);
    EXPECT_TRUE(app.GetPlugins().empty());
    EXPECT_TRUE(CQBTemplateList::Instance().GetTemplates().empty());
  }
  EXPECT_NE(Slurp(ini).find("WorkingDirectory=" + dir + "/later"), std::string::npos);
}

TEST_F(StartupTest, CommandLineFileOpensAndALineOrTrackelFileNoTemplateTakesStillStarts) {
  UseIni("[System]\r\nFiletypes=AreaFile\r\n[AreaFile]\r\nDLL=libyarrick.so\r\n");
  {
    CQuenbyApp app;
    ASSERT_TRUE(app.InitInstance({area}));
    ASSERT_EQ(app.GetMainFrame()->GetMdiArea()->subWindowList().size(), 1);
    EXPECT_EQ(app.GetMainFrame()->MDIGetActive()->GetActiveDocument()->GetPathName(), area);
    app.ExitInstance();
  }
  for (const char* name : {"road.aln", "survey.TKL"}) {
    CQuenbyApp app;
    EXPECT_TRUE(app.InitInstance({home + "/" + name})) << name;
    EXPECT_TRUE(app.GetMainFrame()->GetMdiArea()->subWindowList().isEmpty());
    app.ExitInstance();
  }
  sink.Clear();
  CQuenbyApp app;
  EXPECT_FALSE(app.InitInstance({home + "/missing.are"}));
  EXPECT_FALSE(sink.Texts().empty());
  app.ExitInstance();
}

TEST_F(StartupTest, FirstInstanceRegistersTheShellExtensionUntilItExits) {
  UseIni("[System]\r\nWorkingDirectory=" + dir + "\r\n");
  const std::string desktop = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Desktop\\NameSpace";
  const std::string classes = "Software\\Classes\\CLSID";
  platform::RegistryStore& store = platform::RegistryStore::Current();
  {
    CQuenbyApp app;
    ASSERT_TRUE(app.InitInstance({}));
    const std::vector<std::string> entries = store.EnumKeys(desktop);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(store.GetString(desktop + "\\" + entries[0], ""), "Data Collectors");
    const auto module = store.GetString(classes + "\\" + entries[0] + "\\InprocServer32", "");
    ASSERT_TRUE(module);
    EXPECT_EQ(std::filesystem::canonical(*module), std::filesystem::canonical(InstallDir() + "libemberly.so"));
    app.ExitInstance();
    EXPECT_TRUE(store.EnumKeys(desktop).empty());
    EXPECT_TRUE(store.EnumKeys(classes + "\\" + entries[0]).empty());
  }
  // A second instance registers nothing, and unregisters nothing at its exit.
  ASSERT_EQ(store.SetString(desktop + "\\{mark}", "", "kept"), true);
  platform::SingleInstance first("OV Fenwray");
  ASSERT_TRUE(first.Acquire());
  {
    CQuenbyApp app;
    EXPECT_FALSE(app.InitInstance({}));
    app.ExitInstance();
  }
  EXPECT_EQ(store.EnumKeys(desktop), std::vector<std::string>{"{mark}"});
}

TEST_F(StartupTest, SecondInstanceHandsItsFileOverAndTheFirstOpensIt) {
  UseIni("[System]\r\nWorkingDirectory=" + dir + "\r\nFiletypes=AreaFile\r\n[AreaFile]\r\nDLL=libyarrick.so\r\n");
  CQuenbyApp app;
  ASSERT_TRUE(app.InitInstance({}));
  ASSERT_TRUE(app.IsFirstInstance());
  {
    // A second process's view of the marker: the lock is taken, the file goes over.
    platform::SingleInstance second("OV Fenwray");
    ASSERT_FALSE(second.Acquire());
    ASSERT_TRUE(second.HandOver(area));
  }
  ASSERT_TRUE(WaitFor([&] { return app.GetMainFrame()->GetMdiArea()->subWindowList().size() == 1; }));
  EXPECT_EQ(app.GetMainFrame()->MDIGetActive()->GetActiveDocument()->GetPathName(), area);
  app.ExitInstance();
}

TEST_F(StartupTest, AStartOnAnotherDisplayOpensItsOwnWindowAndEachKeepsItsFiles) {
  UseIni("[System]\r\nWorkingDirectory=" + dir +
         "\r\nFiletypes=AreaFile\r\n[AreaFile]\r\nDLL=libyarrick.so\r\n");
  const std::string other = home + "/OTHER.ARE";
  Spit(other, Slurp(area));
  // On an X desktop and on a Wayland desktop (whose programs have an X display as well).
  for (const bool wayland : {false, true}) {
    SCOPED_TRACE(wayland ? "Wayland" : "X");
    suite_testing::ScopedEnv env;
    env.Set("DISPLAY", ":91");
    if (wayland) {
      env.Set("WAYLAND_DISPLAY", "wayland-91");
    } else {
      env.Unset("WAYLAND_DISPLAY");
    }
    CQuenbyApp app;
    ASSERT_TRUE(app.InitInstance({}));
    ASSERT_TRUE(app.IsFirstInstance());
    QMdiArea *windows = app.GetMainFrame()->GetMdiArea();

    // The program started on the other display with a file of that session: it is the first
    // there, runs with its own window, and this instance is handed nothing.
    QProcess second;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":92"));
    if (wayland) {
      environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-92"));
    }
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("OV Fenwray"), QString::fromStdString(ini));
    second.setProcessEnvironment(environment);
    second.start(QString::fromStdString(InstallDir() + "quenby"), {QString::fromStdString(other)});
    ASSERT_TRUE(second.waitForStarted(10000));
    const std::string marker =
        dir + "/run/OV Fenwray@" + (wayland ? "wayland-92" : ":92") + ".sock";
    EXPECT_TRUE(WaitFor([&] { return std::filesystem::exists(marker); }, 20000))
        << "no marker " << marker;
    EXPECT_TRUE(Answers(marker, 20000)) << "the start on the other display does not run";
    EXPECT_EQ(second.state(), QProcess::Running) << "the start on the other display ended";
    EXPECT_TRUE(windows->subWindowList().isEmpty());

    // A start on this display hands its file to this instance, as before.
    {
      platform::SingleInstance third("OV Fenwray");
      ASSERT_FALSE(third.Acquire());
      ASSERT_TRUE(third.HandOver(area));
    }
    ASSERT_TRUE(WaitFor([&] { return windows->subWindowList().size() == 1; }));
    EXPECT_EQ(app.GetMainFrame()->MDIGetActive()->GetActiveDocument()->GetPathName(), area);

    second.terminate();
    if (!second.waitForFinished(5000)) {
      second.kill();
      second.waitForFinished(5000);
    }
    EXPECT_EQ(windows->subWindowList().size(), 1);
    app.ExitInstance();
  }
}

TEST_F(StartupTest, SecondInstanceEndsAndNeverWritesTheWorkingDirectory) {
  UseIni("[System]\r\nWorkingDirectory=" + dir + "\r\n");
  platform::SingleInstance first("OV Fenwray");
  ASSERT_TRUE(first.Acquire());
  {
    CQuenbyApp app;
    EXPECT_FALSE(app.InitInstance({"relative.are"}));
    EXPECT_FALSE(app.IsFirstInstance());
    EXPECT_TRUE(app.IsClient());
    std::filesystem::current_path(home);
    app.ExitInstance();
  }
  // The name went over whole, since the first instance has its own current folder.
  EXPECT_EQ(first.Receive(), (saved / "relative.are").lexically_normal().string());
  EXPECT_NE(Slurp(ini).find("WorkingDirectory=" + dir + "\r\n"), std::string::npos);
}

TEST_F(StartupTest, FailedTrackelRecentEntryStaysAndAMissingPointsEntryGoes) {
  UseIni("[System]\r\nFiletypes=AreaFile\r\n[AreaFile]\r\nDLL=libyarrick.so\r\n");
  CQuenbyApp app;
  ASSERT_TRUE(app.InitInstance({}));
  CQBRecentFileList& recent = CQBTemplateList::Instance().GetRecentFileList();
  recent.Clear();
  recent.Add(home + "/gone.pts");
  recent.Add(home + "/gone.tkl");
  ASSERT_EQ(recent.GetFiles().size(), 2u);
  EXPECT_TRUE(app.OnOpenRecentFile(CQuenbyApp::kRecentFirst));  // the .tkl, newest first
  EXPECT_EQ(recent.GetFiles().size(), 2u);
  EXPECT_TRUE(app.OnOpenRecentFile(CQuenbyApp::kRecentFirst + 1));  // the .pts
  EXPECT_EQ(recent.GetFiles(), (std::vector<std::string>{home + "/gone.tkl"}));
  app.ExitInstance();
}

// The File menu's recent-file entries as the menu shows them when it opens.
QStringList RecentEntries(CMainFrame& frame, QMenu** file = nullptr) {
  QMenu* menu = frame.menuBar()->actions().front()->menu();
  if (file) *file = menu;
  emit menu->aboutToShow();
  QStringList shown;
  for (QAction* action : menu->actions()) {
    const int id = action->data().toInt();
    if (action->isVisible() && (id >= CQuenbyApp::kRecentFirst && id <= CQuenbyApp::kRecentLast)) {
      shown << action->text();
    } else if (action->isVisible() && action->text() == QStringLiteral("Recent File")) {
      shown << (action->isEnabled() ? QStringLiteral("(enabled) Recent File") : action->text());
    }
  }
  return shown;
}

QAction* RecentEntry(QMenu* menu, int index) {
  for (QAction* action : menu->actions()) {
    if (action->data().toInt() == CQuenbyApp::kRecentFirst + index) return action;
  }
  return nullptr;
}

TEST_F(StartupTest, RecentFilesShowNumberedNewestFirstOpenAndOutliveTheProgram) {
  UseIni("[System]\r\nFiletypes=AreaFile\r\n[AreaFile]\r\nDLL=libyarrick.so\r\n");
  std::vector<std::string> files;
  for (int i = 1; i <= 5; ++i) {
    files.push_back(home + "/AREA" + std::to_string(i) + ".ARE");
    if (i > 1) Spit(files.back(), Slurp(area));
  }
  const auto entry = [](int n, const std::string& path) {
    return QStringLiteral("&%1 %2").arg(n).arg(QString::fromStdString(path));
  };
  {
    CQuenbyApp app;
    ASSERT_TRUE(app.InitInstance({}));
    CMainFrame& frame = *app.GetMainFrame();
    EXPECT_EQ(RecentEntries(frame), QStringList{QStringLiteral("Recent File")});  // empty: disabled
    std::vector<CQBDocument*> docs;
    for (const std::string& file : files) {
      docs.push_back(app.GetDocManager().OpenDocumentFile(file));
      ASSERT_NE(docs.back(), nullptr) << file;
    }
    // Four entries, the newest first; a file saved goes to the top.
    const auto& recent = CQBTemplateList::Instance().GetRecentFileList().GetFiles();
    EXPECT_EQ(recent, (std::vector<std::string>{files[4], files[3], files[2], files[1]}));
    ASSERT_TRUE(app.GetDocManager().DoSave(docs[1], false));
    // The list shows in the program's own File menu, once no document is open.
    frame.GetMdiArea()->closeAllSubWindows();
    ASSERT_TRUE(frame.GetMdiArea()->subWindowList().isEmpty());
    QMenu* menu = nullptr;
    EXPECT_EQ(RecentEntries(frame, &menu), (QStringList{entry(1, files[1]), entry(2, files[4]), entry(3, files[3]),
                                                        entry(4, files[2])}));
    // Choosing an entry opens its file and puts it first.
    ASSERT_NE(RecentEntry(menu, 3), nullptr);
    RecentEntry(menu, 3)->trigger();
    ASSERT_EQ(frame.GetMdiArea()->subWindowList().size(), 1);
    EXPECT_EQ(frame.MDIGetActive()->GetActiveDocument()->GetPathName(), files[2]);
    frame.GetMdiArea()->closeAllSubWindows();
    EXPECT_EQ(RecentEntries(frame, &menu), (QStringList{entry(1, files[2]), entry(2, files[1]), entry(3, files[4]),
                                                        entry(4, files[3])}));
    // A file gone since: told, and its entry leaves the list.
    std::filesystem::remove(files[4]);
    sink.Clear();
    RecentEntry(menu, 2)->trigger();
    EXPECT_EQ(sink.Texts(), (std::vector<std::string>{files[4] + " does not exist"}));
    EXPECT_EQ(RecentEntries(frame), (QStringList{entry(1, files[2]), entry(2, files[1]), entry(3, files[3])}));
    EXPECT_TRUE(frame.GetMdiArea()->subWindowList().isEmpty());
    app.ExitInstance();
  }
  // The next run starts with the list as it was left.
  CQBTemplateList::Instance().GetRecentFileList().Clear();
  CQuenbyApp app;
  ASSERT_TRUE(app.InitInstance({}));
  EXPECT_EQ(CQBTemplateList::Instance().GetRecentFileList().GetFiles(),
            (std::vector<std::string>{files[2], files[1], files[3]}));
  EXPECT_EQ(RecentEntries(*app.GetMainFrame()).size(), 3);
  app.ExitInstance();
}

// Takes the URLs the desktop would open.
class UrlRecorder : public QObject {
  Q_OBJECT

public slots:
  void Open(const QUrl& url) { urls.push_back(url); }

public:
  std::vector<QUrl> urls;
};

TEST_F(StartupTest, HelpTopicsOpensTheManualBesideTheProgramAndContextHelpIsOff) {
  UseIni("[System]\r\n");
  CQuenbyApp app;
  ASSERT_TRUE(app.InitInstance({}));
  UrlRecorder recorder;
  QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "Open");
  app.GetMainFrame()->OnCommand(57667);
  QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
  ASSERT_EQ(recorder.urls.size(), 1u);
  const std::string manual = InstallDir() + "README.md";
  EXPECT_EQ(recorder.urls[0], QUrl::fromLocalFile(QString::fromStdString(manual)));
  EXPECT_EQ(Slurp(manual).substr(0, 13), "# OV Fenwray\n");
  EXPECT_TRUE(sink.Texts().empty());
  // The toolbar's context-help button has nothing to open, nor Print without a document.
  app.GetMainFrame()->UpdateCommandStates();
  int found = 0;
  for (QAction* action : app.GetMainFrame()->GetToolBar()->actions()) {
    const int id = action->data().toInt();
    if (id == CMainFrame::kContextHelpId || id == 57607) {
      ++found;
      EXPECT_FALSE(action->isEnabled()) << id;
    }
  }
  EXPECT_EQ(found, 2);
  app.ExitInstance();
}

// Where no program can show the help (the offscreen platform has no desktop services), the
// message names the file by its full path.
TEST_F(StartupTest, HelpTopicsWithoutABrowserNamesTheManualsFullPath) {
  UseIni("[System]\r\n");
  CQuenbyApp app;
  ASSERT_TRUE(app.InitInstance({}));
  app.GetMainFrame()->OnCommand(57667);
  EXPECT_EQ(sink.Texts(), std::vector<std::string>{"Failed to launch help.\nThe help is the file " +
                                                   InstallDir() + "README.md."});
  app.ExitInstance();
}

} // namespace

#include "startup_test.moc"
