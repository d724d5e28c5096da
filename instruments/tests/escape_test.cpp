// Esc stops a listing or a download; an upload runs to its end.
#include <gtest/gtest.h>

#include "fixture.h"
#include "platform/escape.h"

using maundy_test::ReadFile;
using maundy_test::WriteFile;

namespace {

class Escape : public maundy_test::SimulatorTest {
 protected:
  // Nothing of the last answer is left on the line.
  bool LineIsQuiet() {
    // Waits up to 0.3 s for a byte, so a late remainder of the answer counts as noise too.
    char c = 0;
    return !driver->Port().ReadChar(&c, 0.3);
  }
  std::string LastStatus() const {
    const auto status = sink.StatusTexts();
    // Only a text in pane 1 counts; if the newest status went to another pane the result is empty.
    if (status.empty() || status.back().pane != 1) return {};
    return status.back().text;
  }
};

TEST_F(Escape, StopsAListingAndDrainsTheRestOfIt) {
  for (const char* name : {"A.are", "B.are", "C.job", "D.job", "E.are"}) sim.PutFile(name, "1=x\r\n");
  sim.PutFile("F.are", "1=F\r\n2=G\r\n");
  // Opened without connecting, so that the first listing runs under the scripted poll below.
  CStationDriver& d = Open(false);
  platform::ScriptedEscapePoll poll({2});
  {
    // Installed for this block only: the download further down must not meet the scripted Esc.
    const platform::ScopedEscapePoll installed(poll);
    EXPECT_EQ(d.Connect(), 0);
  }
  // Six files are listed but polling ended at the second poll, so the remaining lines were drained
  // without asking again.
  EXPECT_EQ(poll.Polls(), 2);
  EXPECT_TRUE(d.WasCancelled());
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(LastStatus(), "Reading the instrument's file list was cancelled.");
  EXPECT_TRUE(LineIsQuiet());
  // The next command works.
  ASSERT_EQ(d.Download(Path("f.are"), "F.are"), 1);
  EXPECT_FALSE(d.WasCancelled());
  EXPECT_EQ(ReadFile(Path("f.are")), "1=F\r\n2=G\r\n");
}

TEST_F(Escape, StopsADownloadAndLeavesTheDiskFileAlone) {
  std::string data;
  // Thirty lines put the fifth poll well inside the transfer.
  for (int i = 0; i < 30; ++i) data += std::to_string(i) + "=" + std::to_string(i * 7) + "\r\n";
  sim.PutFile("BIG.job", data);
  CStationDriver& d = Open();
  WriteFile(Path("big.job"), "old contents\r\n");
  // Taken after the old file is written, so a leftover temporary file would show as a difference.
  const auto before = FilesInDir();
  platform::ScriptedEscapePoll poll({5});
  {
    const platform::ScopedEscapePoll installed(poll);
    EXPECT_EQ(d.Download(Path("big.job"), "BIG.job"), 0);
  }
  EXPECT_TRUE(d.WasCancelled());
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(LastStatus(), "Download cancelled.");
  EXPECT_EQ(ReadFile(Path("big.job")), "old contents\r\n");
  EXPECT_EQ(FilesInDir(), before);
  EXPECT_TRUE(LineIsQuiet());
  ASSERT_EQ(d.Download(Path("big.job"), "BIG.job"), 1);
  EXPECT_EQ(ReadFile(Path("big.job")), data);
}

TEST_F(Escape, StopsATrackelSetDownloadWithoutTemporaryFiles) {
  for (const char* name : {"ROAD.are", "ROAD#1.are", "ROAD#2.are", "ROAD#3.are"}) sim.PutFile(name, "1=a\r\n2=b\r\n");
  CStationDriver& d = Open();
  const auto before = FilesInDir();
  // A member is 3 lines, the listing after it 4: Esc in the listing after the
  // first member, and in the second member.
  for (int at : {6, 9}) {
    // Polls 1 to 3 belong to the first member (name line and two lines), 4 to 7 to the listing of
    // four files, 8 to 10 to the second member. So 6 and 9 fall inside the listing and the second
    // member.
    SCOPED_TRACE(at);
    platform::ScriptedEscapePoll poll({at});
    {
      const platform::ScopedEscapePoll installed(poll);
      EXPECT_EQ(d.Download(Path("road.tkl"), "ROAD.tkl"), 0);
    }
    EXPECT_EQ(poll.Polls(), at);
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(FilesInDir(), before);
    EXPECT_TRUE(LineIsQuiet());
    ASSERT_EQ(d.Connect(), 1);  // the listing again, for the next try
  }
}

TEST_F(Escape, AnUploadRunsToItsEnd) {
  std::string data;
  for (int i = 0; i < 20; ++i) data += "5=" + std::to_string(i) + "\r\n";
  WriteFile(Path("up.job"), data);
  CStationDriver& d = Open();
  std::set<int> always;
  // Esc is held down for the first 999 polls, far more than a file of 20 lines could need, so a
  // single poll that was heeded would spoil the upload.
  for (int i = 1; i < 1000; ++i) always.insert(i);
  platform::ScriptedEscapePoll poll(always);
  const platform::ScopedEscapePoll installed(poll);
  ASSERT_EQ(d.Upload(Path("up.job"), "UP.job"), 1);
  EXPECT_EQ(sim.File("UP.JOB"), data);
  EXPECT_TRUE(Shown().empty());
}

}  // namespace
