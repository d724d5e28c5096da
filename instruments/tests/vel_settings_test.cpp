// The Open Instrument sheet without a window: what the pages show, what
// each choice changes and what OK stores.
#include <gtest/gtest.h>

#include "fixture.h"
#include "maundy/vel_settings.h"

namespace {

// Each model keeps its settings in a section named after it, so the text after the backslash has
// to equal the name in the model list. These three belong to list positions 0, 6 and 8.
const std::string kA10 = "QBInstrSettings\\Velmora A10";
const std::string kB20 = "QBInstrSettings\\Tessary B20";
const std::string kB30 = "QBInstrSettings\\Tessary B30";

// The helpers below return references into the object held by `sheet`, so they must not be called,
// nor their results used, once a test has reset that pointer.
class Sheet : public maundy_test::ProfileTest {
 protected:
  void SetUp() override {
    ProfileTest::SetUp();
    // Built only after the base fixture is ready. Several tests write profile values after this
    // point and still see them shown, so stored settings must be read in Begin or later, not in
    // the constructor.
    sheet = std::make_unique<CVelSettings>();
  }
  // Shows the first page, as the modal run does.
  CVelSettings& Begin() {
    sheet->Begin();
    return *sheet;
  }
  CInstrSettings& Instr() { return sheet->m_instrSettings; }
  CCommSettings& Comm() { return sheet->m_commSettings; }
  CInstrDir& Dir() { return sheet->m_instrDir; }

  std::unique_ptr<CVelSettings> sheet;
};

TEST_F(Sheet, FreshProfileShowsTheFirstModelsDefaults) {
  CVelSettings& s = Begin();
  EXPECT_EQ(s.Caption(), "Open Instrument");
  EXPECT_EQ(s.GetPageCount(), 2);
  EXPECT_FALSE(s.HasDirPage());
  EXPECT_EQ(s.GetActiveIndex(), 0);
  EXPECT_EQ(Instr().m_model, 0);
  EXPECT_EQ(Instr().ModelName(), "Velmora A10");
  // m_port holds a position in the list of ports, counted from 0, not the number in the port's
  // name: 0 is COM1 and 3 would be the fourth entry.
  EXPECT_EQ(Instr().Ports()[static_cast<std::size_t>(Instr().m_port)], "COM1");
  EXPECT_EQ(Instr().m_eot, "62");
  EXPECT_EQ(Instr().m_timeOut, "5");
  EXPECT_EQ(Instr().Models().size(), 9u);
  EXPECT_EQ(Instr().Models()[5].name, "Card Reader");
  // The second page is created when it is first shown, or earlier when a new model or port has to
  // be passed on to it. Until then it has no part in what OK stores.
  EXPECT_FALSE(Comm().IsCreated());

  ASSERT_TRUE(s.SetActivePage(1));
  EXPECT_TRUE(Comm().IsCreated());
  EXPECT_EQ(Comm().Ports()[static_cast<std::size_t>(Comm().m_port)], "COM1");
  EXPECT_EQ(Comm().BaudRates()[static_cast<std::size_t>(Comm().m_baud)], "9600");
  EXPECT_EQ(Comm().Parities()[static_cast<std::size_t>(Comm().m_parity)], "None");
  EXPECT_EQ(Comm().m_dataBits, 1);  // 8
  EXPECT_EQ(Comm().m_stopBits, 0);  // 1
  EXPECT_TRUE(sink.Texts().empty());
}

TEST_F(Sheet, OkWithoutTheSecondPageStoresNoSettingsText) {
  ASSERT_TRUE(Begin().OnOK());
  EXPECT_EQ(StoredInt("QBInstrSettings", "LastDeviceIndex"), 0);
  EXPECT_EQ(StoredString("QBInstrSettings", "LastDeviceName"), "Velmora A10");
  EXPECT_EQ(StoredInt(kA10, "Port"), 0);
  EXPECT_EQ(StoredInt(kA10, "TimeOut"), 5);
  EXPECT_EQ(StoredInt(kA10, "EOT"), 62);
  // nullopt means that the value was never written, which differs from a stored 0 such as Port
  // above. The line settings belong to the second page, and that page was not created here.
  EXPECT_EQ(StoredString(kA10, "CommSettingString"), std::nullopt);
  EXPECT_EQ(StoredInt(kA10, "BaudRate"), std::nullopt);
  EXPECT_EQ(StoredString(kA10, "InstrFileNames"), std::nullopt);
}

TEST_F(Sheet, ChosenModelIsStoredAtOnceAndShowsItsOwnValues) {
  for (auto [key, value] : {std::pair{"Port", 2}, {"BaudRate", 6}, {"Parity", 2}, {"DataBits", 0}, {"StopBits", 1},
                            {"EOT", 3}, {"TimeOut", 20}})
    ASSERT_TRUE(platform::WriteAppProfileInt(kB20, key, value));
  Begin();
  // No OK follows: the choice itself writes the index and the name, while the chosen model's own
  // section is only read.
  Instr().OnSelChangeModel(6);
  EXPECT_EQ(StoredInt("QBInstrSettings", "LastDeviceIndex"), 6);
  EXPECT_EQ(StoredString("QBInstrSettings", "LastDeviceName"), "Tessary B20");
  EXPECT_EQ(Instr().m_port, 2);
  EXPECT_EQ(Instr().m_eot, "3");
  EXPECT_EQ(Instr().m_timeOut, "20");
  EXPECT_TRUE(Comm().IsCreated());  // the second page exists once the model changed
  EXPECT_EQ(Comm().m_port, 2);
  EXPECT_EQ(Comm().m_baud, 6);
  EXPECT_EQ(Comm().m_parity, 2);
  EXPECT_EQ(Comm().m_dataBits, 0);
  EXPECT_EQ(Comm().m_stopBits, 1);
  // Creating the second page to give it the new values must not leave it as the active one.
  EXPECT_EQ(sheet->GetActiveIndex(), 0);

  // Cancel: the choice stays, the model's section is as it was.
  Instr().m_eot = "9";
  // Destroying the sheet without OnOK plays the part of Cancel. The typed "9" is lost with it, so
  // EOT below is still the 3 stored at the start.
  sheet.reset();
  EXPECT_EQ(StoredInt("QBInstrSettings", "LastDeviceIndex"), 6);
  EXPECT_EQ(StoredString("QBInstrSettings", "LastDeviceName"), "Tessary B20");
  EXPECT_EQ(StoredInt(kB20, "EOT"), 3);
  EXPECT_EQ(StoredString(kB20, "CommSettingString"), std::nullopt);

  // The next sheet opens on that model.
  CVelSettings next;
  next.Begin();
  EXPECT_EQ(next.m_instrSettings.m_model, 6);
  EXPECT_EQ(next.m_instrSettings.m_eot, "3");
}

TEST_F(Sheet, ModelsThatCannotListTheirDirectoryBringTheDirectoryPage) {
  Begin();
  // The sequence matters. Going from 4 to 8 passes between two models that both need the page, so
  // the count has to stay at 3 and not grow to 4; the steps to 2 and 0 take the page away again.
  const std::pair<int, bool> choices[] = {{8, true}, {2, false}, {4, true}, {8, true}, {0, false}, {5, false}};
  for (auto [model, present] : choices) {
    Instr().OnSelChangeModel(model);
    EXPECT_EQ(sheet->HasDirPage(), present) << model;
    EXPECT_EQ(sheet->GetPageCount(), present ? 3 : 2) << model;
  }
  // A stored model of that kind has the page from the start.
  ASSERT_TRUE(platform::WriteAppProfileInt("QBInstrSettings", "LastDeviceIndex", 4));
  // The loop ended on model 5 and only the index was rewritten since, so the name shown below must
  // follow from the index.
  CVelSettings old;
  old.Begin();
  EXPECT_TRUE(old.HasDirPage());
  EXPECT_EQ(old.m_instrSettings.ModelName(), "Velmora A30(old)");
}

TEST_F(Sheet, AStoredIndexOutsideTheListOpensOnTheFirstModel) {
  // The list has nine models, so valid positions run from 0 to 8.
  ASSERT_TRUE(platform::WriteAppProfileInt("QBInstrSettings", "LastDeviceIndex", 12));
  Begin();
  EXPECT_EQ(Instr().m_model, 0);
  EXPECT_EQ(Instr().ModelName(), "Velmora A10");
}

TEST_F(Sheet, PortStaysEqualOnBothPages) {
  Begin();
  Instr().OnSelChangePort(3);
  EXPECT_TRUE(Comm().IsCreated());
  EXPECT_EQ(Comm().m_port, 3);
  ASSERT_TRUE(sheet->SetActivePage(1));
  // The opposite direction: the second page changes the port and the first one follows, without
  // the active page changing.
  Comm().OnSelChangePort(1);
  EXPECT_EQ(Instr().m_port, 1);
  EXPECT_EQ(sheet->GetActiveIndex(), 1);
}

TEST_F(Sheet, OkStoresTheLineSettingsText) {
  Begin();
  Instr().OnSelChangePort(1);
  ASSERT_TRUE(sheet->SetActivePage(1));
  // These are positions too. Baud 6 is 19200, parity 2 is E, data bits 0 is 7 and stop bits 1 is
  // 2, which with port 1 (COM2) gives the text expected below. The raw positions are stored beside
  // the text, so the two forms must agree.
  Comm().m_baud = 6;
  Comm().m_parity = 2;
  Comm().m_dataBits = 0;
  Comm().m_stopBits = 1;
  ASSERT_TRUE(sheet->OnOK());
  EXPECT_EQ(StoredString(kA10, "CommSettingString"), "COM2;19200;E;7;2;XON");
  EXPECT_EQ(StoredInt(kA10, "Port"), 1);
  EXPECT_EQ(StoredInt(kA10, "BaudRate"), 6);
  EXPECT_EQ(StoredInt(kA10, "Parity"), 2);
  EXPECT_EQ(StoredInt(kA10, "DataBits"), 0);
  EXPECT_EQ(StoredInt(kA10, "StopBits"), 1);
}

// The second page stores baud rate, parity, data bits, stop bits and then the text, and ends at
// the first radio group with no button set, after writing its -1. With DataBits unset, StopBits is
// therefore never written; with StopBits unset, DataBits is stored as 1. The text is missing in
// both cases, yet OnOK succeeds.
TEST_F(Sheet, AnUnsetRadioGroupEndsTheSecondPagesPart) {
  struct Case {
    const char* key;  // stored with a value that sets neither button
    std::optional<int> dataBits, stopBits;
  };
  const Case cases[] = {{"DataBits", -1, std::nullopt}, {"StopBits", 1, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // Without this, the DataBits of -1 left by the first case would carry over into the second,
    // which expects the default 1.
    ASSERT_TRUE(platform::RegistryStore::Current().DeleteKey(platform::AppRegistryKey("QBInstrSettings")));
    ASSERT_TRUE(platform::WriteAppProfileInt(kA10, c.key, 5));
    CVelSettings s;
    s.Begin();
    ASSERT_TRUE(s.SetActivePage(1));
    ASSERT_TRUE(s.OnOK());
    EXPECT_EQ(StoredInt(kA10, "BaudRate"), 5);
    EXPECT_EQ(StoredInt(kA10, "Parity"), 0);
    EXPECT_EQ(StoredInt(kA10, "DataBits"), c.dataBits);
    EXPECT_EQ(StoredInt(kA10, "StopBits"), c.stopBits);
    EXPECT_EQ(StoredString(kA10, "CommSettingString"), std::nullopt);
    EXPECT_EQ(StoredInt(kA10, "EOT"), 62);  // the first page stored its part
  }
}

TEST_F(Sheet, OkGoesToTheDirectoryPageAndWantsAName) {
  Begin();
  Instr().OnSelChangeModel(8);
  // The first OK only leads to the directory page, which has not been shown yet, and gives no
  // message. The second OK, with the page open and its list still empty, brings the message box.
  EXPECT_FALSE(sheet->OnOK());
  EXPECT_EQ(sheet->GetActiveIndex(), 2);
  EXPECT_TRUE(Dir().IsCreated());
  EXPECT_TRUE(sink.Texts().empty());

  EXPECT_FALSE(sheet->OnOK());
  ASSERT_EQ(sink.Boxes().size(), 1u);
  EXPECT_EQ(sink.Boxes()[0].text, MaundyString(IDS_NO_DIRECTORY));
  EXPECT_EQ(sink.Boxes()[0].buttons, platform::MessageButtons::Ok);
  EXPECT_EQ(StoredString(kB30, "InstrFileNames"), std::nullopt);

  Dir().m_name = "P1";
  Dir().OnAdd();
  ASSERT_TRUE(sheet->OnOK());
  EXPECT_EQ(StoredString(kB30, "InstrFileNames"), "P1.are;");
  EXPECT_EQ(StoredInt("QBInstrSettings", "LastDeviceIndex"), 8);
  EXPECT_EQ(sink.Boxes().size(), 1u);
}

TEST_F(Sheet, DirectoryPageKeepsTheStoredOrderAndAddsInSortedPlace) {
  ASSERT_TRUE(platform::WriteAppProfileInt("QBInstrSettings", "LastDeviceIndex", 8));
  ASSERT_TRUE(platform::WriteAppProfileString("QBInstrSettings", "LastDeviceName", "Tessary B30"));
  ASSERT_TRUE(platform::WriteAppProfileString(kB30, "InstrFileNames", "M1.job;A1.are;TAIL"));  // TAIL has no ";"
  Begin();
  ASSERT_TRUE(sheet->SetActivePage(2));
  EXPECT_EQ(Dir().m_files, (std::vector<std::string>{"M1.job", "A1.are"}));
  EXPECT_EQ(Dir().m_fileType, 0);
  // The stored order was not sorted, and the page left it so. The insertions below need a sorted
  // list to start from.
  Dir().m_files = {"A1.are", "M1.job"};

  struct Case {
    const char* typed;
    int type;
    std::vector<std::string> files;
    std::string editAfter;
    int selection;
  };
  // The cases build on each other: each starts from the list and selection the previous one left.
  // Type 0 adds ".are" and type 1 ".job", unless the typed name already has an extension, as
  // PTS.JOB does. "p1.ARE" equals P1.are but for case, so nothing is added, the existing entry 4
  // is selected and the typed text stays. An empty name or one with ";", the separator of the
  // stored text, changes neither list nor selection.
  const Case cases[] = {
      {"P1", 0, {"A1.are", "M1.job", "P1.are"}, "", -1},
      {"PTS.JOB", 0, {"A1.are", "M1.job", "P1.are", "PTS.JOB"}, "", -1},
      {"ABC", 0, {"A1.are", "ABC.are", "M1.job", "P1.are", "PTS.JOB"}, "", -1},
      {"B", 1, {"A1.are", "ABC.are", "B.job", "M1.job", "P1.are", "PTS.JOB"}, "", -1},
      {"p1.ARE", 0, {"A1.are", "ABC.are", "B.job", "M1.job", "P1.are", "PTS.JOB"}, "p1.ARE", 4},
      {"", 0, {"A1.are", "ABC.are", "B.job", "M1.job", "P1.are", "PTS.JOB"}, "", 4},
      {"X;Y", 0, {"A1.are", "ABC.are", "B.job", "M1.job", "P1.are", "PTS.JOB"}, "X;Y", 4},
  };
  for (const Case& c : cases) {
    Dir().m_name = c.typed;
    Dir().m_fileType = c.type;
    Dir().OnAdd();
    EXPECT_EQ(Dir().m_files, c.files) << c.typed;
    EXPECT_EQ(Dir().m_name, c.editAfter) << c.typed;
    EXPECT_EQ(Dir().m_selection, c.selection) << c.typed;
  }
  // An entry added before the selection keeps the same entry selected.
  Dir().m_name = "0";
  Dir().OnAdd();
  // "0.are" sorts to the front, so the selection has to move from 4 to 5 to stay on P1.are.
  EXPECT_EQ(Dir().m_files[static_cast<std::size_t>(Dir().m_selection)], "P1.are");
  Dir().OnRemove();
  EXPECT_EQ(Dir().m_files, (std::vector<std::string>{"0.are", "A1.are", "ABC.are", "B.job", "M1.job", "PTS.JOB"}));
  EXPECT_EQ(Dir().m_selection, -1);
  ASSERT_TRUE(sheet->OnOK());
  // The last name is closed by ";" as well; a name without it would be dropped on reading, as TAIL
  // was above.
  EXPECT_EQ(StoredString(kB30, "InstrFileNames"), "0.are;A1.are;ABC.are;B.job;M1.job;PTS.JOB;");
}

TEST_F(Sheet, EotAndTimeOutOutsideTheirRangesKeepThePage) {
  struct Case {
    const char* eot;
    const char* timeOut;
    const char* message;  // null: accepted
  };
  // Both limits belong to the range: 1 to 127 for EOT, 1 to 60 for the time-out. Blanks around a
  // number are accepted, but other trailing characters are not.
  const Case cases[] = {
      {"0", "5", "Please enter an integer between 1 and 127."},
      {"128", "5", "Please enter an integer between 1 and 127."},
      {"6x", "5", "Please enter an integer."},
      {"", "5", "Please enter an integer."},
      {"62", "0", "Please enter an integer between 1 and 60."},
      {"62", "61", "Please enter an integer between 1 and 60."},
      {"62", "five", "Please enter an integer."},
      {"1", "60", nullptr},
      {" 127 ", "1", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.eot) + " / " + c.timeOut);
    CVelSettings s;
    s.Begin();
    s.m_instrSettings.m_eot = c.eot;
    s.m_instrSettings.m_timeOut = c.timeOut;
    sink.Clear();
    // Leaving the first page checks its fields, so a refused value keeps that page active. OnOK is
    // refused for the same values further down.
    EXPECT_EQ(s.SetActivePage(1), c.message == nullptr);
    EXPECT_EQ(s.GetActiveIndex(), c.message ? 0 : 1);
    if (c.message) {
      EXPECT_EQ(sink.Texts(), std::vector<std::string>{c.message});
      EXPECT_FALSE(s.OnOK());
      EXPECT_EQ(s.GetActiveIndex(), 0);
    } else {
      EXPECT_TRUE(sink.Texts().empty());
      ASSERT_TRUE(s.OnOK());
      // atoi skips leading blanks and stops at the first character that is no digit, so " 127 " is
      // compared as 127.
      EXPECT_EQ(StoredInt(kA10, "EOT"), std::atoi(c.eot));
      EXPECT_EQ(StoredInt(kA10, "TimeOut"), std::atoi(c.timeOut));
    }
  }
}

}  // namespace
