// Report definitions: the ".rdf" loader and the project's table of definitions.
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <strings.h>

#include "api/report.h"
#include "core/file/dn_db.h"
#include "core/file/mainblock.h"
#include "core/runtime/path.h"

using namespace corvex;

namespace {

// Loads text definitions and keeps them in a table owned by the project's main block.
// report_LoadRdf filters the lines and passes the counted ones to StoreLine, which fills the fixed
// header fields by line number and joins the rest into one phrase string. LocatePhrases must run
// after the last line is stored, because it turns that string into start offsets; report_AddDef
// then takes ownership. Adding or finding a definition moves the table's current pointer, which
// report_Current hands out. Without a main block the lookups give -1, 0 or null.
constexpr const char *kPhraseNames[kPhraseCount] = {
    "TITL", "LBEG", "LLIN", "LTNC", "LRDC", "LCCP", "LCUV", "LSPR", "CBEG", "CLTN",
    "CLRD", "CLCP", "CLIN", "CCCP", "CCRV", "CCUV", "CSPR", "COVR", "SPIN", "SPOT",
    "POLN", "POCV", "POSP", "ENLC", "ENLO", "ENCC", "ENCO", "VBEG", "VCUR", "VREV",
    "VCOM", "VPVI", "VEND", "VARC", "POVT", "POVC", "STEQ"};

constexpr int kPieceSize = 127;     // a line is read in pieces of at most 126 characters
constexpr int kFirstCapacity = 500; // phrase buffer: first size, then +300 when it runs low
constexpr int kGrowStep = 300;
// Larger than the 126 characters of a piece, so after the check in StoreLine the next piece fits.
constexpr int kGrowMargin = 130;
constexpr int kMinimumLines = 27;

ReportTable *Table() {
  ProjectMainBlock *main = dn_db_Main();
  return main ? &main->reports : nullptr;
}

void CopyWord(char *field, const char *text) {
  std::memset(field, 0, kReportWordLen);
  std::memcpy(field, text, strnlen(text, kReportWordLen - 1));
}

bool IsBlank(const char *line) {
  for (const char *p = line; *p; ++p)
    if (*p != ' ' && *p != '\r' && *p != '\n')
      return false;
  return true;
}

// Line 3: the line width and the symbol word.
void ReadSymbols(ReportDef &def, const char *line) {
  // the width (kept within 32 bits), then one blank-delimited word
  char *end = nullptr;
  const long width = std::strtol(line, &end, 10);
  std::string word;
  // Without a leading number the width stays as it was and the word stays empty, which sets every
  // symbol and flag below to '\0'.
  if (end != line) {
    def.lineWidth = static_cast<int32_t>(width > INT32_MAX   ? INT32_MAX
                                         : width < INT32_MIN ? INT32_MIN
                                                             : width);
    const char *p = end;
    while (*p == ' ' || *p == '\t')
      ++p;
    while (*p && *p != ' ' && *p != '\t' && *p != '\r')
      word += *p++;
  }
  const std::size_t n = word.size();
  auto at = [&](std::size_t i) { return i < n ? word[i] : '\0'; };
  // Blanks end the word, so an underscore stands for one; for the seconds symbol it means none.
  // The word "d'_xyn" gives 'd', an apostrophe, no seconds symbol, mode 'X', eightLine 'Y' and
  // closure 'N'.
  def.degreeSymbol = at(0) == '_' ? ' ' : at(0);
  def.minuteSymbol = at(1) == '_' ? ' ' : at(1);
  def.secondSymbol = at(2) == '_' ? '\0' : at(2);
  auto upper = [](char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  };
  def.mode = upper(at(3));
  def.eightLine = upper(at(4)) == 'Y' ? 'Y' : '\0';
  def.closure = upper(at(5));
}

// Stores counted line `count` (1-based) of a definition; false when the phrase text could
// not grow.
bool StoreLine(ReportDef &def, int count, const char *line) {
  const int header = def.eightLine == 'Y' ? 30 : 26;
  if (count == 1) {
    std::strncpy(def.name, line, kReportNameLen - 1);
    def.name[kReportNameLen - 1] = '\0';
  } else if (count == 2) {
    const std::size_t n = std::strlen(line);
    for (std::size_t i = 0; i < 5; ++i)
      def.options[i] = i < n ? line[i] : '\0';
  } else if (count == 3) {
    ReadSymbols(def, line);
  } else if (count == 4) {
    CopyWord(def.left, line);
  } else if (count == 5) {
    CopyWord(def.right, line);
  } else if (count <= 13) {
    CopyWord(def.compass[count - 6], line);
  } else if (count <= 21) {
    CopyWord(def.course[count - 14], line);
  } else if (count == 22) {
    CopyWord(def.connector, line);
  } else if (count <= 26) {
    CopyWord(def.bearing[count - 23], line);
  } else if (count <= header) {
    CopyWord(def.cardinal[count - 27], line);
  } else {
    const std::size_t length = std::strlen(line);
    // With the first 500 characters, growth starts once 371 are in use, and the limit becomes 800.
    // The pieces are joined without any separator, since their line ends are already gone.
    if (static_cast<std::size_t>(def.capacity) < def.phrases.size() + kGrowMargin) {
      try {
        def.phrases.reserve(static_cast<std::size_t>(def.capacity) + kGrowStep);
      } catch (const std::bad_alloc &) {
        return false;
      }
      def.capacity += kGrowStep;
    }
    def.phrases.append(line, length);
  }
  return true;
}

// Finds the phrases: a found name becomes "SKIP" and its phrase starts five characters
// after it (at most at the end); a missing one shares the start of the phrase before it.
void LocatePhrases(ReportDef &def) {
  std::string &text = def.phrases;
  for (int k = 0; k < kPhraseCount; ++k) {
    std::size_t at = text.find(kPhraseNames[k]);
    if (at != std::string::npos) {
      // The replacement is as long as the name, so starts found earlier stay valid. A name at 40
      // gives a start of 45, past the name and the one character after it.
      text.replace(at, 4, "SKIP");
      def.starts[k] = at + 5 < text.size() ? at + 5 : text.size();
    } else {
      def.starts[k] = k == 0 ? 0 : def.starts[k - 1];
    }
  }
}

} // namespace

// *error is 10 when the file cannot be opened and 11 when a definition cannot be allocated; later
// failures are reported as messages and leave it 0. Definitions added before a failure stay in the
// table.
void report_LoadRdf(const char *base, int32_t *error) {
  int32_t dummy = 0;
  if (!error)
    error = &dummy;
  *error = 0;
  std::string name = std::string(base ? base : "") + ".rdf";
  FilePtr file = file_OpenOnPath(name.c_str(), "r", 1);
  if (!file) {
    *error = 10;
    return;
  }
  bool more = true;
  while (more) {
    std::unique_ptr<ReportDef> def;
    try {
      def = std::make_unique<ReportDef>();
      def->phrases.reserve(kFirstCapacity);
    } catch (const std::bad_alloc &) {
      *error = 11;
      return;
    }
    def->capacity = kFirstCapacity;
    int count = 0;
    more = false;
    char line[kPieceSize];
    while (std::fgets(line, sizeof line, file.get())) {
      if (char *lf = std::strchr(line, '\n')) {
        *lf = '\0';
        // CR LF files read on a system that keeps the CR
        if (lf > line && lf[-1] == '\r')
          lf[-1] = '\0';
      }
      // Skipped before counting, so comments and blank lines can stand anywhere without shifting
      // the header's line numbers.
      if (line[0] == '#' || IsBlank(line))
        continue;
      if (std::strncmp(line, "******", 6) == 0) {
        // The separator belongs between definitions: after it another one is expected, and finding
        // no lines there ends in the definition error.
        more = true;
        break;
      }
      ++count;
      if (!StoreLine(*def, count, line)) {
        report_Message("Could not reallocate phrase memory.");
        return;
      }
    }
    if (count < kMinimumLines) {
      report_Message("File definition error.");
      return;
    }
    LocatePhrases(*def);
    report_AddDef(std::move(def));
  }
}

void report_AddDef(std::unique_ptr<ReportDef> def) {
  ReportTable *table = Table();
  if (!table || !def)
    return;
  for (auto &existing : table->defs) {
    // Moving into the existing object keeps its index and its address, so pointers to it still
    // hold. Names match without regard to case.
    if (strcasecmp(existing->name, def->name) == 0) {
      *existing = std::move(*def);
      table->current = existing.get();
      return;
    }
  }
  table->defs.push_back(std::move(def));
  table->current = table->defs.back().get();
}

// A hit makes the definition current and returns its index; a miss returns -1 and leaves current
// alone. Any option pointer may be null.
int report_FindByName(const char *name, int *option1, int *option2, int *option3) {
  ReportTable *table = Table();
  if (!table || !name)
    return -1;
  for (std::size_t i = 0; i < table->defs.size(); ++i) {
    ReportDef &def = *table->defs[i];
    if (strcasecmp(def.name, name) != 0)
      continue;
    table->current = &def;
    if (option1)
      *option1 = static_cast<unsigned char>(def.options[0]);
    if (option2)
      *option2 = static_cast<unsigned char>(def.options[1]);
    if (option3)
      *option3 = static_cast<unsigned char>(def.options[2]);
    return static_cast<int>(i);
  }
  return -1;
}

// A negative index is read by its magnitude, so -2 names entry 2. The buffer needs kReportNameLen
// bytes, and a bad index leaves it empty.
int report_GetName(int index, char *name) {
  if (name)
    name[0] = '\0';
  ReportTable *table = Table();
  const long i = index < 0 ? -static_cast<long>(index) : index;
  if (!table || !name || i >= static_cast<long>(table->defs.size()))
    return -1;
  std::memcpy(name, table->defs[static_cast<std::size_t>(i)]->name, kReportNameLen);
  return 0;
}

int report_Count() {
  ReportTable *table = Table();
  return table ? static_cast<int>(table->defs.size()) : 0;
}

ReportDef *report_Current() {
  ReportTable *table = Table();
  return table ? table->current : nullptr;
}

void report_FreeAll() {
  if (ReportTable *table = Table()) {
    table->defs.clear();
    table->current = nullptr;
  }
}
