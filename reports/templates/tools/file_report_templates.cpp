// Writes a report template from its source: the cells of the template editor's grid, one a
// line ("ROW COL TEXT"), and the column widths ("columns W0 W1 ..."); lines starting with
// ";" are comments. The template is what the editor saves for those cells.
#include <harlowe/qbr_doc.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

bool Fill(const char *source, CQBRDoc &doc, std::string &error) {
  std::ifstream in(source);
  if (!in) {
    error = "cannot be read";
    return false;
  }
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (line.empty() || line[0] == ';')
      continue;
    std::istringstream fields(line);
    if (line.rfind("columns", 0) == 0) {
      std::string word;
      fields >> word;
      int width = 0;
      for (int column = 0; fields >> width; ++column)
        doc.SetColumnChars(column, width);
      continue;
    }
    long row = -1;
    int column = -1;
    std::string text;
    if (!(fields >> row >> column) || row < 0 || column < 0 || column >= kQBRColumns ||
        !std::getline(fields >> std::ws, text) || text.empty()) {
      error = "line " + std::to_string(number) + ": not ROW COL TEXT";
      return false;
    }
    int id = 0;
    if (QBRReferenceNumber(QBRParseCellText(text).name, &id)) {
      if (id == QB_ID_HEADER_START)
        doc.SetHeaderRow(row);
      if (id == QB_ID_INSTRUMENT_START)
        doc.SetInsSetupRow(row);
      if (id == QB_ID_DATA_START)
        doc.SetDataSectionRow(row);
    }
    CUGCell cell;
    cell.SetText(text);
    doc.m_dataSource.SetCell(column, row, &cell);
  }
  return true;
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s SOURCE.txt OUTPUT.qbr\n", argv[0]);
    return 2;
  }
  CQBRDoc doc;
  doc.OnNewDocument();
  std::string error;
  if (!Fill(argv[1], doc, error)) {
    std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
    return 1;
  }
  doc.BuildRecords();
  if (!QBWriteTemplateFile(argv[2], doc.GetRecords(), &error)) {
    std::fprintf(stderr, "%s: %s\n", argv[2], error.c_str());
    return 1;
  }
  return 0;
}
