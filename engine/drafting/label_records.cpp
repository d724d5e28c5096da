/*
 * Helpers that turn label text and points into drawing records. A style number and view become a
 * text look, which is then passed with a string and a position to create a text record, while a
 * list of points becomes a polyline record. Both creators flag what they make and return its
 * record number, or 0 when the input is too small to draw. Failures of the record calls are passed
 * back through the caller's error argument.
 */
#include "drafting/label_records.h"

#include <cstdio>
#include <cstring>

#include "core/file/dn_db.h"
#include "core/records/dntype_text.h"
#include "core/runtime/host.h"
#include "core/records/plines.h"
#include "core/records/rec.h"
#include "core/records/rec_body.h"
#include "core/runtime/settings.h"
#include "core/records/style.h"

namespace corvex::lbl {

void Report(int32_t code, int line) { host_ReportError(&code, nullptr, "label", line); }

ProjectMainBlock *Main() { return dn_db_Main(); }

int Unit() { return settings_CurrentIndex(); }

// Falls back to 2 decimals without current unit settings. The position indexes the array directly,
// so callers must keep it in range.
int Dec(int position) {
  const UnitSystemSettings *s = settings_Current();
  return s ? s->precision.decimals[position] : 2;
}

// A field may fill all 8 bytes without a terminator, so the length is capped at 8.
std::string Field8(const char *field) { return std::string(field, strnlen(field, 8)); }

std::string Fixed(int decimals, double value) {
  char out[64];
  std::snprintf(out, sizeof out, "%.*lf", decimals, value);
  return out;
}

TextLook Look(int style, int view) {
  TextLook t;
  char name[32];
  int user = 0, kind = 0, hj = 0, vj = 0;
  double height = 0;
  // The style's justifications are read but dropped; callers pass their own to Text.
  style_Get(style, name, &t.font, &user, &height, &t.widthRatio, &t.slant, &kind, &hj, &vj);
  t.height = dntype_ViewTextHeight(height, view);
  return t;
}

int ViewOfRecord(int32_t record) {
  return static_cast<int>((rec_GetFlags(record) & flag::kViewMask) >> flag::kViewShift);
}

void MarkNew(int32_t record) {
  // Numbers of zero or less are ignored, so a creation result can be passed in unchecked. The flag
  // set is the one scope 9 selects on in the label passes.
  if (record > 0)
    rec_SetFlags(record, static_cast<RecordFlagWord>(rec_GetFlags(record) | flag::kSelect2));
}

int32_t Text(const std::string &s, int layer, const TextLook &look, int hj, int vj, double x,
             double y, double angle, int32_t *error) {
  if (s.empty())
    return 0;
  std::vector<char> buf(s.begin(), s.end());
  buf.push_back('\0');
  int32_t r = dntype_NewTextRec(layer, look.font, hj, vj, 0, x, y, 0, look.height, angle,
                                look.widthRatio, look.slant, buf.data(), error);
  MarkNew(r);
  return r;
}

int32_t Pline(const std::vector<GEO_Point> &pts, int layer, int linetype, int32_t *error) {
  if (pts.size() < 2)
    return 0;
  int32_t r = dntype_NewPlineRec(layer, pts[0].x, pts[0].y, pts[1].x, pts[1].y, error);
  if (r <= 0)
    return 0;
  // The first two points went in with the record, so pts[2] is added as point 3. An error stops
  // the adding, but the shortened polyline is still marked and returned.
  for (std::size_t k = 2; k < pts.size() && *error == 0; ++k)
    dntype_PlineAddCp(r, static_cast<int>(k) + 1, pts[k].x, pts[k].y, error);
  if (linetype > 0)
    rec_GetBody(r)->h.linetype = static_cast<uint8_t>(linetype);
  MarkNew(r);
  return r;
}

} // namespace corvex::lbl
