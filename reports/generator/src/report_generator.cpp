// The file report: template load, the sections of the template and the report built
// activity by activity from the source file.
#include <harlowe/template_file.h>
#include <platform/files.h>
#include <platform/messages.h>
#include <platform/text.h>
#include <qbparsers/are_parser.h>
#include <qbparsers/raw_parser.h>
#include <qbparsers/xyz_parser.h>
#include <qbsettings/settings.h>
#include <scrivel/report_dialogs.h>
#include <scrivel/report_generator.h>

#include <cctype>
#include <charconv>
#include <cstddef>
#include <new>
#include <string_view>

namespace {

// The label of the query's first cell, where ActivityCode looks for the code of the record.
constexpr int kActivityLabel = 61;

// Where GetHeader stands; one for the whole process.
std::size_t g_headerCursor = 0;

std::unique_ptr<CQBReportData> CopyOf(const CQBReportData& cell) {
  return std::make_unique<CQBReportData>(cell);
}

// Line, column and label together identify a cell. The label alone is not enough, as a template
// may show the same field in several places, each with its own cell in the query.
bool SameCell(const CQBReportData& a, const CQBReportData& b) {
  return a.GetLine() == b.GetLine() && a.GetCol() == b.GetCol() && a.GetID() == b.GetID();
}

// The activity code of the query: leading digits give the number, else the settings'
// letters; nothing converted is -1. False for an empty code.
bool ActivityCode(const CQBRptDataRecord& query, int& code) {
  // InitReport puts the activity cell in before any template cell, so it is always cell 0.
  const CQBReportData* first = query.GetData(0);
  std::string_view text = first ? first->GetData() : "";
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  if (text.empty()) return false;
  code = -1;
  if (std::isdigit(static_cast<unsigned char>(text.front()))) {
    int value = 0;
    // Reading stops at the first character that is no digit, so "10 " gives 10; a number too large
    // for an int leaves the code at -1.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    (void)end;
    if (error == std::errc()) code = value;
  } else if (const CQBSettings* settings = CQBSettings::m_settings) {
    settings->Activity_AlphaToNumeric(std::string(text).c_str(), &code);
  }
  return true;
}

// A parser that reads the source; null for an extension the report does not read.
std::unique_ptr<CQBParser> ParserFor(const std::string& extension, CQBParseStatus*& status) {
  // The status points into the returned parser and is valid only as long as that parser lives. For
  // an unknown extension it is left as it was.
  const std::string kind = platform::ToLowerAscii(extension);
  if (kind == "are") {
    auto parser = std::make_unique<CQBAreParser>();
    status = parser.get();
    return parser;
  }
  if (kind == "raw") {
    auto parser = std::make_unique<CQBRawParser>();
    status = parser.get();
    return parser;
  }
  if (kind == "xyz") {
    auto parser = std::make_unique<CQBXyzParser>();
    status = parser.get();
    return parser;
  }
  return nullptr;
}

}  // namespace

CQBSetupData::CQBSetupData() = default;
CQBSetupData::~CQBSetupData() = default;
const char* CQBSetupData::GetRuntimeClassName() const { return "CQBSetupData"; }

CQBRptHeader::CQBRptHeader() = default;
CQBRptHeader::~CQBRptHeader() = default;
const char* CQBRptHeader::GetRuntimeClassName() const { return "CQBRptHeader"; }

// The last setup is the one ProcessData still adds to; null until the header gets its first.
CQBSetupData* CQBRptHeader::GetLastSetup() { return m_setups.empty() ? nullptr : m_setups.back().get(); }

CQBSetupData* CQBRptHeader::GetSetup(int index) {
  if (index < 0 || index >= GetNumSetup()) return nullptr;
  return m_setups[static_cast<std::size_t>(index)].get();
}

// Takes ownership of the setup, so callers pass a released pointer and must not delete it.
void CQBRptHeader::Add(CQBSetupData* setup) {
  if (setup) m_setups.emplace_back(setup);
}

CQBTextMeasure::~CQBTextMeasure() = default;

// The column layout exists from the start because ParseFormData adds cells to it without a check.
CQBReportGenerator::CQBReportGenerator()
    : m_columnLayout(std::make_unique<CQBRptDataRecord>(QB_SECTION_COLUMNS, -1)) {}

CQBReportGenerator::~CQBReportGenerator() = default;

const char* CQBReportGenerator::GetRuntimeClassName() const { return "CQBReportGenerator"; }

// Zero builds the file report, any other kind the stakeout report. The result is 1 for a finished
// report and 0 for one that was cancelled or failed.
int CQBReportGenerator::Init(int kind) {
  try {
    return kind == 0 ? InitReport() : InitStakeOutReport();
  } catch (const std::bad_alloc&) {
    // Out of memory half-way: what was made is freed by its owners. Other errors are
    // the caller's to tell.
    return 0;
  }
}

// Reads the source first, then the template, and only then walks the records, since the template
// decides which fields the query asks the parser for.
int CQBReportGenerator::InitReport() {
  std::string source, extension, templatePath;
  if (!GetFileNames(&source, &extension, &templatePath)) return 0;
  CQBParseStatus* status = nullptr;
  std::unique_ptr<CQBParser> parser = ParserFor(extension, status);
  if (!parser) return 0;
  if (!parser->ParseFile(source.c_str())) {
    // A file that cannot be opened ends the report silently; damaged lines are told.
    if (status && status->GetErrorLine() > 0)
      platform::ShowMessage(status->GetErrorText(), platform::MessageButtons::Ok,
                            platform::MessageIcon::Error);
    return 0;
  }
  // One query serves the whole run: its cells name the wanted fields, and ProcessData reads each
  // record's values from them. The activity cell must go in before GetFormData adds the template's
  // cells.
  auto query = std::make_unique<CQBRptDataRecord>();
  auto code = std::make_unique<CQBReportData>();
  code->SetID(kActivityLabel);
  query->AddData(code.release());
  if (!GetFormData(templatePath.c_str(), query.get())) return 0;
  // A source without a matching record gives no report.
  if (!parser->FindFirstRecord(query.get())) return 0;
  do {
    // The next search reuses the same query, so everything the report keeps has to be copied out
    // of it here.
    ProcessData(query.get());
  } while (parser->FindNextRecord(query.get()));
  return 1;
}

// Returns 1 only when the dialog was confirmed and all three names are there. The strings are
// filled before that check, so after a 0 they may still have changed; a null pointer skips its
// value.
int CQBReportGenerator::GetFileNames(std::string* source, std::string* extension,
                                     std::string* templatePath) {
  CFileReportDlg dialog;
  if (dialog.DoModal() != QB_IDOK) return 0;
  if (source) *source = dialog.GetSource();
  if (extension) *extension = dialog.GetExtension();
  if (templatePath) *templatePath = dialog.GetTemplate();
  return !dialog.GetSource().empty() && !dialog.GetExtension().empty() &&
                 !dialog.GetTemplate().empty()
             ? 1
             : 0;
}

// As GetFileNames, but the template comes from the install folder through the dialog's OnOK, and
// the comment may be empty without failing the call.
int CQBReportGenerator::GetStakeFileNames(std::string* area, std::string* job,
                                          std::string* templatePath, std::string* comment) {
  CStakeoutReportDlg dialog;
  if (dialog.DoModal() != QB_IDOK) return 0;
  if (area) *area = dialog.GetArea();
  if (job) *job = dialog.GetJob();
  if (templatePath) *templatePath = dialog.GetTemplate();
  if (comment) *comment = dialog.GetComment();
  return !dialog.GetArea().empty() && !dialog.GetJob().empty() && !dialog.GetTemplate().empty()
             ? 1
             : 0;
}

// Tells the user itself when the template cannot be read, so a caller only has to stop on 0.
int CQBReportGenerator::GetFormData(const char* path, CQBRptDataRecord* query) {
  if (!path || !*path || !query)
    return 0;
  QBRecordArray records;
  std::string why; // names the file
  if (!QBReadTemplateFile(path, records, &why)) {
    platform::ShowMessage("The report template cannot be read.\n" + why,
                          platform::MessageButtons::Ok, platform::MessageIcon::Error);
    return 0;
  }
  ParseFormData(records, query);
  return 1;
}

// Sorts the template's cells into the three sections and adds every field cell to the query, so
// that the parser has a place for its value. The sections are added to and not cleared, so a
// generator takes one template.
void CQBReportGenerator::ParseFormData(QBRecordArray& records, CQBRptDataRecord* query) {
  for (const auto& stored : records) {
    if (!stored) continue;
    auto line = std::make_unique<CQBRptDataRecord>(stored->GetSectionType(), stored->GetLine());
    for (int i = 0; i < stored->GetNumData(); ++i) {
      const CQBReportData& cell = *stored->GetData(i);
      const int id = cell.GetID();
      // Section marks only say where a section begins. A line holding nothing else ends up empty
      // and is dropped below.
      if (id == QB_ID_HEADER_START || id == QB_ID_INSTRUMENT_START || id == QB_ID_DATA_START)
        continue;
      // Layout cells carry the widths GetColStartingPosition adds up; they are never printed and
      // are not asked of the parser.
      if (id == QB_ID_COLUMN_LAYOUT) {
        m_columnLayout->AddData(CopyOf(cell).release());
        continue;
      }
      line->AddData(CopyOf(cell).release());
      // Fixed text stays with the line, as no record has a value for it.
      if (id != QB_ID_TEXT && query) query->AddData(CopyOf(cell).release());
    }
    if (line->IsEmpty()) continue;
    switch (line->GetSectionType()) {
      case QB_SECTION_HEADER:
        m_headerSection.push_back(std::move(line));
        break;
      case QB_SECTION_INSTRUMENT:
        m_instrumentSection.push_back(std::move(line));
        break;
      case QB_SECTION_DATA:
        m_dataSection.push_back(std::move(line));
        break;
      default:
        break;
    }
  }
  // Runs after all lines are in, because it compares neighbouring lines and inserts one between
  // them.
  SetColumnHeader();
  PartitionSectionIntoBlocks(m_headerSection);
  PartitionSectionIntoBlocks(m_instrumentSection);
}

// Looks for a table in the data section: two neighbouring lines with the same number of cells, the
// lower one with orientation 1 throughout. The first such pair counts and the rest are left alone.
void CQBReportGenerator::SetColumnHeader() {
  const std::size_t n = m_dataSection.size();
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const CQBRptDataRecord& line = *m_dataSection[i];
    const CQBRptDataRecord& next = *m_dataSection[i + 1];
    if (line.GetNumData() != next.GetNumData()) continue;
    bool onTop = true;
    for (int k = 0; k < next.GetNumData() && onTop; ++k) onTop = next.GetData(k)->GetOrientation() == 1;
    if (!onTop) continue;
    SetColumnData(1);
    // With the heading at index 0, the blank line goes to 1 and the value line moves to 2, which
    // is the index kept. PopulateData later starts there to repeat the values without heading or
    // blank line.
    auto blank = std::make_unique<CQBRptDataRecord>(QB_SECTION_DATA, -1);
    blank->AddData(new CQBReportData());
    m_dataSection.insert(m_dataSection.begin() + static_cast<std::ptrdiff_t>(i + 1), std::move(blank));
    SetColDataIndex(static_cast<int>(i + 2));
    return;
  }
}

// Neighbouring lines with the same number of cells share a block: counts of 2, 2, 3 and 2 give
// blocks 1, 1, 2 and 3. A section of fewer than two lines keeps the numbers it has.
void CQBReportGenerator::PartitionSectionIntoBlocks(QBRecordArray& lines) {
  if (lines.size() < 2) return;
  int block = 1;
  lines.front()->SetBlockNumber(block);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (lines[i]->GetNumData() != lines[i - 1]->GetNumData()) ++block;
    lines[i]->SetBlockNumber(block);
  }
}

// Copies the record's value into a template cell at the same place. It returns 1 even when that
// value is empty, so callers that need text check the cell as well.
int CQBReportGenerator::GetDataInfo(CQBRptDataRecord* query, CQBReportData* cell) {
  if (!query || !cell) return 0;
  for (int i = 0; i < query->GetNumData(); ++i) {
    const CQBReportData* candidate = query->GetData(i);
    if (SameCell(*candidate, *cell)) {
      cell->SetData(candidate->GetData());
      return 1;
    }
  }
  return 0;
}

// Checks against the template's instrument section, not the finished lines, so the answer does not
// depend on what was filled in so far.
int CQBReportGenerator::IsSetUpSectionData(CQBReportData* cell) {
  if (!cell) return 0;
  for (const auto& line : m_instrumentSection)
    for (int i = 0; i < line->GetNumData(); ++i)
      if (SameCell(*line->GetData(i), *cell)) return 1;
  return 0;
}

// Lets a value fill one place when the instrument section shows its field twice. The query's cell
// for the other place is emptied, so that place stays free for the next setup record, which
// PopulateSection fills in.
void CQBReportGenerator::RemoveDuplicateRecord(CQBRptDataRecord* query, CQBReportData* cell) {
  if (!query || !cell) return;
  // Cell 0 is the activity code and must not be emptied.
  for (int i = 1; i < query->GetNumData(); ++i) {
    CQBReportData* other = query->GetData(i);
    if (other->GetID() != cell->GetID() || !IsSetUpSectionData(other)) continue;
    if (other->GetLine() == cell->GetLine() && other->GetCol() == cell->GetCol()) continue;
    other->SetData("");
    return;
  }
}

// Makes finished lines from a section: each template line is copied, given the record's values and
// formatted. The template itself stays untouched, as later records use it again.
void CQBReportGenerator::Populate(CQBRptDataRecord* query, const QBRecordArray& section,
                                  QBRecordArray& lines) {
  for (const auto& templateLine : section) {
    auto line = std::make_unique<CQBRptDataRecord>(templateLine->GetSectionType(), templateLine->GetLine());
    line->SetBlockNumber(templateLine->GetBlockNumber());
    for (int i = 0; i < templateLine->GetNumData(); ++i) {
      auto cell = CopyOf(*templateLine->GetData(i));
      // The order matters: the value is fetched first, and only text that really arrived may empty
      // its duplicate. An empty value would otherwise wipe the one place that has something to
      // show.
      if (cell->GetID() != QB_ID_TEXT && GetDataInfo(query, cell.get()) &&
          templateLine->GetSectionType() == QB_SECTION_INSTRUMENT && *cell->GetData())
        RemoveDuplicateRecord(query, cell.get());
      FormatData(cell.get());
      line->AddData(cell.release());
    }
    lines.push_back(std::move(line));
  }
}

// Completes lines that Populate made earlier with the values of a further setup record. Cells that
// already have text keep it, so the first value wins.
void CQBReportGenerator::PopulateSection(CQBRptDataRecord* query, QBRecordArray& lines) {
  for (const auto& line : lines) {
    for (int i = 0; i < line->GetNumData(); ++i) {
      CQBReportData* cell = line->GetData(i);
      if (cell->GetID() == QB_ID_TEXT) continue;
      const std::string_view text = cell->GetData();
      // Text ending in a comma counts as empty too, because AppendTabs leaves nothing but commas
      // in a cell without a value.
      if (!text.empty() && text.back() != ',') continue;
      if (GetDataInfo(query, cell) && *cell->GetData()) RemoveDuplicateRecord(query, cell);
      FormatData(cell);
    }
  }
}

// Adds the lines of one observation. The first one under a setup prints the whole data section
// with its heading; later ones of a table start at the value line. Without a table the whole
// section is repeated for each.
void CQBReportGenerator::PopulateData(CQBRptDataRecord* query, const QBRecordArray& section,
                                      QBRecordArray& lines, int first) {
  std::size_t start = 0;
  if (IsColumnData() && !first) {
    const int index = GetColDataIndex();
    if (index < 0 || static_cast<std::size_t>(index) >= section.size()) return;
    start = static_cast<std::size_t>(index);
  }
  for (std::size_t k = start; k < section.size(); ++k) {
    const CQBRptDataRecord& templateLine = *section[k];
    auto line = std::make_unique<CQBRptDataRecord>(templateLine.GetSectionType(), templateLine.GetLine());
    for (int i = 0; i < templateLine.GetNumData(); ++i) {
      auto cell = CopyOf(*templateLine.GetData(i));
      if (cell->GetID() != QB_ID_TEXT) GetDataInfo(query, cell.get());
      FormatData(cell.get());
      line->AddData(cell.release());
    }
    lines.push_back(std::move(line));
  }
}

CQBRptHeader* CQBReportGenerator::GetLastHeader() {
  return m_headers.empty() ? nullptr : m_headers.back().get();
}

// Routes a record by its activity code: 0 and 1 describe a setup, 2 to 9 are observations and 10
// opens a new header. Other codes, -1 among them, add nothing. Station format and query values
// must be ready before any section copies them.
void CQBReportGenerator::ProcessData(CQBRptDataRecord* query) {
  if (!query) return;
  ApplyStationFormat();
  RenderQueryValues(query);
  int code = -1;
  if (!ActivityCode(*query, code)) return;

  const auto newHeader = [&] {
    auto header = std::make_unique<CQBRptHeader>();
    Populate(query, m_headerSection, *header->GetHeaderArray());
    // The headers are held by pointer, so the one returned stays valid when the list grows.
    m_headers.push_back(std::move(header));
    return m_headers.back().get();
  };
  const auto newSetup = [&](CQBRptHeader* header) {
    auto setup = std::make_unique<CQBSetupData>();
    Populate(query, m_instrumentSection, *setup->GetStationArray());
    // The header owns the setup from here on, so the pointer to work with is fetched back from it.
    header->Add(setup.release());
    return header->GetLastSetup();
  };

  if (code == 0 || code == 1) {
    CQBRptHeader* header = GetLastHeader();
    if (!header) header = newHeader();
    CQBSetupData* setup = header->GetLastSetup();
    // Setup records are gathered into one setup until an observation follows. Codes 1, 1, 2, 1
    // give one setup completed by the second record, its observation, and then a new setup.
    if (!setup)
      newSetup(header);
    else if (setup->IsDataEmpty())
      PopulateSection(query, *setup->GetStationArray());
    else
      newSetup(header);
  } else if (code >= 2 && code <= 9) {
    // Observations, the foresight (2) among them: a report holds every one of the file.
    CQBRptHeader* header = GetLastHeader();
    // A source may start with an observation; the header and setup it needs are then made from
    // that same record.
    if (!header) header = newHeader();
    CQBSetupData* setup = header->GetLastSetup();
    if (!setup) setup = newSetup(header);
    // Asked before PopulateData adds its lines, after which the setup would no longer be empty and
    // the heading would be lost.
    const int first = setup->IsDataEmpty();
    PopulateData(query, m_dataSection, *setup->GetDataArray(), first);
  } else if (code == 10) {
    // The new header has no setup yet; the next setup or observation record makes one under it.
    newHeader();
  }
}

// Hands out the headers one per call: 1 with the next header, then a single 0 that also rewinds,
// so the following call starts over. The generator keeps ownership, and the reference is left
// alone on 0. The cursor is shared, so one report should be read to its end before another is
// begun.
int CQBReportGenerator::GetHeader(CQBRptHeader*& header) {
  if (m_headers.empty()) return 0;
  // A cursor left past the end by a larger report that was not read to its end starts
  // again here too.
  if (g_headerCursor >= m_headers.size()) {
    g_headerCursor = 0;
    return 0;
  }
  header = m_headers[g_headerCursor++].get();
  return 1;
}

long CQBReportGenerator::GetStationOffset() {
  if (m_headerSection.empty() || m_instrumentSection.empty()) return 0;
  return static_cast<long>(m_instrumentSection.front()->GetLine()) -
         static_cast<long>(m_headerSection.back()->GetLine());
}

// The same distance for the data section, measured from the last instrument line, or from the last
// header line when the template has no instrument section. The blank line SetColumnHeader inserts
// is never the first one, so its line of -1 does not enter here.
long CQBReportGenerator::GetDataOffset() {
  if (m_dataSection.empty()) return 0;
  const CQBRptDataRecord* before = !m_instrumentSection.empty() ? m_instrumentSection.back().get()
                                   : !m_headerSection.empty()    ? m_headerSection.back().get()
                                                                 : nullptr;
  if (!before) return 0;
  return static_cast<long>(m_dataSection.front()->GetLine()) - static_cast<long>(before->GetLine());
}
