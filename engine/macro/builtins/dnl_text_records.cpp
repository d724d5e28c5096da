// Text builtins of the database table: new texts and their reading, leaders, text styles
// and fonts. Positions cross in layer coordinates.
#include <algorithm>
#include <string>

#include "core/file/dn_db.h"
#include "core/records/dntype_text.h"
#include "core/records/layer.h"
#include "core/records/rec.h"
#include "core/records/rec_body.h"
#include "core/records/style.h"
#include "core/records/table.h"
#include "core/runtime/settings.h"
#include "core/records/fonts.h"
#include "core/records/views.h"
#include "macro/builtins/dnl_table.h"
#include "macro/dnl_args.h"

namespace {

using namespace dnlargs;

// dnl_GetTextRec casts the record body to TextBody only after the guard has passed this type code,
// so the number must stay the one that text records carry.
constexpr int kTextType = 4;
// A height of exactly 0.0001 passes; zero, a negative height or a NaN fails the comparison in
// dnl_NewTextRec, which then answers 0.
constexpr double kLeastHeight = 0.0001;
// The project's leader codes: values 3 to 6 of the segment-label settings (the leader double
// is their offset of the unit system).
constexpr int kLeaderCodes = 2;

} // namespace

// view, layer, font, locType, hJust, vJust, x, y, z, height, rotation, aspect, slant, text.
void dnl_NewTextRec(int n) {
  // n is the number of arguments given, and the readers count them from 1, so the 14 here must
  // match the last position read below.
  dnl_CheckArgCount(n, 14);
  const int view = Int(n, 1), layer = Int(n, 2);
  char font[256];
  String(n, 3, font, sizeof font);
  const int kind = Int(n, 4), hJust = Int(n, 5), vJust = Int(n, 6);
  double x = Number(n, 7), y = Number(n, 8);
  const double z = Number(n, 9), height = Number(n, 10), rotation = Number(n, 11),
               aspect = Number(n, 12), slant = Number(n, 13);
  DnlString *text = StringObject(n, 14);
  // The text whole; the engine decodes its escapes in the copy.
  std::string copy(dnl_StringText(text), static_cast<size_t>(text->length));
  // This runs before the checks, so the view stays current afterwards even when no record is made.
  view_SetCurrent(view);
  // A negative index from the lookup becomes font 0, so the text is still created, in the first
  // font.
  const int fontIndex = std::max(font_FindIndex(font), 0);
  int32_t record = 0;
  // If the layer is refused, the text is empty or the height is too small, record stays 0 and that
  // is the answer.
  if (dnl_GuardLayer(layer) && !copy.empty() && height >= kLeastHeight) {
    // Changes x and y in place from layer to world coordinates. It needs the guarded layer and
    // must come before the record is made; z, height and rotation go on as given.
    layer_Xy2World(layer, view, &x, &y);
    int32_t error = 0;
    record = dntype_NewTextRec(layer, fontIndex, hJust, vJust, kind, x, y, z, height, rotation,
                               aspect, slant, copy.data(), &error);
    // A reported error outranks the number that came back, so a macro sees 0 for each failure.
    if (error)
      record = 0;
  }
  dnl_ReturnInt(n, record);
}

// P1, I1-5, D1, D4-6 and S1 (255 characters) from the text; the whole string.
void dnl_GetTextRec(int n) {
  dnl_CheckArgCount(n, 1);
  const int32_t record = Int(n, 1);
  // Emptied before the guard, so a refused record does not leave the text of an earlier call in
  // S1. The numeric registers do keep their old values then.
  dnl_SetRegisterString(1, "");
  if (!dnl_GuardRecordNodes(record, kTextType, 0)) {
    dnl_ReturnString(n, "");
    return;
  }
  DnlHostRegisters &r = dnl_Registers();
  double x = 0, y = 0, z = 0, height = 0, angle = 0, ratio = 0, slant = 0, box[8];
  int font = 0, kind = 0, length = 0;
  char s1[256] = {};
  dntype_GetTextRec(record, &x, &y, &z, &font, &height, &angle, &ratio, &slant, &kind, &length, s1,
                    box);
  int h = 0, v = 0;
  dntype_GetTextJustify(record, &h, &v);
  // Brings the position back to the layer coordinates that dnl_NewTextRec takes. It works in
  // place, so it must stand between the read and the copy to the registers.
  dnl_RecordToLayer(record, &x, &y);
  r.x[1] = x;
  r.y[1] = y;
  r.z[1] = z;
  r.i[1] = kind;
  r.i[2] = font;
  r.i[3] = h;
  r.i[4] = v;
  r.i[5] = length;
  // D2 and D3 are not written here and keep whatever an earlier builtin left in them.
  r.d[1] = slant;
  r.d[4] = height;
  r.d[5] = angle;
  r.d[6] = ratio;
  dnl_SetRegisterString(1, s1);
  const auto *t = static_cast<const TextBody *>(rec_GetBody(record));
  // One byte more than the count leaves room for the terminator: a count of 5 gives 6 zeroed
  // bytes, and the limit passed on the next line is 6 as well.
  std::string whole(static_cast<size_t>(t->h.count) + 1, '\0');
  dntype_GetTextString(t, t->h.count + 1, whole.data());
  // c_str() ends the result at its first zero byte, so an unused tail of the buffer is not
  // returned.
  dnl_ReturnString(n, whole.c_str());
}

// Record 0 reads the project's settings instead of a record, and the answer is then 0. For a
// guarded record the registers are filled whether or not a leader was found, so the answer has to
// be tested before they are used.
void dnl_GetTextLeader(int n) {
  dnl_CheckArgCount(n, 1);
  const int32_t record = Int(n, 1);
  int found = 0;
  if (record == 0) {
    // The project's leader: its four codes and its double of the current unit system.
    if (const LabelTableSettings *t = table_Settings()) {
      DnlHostRegisters &r = dnl_Registers();
      // With kLeaderCodes at 2, k from 0 to 3 copies values[2] to values[5] into I1 to I4.
      for (int k = 0; k < 4; ++k)
        r.i[1 + k] = t->segInfo.values[kLeaderCodes + k];
      // The offset is kept per unit system, hence the current index. D1, D2, I5 and I6 are left as
      // they were for record 0.
      r.d[3] = t->segInfo.offset[settings_CurrentIndex()];
    }
  } else if (dnl_GuardRecord(record)) {
    DnlHostRegisters &r = dnl_Registers();
    int c[4] = {};
    int32_t i1 = 0, i2 = 0;
    double d[3] = {};
    found = dntype_GetTextLeader(record, &c[0], &c[1], &c[2], &c[3], &i1, &i2, &d[0], &d[1], &d[2]);
    for (int k = 0; k < 4; ++k)
      r.i[1 + k] = c[k];
    r.i[5] = i1;
    r.i[6] = i2;
    for (int k = 0; k < 3; ++k)
      r.d[1 + k] = d[k];
  }
  dnl_ReturnInt(n, found ? 1 : 0);
}

// Counterpart of dnl_GetTextLeader. For record 0 the four codes and d3 are stored, while i1, i2,
// d1 and d2 are read but have no place in the settings. The answer is the error, which stays 0
// unless dntype_SetTextLeader sets it.
void dnl_SetTextLeader(int n) {
  dnl_CheckArgCount(n, 10);
  const int32_t record = Int(n, 1);
  const int c1 = Int(n, 2), c2 = Int(n, 3), c3 = Int(n, 4), c4 = Int(n, 5);
  const int32_t i1 = Int(n, 6), i2 = Int(n, 7);
  const double d1 = Number(n, 8), d2 = Number(n, 9), d3 = Number(n, 10);
  int32_t error = 0;
  if (record == 0) {
    if (LabelTableSettings *t = table_Settings()) {
      const int codes[4] = {c1, c2, c3, c4};
      std::copy(codes, codes + 4, t->segInfo.values + kLeaderCodes);
      t->segInfo.offset[settings_CurrentIndex()] = d3;
      // The values were written straight into the settings table, so the database has to be told
      // here that it changed.
      dn_db_MarkDirty();
    }
  } else if (dnl_GuardRecord(record)) {
    dntype_SetTextLeader(record, c1, c2, c3, c4, i1, i2, d1, d2, d3, &error);
  }
  dnl_ReturnInt(n, error);
}

// Valid style numbers run from 0 to this count less 1, the range that dnl_GetStyleInfo and
// dnl_SetStyleInfo test.
void dnl_GetNumTextstyles(int n) {
  dnl_CheckArgCount(n, 0);
  dnl_ReturnInt(n, style_Count());
}

// The result of style_Find is passed on unchanged, unlike dnl_FontFileIndex, which raises negative
// results to 0.
void dnl_GetTextstyleIndex(int n) {
  dnl_CheckArgCount(n, 1);
  char name[256];
  dnl_ReturnInt(n, style_Find(String(n, 1, name, sizeof name)));
}

// name, font, option, height, ratio, slant, three integers; the new index, -1 on failure.
void dnl_NewTextStyle(int n) {
  dnl_CheckArgCount(n, 9);
  char name[256], font[256];
  String(n, 1, name, sizeof name);
  String(n, 2, font, sizeof font);
  const int option = Int(n, 3);
  const double height = Number(n, 4), ratio = Number(n, 5), slant = Number(n, 6);
  const int i1 = Int(n, 7), i2 = Int(n, 8), i3 = Int(n, 9);
  int32_t error = 0;
  const int index = style_Add(name, font, option, height, ratio, slant, i1, i2, i3, &error);
  dnl_ReturnInt(n, error ? -1 : index);
}

void dnl_FontFileGetName(int n) {
  dnl_CheckArgCount(n, 1);
  const int font = Int(n, 1);
  char name[16] = {};
  // An index outside 0 to font_Count() - 1 leaves the name empty, and both S1 and the answer are
  // then empty.
  if (font >= 0 && font < font_Count())
    font_GetName(font, name);
  dnl_SetRegisterString(1, name);
  dnl_ReturnString(n, name);
}

// Uses the same fallback as dnl_NewTextRec, so an answer of 0 can mean the first font or a failed
// lookup.
void dnl_FontFileIndex(int n) {
  dnl_CheckArgCount(n, 1);
  char name[256];
  dnl_ReturnInt(n, std::max(font_FindIndex(String(n, 1, name, sizeof name)), 0));
}

void dnl_AddFontFile(int n) {
  dnl_CheckArgCount(n, 1);
  char name[256];
  const int result = font_AddFontFile(1, String(n, 1, name, sizeof name));
  dnl_Registers().i[1] = result;
  dnl_ReturnInt(n, result);
}

// ---- Rows of the settings table: text anchors and text styles.

void dnl_GetTextPts(int n) {
  dnl_CheckArgCount(n, 1);
  const int32_t record = Int(n, 1);
  // A refused record answers 0 and leaves I1 to I3 untouched; an answer of 1 means that they were
  // written.
  if (!dnl_GuardRecordNodes(record, kTextType, 0)) {
    dnl_ReturnInt(n, 0);
    return;
  }
  int32_t a = 0, b = 0, c = 0;
  dntype_GetTextPts(record, &a, &b, &c);
  DnlHostRegisters &r = dnl_Registers();
  r.i[1] = a;
  r.i[2] = b;
  r.i[3] = c;
  dnl_ReturnInt(n, 1);
}

void dnl_SetTextPts(int n) {
  dnl_CheckArgCount(n, 4);
  const int32_t record = Int(n, 1), a = Int(n, 2), b = Int(n, 3), c = Int(n, 4);
  int32_t error = 0;
  // The record and the points a and b must pass their guards before anything is stored; c is
  // handed on as given.
  if (dnl_GuardRecordNodes(record, kTextType, 0) && dnl_GuardPoint(a) && dnl_GuardPoint(b))
    dntype_SetTextPts(record, a, b, c, &error);
  dnl_ReturnInt(n, error);
}

// The answer is the style number as given, valid or not. Out of range the registers keep their old
// contents, so a macro has to compare the number with dnl_GetNumTextstyles itself.
void dnl_GetStyleInfo(int n) {
  dnl_CheckArgCount(n, 1);
  const int style = Int(n, 1);
  if (style >= 0 && style < style_Count()) {
    char name[64] = {};
    int font = 0, option = 0, i1 = 0, i2 = 0, i3 = 0;
    double height = 0, ratio = 0, slant = 0;
    style_Get(style, name, &font, &option, &height, &ratio, &slant, &i1, &i2, &i3);
    DnlHostRegisters &r = dnl_Registers();
    dnl_SetRegisterString(1, name);
    r.i[1] = font;
    r.i[2] = option;
    r.d[1] = height;
    r.d[2] = ratio;
    r.d[3] = slant;
    r.i[3] = i1;
    r.i[4] = i2;
    r.i[5] = i3;
  }
  dnl_ReturnInt(n, style);
}

void dnl_SetStyleInfo(int n) {
  dnl_CheckArgCount(n, 10);
  const int style = Int(n, 1);
  char name[256];
  String(n, 2, name, sizeof name);
  const int font = Int(n, 3), option = Int(n, 4);
  const double height = Number(n, 5), ratio = Number(n, 6), slant = Number(n, 7);
  const int i1 = Int(n, 8), i2 = Int(n, 9), i3 = Int(n, 10);
  if (style >= 0 && style < style_Count()) {
    // Cuts a longer name to kStyleNameLen characters, while a shorter one already ends earlier and
    // is unaffected. The buffer must stay larger than that constant.
    name[kStyleNameLen] = '\0';
    style_Set(style, name, font, option, height, ratio, slant, i1, i2, i3);
  }
  dnl_ReturnInt(n, style);
}
