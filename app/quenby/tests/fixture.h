// A fresh folder for each test (home, temporary, runtime folder, registry, INI file), a
// recording message sink and the Open Instrument sheet answered with OK.
#pragma once

#include <ludden.h>
#include <maundy/vel_settings.h>
#include <maundy_testing/instrument_simulator.h>
#include <platform/messages.h>
#include <platform/registry.h>
#include <suite_testing/scoped_env.h>
#include <quillary/filedialog.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace quenby_test {

inline int PressOk(CVelSettings& sheet) { return sheet.OnOK() ? VEL_IDOK : VEL_IDCANCEL; }

// The program's install folder (the build's bin folder), with its trailing "/".
inline std::string InstallDir() {
  char folder[LUDDEN_MAX_PATH] = {};
  GetAppInstallDir(sizeof folder, folder);
  return folder;
}

inline std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void Spit(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary);
  out << data;
}

// Handles events until `done` answers true or `ms` have passed.
inline bool WaitFor(const std::function<bool()>& done, int ms = 5000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > ms) {
      return false;
    }
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// Thrown by Find when a widget is not there: the helper below catches it and closes the
// window, so that the test fails at once rather than waiting on a modal loop.
struct MissingWidget {};

// The child of `parent` named `name`; a failure and MissingWidget when there is none.
template <class W> W *Find(QWidget *parent, const char *name) {
  W *widget = parent ? parent->findChild<W *>(QString::fromLatin1(name)) : nullptr;
  if (!widget) {
    ADD_FAILURE() << "no " << W::staticMetaObject.className() << " \"" << name << "\" in "
                  << (parent ? parent->windowTitle().toStdString() : std::string("nothing"));
    throw MissingWidget{};
  }
  return widget;
}

// Ends a modal window, as its Cancel would.
inline void CloseModal(QWidget *window) {
  if (auto *dialog = qobject_cast<QDialog *>(window)) {
    dialog->reject();
  } else {
    window->close();
  }
}

// The waits of WhenShown not yet ended, each with the type of window it waits for.
inline std::vector<std::pair<QPointer<QTimer>, const char *>> &PendingWaits() {
  static std::vector<std::pair<QPointer<QTimer>, const char *>> waits;
  return waits;
}

// Ends the waits of WhenShown still running, each a failure: the window never showed in the
// test, and its `act`, which may hold the test's locals, must not run in another one.
inline void EndPendingWaits() {
  for (const auto &[timer, type] : PendingWaits()) {
    if (timer && timer->isActive()) {
      ADD_FAILURE() << "no " << type << " showed before the test ended";
      delete timer.data();
    }
  }
  PendingWaits().clear();
}

// Runs `act` once on the first modal window of type T to show (not on `skip`), or fails
// after about ten seconds and closes whatever other modal window is up instead. A window that
// `act` leaves open (a widget it looked for was missing, an assertion stopped it) is
// closed and the test fails, so the modal loop that waits for it ends.
template <class T> void WhenShown(std::function<void(T *)> act, QWidget *skip = nullptr) {
  auto *timer = new QTimer;
  auto waited = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, [timer, waited, act, skip] {
    QWidget *modal = QApplication::activeModalWidget();
    auto *shown = dynamic_cast<T *>(modal);
    if (shown && shown != skip && shown->isVisible()) {
      timer->stop();
      timer->deleteLater();
      const QPointer<QWidget> window(shown);
      try {
        act(shown);
      } catch (const MissingWidget &) {
      }
      if (window && window->isVisible()) {
        ADD_FAILURE() << "\"" << window->windowTitle().toStdString() << "\" was left open";
        CloseModal(window);
      }
    } else if (++*waited == 1) {
      // The first look comes as soon as the loop that shows the window runs; then every 50 ms.
      timer->setInterval(50);
    } else if (*waited > 200) {
      timer->stop();
      timer->deleteLater();
      ADD_FAILURE() << "no " << T::staticMetaObject.className() << " showed";
      if (modal && modal != skip) {
        ADD_FAILURE() << "\"" << modal->windowTitle().toStdString() << "\" showed instead";
        CloseModal(modal);
      }
    }
  });
  timer->start(0);
  PendingWaits().emplace_back(timer, T::staticMetaObject.className());
}

// The program's Save As dialog, when it opens, gets `path` as its file name and OK.
inline void AnswerTheSaveAsDialog(const std::string &path) {
  WhenShown<CQBFileDialog>([path](CQBFileDialog *dialog) {
    dialog->selectFile(QString::fromStdString(path));
    ASSERT_NE(dialog->GetFileNameEdit(), nullptr);
    EXPECT_EQ(dialog->GetFileNameEdit()->text().toStdString(),
              std::filesystem::path(path).filename().string());
    dialog->accept();
  });
}

class QuenbyTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "quenby-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    home = dir + "/home";
    std::filesystem::create_directories(home);
    std::filesystem::create_directories(dir + "/tmp");
    std::filesystem::create_directories(dir + "/run");
    ::chmod((dir + "/run").c_str(), 0700);
    env.Set("FENWRAY_REGISTRY", dir + "/registry");
    env.Set("TMPDIR", dir + "/tmp");
    env.Set("HOME", home);
    env.Set("XDG_RUNTIME_DIR", dir + "/run");
    saved = std::filesystem::current_path();
    ini = dir + "/OV Fenwray.ini";
    CVelSettings::SetPresenter(&PressOk);
  }
  void TearDown() override {
    EndPendingWaits();
    for (auto& s : sims) {
      s.reset();
    }
    CVelSettings::SetPresenter(nullptr);
    std::filesystem::current_path(saved);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }

  // Writes the program's INI file and makes it the one the program reads.
  void UseIni(const std::string& text) {
    Spit(ini, text);
    ASSERT_EQ(SetAppIniFile(ini.c_str()), 1);
  }

  maundy_testing::InstrumentSimulator& Sim(int n) {
    auto& sim = sims[n - 1];
    if (!sim) {
      sim = std::make_unique<maundy_testing::InstrumentSimulator>();
      EXPECT_TRUE(sim->Ok());
      EXPECT_TRUE(sim->MapPort(n));
    }
    return *sim;
  }
  // The sheet's answers for model VKRA10 on COMn.
  void PrepareOpen(int n) {
    Sim(n);
    EXPECT_TRUE(platform::WriteAppProfileString("QBInstrSettings\\Velmora A10", "CommSettingString",
                                                "COM" + std::to_string(n) + ";9600;N;8;1;XON"));
    EXPECT_TRUE(platform::WriteAppProfileInt("QBInstrSettings\\Velmora A10", "TimeOut", 1));
  }

  std::string dir;
  std::string home;
  std::string ini;
  std::filesystem::path saved;
  // Given back after TearDown, with the fixture.
  suite_testing::ScopedEnv env;
  std::unique_ptr<maundy_testing::InstrumentSimulator> sims[4];
  platform::RecordingMessageSink sink{platform::MessageResult::Ok};
  platform::ScopedMessageSink installed{sink};
};

} // namespace quenby_test
