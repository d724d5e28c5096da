/*
 * Checks the binary report template format against bytes put together by hand, so a mistake made
 * alike in reading and writing cannot hide. Bytes builds the input and Fixture uses it to make a
 * small complete template, which the tests load, store again, cut short or patch. Other tests go
 * from records to bytes and back, to reach long strings, large counts and high class indexes. The
 * last test takes the same data through real files on disk.
 */
#include <harlowe/template_file.h>

#include <gtest/gtest.h>
#include <suite_testing/temp_dir.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// Bytes written out by hand, independent of the archive code.
struct Bytes {
  std::string s;
  Bytes& u8(unsigned v) {
    s.push_back(static_cast<char>(v & 0xFF));
    return *this;
  }
  // Low byte first: u16(0x8003) appends 03 and then 80. The masking in u8 drops the higher bits,
  // so v >> 8 needs no mask of its own.
  Bytes& u16(unsigned v) { return u8(v).u8(v >> 8); }
  Bytes& u32(std::uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
  Bytes& i32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
  Bytes& raw(const std::string& t) {
    s += t;
    return *this;
  }
  Bytes& str(const std::string& t) {  // short strings only
    // One length byte serves up to 254 characters; 255 in that place announces a longer length
    // form, which this helper does not write.
    return u8(static_cast<unsigned>(t.size())).raw(t);
  }
  // A class seen for the first time is written as the tag 0xFFFF, the schema number 1, a 16-bit
  // name length and the name without a closing zero.
  Bytes& newClass(const std::string& name) { return u16(0xFFFF).u16(1).u16(static_cast<unsigned>(name.size())).raw(name); }
  // The default font, as a cell carries it.
  Bytes& defaultFont() {
    i32(16).i32(0).i32(0).i32(0).i32(0);
    // The fourth of these eight values is the character set, which is 1 in a default font; the
    // others are 0.
    for (int i = 0; i < 8; ++i) i32(i == 3 ? 1 : 0);
    return str("").u32(0);
  }
  Bytes& cellBody(std::int32_t id, std::int32_t col, std::int32_t line, const std::string& data, std::int32_t justify,
                  std::int32_t maxDec, std::int32_t colWidth) {
    // The order is fixed by the format: position and text first, then six numbers, then the font.
    // The three numbers given as 0 are not varied by the fixture.
    i32(id).i32(col).i32(line).str(data);
    i32(0).i32(justify).i32(0).i32(0).i32(maxDec).i32(colWidth);
    return defaultFont();
  }
};

// A template of two columns holding the three section breaks and one literal text:
// the column layout, header marker row 0, text row 1, instrument marker row 3, data marker row 5.
std::string Fixture() {
  Bytes b;
  // The file opens with the number of records. Each record is then a class tag, line, block
  // number, section type and cell count, followed by its cells.
  b.u16(5);
  // column layout record: class 1, object 2; first cell class 3, objects 4 and 5
  b.newClass("CQBRptDataRecord").i32(-1).i32(-1).u16(4).u16(2);
  b.newClass("CQBReportData").cellBody(-106, 0, -1, "", 0, 3, 12);
  // Classes and objects draw their indexes from one sequence starting at 1. A class already seen
  // is written as 0x8000 plus its index, so 0x8003 is the cell class and 0x8001 the record class.
  // The index belongs to the class, not to the object that follows.
  b.u16(0x8003).cellBody(-106, 1, -1, "", 0, 3, 30);
  b.u16(0x8001).i32(0).i32(-1).u16(1).u16(1);
  b.u16(0x8003).cellBody(-103, 0, 0, "", 0, 0, 12);
  b.u16(0x8001).i32(1).i32(-1).u16(1).u16(1);
  b.u16(0x8003).cellBody(-1, 1, 1, "Job report", 2, 0, 30);
  b.u16(0x8001).i32(3).i32(-1).u16(1).u16(1);
  b.u16(0x8003).cellBody(-104, 0, 3, "", 0, 0, 12);
  b.u16(0x8001).i32(5).i32(-1).u16(2).u16(1);
  b.u16(0x8003).cellBody(-105, 0, 5, "", 0, 0, 12);
  return b.s;
}

// Callers pass the result to AddData with release(), since the record then owns the cell.
std::unique_ptr<CQBReportData> Cell(std::int32_t id, int col, std::int32_t line, const char* text = "") {
  return std::make_unique<CQBReportData>(id, col, line, text, CFormFont());
}

}  // namespace

TEST(TemplateFile, HandBuiltFixtureReadsAndWritesByteForByte) {
  const std::string fixture = Fixture();
  CQBRecordArray records;
  std::string error;
  ASSERT_TRUE(QBLoadTemplate(fixture, records, &error)) << error;
  ASSERT_EQ(records.size(), 5u);
  EXPECT_EQ(records[0]->GetSectionType(), QB_SECTION_COLUMNS);
  EXPECT_EQ(records[0]->GetLine(), -1);
  ASSERT_EQ(records[0]->GetNumData(), 2);
  EXPECT_EQ(records[0]->GetData(1)->GetColumnWidth(), 30);
  EXPECT_EQ(records[0]->GetData(1)->GetMaxDecimal(), 3);
  EXPECT_EQ(records[2]->GetData(0)->GetID(), -1);
  EXPECT_STREQ(records[2]->GetData(0)->GetData(), "Job report");
  EXPECT_EQ(records[2]->GetData(0)->GetJustify(), 2);
  EXPECT_EQ(records[4]->GetSectionType(), QB_SECTION_INSTRUMENT);
  EXPECT_EQ(records[4]->GetData(0)->GetID(), -105);
  EXPECT_EQ(records[4]->GetData(0)->GetFont()->GetCharSet(), 1);
  // Storing what was loaded must give the same bytes, so the class indexes and length forms have
  // to match the hand-written ones too.
  EXPECT_EQ(QBStoreTemplate(records), fixture);
}

TEST(TemplateFile, StringLengthForms) {
  struct Case {
    std::size_t length;
    std::string prefix;
  };
  // Each length sits at an edge of a form. Up to 254 takes one byte; from 255 an FF is followed by
  // 16 bits; from 0xFFFE by FF FF and 32 bits. 0xFFFE cannot use the 16-bit form because FF
  // followed by that value marks a wide-character string. The last case is 70000 = 0x11170, stored
  // as 70 11 01 00.
  const Case cases[] = {
      {0, std::string("\x00", 1)},
      {254, std::string("\xFE")},
      {255, std::string("\xFF\xFF\x00", 3)},
      {0xFFFD, std::string("\xFF\xFD\xFF")},
      {0xFFFE, std::string("\xFF\xFF\xFF\xFE\xFF\x00\x00", 7)},
      {70000, std::string("\xFF\xFF\xFF\x70\x11\x01\x00", 7)},
  };
  for (const Case& c : cases) {
    CQBRecordArray records;
    records.push_back(std::make_unique<CQBRptDataRecord>(QB_SECTION_HEADER, 0));
    const std::string text(c.length, 'x');
    records[0]->AddData(Cell(-1, 0, 0, text.c_str()).release());
    const std::string bytes = QBStoreTemplate(records);
    // count, record class tag and name, line, block, section, cell count, cell class tag and name, id, col, line
    const std::size_t at = 2 + 6 + 16 + 4 + 4 + 2 + 2 + 6 + 13 + 12;
    EXPECT_EQ(bytes.substr(at, c.prefix.size()), c.prefix) << c.length;
    CQBRecordArray back;
    std::string error;
    ASSERT_TRUE(QBLoadTemplate(bytes, back, &error)) << error;
    EXPECT_EQ(std::string(back[0]->GetData(0)->GetData()), text);
  }
}

TEST(TemplateFile, EveryCellFieldSurvives) {
  CQBRecordArray records;
  records.push_back(std::make_unique<CQBRptDataRecord>(QB_SECTION_DATA, 9));
  records[0]->SetBlockNumber(4);
  // The italic and underline values are far from 0 and 1 on purpose: all 32 bits must survive, not
  // just whether the flag is set.
  CFormFont font(-11, 3, 700, 900, 450, 0x12345678, -2, 255, 186, 3, 2, 5, 0x31, "Lucida Console", 0x00C0FFEE);
  // The text is three bytes, E9, t and E9. Bytes above 0x7F must pass through unconverted.
  auto cell = std::make_unique<CQBReportData>(-42, 6, 9, "\xE9t\xE9", font);
  // The numbers given to this cell all differ, so two fields swapped in reading or writing would
  // be noticed.
  cell->SetOrientation(1);
  cell->SetJustify(3);
  cell->SetWidth(12);
  cell->SetPrecision(4);
  cell->SetMaxDecimal(5);
  cell->SetColumnWidth(17);
  records[0]->AddData(cell.release());
  CQBRecordArray back;
  ASSERT_TRUE(QBLoadTemplate(QBStoreTemplate(records), back));
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0]->GetSectionType(), QB_SECTION_DATA);
  EXPECT_EQ(back[0]->GetLine(), 9);
  EXPECT_EQ(back[0]->GetBlockNumber(), 4);
  CQBReportData* c = back[0]->GetData(0);
  EXPECT_EQ(c->GetID(), -42);
  EXPECT_EQ(c->GetCol(), 6);
  EXPECT_EQ(c->GetLine(), 9);
  EXPECT_STREQ(c->GetData(), "\xE9t\xE9");
  EXPECT_EQ(c->GetOrientation(), 1);
  EXPECT_EQ(c->GetJustify(), 3);
  EXPECT_EQ(c->GetWidth(), 12);
  EXPECT_EQ(c->GetPrecision(), 4);
  EXPECT_EQ(c->GetMaxDecimal(), 5);
  EXPECT_EQ(c->GetColumnWidth(), 17);
  const CFormFont* f = c->GetFont();
  EXPECT_EQ(f->GetHeight(), -11);
  EXPECT_EQ(f->GetWidth(), 3);
  EXPECT_EQ(f->GetWeight(), 700);
  EXPECT_EQ(f->GetEscapement(), 900);
  EXPECT_EQ(f->GetOrientation(), 450);
  EXPECT_EQ(f->IsItalic(), 0x12345678);
  EXPECT_EQ(f->IsUnderLine(), -2);
  EXPECT_EQ(f->IsStrikeOut(), 255);
  EXPECT_EQ(f->GetCharSet(), 186);
  EXPECT_EQ(f->GetOutPrecision(), 3);
  EXPECT_EQ(f->GetClipPrecision(), 2);
  EXPECT_EQ(f->GetQuality(), 5);
  EXPECT_EQ(f->GetPitchAndFamily(), 0x31);
  EXPECT_STREQ(f->GetFaceName(), "Lucida Console");
  EXPECT_EQ(f->GetColor(), 0x00C0FFEEu);
}

TEST(TemplateFile, LargeCountsAndIndexEscape) {
  // 0xFFFF records need the long count. After 0x7FFC empty records the cell class
  // takes index 0x7FFF, so the second cell's class tag needs the long form.
  CQBRecordArray records;
  for (int i = 0; i < 0xFFFF; ++i) records.push_back(std::make_unique<CQBRptDataRecord>(QB_SECTION_DATA, i));
  // The record class has index 1 and the empty records before this one have 2 to 0x7FFD. This
  // record gets 0x7FFE, which leaves 0x7FFF for the cell class.
  records[0x7FFC]->AddData(Cell(5, 0, 1).release());
  records[0x7FFC]->AddData(Cell(6, 1, 1).release());
  const std::string bytes = QBStoreTemplate(records);
  // A 16-bit count of 0xFFFF means that a 32-bit count follows, so exactly 0xFFFF records already
  // need the long form: FF FF, then FF FF 00 00.
  EXPECT_EQ(bytes.substr(0, 6), std::string("\xFF\xFF\xFF\xFF\x00\x00", 6));
  // The long tag is 0x7FFF, then the 32-bit value 0x80007FFF, low byte first. In the short form,
  // 0x8000 plus this index would be 0xFFFF, the tag of a new class.
  const std::string longTag("\xFF\x7F\xFF\x7F\x00\x80", 6);
  const auto at = bytes.find(longTag);
  ASSERT_NE(at, std::string::npos);
  CQBRecordArray back;
  std::string error;
  ASSERT_TRUE(QBLoadTemplate(bytes, back, &error)) << error;
  ASSERT_EQ(back.size(), 0xFFFFu);
  EXPECT_EQ(back[0x7FFC]->GetData(1)->GetID(), 6);
  EXPECT_EQ(back[0xFFFE]->GetLine(), 0xFFFE);
  EXPECT_EQ(QBStoreTemplate(back), bytes);
}

TEST(TemplateFile, DamagedFilesAreRefused) {
  const std::string fixture = Fixture();
  // Every cut-off file fails cleanly.
  for (std::size_t n = 0; n < fixture.size(); ++n) {
    CQBRecordArray records;
    std::string error;
    EXPECT_FALSE(QBLoadTemplate(fixture.substr(0, n), records, &error)) << n;
    // A failure partway must not leave the records read so far in the caller's array.
    EXPECT_TRUE(records.empty());
    EXPECT_FALSE(error.empty());
  }
  struct Case {
    const char* what;
    std::string bytes;
    const char* message;
  };
  // Overwrites bytes in place without changing the length, so everything after the patch keeps its
  // offset. In the fixture the first schema number is at 4 and the first class name at 8.
  auto patched = [&](std::size_t at, const std::string& with) {
    std::string s = fixture;
    s.replace(at, with.size(), with);
    return s;
  };
  // Zero bytes after a bad tag keep the input from simply ending there, so the refusal has to come
  // from the tag itself.
  const std::string pad(120, '\0');
  // Each case breaks one rule and names part of the message expected for it. In the object
  // reference case, index 2 is the first record, so the tag 2 asks for that same object again. In
  // the count case, the long form claims 0x10000000 records with no bytes behind it.
  const Case cases[] = {
      {"other class", patched(8, "XQBRptDataRecord"), "class \"XQBRptDataRecord\""},
      {"schema 2", patched(4, std::string("\x02\x00", 2)), "schema 2"},
      {"null object", Bytes().u16(1).u16(0).raw(pad).s, "null object"},
      {"object reference", Bytes().u16(2).newClass("CQBRptDataRecord").i32(0).i32(0).u16(1).u16(0).u16(2).s,
       "shared object reference"},
      {"unknown class index", Bytes().u16(1).u16(0x8005).raw(pad).s, "unknown class index 5"},
      {"cell where a record belongs", Bytes().u16(1).newClass("CQBReportData").s, "CQBReportData"},
      {"record class as a cell",
       Bytes().u16(1).newClass("CQBRptDataRecord").i32(0).i32(0).u16(1).u16(1).u16(0x8001).raw(pad).s, "was expected"},
      {"count beyond the file", Bytes().u16(0xFFFF).u32(0x10000000).s, "larger than the rest"},
      {"wide string", Bytes().u16(1).newClass("CQBRptDataRecord").i32(0).i32(0).u16(1).u16(1)
                          .newClass("CQBReportData").i32(0).i32(0).i32(0).u8(0xFF).u16(0xFFFE).raw(pad).s,
       "wide-character"},
  };
  for (const Case& c : cases) {
    CQBRecordArray records;
    std::string error;
    EXPECT_FALSE(QBLoadTemplate(c.bytes, records, &error)) << c.what;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    EXPECT_TRUE(records.empty());
  }
}

TEST(TemplateFile, FilesAreReplacedWhole) {
  suite_testing::TempDir folder;
  const std::string& dir = folder.Path();
  ASSERT_FALSE(dir.empty());
  const std::string path = dir + "/report.qbr";
  CQBRecordArray records;
  std::string error;
  ASSERT_TRUE(QBLoadTemplate(Fixture(), records, &error));
  ASSERT_TRUE(QBWriteTemplateFile(path.c_str(), records, &error)) << error;
  // Binary mode keeps the bytes as they are on disk for the comparison with the fixture.
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_EQ(ss.str(), Fixture());

  CQBRecordArray back;
  ASSERT_TRUE(QBReadTemplateFile(path.c_str(), back, &error)) << error;
  EXPECT_EQ(back.size(), 5u);

  EXPECT_FALSE(QBReadTemplateFile((dir + "/missing.qbr").c_str(), back, &error));
  EXPECT_NE(error.find("missing.qbr"), std::string::npos);
  // The folder does not exist, so the write has to fail and report it.
  EXPECT_FALSE(QBWriteTemplateFile((dir + "/no/such/dir.qbr").c_str(), records, &error));
  EXPECT_FALSE(error.empty());

  // A damaged file names itself in the error.
  {
    // The inner block closes the stream, so the bytes are on disk before the file is read again.
    // The 40 bytes hold the first record's 36-byte head and the first cell's tag and schema, and
    // end just before the length of its class name.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << Fixture().substr(0, 40);
  }
  EXPECT_FALSE(QBReadTemplateFile(path.c_str(), back, &error));
  EXPECT_NE(error.find("report.qbr: damaged report template"), std::string::npos) << error;
}
