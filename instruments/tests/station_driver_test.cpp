#include "fixture.h"

#include <algorithm>
#include <thread>

using namespace std::chrono_literals;
using maundy_test::ReadFile;
using maundy_test::Within;
using maundy_test::WriteFile;

namespace {

std::vector<std::string> Expected(std::vector<std::string> head) {
  head.push_back("P.pco");
  for (int i = 0; i < 20; ++i) head.push_back(std::to_string(i) + ".uds");
  return head;
}

class Station : public maundy_test::SimulatorTest {};

TEST_F(Station, WakesUpAndListsTrackelSetsAndTheFixedFiles) {
  sim.PutFile("ROAD.are", "0=ROAD\r\n");
  sim.PutFile("ROAD#1.are", "1=a\r\n");
  sim.PutFile("ROAD#2.are", "2=b\r\n");
  sim.PutFile("ROAD#3.are", "3=c\r\n");
  sim.PutFile("SURVEY.job", "5=1\r\n");
  sim.PutFile("P.pco", "12=TREE\r\n");  // not listed by the instrument
  CStationDriver& d = Open();
  EXPECT_EQ(sim.Received().substr(0, 2), std::string("\r\0", 2));
  EXPECT_EQ(sim.Commands(), (std::vector<std::string>{"", "O*C"}));
  std::vector<std::string> shown;
  d.CopyFileList(shown);
  EXPECT_EQ(shown, Expected({"ROAD.tkl", "SURVEY.job"}));
  EXPECT_EQ(d.FileList().size(), 5u + 21u);  // the members stay in the file list
  EXPECT_EQ(d.IsValidFilename(0, "ROAD.tkl"), 0);
  EXPECT_EQ(d.IsValidFilename(0, "ROAD.are"), 3);  // shown only as part of the set
  EXPECT_EQ(d.IsValidFilename(2, "SURVEY.job"), 0);
  EXPECT_EQ(d.IsValidFilename(0, "survey.job"), 3);  // exact comparison
  EXPECT_TRUE(Shown().empty());
}

TEST_F(Station, GroupsOnlyCompleteSetsWhicheverMemberComesFirst) {
  struct Case {
    std::vector<std::string> files;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {{"ROAD#1.are", "ROAD#2.are"}, {"ROAD#1.are", "ROAD#2.are"}},
      {{"ROAD#2.are", "ROAD.are", "ROAD#1.are", "ROAD#3.are"}, {"ROAD.tkl"}},
      {{"A#1.are", "A#2.are", "A#3.are", "A#7.are", "B.job"}, {"A.tkl", "B.job"}},
      {{".are", "SURVEY1.job"}, {"SURVEY1.job"}},  // "15=" names nothing
  };
  for (const Case& c : cases) {
    sim.Clear();
    for (const std::string& f : c.files) sim.PutFile(f, "1=x\r\n");
    CStationDriver& d = Open();
    std::vector<std::string> shown;
    d.CopyFileList(shown);
    std::vector<std::string> want = c.shown;
    for (std::string& w : want) {
      // The instrument keeps upper-case names and lists them so.
      const auto dot = w.rfind('.');
      for (std::size_t i = 0; i < dot; ++i) w[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(w[i])));
    }
    EXPECT_EQ(shown, Expected(want));
  }
}

TEST_F(Station, ChecksNamesForWriting) {
  CStationDriver& d = Open();
  const std::pair<const char*, int> cases[] = {
      {"7.uds", 0}, {"19.uds", 0}, {"20.uds", 3}, {"X.uds", 0}, {"NAME.txt", 2}, {"A.ARE", 0},
      {"P.pco", 0}, {"ROAD.tkl", 0}, {"R.aln", 0}, {"S.job", 0}, {"ABCDEFGHIJKLMNOPQR.job", 3}, {"ABCDEFGHIJKLMNOPQ.job", 0},
  };
  for (auto [name, want] : cases) EXPECT_EQ(d.IsValidFilename(1, name), want) << name;
  EXPECT_EQ(d.IsValidFilename(7, "A.are"), 2);
  EXPECT_EQ(d.IsValidFilename(1, "A\rKI=ROAD.are"), 3);
}

TEST_F(Station, ANameWithALineEndNeverReachesTheInstrument) {
  sim.PutFile("ROAD.are", "1=x\r\n");
  CStationDriver& d = Open();
  WriteFile(Path("a.are"), "1=A\r\n");
  const auto before = sim.Commands().size();
  EXPECT_EQ(Within(2s, [&] { return d.Upload(Path("a.are"), "A\rKI=ROAD.are"); }), 0);
  EXPECT_TRUE(sim.File("ROAD.ARE"));
  for (std::size_t i = before; i < sim.Commands().size(); ++i) EXPECT_EQ(sim.Commands()[i].find("ROAD"), std::string::npos);
}

TEST_F(Station, WakeUpAnswersAcceptedAndRefused) {
  CStationDriver d;
  EXPECT_EQ(d.CheckConnectReply("30\r\n>"), 1);
  EXPECT_EQ(d.CheckConnectReply(">"), 1);
  EXPECT_EQ(d.CheckConnectReply("31\r\n>"), 0);
  EXPECT_EQ(d.CheckConnectReply("30\r\n"), 0);
  EXPECT_EQ(d.CheckConnectReply(""), 0);
}

// Each kind goes up and comes back byte for byte, and is kept on the
// instrument in the instrument's own layout.
TEST_F(Station, TransfersEveryKindByteExactBothWays) {
  struct Case {
    const char* name;
    std::string disk;
    std::string onInstrument;
  };
  const Case cases[] = {
      {"ROAD.are", "15=ROAD\r\n1=A\r\n2=B 3.5\r\n", "15=ROAD\r\n1=A\r\n2=B 3.5\r\n"},
      {"SURVEY.job", "5=1001\r\n37=100.5\r\n50=NOT THE NAME LINE\r\n", "5=1001\r\n37=100.5\r\n50=NOT THE NAME LINE\r\n"},
      {"P.pco", "12,TREE\r\n13,POLE\r\n", "12=TREE\r\n13=POLE\r\n"},
      {"7.uds", "1=5\r\n79=7/12\r\n43=Text\r\n342=X\r\n", "5=1\r7=12\r43=Text\rX=342\r"},
  };
  CStationDriver& d = Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(Path("up"), c.disk);
    ASSERT_EQ(d.Upload(Path("up"), c.name), 1) << ::testing::PrintToString(Shown());
    EXPECT_EQ(sim.File(c.name), c.onInstrument);
    ASSERT_EQ(d.Download(Path("down"), c.name), 1) << ::testing::PrintToString(Shown());
    EXPECT_EQ(ReadFile(Path("down")), c.disk);
  }
  EXPECT_TRUE(Shown().empty());
  const auto status = sink.StatusTexts();
  ASSERT_FALSE(status.empty());
  EXPECT_EQ(status.back().pane, 1);
  EXPECT_EQ(status.back().text, "Download completed.");
  EXPECT_TRUE(std::any_of(status.begin(), status.end(), [](const auto& s) { return s.text == "Upload completed."; }));
  EXPECT_TRUE(std::any_of(status.begin(), status.end(),
                          [](const auto& s) { return s.text == "ROAD.are: 9 bytes have been uploaded."; }));
  // The uploaded names are listed after the transfers.
  std::vector<std::string> shown;
  d.CopyFileList(shown);
  EXPECT_EQ(shown, Expected({"ROAD.are", "SURVEY.job"}));
}

// The instrument's name line (15=NAME, 50=NAME) goes first and is no line of the file: the
// file holds what the instrument holds, its own name rows included.
TEST_F(Station, DownloadsDropTheInstrumentsNameLineAndKeepWhatTheFileHolds) {
  struct Case {
    const char* name;
    std::string onInstrument;
  };
  const Case cases[] = {
      {"ROAD.are", "5=A1\r\n37=1.5\r\n"},
      {"OWN.are", "15=OWN\r\n5=A1\r\n"},
      {"EMPTY.are", ""},
      {"SITE.are", "5=A1\r\n15=LATER\r\n"},
      {"SURVEY1.job", "5=1\r\n50=X\r\n"},
  };
  for (const Case& c : cases) sim.PutFile(c.name, c.onInstrument);
  CStationDriver& d = Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(d.Download(Path("down"), c.name), 1);
    EXPECT_EQ(ReadFile(Path("down")), c.onInstrument);
    // Sent back, the instrument holds the same bytes (an 89-byte file is no 98-byte one).
    ASSERT_EQ(d.Upload(Path("down"), c.name), 1);
    EXPECT_EQ(sim.File(c.name), c.onInstrument);
  }
  EXPECT_TRUE(Shown().empty());
}

TEST_F(Station, DownloadDropsNameLineAndControlCharacters) {
  sim.PutFile("SURVEY1.job", std::string("5=1\0\x01\x1f\x7f\r\n", 9).append("6=1.5\r\n"));
  CStationDriver& d = Open();
  ASSERT_EQ(d.Download(Path("s.job"), "SURVEY1.job"), 1);
  EXPECT_EQ(ReadFile(Path("s.job")), "5=1\r\n6=1.5\r\n");
  EXPECT_EQ(sim.Commands()[2], "OM=SURVEY1");
  EXPECT_EQ(sim.Commands()[3], "O*C");  // the directory is read again
}

TEST_F(Station, LongLinesAreSplitAtEightyCharacters) {
  const std::string longLine = std::string(100, 'A').append("\r\n");
  sim.PutFile("L.are", longLine);
  CStationDriver& d = Open();
  ASSERT_EQ(d.Download(Path("l.are"), "L.are"), 1);
  EXPECT_EQ(ReadFile(Path("l.are")), longLine);  // 80 + 22 written one after the other
}

TEST_F(Station, NationalCharactersTranslateBothWays) {
  ASSERT_TRUE(platform::WriteAppProfileInt("QuenbySettings\\JobFileDL", "IntlLanguageSetIndex", 2));
  CStationDriver& d = Open();
  WriteFile(Path("n.job"), "0=\xC4\xD6\xC5 \xF6 #\r\n");
  ASSERT_EQ(d.Upload(Path("n.job"), "N.job"), 1);
  // 196 -> [, 214 -> \, 197 -> ], 246 -> | (the first column that matches).
  EXPECT_EQ(sim.File("N.JOB"), "0=[\\] | #\r\n");
  sim.PutFile("M.job", "0=[{~}\r\n");
  ASSERT_EQ(d.Download(Path("m.job"), "M.job"), 1);
  EXPECT_EQ(ReadFile(Path("m.job")), "0=\xC4\xE4\xF6\xE5\r\n");
}

TEST_F(Station, AnotherEndOfTransmissionCharacter) {
  SetModelSetting("EOT", 4);
  sim.SetEot('\x04');
  sim.PutFile("A.are", "1=greater > than\r\n");
  CStationDriver& d = Open();
  EXPECT_EQ(d.EotChar(), 4);
  std::vector<std::string> shown;
  d.CopyFileList(shown);
  EXPECT_EQ(shown, Expected({"A.are"}));
  ASSERT_EQ(d.Download(Path("a.are"), "A.are"), 1);
  EXPECT_EQ(ReadFile(Path("a.are")), "1=greater > than\r\n");
  ASSERT_EQ(d.Upload(Path("a.are"), "B.are"), 1);
  EXPECT_EQ(sim.File("B.ARE"), "1=greater > than\r\n");
}

TEST_F(Station, UploadSkipsCommentsAndSendsAlignmentsAsAreas) {
  CStationDriver& d = Open();
  WriteFile(Path("r.aln"), ";comment\r\n1=A\r\n;last comment");
  ASSERT_EQ(d.Upload(Path("r.aln"), "R.aln"), 1);
  EXPECT_EQ(sim.File("R.ARE"), "1=A\r\n");
}

TEST_F(Station, TrackelSetsReadAndWriteMemberByMember) {
  sim.PutFile("ROAD.are", "0=ROAD\r\n80=1\r\n");
  sim.PutFile("ROAD#1.are", "81=1.5\r\n");
  sim.PutFile("ROAD#2.are", "82=2\r\n");
  sim.PutFile("ROAD#3.are", "83=3\r\n");
  CStationDriver& d = Open();
  const std::string combined = ".are\r\n0=ROAD\r\n80=1\r\n#1.are\r\n81=1.5\r\n#2.are\r\n82=2\r\n#3.are\r\n83=3\r\n";
  ASSERT_EQ(d.Download(Path("road.tkl"), "ROAD.tkl"), 1);
  EXPECT_EQ(ReadFile(Path("road.tkl")), combined);
  EXPECT_EQ(FilesInDir(), (std::vector<std::string>{"registry", "registry.lock", "road.tkl"}));  // no VKR left

  const auto before = sim.Commands().size();
  ASSERT_EQ(d.Upload(Path("road.tkl"), "NEW.tkl"), 1);
  std::vector<std::string> writes;
  for (std::size_t i = before; i < sim.Commands().size(); ++i)
    if (sim.Commands()[i][0] == 'L') writes.push_back(sim.Commands()[i]);
  EXPECT_EQ(writes, (std::vector<std::string>{"LI=NEW", "LI=NEW#1", "LI=NEW#2", "LI=NEW#3"}));
  EXPECT_EQ(sim.File("NEW.ARE"), "0=ROAD\r\n80=1\r\n");
  EXPECT_EQ(sim.File("NEW#3.ARE"), "83=3\r\n");
  std::vector<std::string> shown;
  d.CopyFileList(shown);
  EXPECT_EQ(shown, Expected({"ROAD.tkl", "NEW.tkl"}));

  ASSERT_EQ(d.Delete("NEW.tkl"), 1);
  EXPECT_EQ(sim.FileNames(), (std::vector<std::string>{"ROAD.ARE", "ROAD#1.ARE", "ROAD#2.ARE", "ROAD#3.ARE"}));
  EXPECT_TRUE(Shown().empty());
}

TEST_F(Station, ASetNoLongerCompleteOnTheInstrumentIsNotRead) {
  for (const char* member : {"ROAD.are", "ROAD#1.are", "ROAD#2.are", "ROAD#3.are"}) sim.PutFile(member, "1=x\r\n");
  CStationDriver& d = Open();
  WriteFile(Path("road.tkl"), "earlier\r\n");
  // ROAD#3 goes behind the driver's back: the listing still shows the set.
  sim.Clear();
  for (const char* member : {"ROAD.are", "ROAD#1.are", "ROAD#2.are"}) sim.PutFile(member, "1=x\r\n");
  EXPECT_EQ(d.Download(Path("road.tkl"), "ROAD.tkl"), 0);
  EXPECT_EQ(Shown(), Only(IDS_READ_FAILED));
  EXPECT_EQ(ReadFile(Path("road.tkl")), "earlier\r\n");
  EXPECT_EQ(d.IsValidFilename(0, "ROAD.tkl"), 3);  // the listing read again shows the members
  EXPECT_EQ(d.IsValidFilename(0, "ROAD#1.are"), 0);
  EXPECT_EQ(d.Download(Path("new.tkl"), "ROAD.tkl"), 0);
  EXPECT_FALSE(std::filesystem::exists(Path("new.tkl")));
}

TEST_F(Station, DeletesOneFile) {
  sim.PutFile("OLD.job", "5=1\r\n");
  CStationDriver& d = Open();
  ASSERT_EQ(d.Delete("OLD.job"), 1);
  EXPECT_FALSE(sim.File("OLD.JOB"));
  std::vector<std::string> shown;
  d.CopyFileList(shown);
  EXPECT_EQ(shown, Expected({}));
}

// ---- Point-code limits ------------------------------------------------------

// True once the simulator's received bytes end with `tail` (it reads them
// in its own thread, so the last ones may still be on their way).
bool ReceivedEnds(const maundy_testing::InstrumentSimulator& sim, const std::string& tail) {
  for (int i = 0; i < 200; ++i) {
    const std::string got = sim.Received();
    if (got.size() >= tail.size() && got.compare(got.size() - tail.size(), tail.size(), tail) == 0) return true;
    std::this_thread::sleep_for(5ms);
  }
  return false;
}

std::string Digits(int lines) {
  std::string out;
  for (int i = 0; i < lines; ++i) out += static_cast<char>('0' + i % 10), out += '\n';
  return out;
}

std::string CrLf(const std::string& lf) {
  std::string out;
  for (char c : lf) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Whatever the disk file's line ends, the instrument gets every point-code line ended CR LF:
// an LF file and a mixed one are stored as the CR LF form of the same file is.
TEST_F(Station, PointCodeUploadSendsEveryLineCrLf) {
  CStationDriver& d = Open();
  const std::string crLf = "1,TREE\r\n2,MH,Manhole\r\n;note\r\n3,POLE\r\n";
  WriteFile(Path("p.pco"), crLf);
  ASSERT_EQ(d.Upload(Path("p.pco"), "P.pco"), 1) << ::testing::PrintToString(Shown());
  const std::optional<std::string> stored = sim.File("P.pco");
  ASSERT_TRUE(stored);
  EXPECT_EQ(*stored, "1=TREE\r\n2=MH\n\r3=POLE\r\n");
  for (const std::string& disk : {std::string("1,TREE\n2,MH,Manhole\n;note\n3,POLE\n"),
                                  std::string("1,TREE\n2,MH,Manhole\r\n;note\n3,POLE\r\n")}) {
    SCOPED_TRACE(disk);
    sim.Clear();
    WriteFile(Path("p.pco"), disk);
    ASSERT_EQ(d.Upload(Path("p.pco"), "P.pco"), 1) << ::testing::PrintToString(Shown());
    EXPECT_EQ(sim.File("P.pco"), stored);
  }
  EXPECT_TRUE(Shown().empty());
}

TEST_F(Station, PointCodeUploadCountsTheEndPieceAsALine) {
  CStationDriver& d = Open();
  WriteFile(Path("p.pco"), Digits(249));
  EXPECT_EQ(d.Upload(Path("p.pco"), "P.pco"), 1);
  EXPECT_TRUE(Shown().empty());
  // The LF lines go CR LF.
  EXPECT_EQ(sim.File("P.pco"), CrLf(Digits(249)));
  WriteFile(Path("p.pco"), Digits(250));
  EXPECT_EQ(d.Upload(Path("p.pco"), "P.pco"), 0);
  EXPECT_EQ(Shown(), Only(IDS_PCODE_TOO_MANY));
  // 250 lines went, but no end mark: the instrument keeps its file.
  EXPECT_EQ(sim.File("P.pco"), CrLf(Digits(249)));
  EXPECT_TRUE(ReceivedEnds(sim, "7\r\n8\r\n9\r\n")) << sim.Received().size();
}

TEST_F(Station, PointCodeUploadStopsPastEightHundredCharacters) {
  CStationDriver& d = Open();
  std::string file;
  for (int i = 0; i < 100; ++i) file += std::to_string(100 + i) + ",CODE\r\n";  // 10 characters each
  WriteFile(Path("p.pco"), file);
  EXPECT_EQ(d.Upload(Path("p.pco"), "P.pco"), 1);
  EXPECT_EQ(Shown(), Only(IDS_PCODE_TOO_LONG));
  const auto stored = sim.File("P.PCO");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->size(), 800u);  // 80 lines; the 81st passed the limit and the end went in its place
  EXPECT_EQ(stored->substr(0, 10), "100=CODE\r\n");
  EXPECT_EQ(stored->substr(790), "179=CODE\r\n");
}

TEST_F(Station, PointCodeUploadNeedsMemoryForTheConvertedLines) {
  sim.SetFreeMemory(15);
  CStationDriver& d = Open();
  // A point-code file longer than the free memory is not refused at once:
  // the converted lines count. The first (9) fits, the second (18 in all)
  // does not and is not sent.
  WriteFile(Path("p.pco"), "12,TREE\r\n13,POLE\r\n");
  EXPECT_EQ(d.Upload(Path("p.pco"), "P.pco"), 0);
  EXPECT_EQ(Shown(), Only(IDS_OUT_OF_MEMORY));
  EXPECT_TRUE(ReceivedEnds(sim, "M\rLU=P\r12=TREE\r\n")) << sim.Received();
  EXPECT_FALSE(sim.File("P.pco"));
}

// ---- Free memory --------------------------------------------------------------

TEST_F(Station, ReadsTheFreeMemoryAnswer) {
  const std::pair<const char*, long> cases[] = {
      {"M 123456", 123456}, {"=2048", 0}, {"MEM -12", -12}, {"M", -1}, {"", -1}, {"xx77", 0}, {"MEM 77", 77},
  };
  CStationDriver& d = Open();
  for (auto [answer, want] : cases) {
    sim.SetMemoryAnswer(answer);
    EXPECT_EQ(d.QueryFreeMemory(), want) << answer;
  }
  sim.SetMemoryAnswer(std::string(100, 'M'));  // no end within 80 characters
  EXPECT_EQ(d.QueryFreeMemory(), -1);
}

TEST_F(Station, UploadRefusedForMemory) {
  CStationDriver& d = Open();
  WriteFile(Path("a.are"), "1=ABCDEFGHIJ\r\n");
  sim.SetMemoryAnswer("=2048");
  EXPECT_EQ(d.Upload(Path("a.are"), "A.are"), 0);
  EXPECT_EQ(Shown(), Only(IDS_WRITE_FAILED));
  sink.Clear();
  sim.SetFreeMemory(10);
  EXPECT_EQ(d.Upload(Path("a.are"), "A.are"), 0);
  EXPECT_EQ(Shown(), Only(IDS_MEMORY_TOO_SMALL));
  EXPECT_FALSE(sim.File("A.ARE"));
}

// ---- Mended faults --------------------------------------------------------------

TEST_F(Station, UploadingAMissingFileFailsAndCreatesNothing) {
  CStationDriver& d = Open();
  EXPECT_EQ(d.Upload(Path("missing.job"), "MISSING.job"), 0);
  EXPECT_EQ(Shown(), Only(IDS_WRITE_FAILED));
  EXPECT_FALSE(std::filesystem::exists(Path("missing.job")));
  EXPECT_FALSE(sim.File("MISSING.JOB"));
}

TEST_F(Station, AFailedDownloadKeepsTheGoodFile) {
  sim.PutFile("SURVEY.job", "5=1\r\n");
  CStationDriver& d = Open();
  WriteFile(Path("survey.job"), "good contents\r\n");
  sim.SetFaults({.noEot = true});
  EXPECT_EQ(Within(3s, [&] { return d.Download(Path("survey.job"), "SURVEY.job"); }), 0);
  EXPECT_EQ(Shown(), Only(IDS_PORT_READ_FAILED));
  EXPECT_EQ(ReadFile(Path("survey.job")), "good contents\r\n");
  EXPECT_EQ(FilesInDir(), (std::vector<std::string>{"registry", "registry.lock", "survey.job"}));
}

TEST_F(Station, ADownloadIntoAMissingFolderFailsQuietly) {
  sim.PutFile("SURVEY.job", "5=1\r\n");
  CStationDriver& d = Open();
  EXPECT_EQ(d.Download(Path("no/such/s.job"), "SURVEY.job"), 0);
  EXPECT_TRUE(Shown().empty());
}

// ---- Faults of the instrument: every one ends within its time-out ----------

TEST_F(Station, ConnectFailsOnEveryFaultOfTheWakeUp) {
  const maundy_testing::SimulatorFaults faults[] = {
      {.silent = true}, {.noEot = true}, {.garbage = true}, {.longReply = true}};
  for (const auto& f : faults) {
    sim.SetFaults(f);
    CStationDriver& d = Open(false);
    EXPECT_EQ(Within(2s, [&] { return d.Connect(); }), 0);
  }
  EXPECT_TRUE(Shown().empty());  // the facade reports a failed connect
}

TEST_F(Station, ListingDropsLinesLongerThanItsBuffer) {
  sim.PutFile("A.are", "1=x\r\n");
  sim.SetFaults({.longLines = true});
  CStationDriver& d = Open();
  std::vector<std::string> shown;
  d.CopyFileList(shown);
  EXPECT_EQ(shown, Expected({"TAIL.are", "A.are"}));
}

TEST_F(Station, ASilentInstrumentGivesEachOperationsMessage) {
  sim.PutFile("S.job", "5=1\r\n");
  CStationDriver& d = Open();
  sim.SetFaults({.silent = true});
  WriteFile(Path("s.job"), "5=1\r\n");
  EXPECT_EQ(Within(2s, [&] { return d.Download(Path("d.job"), "S.job"); }), 0);
  EXPECT_EQ(Within(2s, [&] { return d.Upload(Path("s.job"), "S.job"); }), 0);
  EXPECT_EQ(Within(2s, [&] { return d.Delete("S.job"); }), 0);
  EXPECT_EQ(Within(2s, [&] { return d.ReadDirectory(); }), 0);
  EXPECT_EQ(Shown(), (std::vector<std::string>{MaundyString(IDS_PORT_READ_FAILED), MaundyString(IDS_WRITE_FAILED),
                                               MaundyString(IDS_DELETE_FAILED)}));
  EXPECT_FALSE(std::filesystem::exists(Path("d.job")));
}

TEST_F(Station, GarbageAnswersFailEveryOperation) {
  sim.PutFile("S.job", "5=1\r\n");
  CStationDriver& d = Open();
  sim.SetFaults({.garbage = true});
  WriteFile(Path("s.job"), "5=1\r\n");
  EXPECT_EQ(Within(2s, [&] { return d.Download(Path("d.job"), "S.job"); }), 0);
  EXPECT_EQ(Within(2s, [&] { return d.Upload(Path("s.job"), "S.job"); }), 0);  // the memory answer has no end
  EXPECT_EQ(Within(2s, [&] { return d.Delete("S.job"); }), 0);
  EXPECT_EQ(Shown(), (std::vector<std::string>{MaundyString(IDS_PORT_READ_FAILED), MaundyString(IDS_WRITE_FAILED),
                                               MaundyString(IDS_DELETE_FAILED)}));
}

TEST_F(Station, MissingEndMarksFailWithTheirMessages) {
  sim.PutFile("S.job", "5=1\r\n");
  CStationDriver& d = Open();
  sim.SetFaults({.noEot = true});
  EXPECT_EQ(Within(2s, [&] { return d.Delete("S.job"); }), 0);
  EXPECT_EQ(Shown(), Only(IDS_DELETE_FAILED));
  // The listing never ends: a failure with the list as far as it came.
  EXPECT_EQ(Within(2s, [&] { return d.ReadDirectory(); }), 0);
}

TEST_F(Station, UploadWithoutTheGoAheadEndsQuietly) {
  CStationDriver& d = Open();
  sim.SetFaults({.noStar = true});
  WriteFile(Path("s.job"), "5=1\r\n");
  EXPECT_EQ(Within(2s, [&] { return d.Upload(Path("s.job"), "S.job"); }), 0);
  EXPECT_TRUE(Shown().empty());
  EXPECT_FALSE(sim.File("S.JOB"));
}

TEST_F(Station, UploadWhoseFinalAnswerIsWrong) {
  CStationDriver& d = Open();
  WriteFile(Path("s.job"), "5=1\r\n");
  sim.SetFaults({.longReply = true});  // 40 characters before the end mark
  EXPECT_EQ(Within(2s, [&] { return d.Upload(Path("s.job"), "S.job"); }), 0);
  EXPECT_EQ(Shown(), Only(IDS_WRITE_FAILED));
  sink.Clear();
  // An instrument that takes the file but never answers: the read times out.
  sim.SetFaults({.noWriteAnswer = true});
  EXPECT_EQ(Within(2s, [&] { return d.Upload(Path("s.job"), "S.job"); }), 0);
  EXPECT_EQ(Shown(), Only(IDS_PORT_READ_FAILED));
}

// The command of a file is its template with the kind letter in place of the
// blank, then the name without its extension and CR. The point-code file is
// always written as P (the name is not sent): LU=P, the mirror of its read
// command OU=P. Point-code and sequence files are never deleted: their
// template goes out unfinished and the delete fails.
TEST_F(Station, CommandsSentForEachKind) {
  struct Case {
    const char* name;
    const char* read;
    const char* write;
    const char* del;
  };
  const Case cases[] = {
      {"P.pco", "OU=P", "LU=P", "K ="},
      {"7.uds", "OU=7", "LU=7", "K ="},
      {"ROAD.are", "OI=ROAD", "LI=ROAD", "KI=ROAD"},  // follows an unfinished "K =": the template was set back
      {"S.job", "OM=S", "LM=S", "KM=S"},
  };
  CStationDriver& d = Open();
  // The file commands since `from`, without listings and memory queries.
  const auto fileCommands = [&](std::size_t from) {
    std::vector<std::string> out;
    const auto all = sim.Commands();
    for (std::size_t i = from; i < all.size(); ++i)
      if (!all[i].empty() && all[i] != "O*C" && all[i] != "M") out.push_back(all[i]);
    return out;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim.PutFile(c.name, "5=1\r\n");
    auto before = sim.Commands().size();
    ASSERT_EQ(d.Download(Path("x"), c.name), 1);
    EXPECT_EQ(fileCommands(before), std::vector<std::string>{c.read});
    before = sim.Commands().size();
    ASSERT_EQ(d.Upload(Path("x"), c.name), 1) << ::testing::PrintToString(Shown());
    EXPECT_EQ(fileCommands(before), std::vector<std::string>{c.write});
    before = sim.Commands().size();
    const bool deletable = std::string(c.del) != "K =";
    EXPECT_EQ(Within(2s, [&] { return d.Delete(c.name); }), deletable ? 1 : 0);
    EXPECT_EQ(fileCommands(before), std::vector<std::string>{c.del});
    EXPECT_EQ(sim.File(c.name).has_value(), !deletable);
    EXPECT_EQ(Shown(), deletable ? std::vector<std::string>{} : Only(IDS_DELETE_FAILED));
    sink.Clear();
  }
  // A point-code file of any name goes to the instrument's one point-code file.
  WriteFile(Path("codes.pco"), "7,WALL\r\n");
  const auto before = sim.Commands().size();
  ASSERT_EQ(d.Upload(Path("codes.pco"), "CODES.pco"), 1);
  EXPECT_EQ(fileCommands(before), std::vector<std::string>{"LU=P"});
  EXPECT_EQ(sim.File("P.pco"), "7=WALL\r\n");
  EXPECT_FALSE(sim.File("CODES.pco"));
}

}  // namespace
