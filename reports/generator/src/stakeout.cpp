// The stake-out report: the design points of an area file against the points staked in
// a JOB file, one group of data lines per design point that was staked.
#include <platform/files.h>
#include <platform/messages.h>
#include <platform/text.h>
#include <qbparsers/are_parser.h>
#include <qbparsers/raw_parser.h>
#include <qbsettings/settings.h>
#include <quarne.h>
#include <scrivel/report_generator.h>
#include <tollan/filemgr.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <unistd.h>

namespace {

constexpr int kActivityLabel = 61;
constexpr int kPointLabel = 5;
constexpr int kDifferenceLabel = 42;

// AddData is handed released pointers, so a cell that goes into a second record has to be a fresh
// copy there, or two records would hold the same object.
std::unique_ptr<CQBReportData> CopyOf(const CQBReportData& cell) {
  return std::make_unique<CQBReportData>(cell);
}

// Leading digits give the code, else the settings' letters; false for an empty code.
bool StakeActivityCode(const CQBRptDataRecord& query, int& code) {
  // The activity cell has to be the first one of the record; GetJobAreRec puts it there. A record
  // without cells counts as an empty code.
  const CQBReportData* first = query.GetData(0);
  std::string_view text = first ? first->GetData() : "";
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  if (text.empty()) return false;
  // The code stays -1 when the digits overflow an int or no settings are loaded. The result is
  // still true then, and CollectData drops the record by its range check.
  code = -1;
  if (std::isdigit(static_cast<unsigned char>(text.front()))) {
    int value = 0;
    // Reading stops at the first character that is no digit, so "5A" gives 5.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    (void)end;
    if (error == std::errc()) code = value;
  } else if (const CQBSettings* settings = CQBSettings::m_settings) {
    settings->Activity_AlphaToNumeric(std::string(text).c_str(), &code);
  }
  return true;
}

// The number at the start of the text (blanks and a sign allowed), read in the C
// locale; 0 when there is none.
double LeadingNumber(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  // from_chars takes a minus sign but no plus sign, so a plus is stepped over here.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  (void)end;
  // from_chars also reads "inf" and "nan" as numbers; both become 0 here.
  return error == std::errc() && std::isfinite(value) ? value : 0;
}

// Holds for collected records, whose activity cell is already gone, so the point number has moved
// up to index 0. That needs a template that names the point before its other fields.
bool IsPointRecord(const CQBRptDataRecord& record) {
  const CQBReportData* first = record.GetData(0);
  return first && first->GetID() == kPointLabel;
}

// Deletes the temporary RAW file however the report ends.
struct TempFile {
  std::string path;
  ~TempFile() {
    if (!path.empty()) ::unlink(path.c_str());
  }
};

}  // namespace

// Reads the design points, turns the JOB file into a temporary RAW file, reads the staked points
// from that and joins the two lists by point number. Returns 1 when at least one design point was
// found among the staked ones, else 0.
int CQBReportGenerator::InitStakeOutReport() {
  std::string area, job, templatePath, comment;
  if (!GetStakeFileNames(&area, &job, &templatePath, &comment)) return 0;

  auto query = std::make_unique<CQBRptDataRecord>();
  if (!GetFormData(templatePath.c_str(), query.get())) return 0;
  CutomizeHeader(area.c_str(), job.c_str(), comment.c_str());

  auto areaQuery = std::make_unique<CQBRptDataRecord>();
  auto jobQuery = std::make_unique<CQBRptDataRecord>();
  // The two query records have to be complete before the parsers run: every Find call below gets
  // one of them, and CollectData reads it right after.
  GetJobAreRec(query.get(), areaQuery.get(), jobQuery.get());

  QBRecordArray areaPoints;
  CQBAreParser areaParser;
  if (!areaParser.ParseFile(area.c_str())) return 0;
  if (!areaParser.FindFirstRecord(areaQuery.get())) return 0;
  do {
    CollectData(areaQuery.get(), areaPoints);
  } while (areaParser.FindNextRecord(areaQuery.get()));

  // Declared before the RAW parser, so the parser is destroyed first and the file is deleted after
  // it, on every return from here on.
  TempFile raw{CTollan::GetTempPathName("QBL")};
  if (raw.path.empty()) return 0;
  const int separator = CQBSettings::m_settings ? CQBSettings::m_settings->GetActivityLabelSeparator() : 0;
  int badLine = 0;
  char badText[80] = {};
  if (!Quarne(job.c_str(), raw.path.c_str(), 0, separator, &badLine, 80, badText)) {
    char message[1024];
    std::snprintf(message, sizeof message, "Error parsing %s\nLine %d: %s", job.c_str(), badLine,
                  badText);
    platform::Messages().Show(message, job, platform::MessageButtons::Ok,
                              platform::MessageIcon::None);
    return 0;
  }

  QBRecordArray staked;
  CQBRawParser rawParser;
  if (!rawParser.ParseFile(raw.path.c_str())) return 0;
  if (!rawParser.FindFirstRecord(jobQuery.get())) return 0;
  do {
    CollectData(jobQuery.get(), staked);
  } while (rawParser.FindNextRecord(jobQuery.get()));

  auto header = std::make_unique<CQBRptHeader>();
  // Needs the lines CutomizeHeader appended to m_headerSection, so it comes after that call and
  // before the query is dropped.
  Populate(query.get(), m_headerSection, *header->GetHeaderArray());
  query.reset();
  // The plain pointer stays good after the header moves into m_headers, because only the owning
  // pointer moves and not the object.
  auto* setup = new CQBSetupData();
  header->Add(setup);
  m_headers.push_back(std::move(header));
  const int matched = CollateData(areaPoints, staked, *setup->GetDataArray());
  // Without a match the header made above goes too, so no report with a heading and no rows is
  // left.
  if (!matched) m_headers.clear();
  return matched;
}

void CQBReportGenerator::CutomizeHeader(const char* area, const char* job, const char* comment) {
  const auto add = [this](int line, int id, const std::string& text) {
    auto record = std::make_unique<CQBRptDataRecord>(QB_SECTION_HEADER, line);
    auto cell = std::make_unique<CQBReportData>(id, 0, line, text.c_str(), CFormFont());
    cell->SetJustify(0);
    record->AddData(cell.release());
    m_headerSection.push_back(std::move(record));
  };
  if (m_headerSection.empty()) add(1, QB_ID_TEXT, "");
  const int last = m_headerSection.back()->GetLine();
  add(last + 4, QB_ID_TEXT, "STAKEOUT REPORT");
  add(last + 5, QB_ID_TEXT, std::string("Design Area File: ") + (area ? area : ""));
  add(last + 6, QB_ID_TEXT, std::string("Staking Job File: ") + (job ? job : ""));
  add(last + 7, QB_ID_SEPARATOR, "");
  if (comment && *comment) {
    add(last + 8, QB_ID_TEXT, comment);
    add(last + 9, QB_ID_SEPARATOR, "");
  }
}

// Splits the template's row at its first cell 39: cells up to and including it describe the design
// point, cells after it the staked one. A row 5, 37, 38, 39, 39, 42 gives the area query 61, 5,
// 37, 38, 39 and the job query 61, 5, 39, 42. Without a 39 the job query gets no more than 61 and
// the point cells.
void CQBReportGenerator::GetJobAreRec(CQBRptDataRecord* query, CQBRptDataRecord* areaQuery,
                                      CQBRptDataRecord* jobQuery) {
  if (!query || !areaQuery || !jobQuery) return;
  for (CQBRptDataRecord* record : {areaQuery, jobQuery}) {
    auto code = std::make_unique<CQBReportData>();
    code->SetID(kActivityLabel);
    record->AddData(code.release());
  }
  int i = 0;
  for (; i < query->GetNumData(); ++i) {
    const CQBReportData& cell = *query->GetData(i);
    const int id = cell.GetID();
    if (id == kPointLabel) {
      areaQuery->AddData(CopyOf(cell).release());
      jobQuery->AddData(CopyOf(cell).release());
    } else if (id == 37 || id == 38) {
      areaQuery->AddData(CopyOf(cell).release());
    } else if (id == 39) {
      areaQuery->AddData(CopyOf(cell).release());
      break;
    }
  }
  for (++i; i < query->GetNumData(); ++i) {
    const CQBReportData& cell = *query->GetData(i);
    const int id = cell.GetID();
    if (id == 39 || id == 40 || id == 41 || id == kDifferenceLabel || id == 75)
      jobQuery->AddData(CopyOf(cell).release());
  }
}

// Keeps a record only for activity codes 3 to 9, and stores it without its activity cell. The
// cells are copied because the next Find call gets the same query again.
void CQBReportGenerator::CollectData(CQBRptDataRecord* query, QBRecordArray& points) {
  if (!query) return;
  int code = -1;
  if (!StakeActivityCode(*query, code) || code < 3 || code > 9) return;
  auto point = std::make_unique<CQBRptDataRecord>();
  for (int i = 1; i < query->GetNumData(); ++i) point->AddData(CopyOf(*query->GetData(i)).release());
  points.push_back(std::move(point));
}

// Compares without regard to ASCII case, so "a12" finds "A12". When a point was staked more than
// once, the first record wins. The result points into staked, which keeps owning it.
int CQBReportGenerator::GetJobRecord(const std::string& point, QBRecordArray& staked,
                                     CQBRptDataRecord*& found) {
  found = nullptr;
  const std::string wanted = platform::ToLowerAscii(point);
  for (const auto& record : staked) {
    if (!record || !IsPointRecord(*record)) continue;
    if (platform::ToLowerAscii(record->GetData(0)->GetData()) == wanted) {
      found = record.get();
      return 1;
    }
  }
  return 0;
}

int CQBReportGenerator::CollateData(QBRecordArray& areaPoints, QBRecordArray& staked,
                                    QBRecordArray& lines) {
  // Stays 1 until a design point is matched, so it both marks the first row for FormatStakeData
  // and tells at the end whether there was any.
  int first = 1;
  for (const auto& point : areaPoints) {
    if (!point || !IsPointRecord(*point)) continue;
    CQBRptDataRecord* found = nullptr;
    if (!GetJobRecord(point->GetData(0)->GetData(), staked, found)) continue;
    FormatStakeData(point.get(), found, lines, first);
    first = 0;
  }
  return first ? 0 : 1;
}

// Joins the design cells and the staked cells into one row. The difference is shown by column
// instead of by sign: 0.25 fills the difference cell and blanks the last one, while -0.25 blanks
// the difference cell and puts 0.250000 in the last.
void CQBReportGenerator::FormatStakeData(CQBRptDataRecord* areaPoint, CQBRptDataRecord* stakedPoint,
                                         QBRecordArray& lines, int first) {
  if (!areaPoint || !stakedPoint) return;
  CQBRptDataRecord joined;
  for (int i = 0; i < areaPoint->GetNumData(); ++i) joined.AddData(CopyOf(*areaPoint->GetData(i)).release());
  for (int i = 0; i < stakedPoint->GetNumData(); ++i) {
    const CQBReportData& cell = *stakedPoint->GetData(i);
    if (cell.GetID() == kPointLabel) continue;
    if (cell.GetID() != kDifferenceLabel) {
      joined.AddData(CopyOf(cell).release());
      continue;
    }
    auto difference = CopyOf(cell);
    auto last = CopyOf(*stakedPoint->GetLastData());
    std::string value = difference->GetData();
    // The value may sit in either of the two cells; if both are empty, they are added unchanged.
    if (value.empty()) value = last->GetData();
    if (!value.empty()) {
      const double number = LeadingNumber(value);
      char text[64] = {};
      // to_chars writes no terminator, so one byte of the buffer is held back for it.
      const auto written = std::to_chars(text, text + sizeof text - 1, std::fabs(number),
                                         std::chars_format::fixed, 6);
      *written.ptr = '\0';
      if (number >= 0) {
        difference->SetData(text);
        last->SetData("");
      } else {
        difference->SetData("");
        last->SetData(text);
      }
    }
    joined.AddData(difference.release());
    joined.AddData(last.release());
    // The last cell has been added already; going on would add it a second time.
    break;
  }
  PopulateData(&joined, m_dataSection, lines, first);
}
