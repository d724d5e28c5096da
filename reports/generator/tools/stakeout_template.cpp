// Writes "StakeoutTemplate.qbr", the fixed template of the stake-out report: a date line,
// then one line per staked point under column headings printed once: the design point
// number and coordinates, the staked elevation, the northing and easting differences,
// and the elevation difference in a column for cut and one for fill.
#include <harlowe/report_data.h>
#include <harlowe/template_file.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

struct Column {
  int id;
  const char* heading;
  int width;
};

constexpr Column kColumns[] = {
    {5, "Point", 12},       {37, "Design N", 13}, {38, "Design E", 13}, {39, "Design Z", 11}, {39, "Staked Z", 11},
    {40, "North diff.", 12}, {41, "East diff.", 12}, {42, "Cut", 9},      {75, "Fill", 9},
};

CQBReportData* Cell(int id, int col, int line, const char* text, int justify, int width, int orientation) {
  auto* cell = new CQBReportData(id, col, line, text, CFormFont());
  cell->SetJustify(justify);
  cell->SetColumnWidth(width);
  cell->SetOrientation(orientation);
  cell->SetWidth(0);
  cell->SetPrecision(3);
  cell->SetMaxDecimal(3);
  return cell;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.qbr\n", argv[0]);
    return 2;
  }
  constexpr int kLeft = 0, kRight = 1, kDecimal = 3, kNoCaption = 2, kOnTop = 1;
  CQBRecordArray records;
  auto layout = std::make_unique<CQBRptDataRecord>(QB_SECTION_COLUMNS, -1);
  int col = 0;
  for (const Column& c : kColumns) {
    layout->AddData(Cell(QB_ID_COLUMN_LAYOUT, col++, -1, "", kLeft, c.width, kNoCaption));
  }
  records.push_back(std::move(layout));

  const auto row = [&](Section_Type type, int line) {
    records.push_back(std::make_unique<CQBRptDataRecord>(type, line));
    return records.back().get();
  };
  row(QB_SECTION_HEADER, 0)->AddData(Cell(QB_ID_HEADER_START, 0, 0, "", kLeft, 12, kNoCaption));
  CQBRptDataRecord* date = row(QB_SECTION_HEADER, 1);
  date->AddData(Cell(QB_ID_TEXT, 0, 1, "Date:", kLeft, 12, kNoCaption));
  date->AddData(Cell(QB_ID_DATE, 1, 1, "", kLeft, 13, kNoCaption));

  // The data section starts a few lines below the title lines (header line 1 + 7, or + 9
  // with a comment).
  row(QB_SECTION_DATA, 11)->AddData(Cell(QB_ID_DATA_START, 0, 11, "", kLeft, 12, kNoCaption));
  CQBRptDataRecord* headings = row(QB_SECTION_DATA, 12);
  CQBRptDataRecord* values = row(QB_SECTION_DATA, 13);
  col = 0;
  for (const Column& c : kColumns) {
    const bool text = c.id == 5;
    headings->AddData(Cell(QB_ID_TEXT, col, 12, c.heading, text ? kLeft : kRight, c.width, kNoCaption));
    values->AddData(Cell(c.id, col, 13, "", text ? kLeft : kDecimal, c.width, kOnTop));
    ++col;
  }
  std::string error;
  if (!QBWriteTemplateFile(argv[1], records, &error)) {
    std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
    return 1;
  }
  return 0;
}
