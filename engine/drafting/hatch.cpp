// Hatch patterns: the pattern list of a project, read from a pattern file.
#include <algorithm>
#include <cstdio>
#include <new>
#include <string>
#include <cstring>
#include <strings.h>

#include "core/runtime/host.h"
#include "core/runtime/path.h"
#include "core/runtime/slot.h"
#include "drafting/hatch.h"
#include "drafting/module_blocks.h"

using namespace corvex;

namespace {

// Loads a pattern file into the project's hatch block and answers lookups from it. A header line
// starts a pattern and the lines after it add its line families until the next header. Callers
// find a pattern by name, then fetch its lines by index; these indices hold only until the next
// open or close, which empties the list.
constexpr char kModule[] = "hatch";

HatchState *State() { return CurrentBlock<HatchState>(kHatchBlock); }

// Strips spaces and tabs only, so a carriage return has to be removed beforehand.
std::string Trim(const std::string &s) {
  std::size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// Five numbers are required, and a line lacking one adds nothing. For example "45,0,0,0,2,1,-0.5"
// gives angle 45, dy 2 and two dashes, 1 and -0.5.
bool ReadLine(HatchPattern &p, const std::string &text) {
  HatchLine l;
  const char *c = text.c_str();
  double *fields[5] = {&l.angle, &l.x, &l.y, &l.dx, &l.dy};
  for (int i = 0; i < 5; ++i) {
    if (i > 0) {
      c = std::strchr(c, ',');
      if (!c)
        return false;
      ++c;
    }
    if (std::sscanf(c, "%lf", fields[i]) != 1)
      return false;
  }
  // The count is tested first, so a seventh dash is never written; the first field that is not a
  // number ends the list.
  while (l.dashCount < 6 && (c = std::strchr(c, ',')) && std::sscanf(++c, "%lf", &l.dashes[l.dashCount]) == 1)
    ++l.dashCount;
  p.lines.push_back(l);
  return true;
}

} // namespace

int hatch_AllocState(ProjectState *state) {
  return corvex::AllocBlock<HatchState>(state, corvex::kHatchBlock);
}

void hatch_FreeState(ProjectState *state) {
  corvex::FreeBlock<HatchState>(state, corvex::kHatchBlock);
}

int hatch_HatchPatternClose() {
  HatchState *st = State();
  if (!st)
    return 0;
  int n = static_cast<int>(st->patterns.size());
  st->patterns.clear();
  return n;
}

int hatch_HatchPatternOpen(const char *name, int32_t *error) {
  int32_t code = 0;
  HatchState *st = State();
  // Emptied before the file is opened, so a failed open leaves no patterns.
  hatch_HatchPatternClose();
  FilePtr f = (st && name && name[0]) ? file_OpenOnPath(name, "r", 1) : nullptr;
  if (!f) {
    code = 12;
  } else {
    std::string line;
    bool open = false;
    try {
      while (file_ReadLine(f.get(), line, 1023)) {
        if (!line.empty() && line.back() == '\r')
          line.pop_back();
        line = Trim(line);
        if (line.empty() || line[0] == ';')
          continue;
        if (line[0] == '*') {
          // Drops the leading asterisks and everything from the first comma: "*BRICK, running
          // bond" becomes "BRICK".
          std::string n = line.substr(line.find_first_not_of('*') == std::string::npos ? line.size() : line.find_first_not_of('*'));
          n = Trim(n.substr(0, n.find(',')));
          HatchPattern p;
          // Copies at most 16 characters; the zeroed 17th byte keeps the name terminated.
          std::strncpy(p.name, n.c_str(), 16);
          st->patterns.push_back(p);
          open = true;
        } else if (open) {
          // The result is ignored: a malformed line is skipped and the pattern keeps its others.
          ReadLine(st->patterns.back(), line);
        }
      }
    } catch (const std::bad_alloc &) {
      // Patterns stored before memory ran out stay loaded and are counted in the result.
      code = 1;
    }
  }
  if (error)
    *error = code;
  HOST_REPORT(&code, nullptr);
  return st ? static_cast<int>(st->patterns.size()) : 0;
}

int hatch_HatchPatternString(int index, char name[17]) {
  HatchState *st = State();
  name[0] = '\0';
  if (!st || index < 0 || index >= static_cast<int>(st->patterns.size()))
    return 0;
  std::memcpy(name, st->patterns[static_cast<std::size_t>(index)].name, 17);
  return static_cast<int>(std::strlen(name));
}

// With duplicate names the first wins; lineCount is left untouched when nothing matches.
int hatch_FindPattern(const char *name, int32_t *lineCount) {
  HatchState *st = State();
  for (std::size_t i = 0; st && name && i < st->patterns.size(); ++i)
    if (strcasecmp(st->patterns[i].name, name) == 0) {
      if (lineCount)
        *lineCount = static_cast<int32_t>(st->patterns[i].lines.size());
      return static_cast<int>(i);
    }
  return -1;
}

int hatch_GetPatternLine(int pattern, int line, HatchLine *out) {
  HatchState *st = State();
  if (!st || pattern < 0 || pattern >= static_cast<int>(st->patterns.size()))
    return 0;
  const HatchPattern &p = st->patterns[static_cast<std::size_t>(pattern)];
  if (line < 0 || line >= static_cast<int>(p.lines.size()))
    return 0;
  *out = p.lines[static_cast<std::size_t>(line)];
  return 1;
}
