// Point-code mapping and its settings.
#include "edit/mappts.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "core/runtime/engine.h"
#include "core/runtime/host.h"
#include "core/records/layer.h"
#include "core/records/ltype.h"
#include "core/runtime/path.h"
#include "core/records/points.h"
#include "core/records/rec.h"
#include "core/records/sets.h"
#include "core/runtime/settings_groups.h"
#include "core/runtime/str.h"
#include "core/records/views.h"
#include "fenlow.h"

using namespace corvex;

namespace {

// Offsets of the texts in the map group (markers) and the map texts (curve codes, ignore
// list).
constexpr int kMarkerAt[3] = {0, 9, 18};
// The three nine-byte fields sit back to back behind a two-byte text at 0, so the ignore list
// starts at 20 + 9 = 29 and its code k at 29 + 9 * k.
constexpr int kCurveAt[3] = {2, 11, 20};
constexpr int kIgnoreAt = 29;

// Clears the whole field before copying, so a shorter text leaves no tail of the old one. At most
// size - 1 bytes are copied, which keeps a terminating zero; a null text gives an empty field.
void PutText(uint8_t *block, int offset, int size, const char *text) {
  std::memset(block + offset, 0, size);
  if (text)
    std::memcpy(block + offset, text, strnlen(text, size - 1));
}

// `out` must hold `size` bytes. The length is capped at size - 1, so a field without a terminator
// cannot run into the next one.
void GetText(char *out, const uint8_t *block, int offset, int size) {
  std::size_t n = strnlen(reinterpret_cast<const char *>(block + offset), size - 1);
  std::memcpy(out, block + offset, n);
  out[n] = '\0';
}

} // namespace

void mappts_DefaultSettings() {
  SubsystemSettings *groups = settings_Groups();
  if (!groups)
    return;
  MapGroup &m = groups->map;
  m = MapGroup{};
  m.real = -9.99e29;
  // These two texts follow the last marker without a gap: 18 + 9 = 27 and 27 + 42 = 69.
  PutText(m.block, 27, 42, "E N Z 8D");
  PutText(m.block, 69, 42, ".4E .4N .4Z 8D");
  MapTexts &t = groups->mapTexts;
  t = MapTexts{};
  PutText(t.block, 0, 2, "S");
  MapSettings s;
  std::strcpy(s.begin, "BEGIN");
  std::strcpy(s.end, "END");
  std::strcpy(s.join, "*");
  std::strcpy(s.pt, "PT");
  std::strcpy(s.poc, "POC");
  std::strcpy(s.pc, "PC");
  // Has to follow the resets of both groups above, which would otherwise wipe the codes again.
  mappts_PutSettings(s);
}

MapSettings mappts_GetSettings() {
  MapSettings s;
  const SubsystemSettings *groups = settings_Groups();
  if (!groups)
    return s;
  char *markers[3] = {s.begin, s.end, s.join};
  char *curves[3] = {s.pt, s.poc, s.pc};
  for (int k = 0; k < 3; ++k) {
    GetText(markers[k], groups->map.block, kMarkerAt[k], 9);
    GetText(curves[k], groups->mapTexts.block, kCurveAt[k], 9);
  }
  for (int k = 0; k < 16; ++k)
    GetText(s.ignore[k], groups->mapTexts.block, kIgnoreAt + 9 * k, 9);
  return s;
}

void mappts_PutSettings(const MapSettings &s) {
  SubsystemSettings *groups = settings_Groups();
  if (!groups)
    return;
  const char *markers[3] = {s.begin, s.end, s.join};
  const char *curves[3] = {s.pt, s.poc, s.pc};
  for (int k = 0; k < 3; ++k) {
    PutText(groups->map.block, kMarkerAt[k], 9, markers[k]);
    PutText(groups->mapTexts.block, kCurveAt[k], 9, curves[k]);
  }
  for (int k = 0; k < 16; ++k)
    PutText(groups->mapTexts.block, kIgnoreAt + 9 * k, 9, s.ignore[k]);
}

// ---- The run

namespace {

constexpr char kTag[] = "mappts";
constexpr std::size_t kDescriptionMax = 33;
constexpr int kTableLineMax = 78;

// The cast to unsigned char is needed because toupper is undefined for negative values, which a
// plain char above 127 can be.
std::string Upper(std::string text) {
  for (char &c : text)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string Trim(const std::string &text) {
  std::size_t a = text.find_first_not_of(" \t\r\n");
  if (a == std::string::npos)
    return "";
  std::size_t b = text.find_last_not_of(" \t\r\n");
  return text.substr(a, b - a + 1);
}

// An empty pattern matches nothing, so a code left blank in the settings is simply switched off.
bool Matches(const std::string &pattern, const std::string &text) {
  return !pattern.empty() && str_WildcardMatch(pattern.c_str(), text.c_str()) != 0;
}

// Removes every occurrence of `part` from `text`.
std::string Without(std::string text, const std::string &part) {
  // find("") succeeds at 0 every time and erasing nothing makes no progress, so an empty part
  // would loop forever.
  if (part.empty())
    return text;
  // The search restarts at the beginning after each removal, so a match formed by the closing gap
  // goes too: taking "AB" out of "AABB" leaves nothing.
  for (std::size_t at; (at = text.find(part)) != std::string::npos;)
    text.erase(at, part.size());
  return text;
}

// Curve codes may be patterns, but Without compares literally; "*PC" has to become "PC" before it
// can be cut out of "CURBPC".
std::string WithoutWildcards(std::string text) {
  text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '*' || c == '?'; }),
             text.end());
  return text;
}

// The first three values are also indexes into Codes::marker; Split casts one to the other, so
// both orders must change together.
enum Kind { kBegin, kEnd, kJoin, kContinue };

struct Entry {
  Kind kind;
  std::string name;
};

// The prepared settings of a run.
struct Codes {
  std::string marker[3]; // begin, end, join
  std::string curve[3];  // PT, POC, PC
  std::vector<std::string> ignore;

  // Everything is upper-cased here because Description upper-cases the point texts. An empty
  // marker takes its fallback, while an empty curve code stays empty and then never matches.
  explicit Codes(const MapSettings &s) {
    const char *fallback[3] = {"BEG", "END", "*"};
    const char *markers[3] = {s.begin, s.end, s.join};
    const char *curves[3] = {s.pt, s.poc, s.pc};
    for (int k = 0; k < 3; ++k) {
      marker[k] = Upper(markers[k][0] ? markers[k] : fallback[k]);
      curve[k] = Upper(curves[k]);
    }
    for (const auto &code : s.ignore)
      if (code[0])
        ignore.push_back(Upper(code));
  }
  bool Ignored(const std::string &code) const {
    for (const auto &pattern : ignore)
      if (Matches(pattern, code))
        return true;
    return false;
  }
  // 1 PC, 2 POC, 3 PT, else 0.
  int CurveKind(const std::string &code) const {
    // The order decides when patterns overlap: a text that fits both curve[2] and curve[1] counts
    // as kind 1.
    if (Matches(curve[2], code))
      return 1;
    if (Matches(curve[1], code))
      return 2;
    if (Matches(curve[0], code))
      return 3;
    return 0;
  }
  std::string WithoutMarkers(std::string text) const {
    for (const auto &m : marker)
      text = Without(text, m);
    return text;
  }
  std::string WithoutCurveCodes(std::string text) const {
    for (const auto &c : curve)
      text = Without(text, WithoutWildcards(c));
    return text;
  }
  // The working code split at the markers: each name takes the marker just before it, or
  // else the one just after it; names are kept once each, at most four.
  std::vector<Entry> Split(const std::string &code) const {
    struct Piece {
      int marker; // -1 for a name
      std::string text;
    };
    std::vector<Piece> pieces;
    std::string name;
    // Cuts the code into markers and the names between them. At each position the markers are
    // tried in the order begin, end, join and the first that fits is taken; other characters
    // collect in `name`. With the markers BEGIN and *, "BEGINCURB*WALK" gives BEGIN, CURB, *,
    // WALK.
    for (std::size_t i = 0; i < code.size();) {
      int found = -1;
      for (int k = 0; k < 3 && found < 0; ++k)
        if (!marker[k].empty() && code.compare(i, marker[k].size(), marker[k]) == 0)
          found = k;
      if (found < 0) {
        name += code[i++];
        continue;
      }
      if (!name.empty())
        pieces.push_back({-1, name});
      name.clear();
      pieces.push_back({found, ""});
      i += marker[found].size();
    }
    if (!name.empty())
      pieces.push_back({-1, name});
    std::vector<Entry> entries;
    bool anyMarker = false;
    for (const auto &p : pieces)
      anyMarker = anyMarker || p.marker >= 0;
    // Without a marker the whole code is one name that continues its line.
    if (!anyMarker) {
      if (!code.empty())
        entries.push_back({kContinue, code});
      return entries;
    }
    for (std::size_t i = 0; i < pieces.size() && entries.size() < 4; ++i) {
      if (pieces[i].marker >= 0)
        continue;
      int m = -1;
      // The marker in front has priority. In "BEGINCURB*WALK" CURB takes BEGIN although * follows
      // it, and WALK takes *; in "CURB*WALK" CURB has nothing in front and takes the * behind it.
      if (i > 0 && pieces[i - 1].marker >= 0)
        m = pieces[i - 1].marker;
      else if (i + 1 < pieces.size() && pieces[i + 1].marker >= 0)
        m = pieces[i + 1].marker;
      Kind kind = m >= 0 ? static_cast<Kind>(m) : entries.empty() ? kContinue : entries.back().kind;
      // The first mention of a name decides its kind: "BEGINCURBENDCURB" yields CURB once, as a
      // begin.
      bool seen = false;
      for (const auto &e : entries)
        seen = seen || e.name == pieces[i].text;
      if (!seen)
        entries.push_back({kind, pieces[i].text});
    }
    return entries;
  }
};

// The description of a point as the mapping reads it: upper-cased, trimmed, at most 33
// characters.
std::string Description(int32_t point) {
  // Blanks are trimmed before the cut to 33, so leading ones do not use up the length. A point
  // without a record gives an empty text, which the callers treat as no code.
  int32_t *entry = rec_PointEntry(point);
  RecordBody *b = entry ? rec_GetBody(*entry) : nullptr;
  if (!b)
    return "";
  char name[kNameMax + 1] = {};
  rec_GetName(b, name);
  std::string d = Trim(Upper(name));
  if (d.size() > kDescriptionMax)
    d.resize(kDescriptionMax);
  return d;
}

bool IsSelected(int32_t record) {
  return rec_GetBody(record) && (rec_GetFlags(record) & flag::kSelect1) &&
         !(rec_GetFlags(record) & flag::kDeleted);
}

int ViewOf(int32_t record) { return (rec_GetFlags(record) & flag::kViewMask) >> flag::kViewShift; }

// Turns the coded points, fed one by one through Apply, into sets. The open lines live in the
// caller's vector, where an empty name marks a free slot; both references must outlive this
// object.
class Linework {
public:
  Linework(const Codes &codes, std::vector<OpenLine> &lines, int layer, int32_t *error)
      : codes_(codes), lines_(lines), layer_(layer), error_(error) {}

  // Set when the host asks to stop. The caller must then end its loop and leave the open lines
  // unfinished.
  bool aborted = false;

  // Applies point P's code with the previous point Q and the previous code C.
  void Apply(int32_t p, int32_t q, const std::string &code, std::string &previousCode) {
    // A begin marker standing alone draws nothing yet. The caller keeps it as the previous code,
    // and the next point picks it up below.
    if (codes_.Ignored(code) || code == codes_.marker[kBegin])
      return;
    std::string work;
    bool twoPoints = false;
    // Point 10 with "BEGIN" and point 11 with "CURB" give the working code "BEGINCURB"; twoPoints
    // then makes the line start at 10 and go on to 11.
    if (!previousCode.empty() && previousCode == codes_.marker[kBegin]) {
      work = codes_.marker[kBegin] + code;
      twoPoints = q != 0;
    } else if (code == codes_.marker[kEnd]) {
      // An end marker alone ends what the previous point was on: after "CURB" it works as
      // "ENDCURB", so this point is added to CURB and the line is finished.
      work = codes_.marker[kEnd] + previousCode;
    } else if (codes_.CurveKind(code)) {
      work = codes_.WithoutCurveCodes(code);
      // The code was only a curve code, so the point belongs to the previous name. After
      // "BEGINCURB" both work and previousCode become "CURB"; keeping the marker would begin the
      // line a second time.
      if (work.empty()) {
        work = codes_.WithoutMarkers(previousCode);
        previousCode = work;
        if (codes_.Ignored(work))
          return;
      }
    } else {
      work = code;
    }
    std::vector<Entry> entries = codes_.Split(work);
    for (Entry &e : entries) {
      e.name = codes_.WithoutMarkers(e.name);
      if (e.name.empty())
        continue;
      OpenLine *open = Find(e.name);
      switch (e.kind) {
      case kBegin: {
        // A begin for a name that is already open finishes the old line and reuses its slot. When
        // no slot is free the name is skipped without an error.
        OpenLine *slot = open;
        if (slot)
          Finish(*slot);
        else
          slot = FreeSlot();
        if (host_PollAbort()) {
          // 6 is the code on which mappts_Run gives up before the table and curve passes.
          Fail(6);
          aborted = true;
          return;
        }
        if (!slot)
          break;
        // State -1 keeps the line open across points with other codes, until an end marker, a new
        // begin or the end of the run; the sweep at the end of Apply only touches state -2.
        Start(*slot, e.name, -1);
        Add(*slot, twoPoints ? q : 0, p);
        break;
      }
      case kEnd:
        // An end for a name that is not open is ignored, and its point is added nowhere.
        if (open) {
          Add(*open, twoPoints ? q : 0, p);
          Finish(*open);
        }
        break;
      // Join and continue act alike: they extend the open line or start one in state -2.
      default: {
        OpenLine *slot = open;
        if (!slot && (slot = FreeSlot()))
          Start(*slot, e.name, -2);
        if (slot)
          Add(*slot, twoPoints ? q : 0, p);
        break;
      }
      }
    }
    // A line started by a code alone continues only while the points carry that code.
    for (OpenLine &line : lines_) {
      if (line.state != -2 || !line.name[0])
        continue;
      bool named = false;
      for (const Entry &e : entries)
        named = named || e.name == line.name;
      // Only the slot is freed; a set already made stays in the project. This path bypasses
      // Finish, so the figure is not closed.
      if (!named)
        line = OpenLine{};
    }
  }

  // Closes the figure when its first point's description holds the end marker, and frees
  // the slot.
  void Finish(OpenLine &line) {
    // More than two elements are required, as closing a two-point set would only run back over its
    // single line. The record is 0 while the line has not yet had two different points.
    if (line.record && dntype_SetCount(line.record) > 2 &&
        Description(line.first).find(codes_.marker[kEnd]) != std::string::npos) {
      int32_t e = 0;
      dntype_SetAppendPt(line.record, line.first, &e);
      if (e)
        Fail(e);
    }
    line = OpenLine{};
  }

private:
  OpenLine *Find(const std::string &name) {
    for (OpenLine &line : lines_)
      if (line.name[0] && name == line.name)
        return &line;
    return nullptr;
  }
  OpenLine *FreeSlot() {
    for (OpenLine &line : lines_)
      if (!line.name[0])
        return &line;
    return nullptr;
  }
  void Start(OpenLine &line, const std::string &name, int state) {
    line = OpenLine{};
    std::snprintf(line.name, sizeof line.name, "%s", name.c_str());
    line.state = state;
  }
  void Add(OpenLine &line, int32_t q, int32_t p) {
    if (q)
      AddPoint(line, q);
    AddPoint(line, p);
  }
  // The first point is only remembered, the second creates the set and later ones are appended. A
  // line that never gets a second point thus leaves no record behind.
  void AddPoint(OpenLine &line, int32_t p) {
    if (!line.first) {
      line.first = p;
      return;
    }
    if (!line.record) {
      // Repeating the first point before the set exists would make a set of zero length.
      if (p == line.first)
        return;
      line.second = p;
      int32_t points[2] = {line.first, p};
      int32_t e = 0;
      int32_t r = dntype_NewSetRec(layer_, 2, points, &e);
      if (!r) {
        Fail(e ? e : 1);
        return;
      }
      // ApplyTable and the curve pass in mappts_Run look at selected sets only, so without this
      // flag they would pass over the new set.
      rec_SetFlags(r, static_cast<RecordFlagWord>(rec_GetFlags(r) | flag::kSelect1));
      // The name is what ApplyTable later matches against the table codes.
      rec_PutName(r, line.name, &e);
      line.record = r;
      return;
    }
    int32_t e = 0;
    dntype_SetAppendPt(line.record, p, &e);
    if (e)
      Fail(e);
  }
  // Keeps the first error; later ones do not overwrite it.
  void Fail(int32_t code) {
    if (error_ && !*error_)
      *error_ = code;
  }

  const Codes &codes_;
  std::vector<OpenLine> &lines_;
  int layer_;
  int32_t *error_;
};

// Calls f for every existing point in number order: numeric ones, then alphanumeric ones.
template <class F> void ForEachPoint(F &&f) {
  // f returns false to stop the whole walk, both number ranges included. Each upper limit is read
  // once before its loop, so points added above it meanwhile are not visited.
  const int32_t numeric = dntype_PtHighestNumber();
  for (int32_t p = 1; p <= numeric; ++p)
    if (dntype_PtExists(p) && !f(p))
      return;
  const int32_t alpha = dntype_PtHighestAlpha();
  for (int32_t k = 1; k <= alpha; ++k)
    if (dntype_PtExists(kAlphaBit | k) && !f(kAlphaBit | k))
      return;
}

int32_t PointRecord(int32_t p) {
  int32_t *entry = rec_PointEntry(p);
  return entry ? *entry : 0;
}

bool PointXy(int32_t p, double &x, double &y) {
  double z = 0;
  int found = 0;
  dntype_PtGet(p, &x, &y, &z, nullptr, &found);
  return found != 0;
}

void LayerColourAndLinetype(int layer, int *colour, int *linetype) {
  int pointColour = 0, selectable = 0, lockState = 0, on = 0, linked = 0, pen = 0;
  layer_GetInfo(layer, nullptr, colour, &pointColour, linetype, &selectable, &lockState, &on,
                &linked, &pen);
}

void ReportPhase(int32_t code, int line) { host_ReportError(&code, nullptr, kTag, line); }

// The table entry of a set name, or none.
const MapCodeEntry *EntryFor(const MapCodeEntry *table, int32_t count, const std::string &name) {
  // The table codes are patterns and the first match wins, so "CURB1" must stand before "CURB*" in
  // the table to have any effect.
  for (int32_t k = 0; k < count; ++k)
    if (Matches(table[k].code, name))
      return &table[k];
  return nullptr;
}

// Goes over every selected set, not only those drawn in this run.
void ApplyTable(const MapCodeEntry *table, int32_t count) {
  for (int32_t r = 1; r <= rec_HighWater(); ++r) {
    if (rec_GetType(r) != SET || !IsSelected(r))
      continue;
    char name[kNameMax + 1] = {};
    rec_GetName(rec_GetBody(r), name);
    const MapCodeEntry *e = EntryFor(table, count, Upper(name));
    if (!e)
      continue;
    // An invalid layer sends the set to layer 0 with that layer's own colour and linetype; the
    // entry's values count only together with a valid layer.
    int layer = layer_IsValid(e->layer) ? e->layer : 0;
    int colour = 0, linetype = 0;
    LayerColourAndLinetype(layer, &colour, &linetype);
    if (e->colour >= 1 && e->colour <= 255 && layer_IsValid(e->layer))
      colour = e->colour;
    if (e->linetype >= 0 && e->linetype < ltype_Count() && layer_IsValid(e->layer))
      linetype = e->linetype;
    rec_SetLayerUnlinking(r, layer);
    rec_SetColorAndLinetype(r, colour, linetype);
  }
}

// A new radius point at the centre, named with the project's radius-point label; 0 when it
// cannot be made.
int32_t NewRadiusPoint(double x, double y, int layer, int32_t *error) {
  const SubsystemSettings *groups = settings_Groups();
  char label[9] = "RP";
  if (groups && groups->abbrev.pointLabel[4][0])
    std::snprintf(label, sizeof label, "%s", groups->abbrev.pointLabel[4]);
  int32_t number = dntype_PtFirstFree();
  int32_t e = 0;
  if (!number || !dntype_PtPut(layer, 0, 0, &number, x, y, kNullCoord, label, &e)) {
    *error = e ? e : 4;
    return 0;
  }
  return number;
}

// Adds a radius point at (x, y) and puts it into the set at each of the given places.
bool InsertRadius(int32_t record, int layer, double x, double y, std::initializer_list<int> at,
                  int32_t *error) {
  const int32_t c = NewRadiusPoint(x, y, layer, error);
  if (!c)
    return false;
  // A set holds a centre as a negative point number, which is how FitSet tells it from a point on
  // the line.
  const int32_t value = -c;
  // The places are used in turn, so each must allow for the elements inserted before it. If a
  // later insertion fails, the new point and the earlier insertions remain.
  for (const int k : at) {
    int32_t e = 0;
    if (!dntype_SetInsertPts(1, record, k, 1, &value, &e)) {
      *error = e ? e : 28;
      return false;
    }
  }
  return true;
}

// k counts from 1. Places outside the set give 0, which FitSet reads as having no neighbour there.
int32_t ElementAt(int32_t record, int k) {
  auto *b = static_cast<SetBody *>(rec_GetBody(record));
  if (!b || k < 1 || k > b->h.count)
    return 0;
  return dntype_SetElemValue(b->Elements()[k - 1]);
}

// Fits curves at the curve codes of one set's points; an error stops the fitting.
void FitSet(const Codes &codes, int32_t record, int32_t *error) {
  int layer = 0;
  rec_GetLayer(record, &layer);
  // A curve kind handed on from a point to the next one that has no curve code of its own.
  int pending = 0;
  // The count is read afresh each time because the inserted centres lengthen the set.
  for (int k = 1; k <= dntype_SetCount(record) && !*error; ++k) {
    const int32_t v = ElementAt(record, k);
    if (v <= 0)
      continue;
    int kind = codes.CurveKind(Description(v));
    if (!kind) {
      kind = pending;
      pending = 0;
    }
    const int32_t before = ElementAt(record, k - 1), after = ElementAt(record, k + 1);
    if (!kind || !before || !after)
      continue;
    double x0, y0, x1, y1, x2, y2;
    const int32_t pb = before < 0 ? -before : before, pa = after < 0 ? -after : after;
    if (!PointXy(pb, x0, y0) || !PointXy(v, x1, y1) || !PointXy(pa, x2, y2))
      continue;
    double cx = 0, cy = 0, az = 0, d = 0;
    if (kind == 2) {
      // The stretch up to this point already has a centre, so a curve through three points no
      // longer fits. The next point without a curve code is treated as kind 3 instead and gets an
      // arc from here to itself.
      if (before < 0) {
        pending = 3;
        continue;
      }
      if (GEO_ThreePtCurveRp(x0, y0, x1, y1, x2, y2, &cx, &cy) != 1)
        continue;
      // One centre serves both halves of the curve. With points 1, 2, 3 and k = 2, the first
      // insertion gives 1, -c, 2, 3; place 4 then gives 1, -c, 2, -c, 3.
      if (!InsertRadius(record, layer, cx, cy, {k, k + 2}, error))
        return;
      // Moves k to the second centre, so the loop goes on with the point after the curve.
      k += 2;
    } else {
      // kind 3 is tangent to the line before the point, the others to the line after
      const bool back = kind == 3;
      // The stretch to be curved must not have a centre yet. It is also left alone when the
      // neighbour handles it: a kind 1 point before a kind 2 point waits, since the kind 2 point
      // puts a centre on both of its sides.
      if ((back ? before : after) < 0 ||
          codes.CurveKind(Description(back ? pb : pa)) == (back ? 1 : 2))
        continue;
      // f is the neighbour on the straight side and o the far end of the arc. For kind 3 the arc
      // runs from the previous point to this one and the direction comes from the next point; for
      // kind 1 it runs to the next point and the direction comes from the previous one.
      double fx = back ? x2 : x0, fy = back ? y2 : y0;
      const double ox = back ? x0 : x2, oy = back ? y0 : y2;
      GEO_Inverse(&fx, &fy, &x1, &y1, &az, &d);
      if (GEO_TwoPointOneLineRp(x1, y1, az, ox, oy, &cx, &cy) == 0)
        continue;
      // The centre goes between the two ends of the arc: in front of this point for kind 3, behind
      // it for kind 1.
      if (!InsertRadius(record, layer, cx, cy, {back ? k : k + 1}, error))
        return;
      // In both cases the point after this one now stands at k + 2, which the loop's own step
      // reaches.
      k += 1;
    }
  }
}

} // namespace

// `table` must have room for kMapMaxCodes entries. An empty file name gives an empty table without
// an error. When reading stops on an error, the entries so far stay counted and mappts_Run works
// on with them.
void mappts_ReadTable(const char *file, MapCodeEntry *table, int32_t *count, int32_t *error,
                      int32_t defaultLayer) {
  *count = 0;
  *error = 0;
  if (!file || !*file)
    return;
  char path[kPathLen];
  if (!path_FindFile(file, path, 1, nullptr, nullptr)) {
    *error = 10;
    return;
  }
  std::unique_ptr<FILE, int (*)(FILE *)> in(std::fopen(path, "r"), &std::fclose);
  if (!in) {
    *error = 10;
    return;
  }
  char buffer[kTableLineMax + 1];
  int lineNumber = 0;
  // A line longer than 78 characters arrives in pieces, and each piece is handled and counted as a
  // line of its own.
  while (*count < kMapMaxCodes && std::fgets(buffer, sizeof buffer, in.get())) {
    ++lineNumber;
    std::string line = Trim(buffer);
    if (line.find(',') == std::string::npos)
      continue;
    line = Upper(line);
    std::vector<std::string> fields;
    // Empty fields are kept so that the others hold their places. After the last comma the length
    // passed to substr is huge, and substr cuts it at the end of the line.
    for (std::size_t start = 0;;) {
      std::size_t comma = line.find(',', start);
      fields.push_back(Trim(line.substr(start, comma - start)));
      if (comma == std::string::npos)
        break;
      start = comma + 1;
    }
    if (fields.size() < 2 || fields[0].empty() || fields[1].empty())
      continue;
    std::string linetypeName = fields[1].substr(0, 16);
    std::string layerName = fields.size() > 2 ? fields[2].substr(0, 16) : "";
    // A missing or unreadable colour becomes 1. Only a number outside 1 to 255, such as 0, leads
    // to the layer's colour further down.
    int colour = 1;
    if (fields.size() > 3 && std::sscanf(fields[3].c_str(), "%d", &colour) != 1)
      colour = 1;
    bool duplicate = false;
    // Codes are compared as plain text here, so "CURB*" and "CURB1" may both stand in the table.
    for (int32_t k = 0; k < *count; ++k)
      duplicate = duplicate || fields[0] == table[k].code;
    if (duplicate) {
      *error = -158;
      host_MessageInt(158, lineNumber);
      return;
    }
    int linetype = ltype_Find(linetypeName.c_str());
    if (linetype == kLinetypeNotFound) {
      *error = 143;
      host_MessageText(143, linetypeName.c_str());
      return;
    }
    int layer = defaultLayer;
    // A layer that does not exist yet is created with this line's colour and linetype and then
    // looked up again for its number. The default layer stands in if that fails too.
    if (!layerName.empty()) {
      layer = layer_Find(layerName.c_str());
      if (layer < 0) {
        int32_t e = 0;
        int c = colour >= 1 && colour <= 255 ? colour : 1;
        int lt = linetype >= 0 && linetype < ltype_Count() ? linetype : 0;
        layer_Add(layerName.c_str(), c, c, lt, 1, 0, 1, 0, &e);
        layer = layer_Find(layerName.c_str());
        if (layer < 0)
          layer = defaultLayer;
      }
    }
    int layerColour = 0, layerLinetype = 0;
    LayerColourAndLinetype(layer, &layerColour, &layerLinetype);
    // The count goes up only after every check has passed, so rejected lines leave no gaps.
    MapCodeEntry &entry = table[(*count)++];
    entry = MapCodeEntry{};
    std::snprintf(entry.code, sizeof entry.code, "%s", fields[0].c_str());
    entry.layer = layer;
    entry.colour = colour >= 1 && colour <= 255 ? colour : layerColour;
    entry.linetype = linetype >= 0 && linetype < ltype_Count() ? linetype : layerLinetype;
  }
}

void mappts_ProcessPoints(const MapCodeEntry *table, int32_t count, int32_t defaultLayer,
                          int32_t *error) {
  *error = 0;
  std::vector<OpenLine> lines;
  try {
    lines.resize(kMapOpenLines);
  } catch (const std::bad_alloc &) {
    *error = 1;
    return;
  }
  const Codes codes(mappts_GetSettings());
  // All new sets start on one layer, that of the first table entry; ApplyTable then moves those
  // whose names match.
  const int layer = count > 0 ? table[0].layer : defaultLayer;
  Linework work(codes, lines, layer, error);
  bool first = true;
  int32_t previous = 0;
  std::string previousCode;
  ForEachPoint([&](int32_t p) {
    const int32_t r = PointRecord(p);
    if (!IsSelected(r))
      return true;
    if (first) {
      // The view of the first selected point is made current before any set is created.
      view_SetCurrent(ViewOf(r));
      first = false;
    }
    std::string code = Description(p);
    // Points without a code or with an ignored one leave previous and previousCode alone, so they
    // do not interrupt a line.
    if (code.empty() || codes.Ignored(code))
      return true;
    work.Apply(p, previous, code, previousCode);
    if (work.aborted)
      return false;
    // A curve code must not replace the line's name: in the sequence "CURB" and two lone curve
    // codes, the second still has to find "CURB". Apply adjusts previousCode itself where needed.
    if (!codes.CurveKind(code))
      previousCode = code;
    previous = p;
    return true;
  });
  if (work.aborted)
    return;
  // Lines still open at the end go through Finish as well, so the closing rule applies without an
  // end marker.
  for (OpenLine &line : lines)
    if (line.name[0])
      work.Finish(line);
}

// Runs the phases in order: read the table, draw the lines, apply the table, fit the curves. Each
// error is reported and then cleared, so a bad table does not stop the rest; only 6 from the
// drawing does.
int32_t mappts_Run(const char *tableFile, int32_t defaultLayer) {
  std::vector<MapCodeEntry> table(kMapMaxCodes);
  int32_t count = 0, error = 0;
  mappts_ReadTable(tableFile, table.data(), &count, &error, defaultLayer);
  ReportPhase(error, __LINE__);

  error = 0;
  mappts_ProcessPoints(table.data(), count, defaultLayer, &error);
  ReportPhase(error, __LINE__);
  if (error == 6)
    return 0;

  error = 0;
  ApplyTable(table.data(), count);
  ReportPhase(error, __LINE__);

  error = 0;
  const Codes codes(mappts_GetSettings());
  int32_t fitted = 0;
  for (int32_t r = rec_HighWater(); r >= 1 && !error; --r) {
    if (rec_GetType(r) != SET || !IsSelected(r) || dntype_SetCount(r) < 3)
      continue;
    // Counts every selected set of three or more elements passed to FitSet, even if no curve is
    // found in it.
    ++fitted;
    FitSet(codes, r, &error);
  }
  ReportPhase(error, __LINE__);
  return fitted;
}
