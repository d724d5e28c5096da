// Helpers of the report tests: a report file taken through DN_FileControl, a decoder that
// reads the report data stream back into commands and lines, and definitions written to a
// temporary directory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "api/report.h"
#include "corvex.h"
#include "edit/tests/format_project.h"
#include "testing/engine_fixture.h"
#include "testing/fake_host.h"

namespace reporttest {

struct Command {
  int command;
  std::string text; // header and body lines only
  bool operator==(const Command &) const = default;
};

inline std::ostream &operator<<(std::ostream &os, const Command &c) {
  return os << c.command << ":\"" << c.text << "\"";
}

// Reads a stream back; a record cut short ends the list with command -1.
inline std::vector<Command> Decode(const std::string &bytes) {
  std::vector<Command> out;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const int c = static_cast<unsigned char>(bytes[i++]);
    if (c == 4 || c == 6) {
      if (i + 2 > bytes.size()) {
        out.push_back({-1, ""});
        break;
      }
      const std::size_t n = static_cast<unsigned char>(bytes[i]) |
                            static_cast<std::size_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
      i += 2;
      if (i + n > bytes.size()) {
        out.push_back({-1, ""});
        break;
      }
      out.push_back({c, bytes.substr(i, n)});
      i += n;
    } else {
      out.push_back({c, ""});
    }
  }
  return out;
}

// The lines of a decoded stream (commands 4 and 6), in order.
inline std::vector<std::string> Lines(const std::vector<Command> &commands) {
  std::vector<std::string> out;
  for (const Command &c : commands)
    if (c.command == 4 || c.command == 6)
      out.push_back(c.text);
  return out;
}

// A report file made current by DN_FileControl operation 1, closed at the end.
class ReportFile {
public:
  ReportFile() {
    char path[256] = {};
    DN_FileControl(nullptr, 1, 0, sizeof path, &handle_, path);
    path_ = path;
  }
  ~ReportFile() {
    if (handle_)
      DN_FileControl(handle_, 2, 0, 0, nullptr, nullptr);
  }
  ReportFile(const ReportFile &) = delete;
  ReportFile &operator=(const ReportFile &) = delete;

  void *handle() const { return handle_; }
  const std::string &path() const { return path_; }

  // Every byte written so far, read the way a host reads them (rewind, then op 3 in a loop).
  std::string Bytes() {
    DN_FileControl(handle_, 4, 0, 0, nullptr, nullptr);
    std::string out;
    char buffer[64];
    for (;;) {
      int32_t got = 0;
      DN_FileControl(handle_, 3, 0, sizeof buffer, &got, buffer);
      out.append(buffer, static_cast<std::size_t>(got));
      if (got < static_cast<int32_t>(sizeof buffer))
        break;
    }
    return out;
  }
  std::vector<Command> Commands() { return Decode(Bytes()); }

private:
  void *handle_ = nullptr;
  std::string path_;
};

inline std::string DataPath(const std::string &name) {
  return (std::filesystem::path(__FILE__).parent_path() / "data" / name).string();
}

// The 26 header lines of a four-line definition: name, options, width and symbols, then
// left and right, compass and course words, connector and bearing templates.
inline std::string Header(const std::string &name, int width, const std::string &symbols) {
  std::string h = name + "\nABC12\n" + std::to_string(width) + " " + symbols + "\n LEFT\n RIGHT\n";
  for (const char *w :
       {"North", "Northeast", "East", "Southeast", "South", "Southwest", "West", "Northwest"})
    h += std::string(w) + "\n";
  for (const char *w : {"northerly", "northeasterly", "easterly", "southeasterly", "southerly",
                        "southwesterly", "westerly", "northwesterly"})
    h += std::string(w) + "\n";
  h += "and\nN \\ E\nS \\ E\nS \\ W\nN \\ W\n";
  return h;
}

// A current project with the test formats, the fake host installed and reset, the report
// parameters and the interpreter state cleared.
class ReportTest : public ::testing::Test {
protected:
  void SetUp() override {
    corvex::testing::FakeHost::Get().Install();
    corvex::testing::FakeHost::Get().Reset();
    report_Params() = ReportParams{};
    report_State() = ReportState{};
    report_SetStream(nullptr);
  }
  void TearDown() override { report_SetStream(nullptr); }

  // Loads a definition file written into the temporary directory.
  int32_t Load(const std::string &text, const std::string &base = "defs") {
    dir_.Write(base + ".rdf", text);
    int32_t error = -1;
    EXPECT_EQ(DN_LoadReportFile((dir_ / base).c_str(), &error), 0);
    return error;
  }
  int Messages() { return static_cast<int>(corvex::testing::FakeHost::Get().dataMessages.size()); }

  corvex::testing::FormatProject project_;
  corvex::testing::TempDir dir_;
};

} // namespace reporttest
