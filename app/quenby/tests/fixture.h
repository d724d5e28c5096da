// A fresh folder for each test (home, temporary, runtime folder, registry, INI file), a
// recording message sink and the Open Instrument sheet answered with OK.
#pragma once

#include <ludden.h>
#include <maundy/vel_settings.h>
#include <maundy_testing/instrument_simulator.h>
#include <platform/messages.h>
#include <platform/registry.h>
#include <quillary/filedialog.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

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

// The program's Save As dialog, when it opens, gets `path` as its file name and OK.
inline void AnswerTheSaveAsDialog(const std::string &path) {
  QTimer::singleShot(0, [path] {
    auto *dialog = dynamic_cast<CQBFileDialog *>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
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
    ::setenv("FENWRAY_REGISTRY", (dir + "/registry").c_str(), 1);
    ::setenv("TMPDIR", (dir + "/tmp").c_str(), 1);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (dir + "/run").c_str(), 1);
    saved = std::filesystem::current_path();
    ini = dir + "/OV Fenwray.ini";
    CVelSettings::SetPresenter(&PressOk);
  }
  void TearDown() override {
    for (auto& s : sims) {
      s.reset();
    }
    CVelSettings::SetPresenter(nullptr);
    std::filesystem::current_path(saved);
    ::unsetenv("TMPDIR");
    ::unsetenv("XDG_RUNTIME_DIR");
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
  std::unique_ptr<maundy_testing::InstrumentSimulator> sims[4];
  platform::RecordingMessageSink sink{platform::MessageResult::Ok};
  platform::ScopedMessageSink installed{sink};
};

} // namespace quenby_test
