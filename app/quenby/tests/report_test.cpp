// The report driver against a recording output, and the "RPT" document it writes into.
#include "report_fakes.h"

#include <harlowe/archive.h>
#include <platform/escape.h>
#include <scrivel/report_generator.h>

#include <gtest/gtest.h>

namespace {


// A generator whose report is given by the test: its sections set the offsets, its
// headers are the report.
class FakeGenerator : public CQBReportGenerator {
public:
  // Tests change these two fields to steer Init. throwArchive is checked first, so when it is set
  // the value of initResult no longer matters.
  int initResult = 1;
  bool throwArchive = false;

  int Init(int kind) override {
    // Recorded before the throw, so the requested kind can be read even when Init fails.
    lastKind = kind;
    if (throwArchive) {
      throw CQBArchiveException(CQBArchiveException::endOfFile, "damaged.qbr");
    }
    return initResult;
  }
  // The number serves both as the record's line number and as an argument of its one cell. Weight
  // 400 is written plain; Recorder marks 700 and above as bold.
  static std::unique_ptr<CQBRptDataRecord> Line(Section_Type type, int number, const char* text, int weight = 400) {
    auto line = std::make_unique<CQBRptDataRecord>(type, number);
    CFormFont font;
    font.SetWeigth(weight);
    auto* cell = new CQBReportData(QB_ID_TEXT, 0, number, text, font);
    line->AddData(cell);
    return line;
  }
  // Template sections: header lines 1-2, station 4-5, data from 6.
  void Sections() {
    m_headerSection.push_back(Line(QB_SECTION_HEADER, 1, ""));
    m_headerSection.push_back(Line(QB_SECTION_HEADER, 2, ""));
    m_instrumentSection.push_back(Line(QB_SECTION_INSTRUMENT, 4, ""));
    m_instrumentSection.push_back(Line(QB_SECTION_INSTRUMENT, 5, ""));
    m_dataSection.push_back(Line(QB_SECTION_DATA, 6, ""));
  }
  // A header "<tag>H1", "<tag>H2" with one set-up: two station lines and three data lines
  // (the second of another section type, two lines below).
  void AddHeader(const std::string& tag) {
    auto header = std::make_unique<CQBRptHeader>();
    header->GetHeaderArray()->push_back(Line(QB_SECTION_HEADER, 1, (tag + "H1").c_str(), 700));
    header->GetHeaderArray()->push_back(Line(QB_SECTION_HEADER, 2, (tag + "H2").c_str()));
    auto* setup = new CQBSetupData();
    setup->GetStationArray()->push_back(Line(QB_SECTION_INSTRUMENT, 4, (tag + "S1").c_str()));
    setup->GetStationArray()->push_back(Line(QB_SECTION_INSTRUMENT, 5, (tag + "S2").c_str()));
    setup->GetDataArray()->push_back(Line(QB_SECTION_DATA, 6, (tag + "D1").c_str()));
    setup->GetDataArray()->push_back(Line(QB_SECTION_HEADER, 8, (tag + "D2").c_str()));
    setup->GetDataArray()->push_back(Line(QB_SECTION_DATA, 9, (tag + "D3").c_str()));
    header->Add(setup);
    m_headers.push_back(std::move(header));
  }
  int lastKind = -1;
};

// Every operation as a text: "[", "]", the texts (trailing blanks cut) and "*" before
// a text written in a bold font.
class Recorder : public CQBReportOutput {
public:
  void BeginOutput() override { ops.push_back("["); }
  void EndOutput() override { ops.push_back("]"); }
  void AppendText(const char* text) override { ops.push_back(text); }
  // Cutting the trailing blanks keeps column padding out of the comparison. The overload without a
  // font stores its text unchanged, so line ends are compared call by call.
  void AppendText(const char* text, const CFormFont& font) override {
    std::string t = text;
    while (!t.empty() && t.back() == ' ') t.pop_back();
    ops.push_back((font.GetWeight() >= 700 ? "*" : "") + t);
  }
  std::vector<std::string> ops;
};

using Ops = std::vector<std::string>;

// Header and station lines are followed by their own line end, while data lines have theirs in
// front, so the list ends with D3 and no break. The "\n\n" before S1 is the station offset of 2.
Ops HeaderOps(const std::string& tag) {
  return {"*" + tag + "H1", "\n", tag + "H2", "\n", "\n\n", tag + "S1", "\n", tag + "S2", "\n",
          "\n", "\n", tag + "D1", "\n\n", tag + "D2", "\n\n", tag + "D3"};
}

Ops Join(std::initializer_list<Ops> parts) {
  Ops all;
  for (const Ops& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

} // namespace

// Called after a report to show that its walk over the headers left no position behind: a fresh
// generator must hand out xH1 first, not yH1 or nothing.
bool CursorAtStart() {
  FakeGenerator probe;
  probe.AddHeader("x");
  probe.AddHeader("y");
  CQBRptHeader* header = nullptr;
  const bool atStart = probe.GetHeader(header) && header->GetHeaderArray()->front()->GetData(0)->GetData() ==
                                                      std::string("xH1");
  // Walks to the end so that the probe itself leaves no half-finished walk for the next caller.
  while (probe.GetHeader(header)) {
  }
  return atStart;
}

quenby::GeneratorFactory FakeReportFactory(const int* initResult, const bool* throwArchive) {
  // Captures the pointers, not the values: both are read anew for each generator, so a test can
  // change them between reports, and they must outlive the factory.
  return [initResult, throwArchive]() -> std::unique_ptr<CQBReportGenerator> {
    auto g = std::make_unique<FakeGenerator>();
    g->Sections();
    g->AddHeader("a");
    g->AddHeader("b");
    g->initResult = *initResult;
    g->throwArchive = *throwArchive;
    return g;
  };
}

namespace {

TEST(ReportDriver, SpacingOfSectionsHeadersAndDataLines) {
  FakeGenerator generator;
  generator.Sections();
  generator.AddHeader("a");
  generator.AddHeader("b");
  // Checked first because the line ends in HeaderOps depend on these two offsets.
  ASSERT_EQ(generator.GetStationOffset(), 2);
  ASSERT_EQ(generator.GetDataOffset(), 1);
  Recorder out;
  quenby::WriteReport(generator, out);
  EXPECT_EQ(out.ops, Join({{"["}, HeaderOps("a"), {"\n\n\n"}, HeaderOps("b"), {"]"}}));
  EXPECT_TRUE(CursorAtStart());
}

TEST(ReportDriver, EscStopsTheDataLinesOfOneHeader) {
  FakeGenerator generator;
  generator.Sections();
  generator.AddHeader("a");
  // A second set-up of the first header is skipped after Esc.
  generator.AddHeader("b");
  CQBRptHeader* first = nullptr;
  ASSERT_TRUE(generator.GetHeader(first));
  CQBRptHeader* rest = nullptr;
  // Fetching the first header moved the cursor, so the walk is finished here to let WriteReport
  // begin at header "a" again.
  while (generator.GetHeader(rest)) {
  }
  auto* extra = new CQBSetupData();
  extra->GetStationArray()->push_back(FakeGenerator::Line(QB_SECTION_INSTRUMENT, 4, "never"));
  first->Add(extra);

  // The second poll answers Esc. It comes before aD2, so aD1 is still written and the message
  // takes the place of the rest.
  platform::ScriptedEscapePoll esc({2});
  platform::ScopedEscapePoll scoped(esc);
  Recorder out;
  quenby::WriteReport(generator, out);
  const Ops cutA = {"*aH1", "\n", "aH2", "\n", "\n\n", "aS1", "\n", "aS2", "\n", "\n",
                    "\n", "aD1", quenby::kReportCancelled};
  EXPECT_EQ(out.ops, Join({{"["}, cutA, {"\n\n\n"}, HeaderOps("b"), {"]"}}));
  // Two polls for "a", the second being the Esc, and three for the data lines of "b", which is
  // written in full.
  EXPECT_EQ(esc.Polls(), 5);
  EXPECT_TRUE(CursorAtStart());
}

TEST(ReportDriver, EscDuringTheOnlyHeaderEndsTheReportWithTheMessage) {
  FakeGenerator generator;
  generator.Sections();
  generator.AddHeader("a");
  platform::ScriptedEscapePoll esc({1});
  platform::ScopedEscapePoll scoped(esc);
  Recorder out;
  quenby::WriteReport(generator, out);
  // Stops the test before size() - 2 could wrap around on a shorter list.
  ASSERT_GE(out.ops.size(), 2u);
  EXPECT_EQ(out.ops[out.ops.size() - 2], quenby::kReportCancelled);
  // EndOutput is still called after a cancelled report.
  EXPECT_EQ(out.ops.back(), "]");
}

} // namespace
