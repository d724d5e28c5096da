#include <olwen/pco_doc.h>

#include <olwen/strings.h>

#include <qbparsers/pco_parser.h>

CQBGridCommands CVelPCodeDoc::m_CutCopyList;

CVelPCodeDoc::CVelPCodeDoc() : CQBFileDocument(4, m_CutCopyList) {}

CVelPCodeDoc::~CVelPCodeDoc() = default;

bool CVelPCodeDoc::OnNewDocument() { return true; }

bool CVelPCodeDoc::OnOpenDocument(const std::string &path) {
  CQBPcoParser parser;
  if (!ReadFile(path, parser, olwen::kMsgOpenFailed)) {
    return false;
  }
  // A comment or blank line of the file is a row of its own, the whole line in the number
  // column.
  FillLineRows(parser, [&](long row, int i) {
    const CPcoElement e = parser.GetElement(i);
    PutText(0, row, std::to_string(e.number));
    PutText(1, row, QBFieldText(e.abbreviation));
    PutText(2, row, QBFieldText(e.description));
    PutText(3, row, QBFieldText(e.extension));
  });
  MarkInstrumentModified(path);
  return true;
}

bool CVelPCodeDoc::OnSaveDocument(const std::string &path) {
  CQBPcoParser parser;
  RenderLineRows(parser, [&](long row, const std::string &first) {
    const std::optional<int> number = QBCellInt(first);
    if (!number) {
      return;
    }
    CPcoElement e;
    e.number = *number;
    QBCopyText(e.abbreviation, CellText(1, row));
    QBCopyText(e.description, CellText(2, row));
    QBCopyText(e.extension, CellText(3, row));
    // The fields up to the last one that holds something, as an instrument writes them.
    e.mask = QB_PCO_NUMBER;
    const int bits[3] = {QB_PCO_ABBREVIATION, QB_PCO_DESCRIPTION, QB_PCO_EXTENSION};
    for (int c = 3; c >= 1; --c) {
      if (!CellText(c, row).empty()) {
        for (int k = 0; k < c; ++k) {
          e.mask |= bits[k];
        }
        break;
      }
    }
    parser.AddElement(e);
  });
  return SaveFile(parser, path, olwen::kMsgSaveFailed);
}
