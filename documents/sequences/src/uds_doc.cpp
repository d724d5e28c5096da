/*
 * Keeps a sequence as grid rows and moves them between the grid and a file. Opening parses the
 * file and turns the parsed elements into rows; saving renders the rows back into a fresh parser
 * and writes the file only if each label row passes IsValidLabelType. PutText takes the column
 * before the row: 0 is the label, 1 its text, 2 the type.
 */
#include <brackley/uds_doc.h>

#include <brackley/strings.h>
#include <brackley/uds_types.h>

#include <qbparsers/uds_parser.h>
#include <qbsettings/settings.h>

#include <cstdio>

CQBGridCommands CUDSDoc::m_CutCopyList;

CUDSDoc::CUDSDoc() : CQBFileDocument(3, m_CutCopyList) {}

bool CUDSDoc::OnNewDocument() {
  if (!CQBDocument::OnNewDocument()) {
    return false;
  }
  PutText(0, 0, std::to_string(brackley::kNameLabel));
  PutText(2, 0, brackley::kNewName);
  PutText(1, 0, QBLabelText(brackley::kNameLabel));
  // The settings object may be absent; the new sequence then has just its name line.
  if (CQBSettings::m_settings && CQBSettings::m_settings->GetUDSFileInitFlag() != 0) {
    PutText(0, 1, std::to_string(brackley::kLogonLabel));
    PutText(2, 1, brackley::kLogonType);
    PutText(1, 1, QBLabelText(brackley::kLogonLabel));
  }
  return true;
}

bool CUDSDoc::OnOpenDocument(const std::string &path) {
  CQBUdsParser parser;
  if (!ReadFile(path, parser, brackley::kMsgOpenFailed)) {
    return false;
  }
  FillLabelRows(parser, brackley::kCommentText);
  MarkInstrumentModified(path);
  return true;
}

bool CUDSDoc::OnSaveDocument(const std::string &path) {
  CQBUdsParser parser;
  const bool complete = RenderLabelRows(
      parser, brackley::kCommentText, QBCellInt,
      [](long row, const CUdsElement &e, const std::string &text) {
        // Rows of another kind, such as comments, carry no type to check and pass.
        if (e.kind != QB_KIND_LABEL || brackley::IsValidLabelType(row, e.label, text)) {
          return true;
        }
        char message[160];
        std::snprintf(message, sizeof message, brackley::kMsgLineIncorrect,
                      static_cast<int>(row + 1));
        QBTellWarning(message);
        return false;
      });
  // An incomplete render stops here, before SaveFile can touch the target.
  return complete && SaveFile(parser, path, brackley::kMsgSaveFailed);
}
