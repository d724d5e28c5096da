/*
 * Moves area rows between the grid's data source and disk, and turns them into a points file.
 * Opening and saving each pass a fresh CQBAreParser through the base class, so no parser state
 * lasts from one call to the next. Conversion reads the rows as they stand in memory, unsaved
 * edits included, and gathers them into points.
 */
#include <yarrick/are_doc.h>

#include <yarrick/strings.h>

#include <qbparsers/are_parser.h>
#include <qbparsers/pts_parser.h>
#include <qbsettings/settings.h>
#include <tollan/filemgr.h>

#include <platform/messages.h>

namespace yarrick {

std::string ProposedPointsPath(const std::string &path) {
  // Only a dot exactly fourth from the end counts, and something must stand before it:
  // "/data/site.are" gives "/data/site.pts", while ".are" and "/data/site" come back unchanged.
  if (path.size() > 4 && path[path.size() - 4] == '.') {
    return path.substr(0, path.size() - 4) + ".pts";
  }
  return path;
}

} // namespace yarrick

CQBGridCommands CAREDoc::m_CutCopyList;

CAREDoc::CAREDoc() : CQBFileDocument(3, m_CutCopyList) {}

bool CAREDoc::OnOpenDocument(const std::string &path) {
  CQBAreParser parser;
  if (!ReadFile(path, parser, yarrick::kMsgOpenFailed)) {
    return false;
  }
  FillLabelRows(parser, yarrick::kCommentText);
  MarkInstrumentModified(path);
  return true;
}

bool CAREDoc::OnSaveDocument(const std::string &path) {
  CQBAreParser parser;
  RenderLabelRows(parser, yarrick::kCommentText, QBCellInt,
                  [](long, auto &, std::string &) { return true; });
  return SaveFile(parser, path, yarrick::kMsgSaveFailed);
}

void CAREDoc::OnConvertToPoints() {
  if (const std::optional<std::string> path =
          QBAskConvertName(yarrick::ProposedPointsPath(GetPathName()), "Points", "pts")) {
    ConvertToPoints(*path);
  }
}

bool CAREDoc::ConvertToPoints(const std::string &path) {
  CQBPtsParser parser;
  StartConversion(parser);
  CPtsElement point;
  bool started = false;
  const long rows = m_dataSource.GetNumRows();
  for (long row = 0; row < rows; ++row) {
    const std::optional<long> label = QBCellNumber(CellText(0, row));
    if (!label) {
      continue;
    }
    const std::string text = CellText(2, row);
    switch (*label) {
    case 2:
    case 5:
    case 62:
      // A point's fields stand on the rows after its number, so a point is added only when the
      // next number arrives. Clearing it then keeps a descriptor or elevation from passing to a
      // point that has none.
      if (started) {
        parser.AddElement(point);
        point.ClearAll();
      }
      started = true;
      QBCopyText(point.pointNumber, text);
      break;
    case 4:
      QBCopyText(point.descriptor, text);
      break;
    case 37:
      QBCopyText(point.northing, text);
      break;
    case 38:
      QBCopyText(point.easting, text);
      break;
    case 39:
      QBCopyText(point.elevation, text);
      break;
    default:
      break;
    }
  }
  // The last point has no number row after it to add it.
  if (point.pointNumber[0] != '\0') {
    parser.AddElement(point);
  }
  if (CQBSettings::m_settings) {
    parser.SetFormat(CQBSettings::m_settings->GetPtsOutFormat(),
                     CQBSettings::m_settings->GetUndefinedElevation());
  }
  if (!WriteFile(parser, path, yarrick::kMsgSaveFailed)) {
    return false;
  }
  platform::ShowMessage(path + yarrick::kConversionSucceeded, platform::MessageButtons::Ok,
                        platform::MessageIcon::Information);
  return true;
}
