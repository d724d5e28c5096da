#pragma once
// A fresh folder (registry file, temporary folder and home folder inside
// it), a recording message sink, and simulated instruments on COM1 to COM4
// opened through the Open Instrument sheet as the user answers it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "maundy/facade.h"
#include "maundy/vel_settings.h"
#include "maundy_testing/instrument_simulator.h"
#include "platform/messages.h"
#include "platform/registry.h"
#include "suite_testing/scoped_env.h"
#include "tollan/filemgr.h"

namespace tollan_test {

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFile(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary);
  out << data;
}

inline bool Exists(const std::string& path) { return std::filesystem::exists(path); }

// Every name in a folder, sorted.
inline std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// OK as the user presses it: the sheet stores its pages.
inline int PressOk(CVelSettings& sheet) { return sheet.OnOK() ? VEL_IDOK : VEL_IDCANCEL; }
inline int PressCancel(CVelSettings&) { return VEL_IDCANCEL; }

class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "tollan-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    home = dir + "/home";
    temp = dir + "/tmp";
    std::filesystem::create_directories(home);
    std::filesystem::create_directories(temp);
    env.Set("FENWRAY_REGISTRY", dir + "/registry");
    env.Set("TMPDIR", temp);
    env.Set("HOME", home);
    CVelSettings::SetPresenter(&PressOk);
  }
  void TearDown() override {
    CVelSettings::SetPresenter(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }

  // The simulated instrument on COMn, made on first use.
  maundy_testing::InstrumentSimulator& Sim(int n) {
    auto& sim = sims[n - 1];
    if (!sim) {
      sim = std::make_unique<maundy_testing::InstrumentSimulator>();
      EXPECT_TRUE(sim->Ok());
      EXPECT_TRUE(sim->MapPort(n));
    }
    return *sim;
  }

  // Stores the sheet's answer: model VKRA10 (the default row) on COMn.
  void ChoosePort(int n) {
    Sim(n);
    ASSERT_TRUE(platform::WriteAppProfileString("QBInstrSettings\\Velmora A10", "CommSettingString",
                                                "COM" + std::to_string(n) + ";9600;N;8;1;XON"));
    ASSERT_TRUE(platform::WriteAppProfileInt("QBInstrSettings\\Velmora A10", "TimeOut", 1));
  }
  int Open(CTollan& files, int n) {
    ChoosePort(n);
    return files.OpenInstrument(nullptr, 0);
  }

  std::string Path(const std::string& name) const { return home + "/" + name; }
  std::vector<std::string> Shown() const { return sink.Texts(); }

  static std::optional<std::string> Stored(const std::string& key, const char* name) {
    return platform::RegistryStore::Current().GetString(key, name);
  }

  std::string dir;
  std::string home;
  std::string temp;
  suite_testing::ScopedEnv env;
  std::unique_ptr<maundy_testing::InstrumentSimulator> sims[4];
  platform::RecordingMessageSink sink{platform::MessageResult::Yes};
  platform::ScopedMessageSink installed{sink};
};

}  // namespace tollan_test
