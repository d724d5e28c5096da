// The file manager against simulated instruments, and its name tables.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "fixture.h"

using tollan_test::Exists;
using tollan_test::Names;
using tollan_test::ReadFile;
using tollan_test::WriteFile;

namespace {

// Exercises CTollan through its public calls, on the fixture's fresh folder and simulated
// instruments. ChoosePort stores the answer to the sheet in the registry, and OpenInstrument then
// opens that port. After that, a path beginning with COMn: goes to that instrument and any other
// path goes to the disk, so a test opens a port before it copies to it. Results are read back from
// the disk, the simulator and the message sink. The two counters are raised by RecordingMaundy's
// destructor and reset by the one test that reads them.
int g_closedOnDestruction = 0;
int g_openOnDestruction = 0;

// Records whether the manager closed the instrument before deleting it.
class RecordingMaundy : public CMaundy {
 public:
  // A derived destructor's body runs before the base's members are destroyed, so m_driver can
  // still be read here. A null driver counts as closed; the conditional yields one of the two
  // globals itself, and the increment lands on it.
  ~RecordingMaundy() override { ++(m_driver ? g_openOnDestruction : g_closedOnDestruction); }
};

class RecordingTollan : public CTollan {
 protected:
  // The manager gets its instruments from this factory, so the override puts recording ones in
  // place without changing how a port is opened.
  std::unique_ptr<CMaundy> CreateMaundy() override { return std::make_unique<RecordingMaundy>(); }
};

class FileManager : public tollan_test::FileTest {};

TEST_F(FileManager, OpenFillsTheAnsweredPortAndCopiesTheModelName) {
  CTollan files;
  EXPECT_EQ(CTollan::m_fileMgr, &files);
  EXPECT_EQ(files.AnyOpenedInstruments(), 0);
  // Only writes the answer to the registry; the port opens when OpenInstrument runs the sheet.
  ChoosePort(2);
  // Four bytes hold three characters and the terminator, too few for VKRA10.
  char name[4] = "xxx";
  ASSERT_EQ(files.OpenInstrument(name, sizeof name), 1) << ::testing::PrintToString(Shown());
  EXPECT_STREQ(name, "VKR");  // cut to the buffer
  EXPECT_EQ(files.AnyOpenedInstruments(), 1);
  EXPECT_EQ(files.GetOpenedDeviceName(2), "VKRA10");
  EXPECT_EQ(files.GetOpenedDeviceName(1), "");
  EXPECT_EQ(files.GetOpenedDeviceName(5), "");
  // The port is matched without regard to case, and only the open one exists.
  EXPECT_EQ(files.InstrumentPathExist("com2:"), 1);
  EXPECT_EQ(files.InstrumentPathExist("COM1:"), 0);
  // A bare port with no file name after it counts as existing while that port is open.
  EXPECT_EQ(files.InstrumentFileExist("COM2:"), 1);

  // The same port a second time: the new driver lets go and the first stays.
  EXPECT_EQ(files.OpenInstrument(nullptr, 0), 0);
  EXPECT_EQ(files.GetOpenedDeviceName(2), "VKRA10");
  EXPECT_NE(files.GetDeviceFileList(2), "x");

  // Cancel opens nothing.
  CVelSettings::SetPresenter(&tollan_test::PressCancel);
  EXPECT_EQ(files.OpenInstrument(nullptr, 0), 0);

  files.CloseInstrument(2);
  EXPECT_EQ(files.AnyOpenedInstruments(), 0);
  files.CloseInstrument(2);  // closed already
  // Nothing was ever opened on port 9; the call only has to return.
  files.CloseInstrument(9);
}

// The inner scope ends the manager's life before the counters are read. Two ports that are not
// neighbours are open, so closing just the first one found would not pass.
TEST_F(FileManager, DestructionClosesEveryOpenInstrument) {
  // The counters are globals and outlive a test, so a repeated run would otherwise start from the
  // old counts.
  g_closedOnDestruction = g_openOnDestruction = 0;
  {
    RecordingTollan files;
    ASSERT_EQ(Open(files, 1), 1);
    ASSERT_EQ(Open(files, 4), 1);
    EXPECT_EQ(files.GetOpenedDeviceName(4), "VKRA10");
  }
  EXPECT_EQ(g_closedOnDestruction, 2);
  EXPECT_EQ(g_openOnDestruction, 0);
  // The constructor set this pointer; the destructor has to clear it so that nobody reaches a dead
  // manager through it.
  EXPECT_EQ(CTollan::m_fileMgr, nullptr);
}

TEST_F(FileManager, CopiesDiskToDiskOverAReadOnlyFile) {
  CTollan files;
  std::filesystem::create_directories(Path("out"));
  WriteFile(Path("a.are"), "1=NEW\r\n");
  // Longer than the new content, so a tail of old bytes would show if the target were overwritten
  // without being cut.
  WriteFile(Path("out/a.are"), "1=OLD LONGER\r\n");
  // Mode 0444 stops an ordinary user from opening the file for writing, so a plain overwrite would
  // fail here.
  ASSERT_EQ(::chmod(Path("out/a.are").c_str(), 0444), 0);
  ASSERT_EQ(files.CopyFile(Path("a.are"), Path("out/a.are"), 0), 1);
  EXPECT_EQ(ReadFile(Path("out/a.are")), "1=NEW\r\n");
  EXPECT_EQ(Names(Path("out")), std::vector<std::string>{"a.are"});  // nothing left beside it

  EXPECT_EQ(files.GetCopyError(), "");

  // A missing source or a folder that is not there: 0, no file appears, and the error names
  // the file and the system's reason.
  EXPECT_EQ(files.CopyFile(Path("gone.are"), Path("out/gone.are"), 0), 0);
  EXPECT_EQ(files.GetCopyError(), "cannot read " + Path("gone.are") + ": No such file or directory");
  EXPECT_EQ(files.CopyFile(Path("a.are"), Path("no/such/a.are"), 0), 0);
  EXPECT_EQ(files.GetCopyError(), "cannot write " + Path("no/such/a.are") + ": No such file or directory");
  // A folder can be opened for reading on Linux and only the read itself fails, so this error
  // arises later than the one for a missing file.
  EXPECT_EQ(files.CopyFile(Path("out"), Path("b.are"), 0), 0);
  EXPECT_EQ(files.GetCopyError(), "cannot read " + Path("out") + ": Is a directory");
  EXPECT_EQ(Names(Path("out")), std::vector<std::string>{"a.are"});

  // A file onto itself stays whole.
  EXPECT_EQ(files.CopyFile(Path("a.are"), Path("./a.are"), 0), 0);
  EXPECT_EQ(ReadFile(Path("a.are")), "1=NEW\r\n");
}

// Gives the permission, set-id and sticky bits without the file type. A missing file gives -1,
// which equals no real mode and so fails the comparison.
int ModeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

// A replaced file keeps its own mode; a new copy takes the source's, but not from a
// temporary file (mkstemp's 0600), whose new copy gets 0666 less the umask.
TEST_F(FileManager, CopyKeepsTheReplacedFilesModeAndANewOneFollowsItsSource) {
  CTollan files;
  // Pins the mask so that the expected modes do not depend on the shell: 0666 less 022 is 0644. It
  // is process-wide, so the old one is put back at the end.
  const mode_t mask = ::umask(022);
  // This local hides the fixture's member of the same name, which is the folder the file is made
  // in.
  const std::string temp = CTollan::GetTempPathName("QBL");
  ASSERT_FALSE(temp.empty());
  ASSERT_EQ(ModeOf(temp), 0600);
  WriteFile(temp, "1=NEW\r\n");
  WriteFile(Path("kept.are"), "1=OLD\r\n");
  // Set by hand because the mask would have cut a new file to 0644, the very mode a fresh copy
  // gets, and a kept mode could not be told from a new one.
  ASSERT_EQ(::chmod(Path("kept.are").c_str(), 0664), 0);
  WriteFile(Path("script.are"), "1=X\r\n");
  ASSERT_EQ(::chmod(Path("script.are").c_str(), 0750), 0);
  // The fromTemporary flag decides, not the path: the same temporary file gives 0644 with it and
  // 0600 without. The rows run in order on shared files, so kept.are is replaced twice, from
  // sources of mode 0600 and 0750, and stays 0664.
  struct Case {
    std::string from, to;
    int fromTemporary, mode;
  } cases[] = {
      {temp, Path("kept.are"), 1, 0664},      // a document saved over its file
      {temp, Path("new.are"), 1, 0644},       // a document saved to a new name
      {Path("script.are"), Path("copy.are"), 0, 0750},
      {temp, Path("plain.are"), 0, 0600},
      {Path("script.are"), Path("kept.are"), 0, 0664},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(files.CopyFile(c.from, c.to, 0, c.fromTemporary), 1) << c.to;
    EXPECT_EQ(ModeOf(c.to), c.mode) << c.to;
  }
  EXPECT_EQ(ReadFile(Path("new.are")), "1=NEW\r\n");
  ::unlink(temp.c_str());
  ::umask(mask);
}

TEST_F(FileManager, CopiesBetweenDiskAndInstruments) {
  CTollan files;
  Sim(1).PutFile("SURVEY1.job", "5=1\r\n");
  ASSERT_EQ(Open(files, 1), 1);

  // Disk to instrument, after the write-mode check.
  WriteFile(Path("road.are"), "1=A\r\n");
  ASSERT_EQ(files.CopyFile(Path("road.are"), "COM1:\\road.are", 0), 1);
  EXPECT_EQ(Sim(1).File("ROAD.ARE"), "1=A\r\n");
  // Instrument to disk.
  ASSERT_EQ(files.CopyFile("com1:\\SURVEY1.JOB", Path("s.job"), 0), 1);
  EXPECT_NE(ReadFile(Path("s.job")).find("5=1"), std::string::npos);
  // A name the instrument does not hold is refused before any read.
  EXPECT_EQ(files.CopyFile("COM1:\\NONE.JOB", Path("none.job"), 0), 0);
  // The refusal comes before the target is created, so no empty file is left behind.
  EXPECT_FALSE(Exists(Path("none.job")));
  EXPECT_EQ(Names(temp), std::vector<std::string>{});
}

// GetDeviceFileList separates names with a line break, so a name holding one would read as two
// files.
TEST_F(FileManager, NamesHoldingAListSeparatorAreNotWrittenToAnInstrument) {
  CTollan files;
  Sim(1).PutFile("SURVEY1.job", "5=1\r\n");
  ASSERT_EQ(Open(files, 1), 1);
  WriteFile(Path("road.are"), "1=A\r\n");
  const std::string before = files.GetDeviceFileList(1);
  // The second field is the name as the message shows it: a line break becomes "?", so it cannot
  // split the text.
  struct Case {
    std::string name, shown;
  } cases[] = {
      {"A;B.are", "A;B.are"},
      {"A.are;X.job", "A.are;X.job"},
      {"A\nB.are", "A?B.are"},
      {"A\rB.are", "A?B.are"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    // The second copy of the round before may have shown its own message; clearing lets the next
    // check expect exactly one.
    sink.Clear();
    EXPECT_EQ(files.CopyFile(Path("road.are"), "COM1:\\" + c.name, 0), 0);
    EXPECT_EQ(Shown(), std::vector<std::string>{"The file name \"" + c.shown +
                                                "\" cannot be used on an instrument.\nA file name may not hold "
                                                "\";\" or a line break."});
    EXPECT_EQ(files.CopyFile("COM1:\\SURVEY1.job", "COM1:\\" + c.name, 0), 0);  // nor from another file there
  }
  EXPECT_EQ(files.GetDeviceFileList(1), before);
  EXPECT_EQ(Sim(1).FileNames(), std::vector<std::string>{"SURVEY1.JOB"});
  // Read from the instrument, such a name is no question.
  EXPECT_EQ(files.CopyFile("COM1:\\SURVEY1.job", Path("a;b.job"), 0), 1);
}

TEST_F(FileManager, CopiesInstrumentToInstrumentThroughATemporaryFile) {
  CTollan files;
  Sim(1).PutFile("SURVEY1.job", "5=1\r\n");
  ASSERT_EQ(Open(files, 1), 1);

  // Only COM1 open: 0, and neither instrument hears a thing.
  const auto before = Sim(1).Commands().size();
  // The target port is checked before the source is read, which is why even COM1's command count
  // stays the same.
  EXPECT_EQ(files.CopyFile("COM1:\\SURVEY1.JOB", "COM2:\\SURVEY1.JOB", 0), 0);
  EXPECT_EQ(Sim(1).Commands().size(), before);
  EXPECT_TRUE(Sim(2).Received().empty());

  ASSERT_EQ(Open(files, 2), 1);
  ASSERT_EQ(files.CopyFile("COM1:\\SURVEY1.JOB", "COM2:\\SURVEY1.JOB", 0), 1);
  ASSERT_TRUE(Sim(2).File("SURVEY1.JOB"));
  EXPECT_NE(Sim(2).File("SURVEY1.JOB")->find("5=1"), std::string::npos);
  EXPECT_EQ(Names(temp), std::vector<std::string>{});  // the QBL file is gone

  // A read that fails also removes it.
  maundy_testing::SimulatorFaults faults;
  faults.noEot = true;
  // Only COM1 gets the fault, so the first leg fails and the write to COM2 must not begin.
  Sim(1).SetFaults(faults);
  EXPECT_EQ(files.CopyFile("COM1:\\SURVEY1.JOB", "COM2:\\COPY.JOB", 0), 0);
  EXPECT_FALSE(Sim(2).File("COPY.JOB"));
  EXPECT_EQ(Names(temp), std::vector<std::string>{});

  // One port and one name: nothing is sent.
  const auto sent = Sim(2).Commands().size();
  // The paths differ only in case, so the check for one and the same file has to ignore it.
  EXPECT_EQ(files.CopyFile("COM2:\\SURVEY1.JOB", "com2:\\survey1.job", 0), 0);
  EXPECT_EQ(Sim(2).Commands().size(), sent);
}

TEST_F(FileManager, PortNumbersAndPaths) {
  int slot = 0;
  // The slot counts from zero: COM12 gives 11 and COM3 gives 2.
  EXPECT_EQ(CTollan::GetComId("COM12:\\A.JOB", slot), 1);
  EXPECT_EQ(slot, 11);
  EXPECT_EQ(CTollan::GetComId("com3:", slot), 1);
  EXPECT_EQ(slot, 2);
  EXPECT_EQ(CTollan::GetComId("COM3", slot), 0);
  // A failed parse sets the slot to -1; it does not leave the 2 from the call before.
  EXPECT_EQ(slot, -1);
  EXPECT_EQ(CTollan::GetComId("COM:\\A", slot), 0);
  EXPECT_EQ(CTollan::IsInstrumentPath("cOm1:"), 1);
  EXPECT_EQ(CTollan::IsInstrumentPath("/home/com1"), 0);
  // Port and name go to upper case and the extension to lower, so survey1.JOB becomes SURVEY1.job.
  EXPECT_EQ(CTollan::InstrumentForm("COM1:\\survey1.JOB"), "COM1:\\SURVEY1.job");
  EXPECT_EQ(CTollan::InstrumentForm("com1:\\readme"), "COM1:\\README");

  CTollan files;
  ASSERT_EQ(Open(files, 1), 1);
  // Port 12 parses but is never open.
  EXPECT_EQ(files.InstrumentPathExist("COM12:"), 0);
  EXPECT_EQ(files.InstrumentFileExist("COM12:\\A.JOB"), 0);
  WriteFile(Path("a.job"), "5=1\r\n");
  EXPECT_EQ(files.CopyFile(Path("a.job"), "COM12:\\A.JOB", 0), 0);
  EXPECT_EQ(files.DeleteFile("COM12:\\A.JOB", 0), 0);
  EXPECT_EQ(files.GetDeviceFileList(12), "");
}

TEST_F(FileManager, ListsAndFindsInstrumentFiles) {
  CTollan files;
  Sim(1).PutFile("SURVEY1.job", "5=1\r\n");
  Sim(1).PutFile("ROAD.are", "1=A\r\n");
  EXPECT_EQ(files.GetDeviceFileList(1), "");
  ASSERT_EQ(Open(files, 1), 1);
  // The model's fixed files (P.pco and the sequence files) follow the listed ones.
  const std::string list = files.GetDeviceFileList(1);
  // Each name has a line break before it, so the list starts with one and ends without. Searching
  // backwards from position 0 is a test for a prefix.
  EXPECT_EQ(list.rfind("\nSURVEY1.job\nROAD.are\nP.pco\n0.uds\n", 0), 0u) << list;
  EXPECT_EQ(list.back(), 's');
  EXPECT_EQ(files.DoesFileExist("COM1:\\survey1.JOB"), 1);
  EXPECT_EQ(files.DoesFileExist("COM1:\\OTHER.JOB"), 0);
  WriteFile(Path("x.job"), "");
  EXPECT_EQ(files.DoesFileExist(Path("x.job")), 1);
  EXPECT_EQ(files.DoesFileExist(Path("y.job")), 0);
}

TEST_F(FileManager, DeleteAsksFirst) {
  CTollan files;
  WriteFile(Path("a.job"), "5=1\r\n");
  // The scripted No answers the first box only; the next delete falls back to the sink's standing
  // Yes.
  sink.Script({platform::MessageResult::No});
  EXPECT_EQ(files.DeleteFile(Path("a.job"), 1), 0);
  EXPECT_TRUE(Exists(Path("a.job")));
  ASSERT_EQ(sink.Boxes().size(), 1u);
  EXPECT_EQ(sink.Boxes()[0].text, "Delete File:  " + Path("a.job"));
  EXPECT_EQ(sink.Boxes()[0].buttons, platform::MessageButtons::YesNo);
  EXPECT_EQ(files.DeleteFile(Path("a.job"), 1), 1);  // Yes
  EXPECT_FALSE(Exists(Path("a.job")));
  EXPECT_EQ(files.DeleteFile(Path("a.job"), 0), 0);

  Sim(1).PutFile("ROAD.are", "1=A\r\n");
  ASSERT_EQ(Open(files, 1), 1);
  EXPECT_EQ(files.DeleteFile("COM1:\\ROAD.are", 0), 1);
  EXPECT_FALSE(Sim(1).File("ROAD.ARE"));
}

TEST_F(FileManager, DocumentAndInstrumentFileTables) {
  CTollan files;
  EXPECT_EQ(files.IsCheckFileExtension(), 1);
  EXPECT_EQ(files.GetInstrumentFileFilter(), 15);
  EXPECT_EQ(files.IsDocumentSupported("anything.xyz"), 1);  // no list yet
  files.SetSupportDocExt(".job;.are;.tkl;");
  EXPECT_EQ(files.GetSupportDocExt(), ".JOB;.ARE;.TKL;");
  struct Case {
    const char* name;
    int supported;
  };
  // The whole extension must match: .JO is a part of .JOB but is refused. A name that is only an
  // extension fails too, and a dot in a folder name does not count.
  for (const Case& c : {Case{"A.JOB", 1}, Case{"a.are", 1}, Case{".ARE", 0}, Case{"A.JO", 0}, Case{"A.JOBX", 0},
                        Case{"README", 0}, Case{"x.txt", 0}, Case{"/home/u/d.are/README", 0}})
    EXPECT_EQ(files.IsDocumentSupported(c.name), c.supported) << c.name;
  // A two-extension template gives its second one as a pattern.
  files.SetSupportDocExt(".are;.raw;*.job;.pco;*.cod;");
  for (const Case& c : {Case{"S.JOB", 1}, Case{"s.raw", 1}, Case{"C.COD", 1}, Case{"A.ARE", 1},
                        Case{"x.txt", 0}})
    EXPECT_EQ(files.IsDocumentSupported(c.name), c.supported) << c.name;
  files.CheckFileExtension(0, 0);
  EXPECT_EQ(files.IsDocumentSupported("x.txt"), 1);

  // 15 is 1111 in binary and 5 is 0101, so two of the four bits are off: PCO and ARE names drop
  // out while JOB and UDS stay.
  files.SetInstrumentFileFilter(5);
  for (const Case& c : {Case{"SEQ.UDS", 1}, Case{"P.PCO", 0}, Case{"S.job", 1}, Case{"R.ARE", 0}, Case{"ROAD.TKL", 1},
                        Case{"README", 0}, Case{"NOTES.TEXT", 1}, Case{"A.XYZ", 0}, Case{".JOB", 0}})
    EXPECT_EQ(files.IsInstrFileViewable(c.name), c.supported) << c.name;
  files.SetInstrumentFileFilter(0);
  EXPECT_EQ(files.IsInstrFileViewable("S.JOB"), 0);
  // TKL files are not governed by the filter bits, so they stay viewable at 0.
  EXPECT_EQ(files.IsInstrFileViewable("ROAD.TKL"), 1);
}

// The name is reserved by creating the file, which is why two calls with one prefix cannot return
// the same path.
TEST_F(FileManager, TemporaryNamesAreNewEmptyFiles) {
  const std::string a = CTollan::GetTempPathName("QBL");
  const std::string b = CTollan::GetTempPathName("QBL");
  EXPECT_NE(a, b);
  EXPECT_EQ(a.rfind(temp + "/QBL", 0), 0u) << a;
  EXPECT_TRUE(Exists(a));
  EXPECT_EQ(ReadFile(a), "");
}

}  // namespace
