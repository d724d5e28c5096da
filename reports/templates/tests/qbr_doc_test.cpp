// The template document and the view's model over a bare grid: new templates, save and
// reopen, entry checks, the status pane, the label dialog and the UDS program.
#include <harlowe/qbr_model.h>

#include <platform/files.h>
#include <platform/messages.h>
#include <qbparsers/uds_parser.h>
#include <qbsettings/settings.h>
#include <suite_testing/scoped_env.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace harlowe;

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct XMetric : CQBTextMetric {
  int GetWidthOfX() const override { return 8; }
};

// A view host without a window: the grid's events go to the model.
struct Host : CQBViewBase {
  Host() : model(*this) { grid.SetParentView(this); }
  void Open(CQBRDoc& doc) {
    grid.SetTextMetric(&metric);
    BindGrid(&grid);
    SetDocument(&doc);
    doc.AddView(this);
    AttachDataSource();
    CQBViewBase::OnInitialUpdate();
    model.OnInitialUpdate();
  }
  void OnQBGridGetCell(int c, long r, CUGCell* cell) override { model.OnQBGridGetCell(c, r, cell); }
  void OnQBGridSetCell(int c, long r, CUGCell* cell) override { model.OnQBGridSetCell(c, r, cell); }
  int OnQBGridEditFinish(int c, long r, void*, const std::string& t, bool x) override {
    return model.OnQBGridEditFinish(c, r, t, x);
  }
  void OnQBCellChange(int a, int b, long c, long d) override { model.OnQBCellChange(a, b, c, d); }
  // Types into a cell; false when the entry was refused.
  bool Type(int col, long row, const std::string& text) {
    grid.GotoCell(col, row);
    grid.StartEdit('x');
    const bool ok = grid.FinishEdit(text, false);
    if (!ok) grid.FinishEdit("", true);
    return ok;
  }
  std::string Shown(int col, long row) {
    CUGCell cell;
    grid.GetCellForDisplay(col, row, &cell);
    return cell.GetText();
  }
  XMetric metric;
  CQBGridModel grid;
  CQBRViewModel model;
};

class TemplateTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "harlowe-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    env.Set("FENWRAY_REGISTRY", dir + "/registry");
    if (!CQBSettings::m_settings) settings = std::make_unique<CQBSettings>();
    CQbrDialogModel& d = CQBRViewModel::Dialog();
    d.precision = 3;
    d.width = 10;
    d.justify = 0;
    d.position = 1;
  }
  void TearDown() override {
    std::filesystem::remove_all(dir);
  }
  std::string dir;
  suite_testing::ScopedEnv env;
  std::unique_ptr<CQBSettings> settings;
  platform::RecordingMessageSink sink{platform::MessageResult::Yes};
  platform::ScopedMessageSink scoped{sink};
};

TEST_F(TemplateTest, NewTemplateHasThirtyColumnsAndTheThreeColouredBreaks) {
  CQBRDoc doc;
  ASSERT_TRUE(doc.OnNewDocument());
  Host host;
  host.Open(doc);
  EXPECT_EQ(host.grid.GetNumberCols(), 30);
  EXPECT_EQ(host.grid.GetNumberRows(), 30);
  EXPECT_EQ(host.grid.GetColWidth(29), 14 * 8);
  EXPECT_EQ(host.grid.GetDefFont()->GetLogFont().face, "Courier New");
  struct Break {
    long row;
    const char* text;
    uint32_t fore, back;
  } breaks[] = {{0, "{Start of Header Section}", QBRgb(255, 255, 255), QBRgb(255, 0, 0)},
                {10, "{Start of Instrument Section}", QBRgb(255, 255, 255), QBRgb(0, 0, 255)},
                {20, "{Start of Data Section}", QBRgb(0, 0, 25), QBRgb(0, 220, 220)}};
  for (const Break& b : breaks) {
    for (int col : {0, 29}) {  // the whole row shows as one band
      CUGCell cell;
      host.grid.GetCellForDisplay(col, b.row, &cell);
      if (col == 0) {
        EXPECT_EQ(cell.GetText(), b.text);
      }
      EXPECT_EQ(cell.GetTextColor(), b.fore) << b.row;
      EXPECT_EQ(cell.GetBackColor(), b.back) << b.row;
      EXPECT_TRUE(cell.HasBackColor());
    }
  }
  EXPECT_FALSE(doc.IsModified());
  // Label numbers, then label texts; date and separator.
  host.grid.QuickSetText(3, 5, "#5|1|0|10|3");
  host.grid.QuickSetText(4, 5, "#999|1|0|10|3");
  host.grid.QuickSetText(5, 5, "#-101|1|0|10|3");
  host.grid.QuickSetText(0, 6, "#-102|1|0|10|3");
  host.grid.QuickSetText(6, 5, "Total|0|1|0|0");
  EXPECT_EQ(host.Shown(3, 5), "#5");
  ASSERT_TRUE(host.model.OnCommand(ID_VIEW_LABEL_TEXT));
  EXPECT_EQ(host.model.GetCommandState(ID_VIEW_LABEL_TEXT), QBCommandState::Checked);
  EXPECT_EQ(host.Shown(3, 5), "[Point no.]");
  EXPECT_EQ(host.Shown(4, 5), "#999");  // no label text
  EXPECT_EQ(host.Shown(5, 5), "{DATE}");
  EXPECT_EQ(host.Shown(0, 6), "{-----}");
  EXPECT_EQ(host.Shown(6, 5), "Total");
}

TEST_F(TemplateTest, SaveWritesSectionsMaxDecimalsAndLiteralsAndReopens) {
  CQBRDoc doc;
  ASSERT_TRUE(doc.OnNewDocument());
  doc.SetInsSetupRow(5);
  Host host;
  host.Open(doc);
  CQBGridModel& g = host.grid;
  g.QuickSetText(1, 2, "Point no.");          // a caption written bare
  g.QuickSetText(2, 2, "  #5|1|1|12|0|");     // leading blanks go
  g.QuickSetText(2, 7, "#37|0|3|10|5");        // instrument section, same column
  g.QuickSetText(2, 22, "#37|1|3|10|2");
  g.QuickSetText(2, 24, "#38|1|3|10|3");
  g.QuickSetText(3, 24, "#abc|1|0|0|0");      // names nothing: dropped
  g.SetColumnWidth(2, 20);
  const std::string path = dir + "/t.qbr";
  ASSERT_TRUE(doc.OnSaveDocument(path));
  EXPECT_FALSE(doc.IsModified());

  CQBRecordArray records;
  std::string error;
  ASSERT_TRUE(QBReadTemplateFile(path.c_str(), records, &error)) << error;
  EXPECT_EQ(QBStoreTemplate(records), Slurp(path));  // byte for byte
  ASSERT_EQ(records[0]->GetSectionType(), QB_SECTION_COLUMNS);
  ASSERT_EQ(records[0]->GetNumData(), 30);
  EXPECT_EQ(records[0]->GetData(2)->GetColumnWidth(), 20);
  EXPECT_EQ(records[0]->GetData(2)->GetID(), QB_ID_COLUMN_LAYOUT);
  std::map<long, const CQBRptDataRecord*> byLine;
  for (size_t i = 1; i < records.size(); ++i) byLine[records[i]->GetLine()] = records[i].get();
  EXPECT_EQ((std::vector<long>{0, 2, 5, 7, 20, 22, 24}),
            [&] { std::vector<long> v; for (auto& [l, r] : byLine) v.push_back(l); return v; }());
  EXPECT_EQ(byLine[2]->GetSectionType(), QB_SECTION_HEADER);
  EXPECT_EQ(byLine[5]->GetSectionType(), QB_SECTION_HEADER);  // the break row belongs before
  EXPECT_EQ(byLine[7]->GetSectionType(), QB_SECTION_INSTRUMENT);
  EXPECT_EQ(byLine[20]->GetSectionType(), QB_SECTION_INSTRUMENT);
  EXPECT_EQ(byLine[22]->GetSectionType(), QB_SECTION_DATA);
  const CQBReportData* caption = byLine[2]->GetData(0);
  EXPECT_EQ(caption->GetID(), QB_ID_TEXT);
  EXPECT_STREQ(caption->GetData(), "Point no.");
  EXPECT_EQ(caption->GetJustify(), 0);
  const CQBReportData* five = byLine[2]->GetData(1);
  EXPECT_EQ(five->GetID(), 5);
  EXPECT_EQ(five->GetOrientation(), 1);
  EXPECT_EQ(five->GetJustify(), 1);
  EXPECT_EQ(five->GetWidth(), 12);
  EXPECT_EQ(five->GetColumnWidth(), 20);
  EXPECT_EQ(byLine[22]->GetData(0)->GetMaxDecimal(), 3);
  EXPECT_EQ(byLine[24]->GetData(0)->GetMaxDecimal(), 3);
  EXPECT_EQ(byLine[24]->GetNumData(), 1);
  EXPECT_EQ(byLine[7]->GetData(0)->GetMaxDecimal(), 5);  // the data section's do not count here
  EXPECT_STREQ(byLine[7]->GetData(0)->Font().GetFaceName(), "Courier New");

  // Reopened: breaks in their rows, the first cell's font the default.
  g.ChangeDefFont(QBLogFont{"Lucida Console", 20, 700, false, false, false, true});
  ASSERT_TRUE(doc.OnSaveDocument(path));
  CQBRDoc again;
  ASSERT_TRUE(again.OnOpenDocument(path));
  EXPECT_EQ(again.GetHeaderRow(), 0);
  EXPECT_EQ(again.GetInsSetupRow(), 5);
  EXPECT_EQ(again.GetDataSectionRow(), 20);
  EXPECT_EQ(again.GetColumnChars()[2], 20);
  EXPECT_EQ(again.GetDefaultFont().face, "Lucida Console");
  EXPECT_EQ(again.GetDefaultFont().height, 20);
  Host other;
  other.Open(again);
  EXPECT_EQ(other.grid.GetDefFont()->GetLogFont().face, "Lucida Console");
  EXPECT_EQ(other.grid.QuickGetText(1, 2), "Point no.|0|0|0|0");
  EXPECT_EQ(other.grid.QuickGetText(2, 22), "#37|1|3|10|2");
  EXPECT_EQ(other.Shown(0, 5), "{Start of Instrument Section}");
  EXPECT_EQ(other.grid.GetColWidth(2), 20 * 8);
}

// A template opened in the editor and saved unedited keeps its bytes and its mode, with a
// view and without one: the shipped templates (their section breaks stored with every number
// 0), one written by the editor with a moved section break, literals with a justification,
// captions in every position, a wide and a narrow column, a coloured cell and a changed default
// font, and one of the three breaks alone in another font. The label dialog holds other values
// than those the breaks were stored with. The format is binary, so there are no line ends to
// keep. What the editor's reader cannot keep of a template from elsewhere: a font per cell (the
// first cell's font becomes every cell's), the font fields beyond face, height, weight, italic,
// underline, strike-out and pitch, block numbers, cells outside the grid, a section break
// outside column 0, records out of row order, and the stored most-decimals (recomputed from the
// section's cells).
TEST_F(TemplateTest, TemplateSavedUnchangedKeepsItsBytesAndMode) {
  std::vector<std::string> paths;
  for (const char *name : {"RawReport.qbr", "AreaReport.qbr", "XyzReport.qbr"}) {
    paths.push_back(dir + "/" + name);
    std::filesystem::copy_file(std::string(REPORT_TEMPLATES_DIR) + "/" + name, paths.back());
  }
  {
    CQBRDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    doc.SetInsSetupRow(6);
    Host host;
    host.Open(doc);
    CQBGridModel &g = host.grid;
    g.QuickSetText(0, 1, "Job:");
    g.QuickSetText(1, 1, "#50|2|0|0|0");
    g.QuickSetText(4, 1, "#-101|0|2|0|0");
    g.QuickSetText(0, 7, "Hz ref.|0|1");
    g.QuickSetText(1, 7, "#21|1|3|9|4");
    g.QuickSetText(0, 21, "#5|0|0|8|0");
    g.QuickSetText(1, 21, "#37|1|3|12|3");
    g.QuickSetText(2, 21, "#38|1|3|12|2");
    g.QuickSetText(29, 21, "#-102|2|0|0|0");
    g.QuickSetText(0, 23, "Total  |0|2");
    g.SetColumnWidth(1, 22);
    g.SetColumnWidth(2, 12);
    g.ChangeDefFont(QBLogFont{"Lucida Console", 20, 700, true, false, false, true});
    CUGCell cell;
    g.GetCell(1, 21, &cell);
    cell.SetTextColor(QBRgb(200, 0, 0));
    g.SetCell(1, 21, cell);
    paths.push_back(dir + "/edited.qbr");
    ASSERT_TRUE(doc.OnSaveDocument(paths.back()));
  }
  {
    CQBRDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    Host host;
    host.Open(doc);
    host.grid.ChangeDefFont(QBLogFont{"Lucida Console", 12, 400, false, false, false, true});
    paths.push_back(dir + "/breaks.qbr");
    ASSERT_TRUE(doc.OnSaveDocument(paths.back()));
  }
  CQbrDialogModel &d = CQBRViewModel::Dialog();
  d.position = 2;
  d.justify = 1;
  d.width = 7;
  d.precision = 5;
  for (const bool view : {true, false}) {
    for (const std::string &path : paths) {
      SCOPED_TRACE(path + (view ? " in a view" : " without a view"));
      const std::string bytes = Slurp(path);
      ASSERT_FALSE(bytes.empty());
      ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
      CQBRDoc doc;
      ASSERT_TRUE(doc.OnOpenDocument(path));
      Host host;
      if (view) {
        host.Open(doc);
        EXPECT_FALSE(doc.IsModified());
      }
      ASSERT_TRUE(doc.OnSaveDocument(path));
      EXPECT_EQ(Slurp(path), bytes);
      struct stat st {};
      ASSERT_EQ(::stat(path.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, 0640u);
    }
  }
  EXPECT_TRUE(sink.Texts().empty());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}),
            static_cast<std::ptrdiff_t>(paths.size()));
}

// Format > Font on an opened template: every cell is saved in the chosen font, and the
// template reopens in it.
TEST_F(TemplateTest, FontChosenForAnOpenedTemplateReachesEveryCell) {
  struct Pick : CQBFontChooser {
    bool ChooseFont(QBLogFont &font, uint32_t &, bool fixedPitchOnly) override {
      EXPECT_TRUE(fixedPitchOnly);
      EXPECT_EQ(font.face, "Courier New"); // the template's font
      font = QBLogFont{"Lucida Console", 18, 700, false, false, false, true};
      return true;
    }
  } pick;
  const std::string path = dir + "/RawReport.qbr";
  std::filesystem::copy_file(std::string(REPORT_TEMPLATES_DIR) + "/RawReport.qbr", path);
  {
    CQBRDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    Host host;
    host.Open(doc);
    host.model.SetFontChooser(&pick);
    ASSERT_TRUE(host.model.OnCommand(QB_ID_FONT));
    EXPECT_TRUE(doc.IsModified());
    ASSERT_TRUE(doc.OnSaveDocument(path));
  }
  CQBRecordArray records;
  ASSERT_TRUE(QBReadTemplateFile(path.c_str(), records));
  int cells = 0;
  for (size_t i = 1; i < records.size(); ++i) {
    for (int k = 0; k < records[i]->GetNumData(); ++k, ++cells) {
      const CFormFont &font = records[i]->GetData(k)->Font();
      EXPECT_STREQ(font.GetFaceName(), "Lucida Console") << records[i]->GetLine();
      EXPECT_EQ(font.GetHeight(), -18);
      EXPECT_EQ(font.GetWeight(), 700);
    }
  }
  EXPECT_GT(cells, 20);
  CQBRDoc again;
  ASSERT_TRUE(again.OnOpenDocument(path));
  EXPECT_EQ(again.GetDefaultFont().face, "Lucida Console");
}

TEST_F(TemplateTest, BreaksOnlySaveAsLayoutAndThreeRows) {
  CQBRDoc doc;
  ASSERT_TRUE(doc.OnNewDocument());
  Host host;
  host.Open(doc);
  const std::string path = dir + "/b.qbr";
  ASSERT_TRUE(doc.OnSaveDocument(path));
  CQBRecordArray records;
  ASSERT_TRUE(QBReadTemplateFile(path.c_str(), records));
  ASSERT_EQ(records.size(), 4u);
  const int ids[] = {QB_ID_HEADER_START, QB_ID_INSTRUMENT_START, QB_ID_DATA_START};
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(records[static_cast<size_t>(i) + 1]->GetNumData(), 1);
    EXPECT_EQ(records[static_cast<size_t>(i) + 1]->GetData(0)->GetID(), ids[i]);
  }
}

// A template that cannot be opened gives no document: the class library's message, then the
// file and what was wrong with it. Nothing is written.
TEST_F(TemplateTest, DamagedTemplateGivesAnErrorAndNoDocument) {
  using namespace std::string_literals;
  const std::string files = dir + "/files";
  std::filesystem::create_directory(files);
  const struct {
    const char *what;
    std::string bytes;
    std::string why; // after the file's path
  } cases[] = {
      // Five records counted, two bytes left where each takes at least 14.
      {"a count past the end", "\x05\x00\xff\xff"s,
       ": damaged report template: count 5 at byte 0 is larger than the rest of the file"},
      // One record of a class that is no report record.
      {"another class",
       "\x01\x00\xff\xff\x01\x00\x06\x00"
       "CWrong\0\0\0\0\0\0\0\0"s,
       ": damaged report template: class \"CWrong\" at byte 2 where CQBRptDataRecord was expected"},
      // The record's class and nothing of the record: its line is read at byte 24.
      {"a cut record",
       "\x01\x00\xff\xff\x01\x00\x10\x00"
       "CQBRptDataRecord"s,
       ": damaged report template: the file ends early (at byte 24)"},
      {"an empty file", ""s, ": damaged report template: the file ends early (at byte 0)"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = files + "/bad.qbr";
    std::ofstream(path, std::ios::binary) << c.bytes;
    sink.Clear();
    CQBRDoc doc;
    EXPECT_FALSE(doc.OnOpenDocument(path));
    EXPECT_EQ(sink.Texts(), std::vector<std::string>{"Failed to open document.\n" + path + c.why});
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.bytes);
    std::vector<std::string> left;
    for (const auto &e : std::filesystem::directory_iterator(files))
      left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"bad.qbr"});
  }
  // A file that cannot be read at all (a folder of the name): the system's reason.
  std::filesystem::remove(files + "/bad.qbr");
  std::filesystem::create_directory(files + "/bad.qbr");
  sink.Clear();
  CQBRDoc doc;
  EXPECT_FALSE(doc.OnOpenDocument(files + "/bad.qbr"));
  EXPECT_EQ(sink.Texts(), std::vector<std::string>{"Failed to open document.\ncannot read " +
                                                   files + "/bad.qbr: Is a directory"});
}

TEST_F(TemplateTest, EntryChecks) {
  CQBRDoc doc;
  ASSERT_TRUE(doc.OnNewDocument());
  Host host;
  host.Open(doc);
  CQbrDialogModel& d = CQBRViewModel::Dialog();
  d.position = 0;
  EXPECT_FALSE(host.Type(0, 3, "#5"));
  EXPECT_EQ(sink.Texts(), std::vector<std::string>{"You may not enter label text here."});
  EXPECT_EQ(host.grid.QuickGetText(0, 3), "");
  sink.Clear();
  EXPECT_TRUE(host.Type(2, 3, "#5"));
  EXPECT_TRUE(sink.Texts().empty());
  EXPECT_EQ(host.grid.QuickGetText(1, 3), "Point no.");
  EXPECT_EQ(host.grid.QuickGetText(2, 3), "#5|0|0|10|3");
  EXPECT_TRUE(doc.IsModified());

  EXPECT_FALSE(host.Type(2, 4, "#abc"));
  EXPECT_EQ(sink.Texts().back(), "You must enter a valid ID.");
  EXPECT_FALSE(host.Type(2, 4, "[x"));
  EXPECT_EQ(sink.Boxes().back().text, "You may not enter label text here.");
  EXPECT_EQ(sink.Boxes().back().caption, "Error");
  d.position = 1;
  EXPECT_FALSE(host.Type(4, 11, "#5"));  // below a break row
  EXPECT_FALSE(host.Type(4, 6, "#999"));  // no label text
  EXPECT_EQ(sink.Texts().back(), "You must enter a valid ID.");

  // Retyping keeps the layout; justify 3 becomes 0. Into an empty cell: bare.
  host.grid.QuickSetText(5, 6, "#37|1|3|10|2");
  EXPECT_TRUE(host.Type(5, 6, "Total"));
  EXPECT_EQ(host.grid.QuickGetText(5, 6), "Total|1|0|10|2|");
  EXPECT_TRUE(host.Type(6, 6, "Sum"));
  EXPECT_EQ(host.grid.QuickGetText(6, 6), "Sum");

  // A delete touching a break row deletes nothing.
  sink.Clear();
  const long rows = host.grid.GetNumberRows();
  host.grid.SelectRange(0, 8, 0, 10);
  host.model.OnEditDeleteRow();
  EXPECT_EQ(sink.Texts(), std::vector<std::string>{"Section Break rows cannot be deleted."});
  EXPECT_EQ(host.grid.GetNumberRows(), rows);
  // A row deleted above a break moves the break with it.
  host.grid.GotoCell(0, 8);
  host.model.OnEditDeleteRow();
  EXPECT_EQ(doc.GetInsSetupRow(), 9);
  EXPECT_EQ(doc.GetDataSectionRow(), 19);

  // No date or separator in a break row.
  host.grid.GotoCell(3, 9);
  host.model.OnInsertDate();
  host.model.OnInsertSeparator();
  EXPECT_EQ(host.grid.QuickGetText(3, 9), "");
  EXPECT_EQ(host.grid.QuickGetText(0, 9), "#-104|1|0|10|3");
  host.grid.GotoCell(3, 12);
  d.justify = 0;
  d.width = 10;
  d.precision = 3;
  d.position = 1;
  host.model.OnInsertDate();
  EXPECT_EQ(host.grid.QuickGetText(3, 12), "#-101|1|0|10|3");

  // The dialog's label where its caption has no room.
  sink.Clear();
  d.SelectNearest(5);
  d.justify = 0;
  d.position = 1;
  ASSERT_TRUE(d.Select("10", "3"));
  host.grid.GotoCell(3, 1);  // on top, below the header break
  host.model.OnApplySelection(&d);
  EXPECT_EQ(sink.Texts().back(),
            "It is not enough space to insert the label text. You may select the next row ( or next column ) "
            "for this insertion.");
  EXPECT_EQ(host.grid.QuickGetText(3, 1), "");
  host.grid.GotoCell(3, 3);
  host.model.OnApplySelection(&d);
  EXPECT_EQ(host.grid.QuickGetText(3, 2), "Point no.");
  EXPECT_EQ(host.grid.QuickGetText(3, 3), "#5|1|0|10|3");
  host.model.OnApplySelection(nullptr);  // another sender: ignored
}

TEST_F(TemplateTest, StatusPaneAndDialogFollowTheCurrentCell) {
  CQBRDoc doc;
  ASSERT_TRUE(doc.OnNewDocument());
  Host host;
  host.Open(doc);
  host.grid.ChangeDefFont(QBLogFont{"Courier New", 16, 400, false, false, false, true});
  host.grid.QuickSetText(2, 3, "#37|0|3|12|4");
  host.grid.QuickSetText(3, 3, "#5|2|2|10|0");
  host.grid.QuickSetText(4, 3, "Text|0|7|0|0");
  sink.Clear();
  host.grid.GotoCell(1, 3);
  host.grid.GotoCell(2, 3);
  host.grid.GotoCell(3, 3);
  host.grid.GotoCell(4, 3);
  const auto status = sink.StatusTexts();
  ASSERT_EQ(status.size(), 4u);
  EXPECT_EQ(status[0].pane, 1);
  EXPECT_EQ(status[0].text, "Font Name:  Courier New; Font Size: 12");
  EXPECT_EQ(status[1].text, "Font Name:  Courier New; Font Size: 12; Justification: Decimal; Width :12; Precision: 4");
  EXPECT_EQ(status[2].text, "Font Name:  Courier New; Font Size: 12; Justification: Center");
  EXPECT_EQ(status[3].text, "Font Name:  Courier New; Font Size: 12; Justification: Left");
  CQbrDialogModel& d = CQBRViewModel::Dialog();
  EXPECT_EQ(d.GetEntries()[static_cast<size_t>(d.GetSelected())].label, ID_TEXT_ENTRY);
  host.grid.GotoCell(2, 3);
  EXPECT_EQ(d.GetEntries()[static_cast<size_t>(d.GetSelected())].label, 37);
  EXPECT_EQ(d.width, 12);
  EXPECT_EQ(d.precision, 4);
  EXPECT_EQ(d.justify, 3);
  EXPECT_EQ(d.position, 0);
  host.model.OnActivateView(false);
  EXPECT_EQ(sink.StatusTexts().back().text, "");
}

TEST_F(TemplateTest, LabelDialogListAndEnabling) {
  CQbrDialogModel d;
  d.FillList();
  ASSERT_GT(d.GetEntries().size(), 5u);
  EXPECT_EQ(d.GetEntries()[0].label, ID_TEXT_ENTRY);
  EXPECT_EQ(d.GetEntries()[0].text, "Text");
  EXPECT_EQ(d.GetSelected(), 0);
  EXPECT_EQ(d.precision, 3);
  EXPECT_EQ(d.width, 10);
  EXPECT_EQ(d.justify, 0);
  bool sawFive = false;
  for (const auto& e : d.GetEntries()) sawFive |= e.text == "5 - Point no.";
  EXPECT_TRUE(sawFive);
  d.SelectNearest(37);  // data type 2
  EXPECT_TRUE(d.GetEnabled().decimal && d.GetEnabled().width && d.GetEnabled().precision);
  d.SelectNearest(5);  // text
  EXPECT_TRUE(d.GetEnabled().positions);
  EXPECT_FALSE(d.GetEnabled().decimal || d.GetEnabled().width || d.GetEnabled().precision);
  d.position = 1;
  d.SelectNearest(79);  // no data
  EXPECT_FALSE(d.GetEnabled().positions);
  EXPECT_EQ(d.position, 2);
  EXPECT_FALSE(d.Select("26", "3"));
  EXPECT_FALSE(d.Select("10", "9"));
  d.ClearList();
  EXPECT_FALSE(d.Select("10", "3"));
  EXPECT_EQ(sink.Texts().back(), "No selection made.");
}

TEST_F(TemplateTest, UdsProgramWritesThreeChainedFiles) {
  CQBRDoc doc;
  ASSERT_TRUE(doc.OnNewDocument());
  doc.SetHeaderRow(2);
  Host host;
  host.Open(doc);
  CQBGridModel& g = host.grid;
  g.QuickSetText(0, 0, "#37|1|0|10|3");  // above the header break: nowhere
  g.QuickSetText(0, 3, "#5|1|0|10|3");
  g.QuickSetText(1, 3, "#23|1|0|10|3");
  g.QuickSetText(2, 3, "#-101|1|0|10|3");
  g.QuickSetText(0, 4, "#-102|1|0|10|3");
  g.QuickSetText(0, 12, "#5|1|0|10|3");
  g.QuickSetText(1, 12, "#5|1|0|10|3");
  g.QuickSetText(2, 12, "  #5|1|0|10|3");
  g.QuickSetText(3, 12, "#7|1|0|10|3");
  g.QuickSetText(0, 22, "#37|1|0|10|3");
  g.QuickSetText(1, 22, "#99|1|0|10|3");
  g.QuickSetText(2, 22, "Text|0|0|0|0");
  doc.SetPathName(dir + "/t.qbr");
  int asked = 0;
  host.model.OnCreateUds([&](CUdsProgramModel& m) {
    EXPECT_EQ(m.folder, dir + "/");
    m.number = "4";
    ++asked;
    return asked == 1 && m.Validate();
  });
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(Slurp(dir + "/4.UDS"), "43=Administration\r\n79=10\r\n5=4\r\n23=3\r\n79=7/5\r\n");
  EXPECT_EQ(Slurp(dir + "/5.UDS"), "43=Station estab.\r\n79=10\r\n2=1\r\n62=1\r\n5=1\r\n7=0\r\n79=7/6\r\n");
  EXPECT_EQ(Slurp(dir + "/6.UDS"), "43=Data collection\r\n79=10\r\n37=0\r\n99=0\r\n79=6\r\n");
  CQBUdsParser parser;
  ASSERT_TRUE(parser.ParseFile((dir + "/5.UDS").c_str()));
  ASSERT_EQ(parser.NumElements(), 7);
  EXPECT_EQ(parser.GetElement(3).label, 62);

  // No for an existing file: back to the dialog, nothing written.
  std::filesystem::remove(dir + "/4.UDS");
  std::ofstream(dir + "/6.UDS", std::ios::binary) << "old";
  sink.Script({platform::MessageResult::No});
  asked = 0;
  host.model.OnCreateUds([&](CUdsProgramModel& m) {
    m.number = "4";
    return ++asked == 1 && m.Validate();
  });
  EXPECT_EQ(asked, 2);
  ASSERT_EQ(sink.Texts().size(), 1u);
  EXPECT_EQ(sink.Texts()[0], "File \"" + dir + "/5.UDS\" exists.  Do you wish to overwrite it?");
  EXPECT_FALSE(std::filesystem::exists(dir + "/4.UDS"));
  EXPECT_EQ(Slurp(dir + "/6.UDS"), "old");
}

TEST_F(TemplateTest, UdsFailureOnOneFileLeavesEveryFileAsItWas) {
  CQBDataSource cells;
  CUGCell cell;
  cell.SetText("#-103|1|0|10|3");
  cells.SetCell(0, 0, &cell);
  std::ofstream(dir + "/1.UDS", std::ios::binary) << "old one";
  std::filesystem::create_directory(dir + "/2.UDS");  // cannot be replaced by a file
  std::string error;
  EXPECT_EQ(QBWriteUdsProgram(cells, 1, 1, dir, 1, &error), 0);
  EXPECT_NE(error.find("2.UDS"), std::string::npos);
  EXPECT_EQ(Slurp(dir + "/1.UDS"), "old one");
  EXPECT_FALSE(std::filesystem::exists(dir + "/3.UDS"));
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    EXPECT_TRUE(name == "1.UDS" || name == "2.UDS" || name == "registry") << name;
  }
}

TEST(LabelTypeOf, InstrumentSectionAndElsewhere) {
  struct Case { int label, section, type; } cases[] = {
      {7, -104, 0}, {9, -104, 0}, {5, -104, 1}, {99, -104, 1}, {0, -103, 1}, {62, -105, 1},
      {4, -103, 3}, {74, -105, 3}, {5, -103, 4}, {7, -103, 0}, {75, -105, 0}, {-1, -103, 0}};
  for (const Case& c : cases) EXPECT_EQ(CQBRViewModel::GetLabelTypeOf(c.label, c.section), c.type) << c.label;
}

}  // namespace
