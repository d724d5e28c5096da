#pragma once
// A simulated instrument on COM1, a registry file of the test's own and a
// recording message sink.

#include <gtest/gtest.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "maundy/station_driver.h"
#include "maundy/strings.h"
#include "maundy_testing/instrument_simulator.h"
#include "platform/messages.h"
#include "platform/registry.h"
#include "suite_testing/scoped_env.h"

namespace maundy_test {

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFile(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary);
  out << data;
}

// A recording sink that also follows the wait cursor and keeps the tones.
class Sink : public platform::RecordingMessageSink {
 public:
  void WaitCursor(bool on) override {
    if (on) ++shown;
    depth += on ? 1 : -1;
  }
  void Beep(int hertz, int milliseconds) override {
    tones.emplace_back(hertz, milliseconds);
    RecordingMessageSink::Beep(hertz, milliseconds);
  }
  int shown = 0;
  int depth = 0;
  std::vector<std::pair<int, int>> tones;
};

// Makes a fresh folder and points the registry at a file in it, for the scope of `env`.
inline void UseFreshFolder(std::string& dir, suite_testing::ScopedEnv& env) {
  std::string pattern = (std::filesystem::temp_directory_path() / "maundy-test-XXXXXX").string();
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  ASSERT_NE(::mkdtemp(buffer.data()), nullptr);
  dir = buffer.data();
  env.Set("FENWRAY_REGISTRY", dir + "/registry");
}

inline void RemoveFolder(const std::string& dir) {
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

// A registry file of the test's own in a fresh folder.
class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(UseFreshFolder(dir, env)); }
  void TearDown() override { RemoveFolder(dir); }

  // A stored profile value, or nothing.
  static std::optional<std::string> StoredString(const std::string& section, const char* key) {
    return platform::RegistryStore::Current().GetString(platform::AppRegistryKey(section), key);
  }
  static std::optional<int> StoredInt(const std::string& section, const char* key) {
    const auto n = platform::RegistryStore::Current().GetNumber(platform::AppRegistryKey(section), key);
    if (!n) return std::nullopt;
    return static_cast<int>(*n);
  }

  std::string dir;
  suite_testing::ScopedEnv env;
  Sink sink;
  platform::ScopedMessageSink installed{sink};
};

class SimulatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(UseFreshFolder(dir, env));
    env.Set("TMPDIR", dir);
    ASSERT_TRUE(sim.Ok());
    ASSERT_TRUE(sim.MapPort(1));
  }
  void TearDown() override {
    driver.reset();
    RemoveFolder(dir);
  }

  std::string Path(const std::string& name) const { return dir + "/" + name; }

  // Settings of the default model, read by the driver's constructor.
  static void SetModelSetting(const char* key, int value) {
    ASSERT_TRUE(platform::WriteAppProfileInt("QBInstrSettings\\Velmora A10", key, value));
  }

  // A driver on COM1 with short time-outs; connected unless told otherwise.
  CStationDriver& Open(bool connect = true) {
    driver = std::make_unique<CStationDriver>();
    driver->SetTimeOut(0.25);
    driver->SetDeleteWait(0.25);
    EXPECT_EQ(driver->OpenPort("COM1:9600,N,8,1"), 1) << driver->Port().GetErrorText(-1);
    if (connect) {
      EXPECT_EQ(driver->Connect(), 1);
    }
    sink.Clear();
    return *driver;
  }

  std::vector<std::string> Shown() const { return sink.Texts(); }
  static std::vector<std::string> Only(int id) { return {MaundyString(id)}; }

  std::vector<std::string> FilesInDir() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

  std::string dir;
  suite_testing::ScopedEnv env;
  maundy_testing::InstrumentSimulator sim;
  Sink sink;
  platform::ScopedMessageSink installed{sink};
  std::unique_ptr<CStationDriver> driver;
};

// Runs `f` and fails the test when it took longer than `limit`.
template <typename F>
auto Within(std::chrono::milliseconds limit, F f) {
  const auto start = std::chrono::steady_clock::now();
  auto result = f();
  EXPECT_LT(std::chrono::steady_clock::now() - start, limit);
  return result;
}

}  // namespace maundy_test
