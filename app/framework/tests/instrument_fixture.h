// A fresh folder (registry, temporary and home folders), a recording message sink, the file
// manager, and simulated instruments opened on COM1 to COM4 as the Open Instrument sheet
// would be answered.
#pragma once

#include <maundy/vel_settings.h>
#include <maundy_testing/instrument_simulator.h>
#include <platform/messages.h>
#include <platform/registry.h>
#include <suite_testing/scoped_env.h>
#include <tollan/filemgr.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

namespace quillary_test {

// Gives each test its own folder, with the registry, temporary and home paths pointed into it
// through the environment before the file manager is created. The settings sheet is answered by a
// presenter that presses OK, so no user is needed. Sim starts a simulator for a port on first use
// and returns the same one afterwards; Open adds the profile settings and then asks the file
// manager to connect.
inline int PressOk(CVelSettings& sheet) { return sheet.OnOK() ? VEL_IDOK : VEL_IDCANCEL; }

class InstrumentTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "quillary-test-XXXXXX").string();
    // mkdtemp writes the chosen name over the X characters, so pattern holds the real folder
    // afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    home = dir + "/home";
    std::filesystem::create_directories(home);
    std::filesystem::create_directories(dir + "/tmp");
    env.Set("FENWRAY_REGISTRY", dir + "/registry");
    env.Set("TMPDIR", dir + "/tmp");
    env.Set("HOME", home);
    CVelSettings::SetPresenter(&PressOk);
    files = std::make_unique<CTollan>();
  }
  void TearDown() override {
    // The file manager goes first, while the simulators behind its open instruments still exist.
    files.reset();
    for (auto& s : sims) {
      s.reset();
    }
    CVelSettings::SetPresenter(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }

  maundy_testing::InstrumentSimulator& Sim(int n) {
    // Ports count from 1 and the array from 0: COM3 is sims[2], and n must be 1 to 4.
    auto& sim = sims[n - 1];
    if (!sim) {
      sim = std::make_unique<maundy_testing::InstrumentSimulator>();
      EXPECT_TRUE(sim->Ok());
      EXPECT_TRUE(sim->MapPort(n));
    }
    return *sim;
  }
  // Model VKRA10 on COMn.
  bool Open(int n) {
    Sim(n);
    EXPECT_TRUE(platform::WriteAppProfileString("QBInstrSettings\\Velmora A10", "CommSettingString",
                                                "COM" + std::to_string(n) + ";9600;N;8;1;XON"));
    EXPECT_TRUE(platform::WriteAppProfileInt("QBInstrSettings\\Velmora A10", "TimeOut", 1));
    return files->OpenInstrument(nullptr, 0) == 1;
  }

  std::string dir;
  std::string home;
  suite_testing::ScopedEnv env;
  std::unique_ptr<maundy_testing::InstrumentSimulator> sims[4];
  platform::RecordingMessageSink sink{platform::MessageResult::Yes};
  // Declared after sink, so it is destroyed before the sink it refers to.
  platform::ScopedMessageSink installed{sink};
  std::unique_ptr<CTollan> files;
};

}  // namespace quillary_test
