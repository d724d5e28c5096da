// Exports of text records, dynaviews, named keyed items, attributes and point labels.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/runtime/shell.h"
#include "core/records/attrib.h"
#include "core/file/dn_db.h"
#include "core/records/dntype_text.h"
#include "core/records/dynaview.h"
#include "core/runtime/engine.h"
#include "core/records/layer.h"
#include "core/records/nka.h"
#include "core/records/points.h"
#include "core/records/ptlabel.h"
#include "core/records/rec.h"
#include "corvex.h"
#include "core/records/views.h"

using namespace corvex;

namespace {

// Takes calls from outside the engine, checks their arguments and hands them to the record
// functions. The work of an export runs inside a lambda given to Export or Shell. Angles arrive in
// radians and are turned into degrees for the record functions, and positions of new texts and
// dynaviews go from view to world coordinates through layer_Xy2World. Where a record function
// fills an error code, that code goes through ReportCode. Failure is not uniform: the keyed item
// calls fold it to -1, while the numeric attribute readers give 1 and the attribute writers hand
// on the inner result.
constexpr char kTag[] = "dn_obj";

bool LayerLocked(int layer) { return layer_IsLocked(layer, 0) != 0; }

// Null both for a record without a body and for one of another type, so the cast is reached only
// after the type test. Callers use it as their test that a record is a text.
TextBody *TextOf(int32_t record) {
  RecordBody *b = rec_GetBody(record);
  return b && b->Type() == TEXT ? static_cast<TextBody *>(b) : nullptr;
}

// A key given as decimal text, 0..4095; -1 otherwise.
int KeyOf(const char *key) {
  if (!key || !*key)
    return -1;
  char *end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so an old value left here
  // would reject a good key.
  errno = 0;
  long v = std::strtol(key, &end, 10);
  // The whole string has to be a number: "12" gives 12, while "12a" stops at the 'a' and gives -1,
  // as does "4096".
  if (errno || *end || v < 0 || v > 4095)
    return -1;
  return static_cast<int>(v);
}

// Folds any nonzero result of the keyed item functions into the -1 that callers of the exports
// see.
int Result(int r) { return r == 0 ? 0 : -1; }

// The shared field reader writes the value in the field's own type (4 or 8 bytes); read it
// into storage of that type and give it to the export as a double.
int ReadNumber(int32_t definition, const char *field, int32_t record, int32_t row, double *out) {
  // The length test must come before the copy below, because the buffer holds kAttribNameLen
  // characters and a terminator. Failure is 1 in this reader, not -1.
  if (!field || std::strlen(field) > static_cast<std::size_t>(kAttribNameLen))
    return 1;
  char name[kAttribNameLen + 1] = {};
  std::strcpy(name, field);
  int type = 0, width = 0, decimals = 0, start = 0;
  double lo = 0, hi = 0;
  // Field number 0 goes with a filled name here, and the type found decides which storage the
  // reader may write to.
  if (attrib_GetFieldInfo(definition, 0, name, &type, &width, &decimals, &start, &lo, &hi))
    return 1;
  // An int32_t fits in a double without loss, so DN_GetIntAttrib gets the same whole number back
  // when it converts.
  if (attrib_FieldKind(type) == ATTR_INT) {
    int32_t v = 0;
    if (attrib_GetIntAttrib(definition, field, &v, record, row))
      return 1;
    *out = v;
    return 0;
  }
  // A decimal field is written as 8 bytes, so the reader can fill the caller's double directly.
  if (attrib_FieldKind(type) == ATTR_DECIMAL)
    return attrib_GetIntAttrib(definition, field, out, record, row);
  // A field of another kind has no numeric value to give and counts as failure.
  return 1;
}

} // namespace

extern "C" {

// ---- Texts

CORVEX_API int DN_NewTextRec(double x, double y, double z, double height, double angle,
                             double widthRatio, double slant, int32_t style, int32_t layer,
                             int32_t colour, int32_t view, int32_t font, int32_t horizontal,
                             int32_t vertical, int32_t group, int32_t /*spare*/, const char *text,
                             int32_t *record) {
  return Shell(kNeedsProject | kMarkDirty, 0, [&]() -> int {
    // These tests come before anything is changed, so a refused call leaves the current view and
    // *record as they were.
    if (!text || !record || LayerLocked(layer))
      return kRefused;
    *record = 0;
    view_SetCurrent(view); // the new text belongs to the view it is made in
    // x and y are the export's own by-value parameters, so the conversion does not reach the
    // caller. z is passed on unconverted.
    layer_Xy2World(layer, view, &x, &y);
    // dntype_NewTextRec decodes text codes in place and needs a writable string; the copy keeps
    // the caller's text unchanged.
    std::string copy(text);
    int32_t error = 0;
    // Only the angle changes unit here: pi/2 is passed as 90, while slant goes through as given.
    int32_t r = dntype_NewTextRec(layer, font, horizontal, vertical, style, x, y, z, height,
                                  RadiansToDegrees(angle), widthRatio, slant, copy.data(), &error);
    ReportCode(error, kTag, __LINE__);
    if (!r)
      return -1;
    // A negative colour means "leave the colour the new record was given". Other values are stored
    // in a single byte.
    if (colour >= 0)
      rec_GetBody(r)->h.colour = static_cast<uint8_t>(colour);
    // Group 0 leaves the link field as the record was created.
    if (group != 0)
      rec_GetBody(r)->h.link = static_cast<uint32_t>(group);
    *record = r;
    return 0;
  });
}

CORVEX_API int DN_GetNameText(int32_t record, int32_t size, char *text) {
  return Export([&]() -> int {
    TextBody *t = TextOf(record);
    // The buffer must hold the characters plus a terminator: a count of 10 needs a size of at
    // least 11. A smaller buffer is refused rather than given a shortened text.
    if (!t || !text || t->h.count >= size)
      return -1;
    // dntype_GetTextString writes nothing when it copies 0 characters, so without this an empty
    // text would leave old bytes in the buffer.
    text[0] = '\0';
    dntype_GetTextString(t, size, text);
    return 0;
  });
}

CORVEX_API int DN_SetNameText(int32_t record, int32_t /*spare*/, const char *text) {
  return Shell(kNeedsProject | kMarkDirty, 0, [&]() -> int {
    // The order matters: TextOf proves that the body exists before its layer is read.
    if (!TextOf(record) || !text || LayerLocked(rec_GetBody(record)->h.layer))
      return kRefused;
    // Decoding happens in place, so it works on this copy and not on the caller's string.
    std::string copy(text);
    int32_t error = 0;
    int r = dntype_SetTextString(record, copy.data(), &error);
    // The error is reported first, whatever r says, and success needs both a zero code and a zero
    // r.
    return ReportCode(error, kTag, __LINE__) == 0 && r == 0 ? 0 : -1;
  });
}

CORVEX_API int DN_ModifySelectedText(double height, double widthRatio, double slant,
                                     double angle, double position, double factor,
                                     int32_t mask, int32_t font, int32_t horizontal,
                                     int32_t vertical, int32_t style, int32_t fit) {
  return Shell(kNeedsProject | kMarkDirty, 0, [&]() -> int {
    // mask holds TextChange bits that select which of the values apply. The single position
    // argument serves as the coordinate for both TXT_X and TXT_Y, and factor is passed as the
    // scale.
    return dntype_ModifySelectedText(mask, height, widthRatio, slant, RadiansToDegrees(angle),
                                     position, factor, font, horizontal, vertical, style, fit);
  });
}

CORVEX_API int DN_GetTextPts(int32_t record, int32_t *point1, int32_t *point2, int32_t *point3) {
  return Export([&]() -> int {
    // All three pointers are required, even when the caller wants just one of the anchors.
    if (!TextOf(record) || !point1 || !point2 || !point3)
      return -1;
    dntype_GetTextPts(record, point1, point2, point3);
    return 0;
  });
}

CORVEX_API int DN_SetTextPts(int32_t record, int32_t point1, int32_t point2, int32_t point3) {
  return Export([&]() -> int {
    if (!TextOf(record) || LayerLocked(rec_GetBody(record)->h.layer))
      return -1;
    int32_t error = 0;
    int r = dntype_SetTextPts(record, point1, point2, point3, &error);
    return ReportCode(error, kTag, __LINE__) == 0 && r == 0 ? 0 : -1;
  });
}

// ---- Dynaviews

CORVEX_API int DN_NewDynaview(int32_t view, int32_t target, int32_t layer, int32_t colour,
                              double x, double y, double size, double scale, double rotation,
                              int32_t *record) {
  return Export([&]() -> int {
    if (!record || LayerLocked(layer))
      return -1;
    *record = 0;
    // Made current before the record is created, as DN_NewTextRec does for a text.
    view_SetCurrent(view);
    layer_Xy2World(layer, view, &x, &y);
    int32_t error = 0;
    // The stored rotation runs in the opposite sense and in degrees: pi/2 from the caller is
    // stored as -90. DN_GetDynaview and DN_ModifyDynaview must keep the same sign rule.
    int32_t r = dynaview_New(target, layer, x, y, size, scale, -RadiansToDegrees(rotation), &error);
    ReportCode(error, kTag, __LINE__);
    if (!r)
      return -1;
    if (colour >= 0)
      rec_GetBody(r)->h.colour = static_cast<uint8_t>(colour);
    *record = r;
    return 0;
  });
}

CORVEX_API int DN_GetDynaview(int32_t record, int32_t *target, double *x, double *y,
                              double *size, double *scale, double *rotation, int32_t *on) {
  return Export([&]() -> int {
    if (!target || !x || !y || !size || !scale || !rotation || !on)
      return -1;
    double degrees = 0;
    // dynaview_Get returns 0 on failure, unlike the text setters where 0 means done. Afterwards
    // the sign is turned back, so -90 degrees comes out as pi/2, and bit 31 of the link is read as
    // "off".
    if (!dynaview_Get(record, target, x, y, size, scale, &degrees))
      return -1;
    *rotation = -(degrees * kRadiansPerDegree);
    *on = (rec_GetBody(record)->h.link >> 31) ? 0 : 1;
    return 0;
  });
}

CORVEX_API int DN_ModifyDynaview(int32_t record, int32_t target, double x, double y,
                                 double size, double scale, double rotation, int32_t on) {
  return Export([&]() -> int {
    RecordBody *b = rec_GetBody(record);
    if (!b || b->Type() != DYNAVIEW || LayerLocked(b->h.layer))
      return -1;
    // The caller names no view, so it is taken from the record's own flags; the conversion of x
    // and y below depends on it.
    int view = (rec_GetFlags(record) & flag::kViewMask) >> flag::kViewShift;
    layer_Xy2World(b->h.layer, view, &x, &y);
    if (!dynaview_Modify(record, target, x, y, size, scale, -RadiansToDegrees(rotation)))
      return -1;
    // The body is fetched again after dynaview_Modify, so the write does not rely on b still being
    // valid after that call.
    uint32_t &link = rec_GetBody(record)->h.link;
    // Bit 31 set means off. Just that bit changes and the other 31 bits of the link are kept.
    link = on == 0 ? (link | (1u << 31)) : (link & ~(1u << 31));
    return 0;
  });
}

// ---- Named keyed items

CORVEX_API int DN_NKA_GetNumberIndex(int32_t *count) {
  return Export([&]() -> int {
    if (!count)
      return -1;
    *count = nka_GetNumberIndex();
    return 0;
  });
}

CORVEX_API int DN_NKA_DefineIndex(const char *name, int32_t *index) {
  return Export([&]() -> int {
    // Starts at -1, which is what the caller sees if no index gets set. *index is written even
    // when the call fails, and the pointer may be null.
    int i = -1;
    int r = nka_DefineIndex(name, &i);
    if (index)
      *index = i;
    return Result(r);
  });
}

CORVEX_API int DN_NKA_DeleteIndex(int32_t index) {
  return Export([&]() -> int { return Result(nka_DeleteIndex(index)); });
}

CORVEX_API int DN_NKA_GetIndex(int32_t index, char *name) {
  // No size is passed, so the caller's buffer must be large enough for an index name.
  return Export([&]() -> int { return name ? Result(nka_GetIndex(index, name)) : -1; });
}

CORVEX_API int DN_NKA_FindIndex(const char *name, int32_t *index) {
  return Export([&]() -> int {
    // The return value only says that the pointer was usable; the outcome of the search is in
    // *index.
    if (!index)
      return -1;
    *index = nka_FindIndex(name);
    return 0;
  });
}

CORVEX_API int DN_NKA_GetItemType(int32_t record, int32_t index, const char *key, int32_t *type) {
  return Export([&]() -> int {
    if (!type)
      return -1;
    // A failed lookup is not an error for the caller: *type becomes 0 and the export still returns
    // 0.
    int t = 0;
    *type = nka_GetItemType(record, index, KeyOf(key), &t) == 0 ? t : 0;
    return 0;
  });
}

CORVEX_API int DN_NKA_GetItemInt(int32_t record, int32_t index, const char *key, int32_t *value) {
  return Export([&]() -> int {
    // The null test guards the write, and a key that KeyOf rejects goes on to the lookup as -1.
    return value ? Result(nka_GetItemInt(record, index, KeyOf(key), value)) : -1;
  });
}

CORVEX_API int DN_NKA_GetItemDbl(int32_t record, int32_t index, const char *key, double *value) {
  return Export([&]() -> int {
    return value ? Result(nka_GetItemDbl(record, index, KeyOf(key), value)) : -1;
  });
}

CORVEX_API int DN_NKA_GetItemString(int32_t record, int32_t index, const char *key, int32_t size,
                                    char *text) {
  return Export([&]() -> int {
    return text ? Result(nka_GetItemString(record, index, KeyOf(key), size, text)) : -1;
  });
}

CORVEX_API int DN_NKA_PutItemInt(int32_t record, int32_t index, const char *key, int32_t type,
                                 int32_t value) {
  return Export([&]() -> int {
    int32_t error = 0;
    int r = nka_PutItemInt(record, index, KeyOf(key), type, value, &error);
    // Reports the code before looking at r; either one being nonzero makes the result -1.
    return ReportCode(error, kTag, __LINE__) == 0 && r == 0 ? 0 : -1;
  });
}

CORVEX_API int DN_NKA_PutItemDbl(int32_t record, int32_t index, const char *key, int32_t type,
                                 double value) {
  return Export([&]() -> int {
    int32_t error = 0;
    int r = nka_PutItemDbl(record, index, KeyOf(key), type, value, &error);
    return ReportCode(error, kTag, __LINE__) == 0 && r == 0 ? 0 : -1;
  });
}

CORVEX_API int DN_NKA_PutItemString(int32_t record, int32_t index, const char *key,
                                    int32_t type, int32_t /*spare*/, const char *text) {
  return Export([&]() -> int {
    int32_t error = 0;
    int r = nka_PutItemString(record, index, KeyOf(key), type, text, &error);
    return ReportCode(error, kTag, __LINE__) == 0 && r == 0 ? 0 : -1;
  });
}

CORVEX_API int DN_NKA_DeleteItem(int32_t record, int32_t index, const char *key) {
  return Export([&]() -> int { return Result(nka_DeleteItem(record, index, KeyOf(key))); });
}

// ---- Attributes

CORVEX_API int DN_GetNumAttribDefs(int32_t *count) {
  return Export([&]() -> int {
    if (!count)
      return -1;
    *count = attrib_DefCount();
    return 0;
  });
}

CORVEX_API int DN_LoadAttribDefFile(const char *file) {
  // The loader's own result is returned unchanged, not folded to 0 or -1.
  return Export([&]() -> int { return attrib_LoadDefFile(file); });
}

CORVEX_API int DN_GetAttribDefIndex(const char *name, int32_t *index) {
  return Export([&]() -> int {
    if (!index)
      return -1;
    *index = attrib_FindDefIndex(name);
    return 0;
  });
}

CORVEX_API int DN_GetAttribFieldInfo(int32_t definition, int32_t field, char *name,
                                     int32_t *type, int32_t *width, int32_t *decimals,
                                     int32_t *start, double *minimum, double *maximum) {
  return Export([&]() -> int {
    // A null name is accepted only with a nonzero field number, since with field 0 nothing would
    // identify the field.
    if (!type || !width || !decimals || !start || !minimum || !maximum || (!name && field == 0))
      return -1;
    int t = 0, w = 0, d = 0, s = 0;
    // Takes the place of the name buffer when the caller passes none.
    char own[16] = {};
    int r = attrib_GetFieldInfo(definition, field, name ? name : own, &t, &w, &d, &s, minimum,
                                maximum);
    *type = t, *width = w, *decimals = d, *start = s;
    // The four integers have been copied out by now even if r reports failure, so a caller has to
    // test the result before using them.
    return r;
  });
}

CORVEX_API int DN_NewAttrRec(int32_t *record) {
  return Export([&]() -> int {
    int32_t error = 0;
    int32_t number = 0;
    // The number starts at 0 and is handed out even on failure, so *record does not keep an old
    // value.
    int r = attrib_NewAttrRec(&number, &error);
    if (record)
      *record = number;
    return ReportCode(error, kTag, __LINE__) == 0 && r == 0 ? 0 : -1;
  });
}

CORVEX_API int DN_DelAttribTableEntry(int32_t record, int32_t first, int32_t last) {
  return Export([&]() -> int {
    if (last < first)
      return -1;
    int32_t error = 0;
    // Both ends are included: first 3 and last 5 give 3 rows. The test above keeps this count at 1
    // or more for ordinary row numbers.
    int r = attrib_ShiftTableRows(record, 0, first, last - first + 1, &error);
    return ReportCode(error, kTag, __LINE__) == 0 && r == 0 ? 0 : -1;
  });
}

CORVEX_API int DN_GetStringAttrib(int32_t definition, const char *field, int32_t record,
                                  int32_t row, int32_t /*spare*/, char *value) {
  return Export([&]() -> int {
    // The length argument is ignored and a fixed limit is used, so value must have room for
    // kAttribRowMax + 1 bytes whatever the caller passed.
    return attrib_GetStringAttrib(definition, field, value, kAttribRowMax + 1, record, row);
  });
}

CORVEX_API int DN_GetIntAttrib(int32_t definition, const char *field, int32_t record,
                               int32_t row, int32_t *value) {
  return Export([&]() -> int {
    // Reads integer and decimal fields alike through a double, then cuts the fraction towards
    // zero: 2.9 gives 2 and -2.9 gives -2. On failure *value is left alone.
    double v = 0;
    if (!value || ReadNumber(definition, field, record, row, &v))
      return 1;
    *value = static_cast<int32_t>(v);
    return 0;
  });
}

CORVEX_API int DN_GetDblAttrib(int32_t definition, const char *field, int32_t record,
                               int32_t row, double *value) {
  return Export([&]() -> int {
    return value ? ReadNumber(definition, field, record, row, value) : 1;
  });
}

CORVEX_API int DN_PutStringAttrib(int32_t definition, const char *field, int32_t record,
                                  int32_t row, int32_t /*spare*/, const char *value) {
  return Export([&]() -> int {
    int32_t error = 0;
    int r = attrib_PutStringAttrib(definition, field, value, record, row, &error);
    // The code is only reported here; the caller receives the result of the attribute function
    // itself.
    ReportCode(error, kTag, __LINE__);
    return r;
  });
}

CORVEX_API int DN_PutIntAttrib(int32_t definition, const char *field, int32_t record,
                               int32_t row, int32_t value) {
  return Export([&]() -> int {
    int32_t error = 0;
    int r = attrib_PutIntAttrib(definition, field, value, record, row, &error);
    ReportCode(error, kTag, __LINE__);
    return r;
  });
}

CORVEX_API int DN_PutDblAttrib(int32_t definition, const char *field, int32_t record,
                               int32_t row, double value) {
  return Export([&]() -> int {
    int32_t error = 0;
    int r = attrib_PutDblAttrib(definition, field, value, record, row, &error);
    ReportCode(error, kTag, __LINE__);
    return r;
  });
}

// ---- Point labels

CORVEX_API int DN_PtLabel(int32_t point) {
  return Export([&]() -> int {
    int32_t error = 0;
    // Point 0 stands for no single point and takes the general call, without the entry and layer
    // tests below.
    if (point == 0) {
      dntype_PtLabel(&error);
    } else {
      int32_t *entry = rec_PointEntry(point);
      int32_t r = entry ? *entry : 0;
      // A missing entry, an entry of 0 and a record without a body are ruled out in turn, so the
      // layer is read only from an existing body.
      if (!r || !rec_GetBody(r) || LayerLocked(rec_GetBody(r)->h.layer))
        return -1;
      dntype_ApplyPtLabelSettings(r, &error);
    }
    return ReportCode(error, kTag, __LINE__);
  });
}

CORVEX_API int DN_PtLabelToggle(int32_t on) {
  return Export([&]() -> int {
    dntype_PtLabelToggle(on);
    return 0;
  });
}

} // extern "C"
