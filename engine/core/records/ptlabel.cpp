// Point labels: settings, symbol map and labelling of points.
#include "core/records/ptlabel.h"

#include <cctype>
#include <cstring>
#include <new>

#include "core/file/dn_db.h"
#include "core/runtime/path.h"
#include "core/records/points.h"
#include "core/records/rec.h"
#include "core/records/views.h"
#include "core/runtime/settings.h"
#include "core/runtime/str.h"
#include "core/runtime/undo.h"
#include "core/runtime/modules.h"

using namespace corvex;

namespace {

// Packs the project's point-label settings into a label word, a size and a symbol number on point
// records, and lets a wildcard map replace the symbol and size by description. dntype_PtLabel
// drives it: it triangulates the selected points' layers if just peaks and pits are wanted, reads
// the map, then stamps each chosen point and applies the map after the stamp, so that the map
// wins. The label sits in an optional pair of words: the packed bits first, the size second. Body
// pointers are fetched again after an undo save or a modification.
constexpr const char *kSymbolMapName = "symbol.map";
constexpr double kUnsetElevation = -9.99e7;
// Set by each stamp and left alone by dntype_PtLabelToggle, so a label that is switched off still
// has a nonzero word, while a cleared one is 0.
constexpr uint32_t kStampedBit = 1u << 20;
constexpr uint32_t kOnBit = 1u << 31;

PointBody *PointOf(int32_t record) {
  RecordBody *b = rec_GetBody(record);
  return b && b->Type() == POINT ? static_cast<PointBody *>(b) : nullptr;
}

// The point with a label pair (added when missing); none on failure (error set).
PointBody *WithLabelPair(int32_t record, int32_t *error) {
  PointBody *p = PointOf(record);
  if (!p)
    return nullptr;
  if (!p->LabelPair()) {
    // rec_Modify refuses when *error is already nonzero, so callers pass an error that starts at
    // 0. The body may be replaced, hence the new lookup below.
    if (!rec_Modify(record, 9, 0, error))
      return nullptr;
    p = PointOf(record);
  }
  return p;
}

// The pair is made of 32-bit integer words, so the float's bits are copied in; the point must
// already have its pair.
void PutSize(PointBody *p, float size) { std::memcpy(&p->LabelPair()[1], &size, sizeof size); }

// Peak or pit test of a point against its terrain-model neighbours.
bool IsPeakOrPit(int32_t number, double z) {
  int links = dntype_PtLinkCount(number);
  if (links <= 0)
    return true; // a point without links is not tested
  // A neighbour at the same height counts as below. With z = 10, neighbours 10, 9 and 8 give below
  // = set = 3, a peak; neighbours 10, 11 and 12 give 1 below and 2 above, neither peak nor pit.
  int below = 0, above = 0, set = 0;
  for (int i = 1; i <= links; ++i) {
    int32_t q = dntype_PtGetLinkPt(number, i);
    if (!q || !dntype_PtExists(q))
      continue;
    double x = 0, y = 0, zq = 0;
    dntype_PtGetXyz(q, &x, &y, &zq);
    if (zq <= kUnsetElevation)
      continue;
    ++set;
    (zq <= z ? below : above) += 1;
  }
  // Links without a single usable elevation fail the test, unlike a point with no links at all.
  return set > 0 && (below == set || above == set);
}

} // namespace

// ---- Settings

PointLabelSettings *ptlabel_Settings() {
  ProjectMainBlock *m = dn_db_Main();
  return m ? &m->pointLabels : nullptr;
}

void ptlabel_DefaultSettings() {
  PointLabelSettings *s = ptlabel_Settings();
  if (!s)
    return;
  s->blockSize = 0.088f;
  s->blockAngle = 90.0f;
  for (float &size : s->symbolSize)
    size = 0.088f;
  for (int32_t &w : s->blockWords)
    w = 0;
  s->value = 0;
  s->defaultSymbol = 1;
  s->angleHigh = s->angleLow = s->offsetSteps = s->direction = s->secondAngle = 0;
  s->flag21 = 0;
  s->flag22 = 1;
  s->useSymbolMap = 1;
  s->highLowOnly = 0;
  s->labelsOn = 1;
  for (double &unit : s->offsetUnit)
    unit = 0.15;
}

// Called when a point is placed on a layer.
void ptlabel_ApplyToRecord(int32_t record) { dntype_PtClearLabel(record); }

// ---- Symbol map

void ptlabel_ParseSymbolMap(std::FILE *file, std::vector<SymbolMapEntry> &entries) {
  entries.clear();
  char line[255];
  while (static_cast<int>(entries.size()) < kSymbolMapMax && file_ReadLine(file, line, static_cast<int>(sizeof line))) {
    char pattern[255] = {};
    char extra[255] = {};
    int symbol = 0;
    float size = 0;
    // The fourth field is optional and only its presence matters: "tree*, 12, 0.1, x" gives got =
    // 4 and is stored as TREE*, symbol 12, size -0.1. Without ", x" the size stays 0.1.
    int got = std::sscanf(line, "%254[^,] , %d , %f, %254s", pattern, &symbol, &size, extra);
    if (got < 3)
      continue; // not an entry
    SymbolMapEntry e;
    // The ninth byte stays zero and ends the text; anything past the eighth character, a wildcard
    // included, is dropped.
    for (int i = 0; i < 8 && pattern[i]; ++i)
      e.pattern[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(pattern[i])));
    e.symbol = symbol;
    e.size = got == 4 ? -size : size;
    try {
      entries.push_back(e);
    } catch (const std::bad_alloc &) {
      entries.clear(); // none on failure
      return;
    }
  }
}

void dntype_ReadSymbolMap(std::vector<SymbolMapEntry> &entries) {
  entries.clear();
  if (!file_FindOnPath(kSymbolMapName, 1))
    return;
  FilePtr file = file_OpenOnPath(kSymbolMapName, "r", 1);
  if (file)
    ptlabel_ParseSymbolMap(file.get(), entries);
}

// The first matching entry wins, so the order of lines in the map matters. A point that already
// has its pair gets no undo image here; dntype_PtLabel calls this after
// dntype_ApplyPtLabelSettings, which has saved one.
void dntype_PointAssignSymbol(int32_t record, const SymbolMapEntry *entries, int count,
                              int32_t *error) {
  PointBody *p = PointOf(record);
  if (!p || !entries)
    return;
  char description[kNameMax + 1] = {};
  dntype_GetNameText(p, description, kNameMax);
  // Patterns are stored in upper case, so raising the description too makes the match ignore case.
  for (char *c = description; *c; ++c)
    *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
  for (int i = 0; i < count; ++i) {
    if (!str_WildcardMatch(entries[i].pattern, description))
      continue;
    p = WithLabelPair(record, error);
    if (!p)
      return;
    p->h.linetype = static_cast<uint8_t>(entries[i].symbol);
    PutSize(p, entries[i].size);
    dn_db_MarkDirty();
    return;
  }
}

// ---- Labels

void dntype_ApplyPtLabelSettings(int32_t record, int32_t *error) {
  const PointLabelSettings *s = ptlabel_Settings();
  if (!s || !PointOf(record))
    return;
  undo_SaveBefore(record);
  PointBody *p = WithLabelPair(record, error);
  if (!p)
    return;
  auto bits = [](int32_t v, uint32_t mask, int shift) {
    return (static_cast<uint32_t>(v) & mask) << shift;
  };
  // Each value is masked to its field so that it cannot spill into the next. Angle 90 is 45 steps,
  // 0x2D: high nibble 2 and low nibble 13 give 0xD2. With direction 4, flag22 on and the rest 0,
  // the word is 0x805400D2.
  uint32_t w = bits(s->angleHigh, 0xf, 0) | bits(s->angleLow, 0xf, 4) |
               bits(s->secondAngle, 0xf, 8) | bits(s->offsetSteps, 0xf, 12) |
               bits(s->direction, 0xf, 16) | bits(s->flag21, 1, 21) | bits(s->flag22, 1, 22) |
               bits(s->value, 0xff, 23) | kStampedBit | kOnBit;
  p->LabelPair()[0] = w;
  p->h.linetype = s->defaultSymbol;
  PutSize(p, s->symbolSize[settings_CurrentIndex()]);
  dn_db_MarkDirty();
}

void dntype_PtLabelToggle(int on) {
  int32_t n = rec_HighWater();
  for (int32_t r = 1; r <= n; ++r) {
    PointBody *p = PointOf(r);
    if (!p || !(rec_GetFlags(r) & flag::kSelect1) || !p->LabelPair())
      continue;
    undo_SaveBefore(r);
    p = PointOf(r);
    uint32_t &w = p->LabelPair()[0];
    w = on ? (w | kOnBit) : (w & ~kOnBit);
    dn_db_MarkDirty();
  }
}

// The pair itself stays in the body, so a later stamp need not add it again.
void dntype_PtClearLabel(int32_t record) {
  PointBody *p = PointOf(record);
  if (!p || !p->LabelPair())
    return;
  undo_SaveBefore(record);
  p = PointOf(record);
  p->LabelPair()[0] = 0;
  p->h.linetype = 0;
  dn_db_MarkDirty();
}

void dntype_PtLabel(int32_t *error) {
  const PointLabelSettings *s = ptlabel_Settings();
  if (!s)
    return;
  auto selectedPoint = [](int32_t r) {
    return PointOf(r) && (rec_GetFlags(r) & flag::kSelect1);
  };
  const int32_t n = rec_HighWater();
  const bool highLow = s->highLowOnly != 0;
  if (highLow) {
    // Every layer holding a selected point is triangulated first.
    std::vector<bool> done;
    for (int32_t r = 1; r <= n; ++r) {
      if (!selectedPoint(r))
        continue;
      int layer = PointOf(r)->h.layer;
      if (layer < 1)
        continue;
      // The list grows to the highest layer met, and its marks keep a layer with many selected
      // points from being triangulated more than once.
      if (done.size() <= static_cast<std::size_t>(layer))
        done.resize(static_cast<std::size_t>(layer) + 1, false);
      if (done[static_cast<std::size_t>(layer)])
        continue;
      done[static_cast<std::size_t>(layer)] = true;
      int32_t hullPoint = 0;
      int32_t e = 0;
      modules_TriangulateLayer(layer, &hullPoint, &e);
      // A layer that forms no model (too few or collinear points) keeps the links it has;
      // only a stop or exhausted memory ends the labelling.
      if (e == 1 || e == 6) {
        if (error)
          *error = e;
        return;
      }
    }
  }
  std::vector<SymbolMapEntry> map;
  dntype_ReadSymbolMap(map);
  for (int32_t r = 1; r <= n; ++r) {
    if (!selectedPoint(r) || PointOf(r)->h.layer == 0)
      continue;
    if (highLow) {
      PointBody *p = PointOf(r);
      int32_t number = static_cast<int32_t>(p->number) & kPointNumberMask;
      if (p->z <= kUnsetElevation || !IsPeakOrPit(number, p->z))
        continue;
    }
    // A fresh code for each point; the first failure ends the run, and points stamped before it
    // keep their labels.
    int32_t e = 0;
    dntype_ApplyPtLabelSettings(r, &e);
    if (!e && !map.empty() && s->useSymbolMap)
      dntype_PointAssignSymbol(r, map.data(), static_cast<int>(map.size()), &e);
    if (e) {
      if (error)
        *error = e;
      return;
    }
  }
}
