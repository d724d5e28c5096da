// Text, font, block, dynaview layer-list and attribute exports beside the text-record and
// attribute exports of the core: full text records and leaders, text settings, the symbol
// font and font files, block inserts and definitions with their entities, and attribute
// row buffers.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "api/records.h"
#include "core/runtime/shell.h"
#include "core/records/attrib.h"
#include "core/runtime/chk.h"
#include "core/file/dn_db.h"
#include "core/records/dntype_text.h"
#include "core/records/dynaview.h"
#include "core/records/layer.h"
#include "core/file/mainblock.h"
#include "core/records/rec.h"
#include "core/runtime/settings.h"
#include "core/runtime/undo.h"
#include "corvex.h"
#include "drafting/blocks.h"
#include "core/records/fonts.h"
#include "core/records/views.h"

using namespace corvex;

namespace {

// Handed to ReportCode together with the caller's line number by Reported below.
constexpr char kTag[] = "dn_obj";
// Written into the leader points before any lookup, so a host that still finds -9.99e29 there
// knows that no coordinate was stored.
constexpr double kUnset = -9.99e29;

// The index is tested before the body is fetched, so a host may pass any integer. A bad index, an
// absent body and a body of another type all give null, and the casts elsewhere in these exports
// rely on that type test.
RecordBody *TypedBody(int32_t r, int type) {
  RecordBody *b = chk_IsRecordIndex(r) ? rec_GetBody(r) : nullptr;
  return b && b->Type() == type ? b : nullptr;
}

// The cast holds because TypedBody has already compared the type with TEXT; any other record gives
// null.
TextBody *TextOf(int32_t r) { return static_cast<TextBody *>(TypedBody(r, TEXT)); }

// Reads the body without a null test, so callers must first have established that the record
// exists. In the guards below it therefore stands after TextOf or TypedBody, and the short circuit
// of || keeps it from running on a bad index.
bool Locked(int32_t r) { return layer_IsLocked(rec_GetBody(r)->h.layer, 1) != 0; }

// Reduces the outcome of ReportCode to the two results the exports give, 0 or -1. The line is a
// parameter because __LINE__ has to be expanded in the export that failed, not here.
int Reported(int32_t error, int line) { return ReportCode(error, kTag, line) == 0 ? 0 : -1; }

// Reads the fields of a text record for the two text readers.
void TextFields(int32_t record, int32_t *font, int32_t *horizontal, int32_t *vertical,
                int32_t *style, double *x, double *y, double *z, double *height, double *angle,
                double *widthRatio, double *slant) {
  // No null test here: both readers refuse a record that is not a text before they call this.
  const TextBody *t = TextOf(record);
  *font = textword::Font(t->word);
  *horizontal = textword::HJust(t->word);
  *vertical = textword::VJust(t->word);
  *style = textword::Kind(t->word);
  *x = t->x;
  *y = t->y;
  *z = t->z;
  // Converts x and y in place from world to layer coordinates, so both must already hold the
  // stored position. z is not part of the conversion.
  layer_World2Xy(t->h.layer, rec_View(record), x, y);
  *height = t->height;
  *angle = DegreesToRadians(t->angle);
  *widthRatio = t->widthRatio;
  *slant = textword::Slant(t->word);
}

// Turns a host's index into a pointer, or null when it is out of range: with 3 definitions, 0 to 2
// are accepted and -1 and 3 give null. The exports use the null as their refusal test.
const blocks::Definition *DefinitionAt(int index) {
  return index >= 0 && index < blocks_DefinitionCount() ? blocks_Definition(index) : nullptr;
}

// The sign is tested before the cast to an unsigned type. An empty list accepts no index, and a
// list of two accepts 0 and 1.
template <class List> bool InList(const List &list, int entity) {
  return entity >= 0 && static_cast<std::size_t>(entity) < list.size();
}

// An attribute row buffer handed to the host.
struct HostBuffer {
  // The host sees this only as a void pointer: DN_AttribBeginBuffer creates it, the Put calls fill
  // it, and DN_AttribEndBuffer stores and frees it.
  AttribRowBuffer rows;
};

} // namespace

extern "C" {

// ---- Texts

CORVEX_API int DN_GetTextInfo(int32_t record, int32_t *font, int32_t *horizontal, int32_t *vertical,
                              int32_t *style, int32_t *length, double *x, double *y, double *z,
                              double *height, double *angle, double *widthRatio, double *slant) {
  return Export([&]() -> int {
    // All pointers are tested before the first write, so a refused call leaves the host's
    // variables as they were.
    if (!TextOf(record) || !font || !horizontal || !vertical || !style || !length || !x || !y ||
        !z || !height || !angle || !widthRatio || !slant)
      return kRefused;
    // The length set after this call is the count in the record header. It is taken without escape
    // encoding, so it need not equal the length of the string DN_GetTextRec returns.
    TextFields(record, font, horizontal, vertical, style, x, y, z, height, angle, widthRatio,
               slant);
    *length = TextOf(record)->h.count;
    return 0;
  });
}

CORVEX_API int DN_GetTextRec(int32_t record, int32_t size, int32_t *style, int32_t *font,
                             int32_t *horizontal, int32_t *vertical, double *x, double *y,
                             double *z, double *height, double *angle, double *widthRatio,
                             double *slant, char *text) {
  return Export([&]() -> int {
    // A size of at least 1 is required because the terminator is written to text[0]
    // unconditionally.
    if (!TextOf(record) || size < 1 || !style || !font || !horizontal || !vertical || !x || !y ||
        !z || !height || !angle || !widthRatio || !slant || !text)
      return kRefused;
    TextFields(record, font, horizontal, vertical, style, x, y, z, height, angle, widthRatio,
               slant);
    // Makes the buffer a valid empty string first, so the encoding step below has a terminated
    // string to work on even if nothing is copied in.
    text[0] = '\0';
    dntype_GetTextString(TextOf(record), size, text);
    // Encoding works in place on the host's buffer and gets the same size as its limit, so the
    // host should allow for escapes as well as for the plain text.
    dntype_EncodeTextEscapes(text, size);
    return 0;
  });
}

// Takes the values in the form DN_GetTextRec gives them: x and y in layer coordinates, angle in
// radians, text with escapes. The text buffer must be writable, because the escapes are decoded
// inside it.
CORVEX_API int DN_ModifyTextRec(int32_t record, double x, double y, double z, double height,
                                double angle, double widthRatio, double slant, int32_t style,
                                int32_t font, int32_t horizontal, int32_t vertical,
                                int32_t /*spare*/, char *text) {
  return Shell(kNeedsProject | kMarkDirty, 0, [&]() -> int {
    // Locked comes last because it reads the body that TextOf has just shown to exist.
    if (!TextOf(record) || !text || Locked(record))
      return kRefused;
    // Must come before the first change to the body; taken later, the saved state would already
    // contain new values.
    undo_SaveBefore(record);
    dntype_DecodeTextEscapes(text);
    TextBody *t = TextOf(record);
    // Converts the by-value parameters in place with the record's own layer and view, the reverse
    // of the step in TextFields. It has to run before x and y are stored.
    layer_Xy2World(t->h.layer, rec_View(record), &x, &y);
    t->x = x;
    t->y = y;
    t->z = z;
    t->height = static_cast<float>(height);
    // Stored in degrees while the host works in radians: an angle of pi/2 is kept as 90.
    t->angle = static_cast<float>(RadiansToDegrees(angle));
    t->widthRatio = static_cast<float>(widthRatio);
    // The packed word is rebuilt from its old value, one field at a time, and each step must take
    // the result of the one before. Starting a step from t->word again would lose the fields
    // already set.
    uint32_t w = textword::WithKind(t->word, style);
    w = textword::WithSlant(w, slant);
    w = textword::WithFont(w, font);
    w = textword::WithHJust(w, horizontal);
    t->word = textword::WithVJust(w, vertical);
    // The core call takes a writable pointer, so it gets a private copy and the host's buffer is
    // not touched beyond the decoding above.
    std::string copy(text);
    int32_t error = 0;
    dntype_SetTextString(record, copy.data(), &error);
    // Looks the record up again instead of reusing t, so the extents are worked out on the body
    // the record has after the string was stored, and are skipped if it is no longer a text.
    if (TextBody *now = TextOf(record))
      dntype_UpdateTextExtents(now);
    return Reported(error, __LINE__);
  });
}

CORVEX_API int DN_GetTextLeader(int32_t record, double *point1, double *point2, double *value,
                                int32_t *code1, int32_t *code2, int32_t *code3, int32_t *code4,
                                int32_t *ref1, int32_t *ref2) {
  return Export([&]() -> int {
    // Only null pointers are refused before the outputs are written. A record that is not a text
    // is refused further down, after every output has been given a defined value.
    if (!point1 || !point2 || !value || !code1 || !code2 || !code3 || !code4 || !ref1 || !ref2)
      return kRefused;
    *code1 = *code2 = *code3 = *code4 = 0;
    *ref1 = *ref2 = 0;
    point1[0] = point1[1] = point2[0] = point2[1] = kUnset;
    *value = 0;
    if (!TextOf(record))
      return kRefused;
    // The codes and numbers go through locals, so the host's defaults are replaced only when a
    // leader was found.
    int c[4] = {};
    double v[3] = {};
    // A text without a leader is not an error: the result is 0, and the host recognises the case
    // by the unset points and zero codes.
    if (!dntype_GetTextLeader(record, &c[0], &c[1], &c[2], &c[3], ref1, ref2, &v[0], &v[1], &v[2]))
      return 0;
    *code1 = c[0], *code2 = c[1], *code3 = c[2], *code4 = c[3];
    // The first two doubles are the point and the third is the separate value, the grouping the
    // export's parameters follow.
    point1[0] = v[0];
    point1[1] = v[1];
    *value = v[2];
    return 0;
  });
}

// A failed store is reported as -1 (it used to give 0).
CORVEX_API int DN_SetTextLeader(double a, double b, double c, int32_t record, int32_t v1,
                                int32_t v2, int32_t v3, int32_t v4, int32_t v5, int32_t v6) {
  return Shell(kNeedsProject | kMarkDirty, 0, [&]() -> int {
    if (!TextOf(record) || Locked(record))
      return kRefused;
    undo_SaveBefore(record);
    int32_t error = 0;
    // The core takes its arguments in another order than this export: v3 goes ahead of v2, and the
    // three doubles follow the integers.
    int r = dntype_SetTextLeader(record, v1, v3, v2, v4, v5, v6, a, b, c, &error);
    // Success needs both signs: no error code and a zero return.
    return error == 0 && r == 0 ? 0 : -1;
  });
}

CORVEX_API int DN_TxtIn(double x, double y, double z, int32_t view, int32_t layer, int32_t a,
                        const char *file, int32_t *count) {
  return Shell(kNeedsProject | kMarkDirty, 0, [&]() -> int {
    // The layer index is validated before the lock test, which is then asked only about a valid
    // layer.
    if (!file || !count || !chk_IsLayerIndex(layer) || layer_IsLocked(layer, 1))
      return kRefused;
    // The export returns 0 once its arguments pass, so the count is what tells the host how the
    // import went.
    dntype_TxtIn(x, y, z, view, layer, a, file, count);
    return 0;
  });
}

CORVEX_API int DN_GetTextSettings(double *value, int32_t *v2, int32_t *v3, int32_t *v4,
                                  int32_t *v5) {
  return Export([&]() -> int {
    if (!value || !v2 || !v3 || !v4 || !v5)
      return kRefused;
    // v1 holds one value per settings index and the current index picks it, while v2 to v5 are
    // single values. Switching the current settings therefore changes only the first output.
    const TextGroup &g = dn_db_Main()->groups.text;
    *value = g.v1[settings_CurrentIndex()];
    *v2 = g.v2, *v3 = g.v3, *v4 = g.v4, *v5 = g.v5;
    return 0;
  });
}

CORVEX_API int DN_SetTextSettings(double value, int32_t v2, int32_t v3, int32_t v4, int32_t v5) {
  return Export([&]() -> int {
    TextGroup &g = dn_db_Main()->groups.text;
    // Must use the same slot DN_GetTextSettings reads, or a host would not get back what it has
    // just set. Slots of other settings indexes keep their values.
    g.v1[settings_CurrentIndex()] = value;
    g.v2 = v2, g.v3 = v3, g.v4 = v4, g.v5 = v5;
    return 0;
  });
}

CORVEX_API int DN_StrWidth(double height, int32_t font, int32_t line, int32_t /*spare*/,
                           const char *text, double *width, int32_t *lines) {
  return Export([&]() -> int {
    if (!text || !width || !lines)
      return kRefused;
    // The line count is collected in a plain int, the type the core call takes, and converted on
    // the way out.
    int n = 0;
    *width = font_StrWidth(text, font, line, height, &n);
    *lines = n;
    return 0;
  });
}

// ---- Fonts

CORVEX_API int DN_GetSymbolFontIndex(int32_t *font) {
  return Export([&]() -> int {
    if (!font)
      return kRefused;
    *font = font_GetCurrent();
    return 0;
  });
}

CORVEX_API int DN_SetSymbolFontIndex(int32_t font) {
  return Export([&]() -> int {
    // Valid indexes run from 0 to the font count less one, so with no fonts loaded every index is
    // refused.
    if (font < 0 || font >= font_Count())
      return kRefused;
    font_SetCurrent(font);
    return 0;
  });
}

CORVEX_API int DN_GetNumberFonts(int32_t *count) {
  return Export([&]() -> int {
    if (!count)
      return kRefused;
    *count = font_Count();
    return 0;
  });
}

// No buffer size is passed, so the host must provide room for the longest name the font list can
// hold.
CORVEX_API int DN_FontFileGetName(int32_t font, int32_t /*spare*/, char *name) {
  return Export([&]() -> int {
    if (!name || font < 0 || font >= font_Count())
      return kRefused;
    font_GetName(font, name);
    return 0;
  });
}

CORVEX_API int DN_FontFileFindIndex(int32_t /*spare*/, const char *name, int32_t *font) {
  return Export([&]() -> int {
    // Only null pointers are refused. Whatever the lookup gives for an unknown name is passed on
    // in font with a result of 0, so the host has to test the index itself.
    if (!name || !font)
      return kRefused;
    *font = font_FindIndex(name);
    return 0;
  });
}

CORVEX_API int DN_AddFontFile(int32_t /*spare*/, const char *name, int32_t *error) {
  return Shell(kNeedsProject | kMarkDirty, 0, [&]() -> int {
    // The outcome of adding the file travels in error; the return value only says whether the
    // arguments were accepted.
    if (!name || !error)
      return kRefused;
    *error = font_AddFontFile(1, name);
    return 0;
  });
}

// ---- Block inserts and definitions

CORVEX_API int DN_NewBlockInsert(int32_t view, const char *name, int32_t layer, int32_t colour,
                                 int32_t /*spare*/, int32_t flag1, int32_t flag2, int32_t flag3,
                                 int32_t anchor, double x, double y, double z, double scaleX,
                                 double scaleY, double scaleZ, double rotation1, double rotation2,
                                 double rotation3, int32_t *record) {
  return Export([&]() -> int {
    if (!name || !record || !chk_IsLayerIndex(layer) || layer_IsLocked(layer, 1))
      return kRefused;
    *record = 0;
    // An insert names a definition of the project or one its block file gives; of any other
    // name no record is made.
    int32_t found = 0;
    // Only the sign of the result matters here, since the insert below is made by name and not by
    // index.
    if (blocks_ReadBlockDefinition(name, 1, 1, 1, nullptr, &found) < 0)
      return kRefused;
    // The insert call takes no view argument, so the view is made current beforehand. It stays
    // current after this export returns.
    view_SetCurrent(view);
    layer_Xy2World(layer, view, &x, &y);
    // Scales sit in 0 to 2 and rotations, in degrees, in 3 to 5: a rotation1 of pi/2 becomes 90 in
    // more[3]. DN_GetBlockInsert and DN_ModifyBlockInsert use the same layout, so the three must
    // change together.
    const double more[6] = {scaleX,
                            scaleY,
                            scaleZ,
                            RadiansToDegrees(rotation1),
                            RadiansToDegrees(rotation2),
                            RadiansToDegrees(rotation3)};
    int32_t error = 0;
    int32_t r =
        blocks_NewBlockInsert(name, layer, flag1, flag2, flag3, anchor, x, y, z, more, &error);
    // A negative colour leaves the one the new record came with. The colour is kept in eight bits,
    // so only 0 to 255 survive unchanged; 300 would be stored as 44.
    if (r > 0 && colour >= 0)
      rec_GetBody(r)->h.colour = static_cast<uint8_t>(colour);
    // A record index alone is not enough, an error code fails the call too. On failure the host's
    // record stays at the 0 set above.
    if (Reported(error, __LINE__) != 0 || r <= 0)
      return -1;
    *record = r;
    return 0;
  });
}

CORVEX_API int DN_GetBlockInsert(int32_t record, char *name, int32_t *flag1, int32_t *flag2,
                                 int32_t *flag3, int32_t *flag4, int32_t *anchor, double *x,
                                 double *y, double *z, double *scaleX, double *scaleY,
                                 double *scaleZ, double *rotation1, double *rotation2,
                                 double *rotation3) {
  return Export([&]() -> int {
    // The type test guards the later reads of the body as well, which fetch it again without
    // checking.
    if (!TypedBody(record, BLOCK) || !name || !flag1 || !flag2 || !flag3 || !flag4 || !anchor ||
        !x || !y || !z || !scaleX || !scaleY || !scaleZ || !rotation1 || !rotation2 || !rotation3)
      return kRefused;
    char n[blocks::kNameLen];
    int32_t flags[4];
    double more[6];
    blocks_GetBlockInsert(record, n, flags, anchor, x, y, z, more);
    // The core fills x and y with world coordinates; they are turned into layer coordinates in
    // place, so this has to follow the fetch.
    layer_World2Xy(rec_GetBody(record)->h.layer, rec_View(record), x, y);
    // Copies at most kInsertNameMax characters and then adds the terminator, so the host's buffer
    // needs kInsertNameMax + 1 bytes. A longer name is cut.
    std::memcpy(name, n, strnlen(n, blocks::kInsertNameMax));
    name[strnlen(n, blocks::kInsertNameMax)] = '\0';
    *flag1 = flags[0], *flag2 = flags[1], *flag3 = flags[2], *flag4 = flags[3];
    *scaleX = more[0], *scaleY = more[1], *scaleZ = more[2];
    *rotation1 = DegreesToRadians(more[3]);
    *rotation2 = DegreesToRadians(more[4]);
    *rotation3 = DegreesToRadians(more[5]);
    return 0;
  });
}

CORVEX_API int DN_ModifyBlockInsert(int32_t record, const char *name, int32_t flag1, int32_t flag2,
                                    int32_t flag3, int32_t flag4, int32_t anchor, double x,
                                    double y, double z, double scaleX, double scaleY, double scaleZ,
                                    double rotation1, double rotation2, double rotation3) {
  return Export([&]() -> int {
    if (!TypedBody(record, BLOCK) || !name || Locked(record))
      return kRefused;
    // Saved before the core changes the insert, and only after the lock test, so a refused call
    // adds nothing to the undo data.
    undo_SaveBefore(record);
    layer_Xy2World(rec_GetBody(record)->h.layer, rec_View(record), &x, &y);
    // The order matches the flags DN_GetBlockInsert hands out, so values read there can be passed
    // back unchanged.
    const int32_t flags[4] = {flag1, flag2, flag3, flag4};
    const double more[6] = {scaleX,
                            scaleY,
                            scaleZ,
                            RadiansToDegrees(rotation1),
                            RadiansToDegrees(rotation2),
                            RadiansToDegrees(rotation3)};
    int32_t error = 0;
    blocks_ModifyBlockInsert(record, name, flags, anchor, x, y, z, more, &error);
    return Reported(error, __LINE__);
  });
}

CORVEX_API int DN_CreateBlockDefinition(int32_t view, int32_t toFile, const char *name,
                                        const char *description, double x, double y, double z) {
  return Shell(kNeedsProject | kMarkDirty, 0, [&]() -> int {
    if (!name)
      return kRefused;
    int32_t error = 0;
    // A null description is allowed and becomes an empty string, while a null name is refused
    // above.
    int r = blocks_CreateBlockDefinition(view, name, description ? description : "", toFile, x, y,
                                         z, &error);
    // The condition groups as (no error and r) ? 0 : -1, so a call that reports no error but
    // returns zero still fails.
    return Reported(error, __LINE__) == 0 && r ? 0 : -1;
  });
}

CORVEX_API int DN_ReadBlockDefinition(const char *name, int32_t acceptAny, int32_t read,
                                      int32_t *index) {
  return Export([&]() -> int {
    if (!name || !index)
      return kRefused;
    int32_t error = 0;
    *index = blocks_ReadBlockDefinition(name, acceptAny, read, 1, nullptr, &error);
    // The index is written even when the call fails, so a host should look at the result before
    // using it.
    return Reported(error, __LINE__) == 0 && *index >= 0 ? 0 : -1;
  });
}

CORVEX_API int DN_GetBlockDefinitionInfo(int32_t index, char *name, char *description,
                                         int32_t *fromFile, int32_t *view, int32_t *lines,
                                         int32_t *entities, int32_t *texts, int32_t *inserts) {
  return Export([&]() -> int {
    if (!DefinitionAt(index) || !name || !description || !fromFile || !view || !lines ||
        !entities || !texts || !inserts)
      return kRefused;
    // Filled in the order lines, entities, texts, inserts, which the assignments at the end depend
    // on.
    int32_t counts[4] = {};
    // Required by the core call but not passed on to the host.
    double radius = 0;
    char n[blocks::kNameLen], d[blocks::kNameLen];
    blocks_GetBlockDefinitionInfo(index, n, d, fromFile, view, counts, &radius);
    // Both strings are cut to kNameLen - 1 characters plus a terminator, so the host must provide
    // kNameLen bytes for each.
    std::memcpy(name, n, strnlen(n, blocks::kNameLen - 1));
    name[strnlen(n, blocks::kNameLen - 1)] = '\0';
    std::memcpy(description, d, strnlen(d, blocks::kNameLen - 1));
    description[strnlen(d, blocks::kNameLen - 1)] = '\0';
    *lines = counts[0], *entities = counts[1], *texts = counts[2], *inserts = counts[3];
    return 0;
  });
}

CORVEX_API int DN_ModBlockDefinitionInfo(int32_t index, const char *name, const char *description,
                                         int32_t fromFile, int32_t view) {
  return Shell(kNeedsProject | kMarkDirty, 0, [&]() -> int {
    if (!DefinitionAt(index) || !name)
      return kRefused;
    int32_t error = 0;
    blocks_ModBlockDefinitionInfo(index, name, description ? description : "", fromFile, view,
                                  &error);
    return Reported(error, __LINE__);
  });
}

CORVEX_API int DN_SaveBlockFile(int32_t index, const char *path) {
  return Export([&]() -> int {
    if (!DefinitionAt(index) || !path)
      return kRefused;
    int32_t error = 0;
    int r = blocks_SaveBlockFile(index, 1, path, nullptr, &error);
    // Both a clean error code and a nonzero return are needed for 0, as in
    // DN_CreateBlockDefinition.
    return Reported(error, __LINE__) == 0 && r ? 0 : -1;
  });
}

CORVEX_API int DN_PurgeUnusedBlocks(int32_t kept, int32_t underscoreRule, int32_t *count) {
  return Shell(kNeedsProject | kMarkDirty, 0, [&]() -> int {
    if (!count)
      return kRefused;
    *count = blocks_PurgeUnused(kept, underscoreRule);
    return 0;
  });
}

CORVEX_API int DN_NumBlockDefinitions(int32_t *count) {
  return Export([&]() -> int {
    if (!count)
      return kRefused;
    *count = blocks_DefinitionCount();
    return 0;
  });
}

CORVEX_API int DN_BlockGetEmbeddedBlockInfo(int32_t definition, int32_t entity, double *x,
                                            double *y, double *z, double *scaleX, double *scaleY,
                                            double *scaleZ, double *rotation1, double *rotation2,
                                            double *rotation3, int32_t *code, int32_t *layer,
                                            int32_t *pen, int32_t *flags1, int32_t *flags2,
                                            char *name) {
  return Export([&]() -> int {
    const blocks::Definition *d = DefinitionAt(definition);
    // The entity number is a position in the definition's list of inserts alone; texts, lines and
    // general entities are each numbered from 0 in lists of their own.
    if (!d || !InList(d->inserts, entity) || !x || !y || !z || !scaleX || !scaleY || !scaleZ ||
        !rotation1 || !rotation2 || !rotation3 || !code || !layer || !pen || !flags1 || !flags2 ||
        !name)
      return kRefused;
    const blocks::Nested &n = d->inserts[static_cast<std::size_t>(entity)];
    // Nine numbers: position in 0 to 2, scales in 3 to 5, rotations in degrees in 6 to 8. They are
    // given as stored, without the layer conversion that DN_GetBlockInsert applies to placed
    // inserts.
    const double *g = n.body.geometry;
    *x = g[0], *y = g[1], *z = g[2];
    *scaleX = g[3], *scaleY = g[4], *scaleZ = g[5];
    *rotation1 = DegreesToRadians(g[6]);
    *rotation2 = DegreesToRadians(g[7]);
    *rotation3 = DegreesToRadians(g[8]);
    *code = blocks::kNested;
    *layer = n.layer;
    *pen = n.pen;
    *flags1 = n.body.values[0];
    *flags2 = n.body.values[1];
    // The search is limited to one less than the array, so a name that fills the array completely
    // loses its last character and the terminator still fits in a host buffer of the same size.
    const std::size_t len = strnlen(n.body.name, sizeof n.body.name - 1);
    std::memcpy(name, n.body.name, len);
    name[len] = '\0';
    return 0;
  });
}

CORVEX_API int DN_BlockGetEmbeddedTextInfo(int32_t definition, int32_t entity, int32_t size,
                                           double *x, double *y, double *z, double *height,
                                           double *widthRatio, double *slant, double *angle,
                                           int32_t *layer, int32_t *pen, int32_t *code,
                                           int32_t *font, int32_t *angleKind, int32_t *length,
                                           int32_t *horizontal, int32_t *vertical, char *text) {
  return Export([&]() -> int {
    const blocks::Definition *d = DefinitionAt(definition);
    // A null text is accepted when size is 0 or less. A host can thus ask for the length first,
    // allocate, and call again for the characters.
    if (!d || !InList(d->texts, entity) || !x || !y || !z || !height || !widthRatio || !slant ||
        !angle || !layer || !pen || !code || !font || !angleKind || !length || !horizontal ||
        !vertical || (!text && size > 0))
      return kRefused;
    const blocks::Text &t = d->texts[static_cast<std::size_t>(entity)];
    // Position in 0 to 2, then height, width ratio and slant, and the angle in degrees in 6. Only
    // the angle is converted.
    const double *g = t.body.geometry;
    *x = g[0], *y = g[1], *z = g[2];
    *height = g[3], *widthRatio = g[4], *slant = g[5];
    *angle = DegreesToRadians(g[6]);
    *layer = t.layer;
    *pen = t.pen;
    *code = blocks::kText;
    *font = t.font;
    *angleKind = t.body.value;
    *length = static_cast<int32_t>(t.text.size());
    *horizontal = t.body.hjust;
    *vertical = t.body.vjust;
    // Copies the smaller of size and the text length and adds no terminator. A text of 5
    // characters gives 3 with size 3 and 5 with size 80, leaving the other 75 bytes alone, so the
    // host must go by length.
    if (size > 0)
      std::memcpy(text, t.text.data(),
                  std::min<std::size_t>(static_cast<std::size_t>(size), t.text.size()));
    return 0;
  });
}

CORVEX_API int DN_BlockGetEmbedded2DLineInfo(int32_t definition, int32_t entity, double *x1,
                                             double *y1, double *x2, double *y2) {
  return Export([&]() -> int {
    const blocks::Definition *d = DefinitionAt(definition);
    if (!d || !InList(d->lines, entity) || !x1 || !y1 || !x2 || !y2)
      return kRefused;
    const blocks::PlainLine &l = d->lines[static_cast<std::size_t>(entity)];
    *x1 = l.x1, *y1 = l.y1, *x2 = l.x2, *y2 = l.y2;
    return 0;
  });
}

CORVEX_API int DN_BlockGetEmbeddedLineInfo(int32_t definition, int32_t entity, int32_t *code,
                                           int32_t *layer, int32_t *pen, int32_t *linetype,
                                           int32_t *lineKind, int32_t *vertices) {
  return Export([&]() -> int {
    const blocks::Definition *d = DefinitionAt(definition);
    // Indexes the general entities, a different list from the plain lines of
    // DN_BlockGetEmbedded2DLineInfo. The vertex count returned here bounds the vertex argument of
    // DN_BlockGetEmbeddedLineVertInfo.
    if (!d || !InList(d->entities, entity) || !code || !layer || !pen || !linetype || !lineKind ||
        !vertices)
      return kRefused;
    const blocks::General &g = d->entities[static_cast<std::size_t>(entity)];
    *code = g.code, *layer = g.layer, *pen = g.pen, *linetype = g.linetype;
    *lineKind = g.lineKind;
    *vertices = static_cast<int32_t>(g.vertices.size());
    return 0;
  });
}

CORVEX_API int DN_BlockGetEmbeddedLineVertInfo(int32_t definition, int32_t entity, int32_t vertex,
                                               double *x, double *y, double *z, int32_t *kind,
                                               int32_t *number) {
  return Export([&]() -> int {
    const blocks::Definition *d = DefinitionAt(definition);
    if (!d || !InList(d->entities, entity) || !x || !y || !z || !kind || !number)
      return kRefused;
    const blocks::General &g = d->entities[static_cast<std::size_t>(entity)];
    // The vertex can be checked only once the entity is known, because each entity has its own
    // vertex list.
    if (!InList(g.vertices, vertex))
      return kRefused;
    const BlockVertex &v = g.vertices[static_cast<std::size_t>(vertex)];
    *x = v.x, *y = v.y, *z = v.z;
    *kind = v.flag;
    *number = v.number;
    return 0;
  });
}

// ---- Dynaview layer lists

CORVEX_API int DN_SetDynaviewLayerList(int32_t record, int32_t list) {
  return Shell(kNeedsProject | kMarkDirty, 0, [&]() -> int {
    // A record of 0 means all selected dynaviews. A named record that is locked is refused,
    // whereas the loop below passes over locked ones silently.
    if (record != 0) {
      if (!TypedBody(record, DYNAVIEW) || Locked(record))
        return kRefused;
      undo_SaveBefore(record);
      return dynaview_SetLayerList(record, list) ? 0 : -1;
    }
    // Record numbers start at 1 and the high-water mark is itself included. The type test comes
    // before the layer is read, since it also shows that a body exists.
    for (int32_t r = 1; r <= rec_HighWater(); ++r)
      if ((rec_GetFlags(r) & flag::kSelect1) && TypedBody(r, DYNAVIEW) &&
          !layer_IsLocked(rec_GetBody(r)->h.layer, 0)) {
        // Each record is saved just before its own change. If one fails the loop stops there, with
        // the earlier records already changed and their previous state saved.
        undo_SaveBefore(r);
        if (!dynaview_SetLayerList(r, list))
          return -1;
      }
    return 0;
  });
}

CORVEX_API int DN_GetDynaviewLayerList(int32_t record, int32_t *list) {
  return Export([&]() -> int {
    if (!TypedBody(record, DYNAVIEW) || !list)
      return kRefused;
    dynaview_GetLayerList(record, list);
    return 0;
  });
}

// ---- Attributes

CORVEX_API int DN_GetAttribInfo(int32_t definition, int32_t *value, int32_t *table, char *code) {
  return Export([&]() -> int {
    const AttribDef *d = attrib_GetDef(definition);
    if (!d || definition < 0 || !value || !table || !code)
      return kRefused;
    *value = d->rowWidth;
    *table = d->table;
    // Exactly two characters are written and no terminator, so the host must not treat code as a C
    // string without adding one.
    code[0] = d->codes[0];
    code[1] = d->codes[1];
    return 0;
  });
}

CORVEX_API int DN_AttributeIndex(int32_t record, int32_t *definition, int32_t *attribute,
                                 int32_t *table, int32_t *rows) {
  return Export([&]() -> int {
    // After this test the outputs are zeroed before the record is examined, so they are defined
    // even when the record is refused.
    if (!definition || !attribute || !table || !rows)
      return kRefused;
    *definition = *attribute = *table = *rows = 0;
    RecordBody *b = chk_IsRecordIndex(record) ? rec_GetBody(record) : nullptr;
    if (!b)
      return kRefused;
    // The link is the number of another record. No link, or a link to something that is not an
    // attribute, is a normal answer: result 0 with all outputs zero.
    const int32_t a = dntype_GetAttrLink(b);
    RecordBody *ab = a > 0 ? TypedBody(a, ATTRIBUTE) : nullptr;
    if (!ab)
      return 0;
    // In an attribute record the header count holds the definition index, whereas in a text record
    // the same field is the text length.
    const int index = ab->h.count;
    *attribute = a;
    *definition = index;
    // If the definition is unknown, the attribute and its index are still reported, and table and
    // rows stay 0.
    if (const AttribDef *d = attrib_GetDef(index)) {
      *table = d->table;
      // Rounds up, so a partly filled last row counts: 25 bytes at a width of 10 give (25 + 9) /
      // 10 = 3 rows, and 20 bytes give 2. The width test prevents a division by zero.
      if (d->table && d->rowWidth > 0)
        *rows = (static_cast<AttributeBody *>(ab)->dataSize + d->rowWidth - 1) / d->rowWidth;
    }
    return 0;
  });
}

CORVEX_API int DN_RecHasAttribute(int32_t record, int32_t definition, int32_t *yes) {
  return Export([&]() -> int {
    // The core call that follows takes the definition first and the record second, the reverse of
    // this export.
    if (!yes)
      return kRefused;
    *yes = attrib_RecHasAttribute(definition, record);
    return 0;
  });
}

CORVEX_API int DN_AttribIndexName(int32_t definition, char *name) {
  return Export([&]() -> int {
    if (!name || !attrib_GetDef(definition) || definition < 0)
      return kRefused;
    char n[kAttribNameLen + 1] = {};
    attrib_GetIndexName(definition, n);
    // Copies the whole array and not just the name, so the host's buffer must hold kAttribNameLen
    // + 1 bytes however short the name is. The zero fill above supplies the padding.
    std::memcpy(name, n, sizeof n);
    return 0;
  });
}

CORVEX_API int DN_AttribBeginBuffer(int32_t record, int32_t definition, int32_t rows,
                                    void **buffer) {
  return Export([&]() -> int {
    if (!buffer)
      return kRefused;
    *buffer = nullptr;
    // The unique_ptr frees the buffer if the start fails or throws. Only a zero result releases it
    // to the host, which then owns it until DN_AttribEndBuffer; in other cases the host is left
    // with null.
    auto b = std::make_unique<HostBuffer>();
    int r = attrib_BeginBuffer(definition, b->rows, record, rows);
    if (r == 0)
      *buffer = b.release();
    return r;
  });
}

CORVEX_API int DN_PutStringBufferAttrib(void *buffer, const char *field, int32_t row,
                                        const char *value) {
  return Export([&]() -> int {
    if (!buffer || !field || !value)
      return kRefused;
    // The pointer is cast back without any check of its origin, so it must come from
    // DN_AttribBeginBuffer and must not have been ended yet. The same holds for the two Put
    // exports below.
    return attrib_PutStringBuffer(static_cast<HostBuffer *>(buffer)->rows, field, value, 0, row);
  });
}

CORVEX_API int DN_PutIntBufferAttrib(void *buffer, const char *field, int32_t row, int32_t value) {
  return Export([&]() -> int {
    if (!buffer || !field)
      return kRefused;
    return attrib_PutIntBuffer(static_cast<HostBuffer *>(buffer)->rows, field, value, 0, row);
  });
}

CORVEX_API int DN_PutDblBufferAttrib(void *buffer, const char *field, int32_t row, double value) {
  return Export([&]() -> int {
    if (!buffer || !field)
      return kRefused;
    return attrib_PutDblBuffer(static_cast<HostBuffer *>(buffer)->rows, field, value, 0, row);
  });
}

// The buffer is freed whatever the result.
CORVEX_API int DN_AttribEndBuffer(int32_t record, void *buffer, int32_t /*a*/) {
  return Shell(kNeedsProject | kMarkDirty, 0, [&]() -> int {
    // Ownership is taken before the checks, so a bad record index releases the buffer too. The
    // host must drop its pointer after this call: another Put or a second end would touch freed
    // memory.
    std::unique_ptr<HostBuffer> b(static_cast<HostBuffer *>(buffer));
    if (!b || !chk_IsRecordIndex(record))
      return kRefused;
    int32_t error = 0;
    attrib_EndBuffer(b->rows, record, &error);
    return Reported(error, __LINE__);
  });
}

CORVEX_API int DN_GetAttribBuffer(int32_t definition, int32_t record, int32_t rows,
                                  int32_t /*spare*/, char *data) {
  return Export([&]() -> int {
    if (!data)
      return kRefused;
    // The core's own result goes back unchanged, not reduced to 0 or -1 as Reported does.
    return attrib_GetBuffer(definition, data, record, rows);
  });
}

CORVEX_API int DN_PutAttribBuffer(int32_t definition, int32_t length, int32_t record,
                                  const char *data) {
  return Shell(kNeedsProject | kMarkDirty, 0, [&]() -> int {
    // A length of 0 is accepted and only a negative one refused. Unlike the buffered route, this
    // stores a block of bytes in one call and the data stays the host's.
    if (!data || length < 0 || !chk_IsRecordIndex(record) || !attrib_GetDef(definition))
      return kRefused;
    int32_t error = 0;
    attrib_PutBuffer(definition, data, length, record, &error);
    return Reported(error, __LINE__);
  });
}

} // extern "C"
