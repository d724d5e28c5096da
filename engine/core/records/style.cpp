// Text styles: the table in the main block, the default style and deletion with the
// renumbering of set labels, tables and before-images.
#include "core/records/style.h"

#include <cstring>
#include <new>
#include <strings.h>

#include "core/file/dn_db.h"
#include "core/runtime/engine.h"
#include "core/runtime/host.h"
#include "core/file/mainblock.h"
#include "core/records/rec.h"
#include "core/runtime/undo.h"
#include "corvex.h"
#include "core/records/fonts.h"

namespace {

// Keeps the text styles of the open project as a vector in its main block, where a style is known
// by its position. Adding appends, so existing indices hold; deleting shifts the later styles
// down, so references in set labels, tables and the undo data are lowered in the same operation.
// Reads outside the table fall back to style 0, and heights are stored per unit system, with the
// current one chosen on each get and set. The exported functions wrap these operations for the
// host and mostly add range checks and optional outputs.
constexpr char kModule[] = "dn_obj";
constexpr int kStyleBit = 15;

// The pointer leads into the vector, so it must not be kept across an add or a delete, which can
// move the entries.
TextStyle *Entry(int index) {
  StyleTable *t = style_Table();
  if (!t || index < 0 || index >= static_cast<int>(t->styles.size()))
    return nullptr;
  return &t->styles[static_cast<std::size_t>(index)];
}

// Zeroing first leaves no rest of a longer old name. A name of 12 or more characters fills the
// field without a terminator, so readers must bound its length; a null name leaves it empty.
void StoreName(TextStyle &s, const char *name) {
  std::memset(s.name, 0, sizeof s.name);
  if (name)
    std::memcpy(s.name, name, strnlen(name, kStyleNameLen));
}

} // namespace

StyleTable *style_Table() {
  ProjectMainBlock *main = dn_db_Main();
  return main ? &main->styles : nullptr;
}

int style_Count() {
  StyleTable *t = style_Table();
  return t ? static_cast<int>(t->styles.size()) : 0;
}

// Finds or loads the font, appends an entry and fills it through style_Set. `error` is written at
// once and must not be null. Without a project the result is -1 while the error stays 0.
int style_Add(const char *name, const char *fontName, int userValue, double height,
              double widthRatio, double slant, int kind, int horizontalJust, int verticalJust,
              int32_t *error) {
  *error = 0;
  StyleTable *t = style_Table();
  if (!t)
    return -1;
  int font = font_FindIndex(fontName ? fontName : "");
  if (font < 0) {
    if (font_AddFontFile(1, fontName ? fontName : "") != 0) {
      *error = 99;
      return -1;
    }
    // A font just loaded is taken to be the last one in the font table.
    font = font_Count() - 1;
  }
  try {
    t->styles.emplace_back();
  } catch (const std::bad_alloc &) {
    *error = 1;
    return -1;
  }
  int index = static_cast<int>(t->styles.size()) - 1;
  style_Set(index, name, font, userValue, height, widthRatio, slant, kind, horizontalJust,
            verticalJust);
  // style_Set wrote the height for the current unit system only. A new style needs it in each of
  // them, or it would have height 0 after a change of units.
  for (float &h : t->styles.back().height)
    h = static_cast<float>(height);
  return index;
}

// Replaces every field, so a caller changing one value must pass the others as they were. The font
// index is stored unchecked; an index outside the table changes no style.
void style_Set(int index, const char *name, int font, int userValue, double height,
               double widthRatio, double slant, int kind, int horizontalJust, int verticalJust) {
  notify_Raise(kStyleBit);
  TextStyle *s = Entry(index);
  if (!s)
    return;
  StoreName(*s, name);
  s->font = font;
  s->userValue = userValue;
  s->height[settings_CurrentIndex()] = static_cast<float>(height);
  s->widthRatio = static_cast<float>(widthRatio);
  s->slant = static_cast<float>(slant);
  s->kind = kind;
  s->horizontalJust = horizontalJust;
  s->verticalJust = verticalJust;
}

void style_Get(int index, char *name, int *font, int *userValue, double *height,
               double *widthRatio, double *slant, int *kind, int *horizontalJust,
               int *verticalJust) {
  // The last resort when the table is empty or there is no project: height 0.1, width ratio 1 and
  // an empty name. Callers therefore get usable values for any index.
  TextStyle empty;
  for (float &h : empty.height)
    h = 0.1f;
  empty.widthRatio = 1.0f;
  const TextStyle *s = Entry(index);
  if (!s)
    s = Entry(0);
  if (!s)
    s = &empty;
  if (name) {
    // All twelve characters: a get followed by a set keeps the name.
    std::memcpy(name, s->name, kStyleNameLen);
    name[kStyleNameLen] = '\0';
  }
  if (font)
    *font = s->font;
  if (userValue)
    *userValue = s->userValue;
  if (height)
    *height = s->height[settings_CurrentIndex()];
  if (widthRatio)
    *widthRatio = s->widthRatio;
  if (slant)
    *slant = s->slant;
  if (kind)
    *kind = s->kind;
  if (horizontalJust)
    *horizontalJust = s->horizontalJust;
  if (verticalJust)
    *verticalJust = s->verticalJust;
}

int style_Find(const char *name) {
  StyleTable *t = style_Table();
  if (!t || !name)
    return -1;
  for (std::size_t i = 0; i < t->styles.size(); ++i) {
    const char *own = t->styles[i].name;
    std::size_t n = strnlen(own, kStyleNameLen);
    // The lengths must agree as well, so "vade" does not find "vaderod". A name longer than 12
    // characters finds nothing, even though storing it would have cut it to 12.
    if (std::strlen(name) == n && strncasecmp(own, name, n) == 0)
      return static_cast<int>(i);
  }
  return -1;
}

int style_GetCurrent() {
  StyleTable *t = style_Table();
  return t ? t->currentStyle : 0;
}

void style_SetCurrent(int index) {
  StyleTable *t = style_Table();
  if (t && index > 0 && index < static_cast<int>(t->styles.size()))
    t->currentStyle = index;
}

void style_FixRecordRefs(int index) {
  auto lower = [index](int32_t &style) {
    // After deleting style 3, a reference to 5 becomes 4, 2 stays, and a reference to 3 itself
    // becomes 2. The test against 0 keeps a reference from going negative when index is 0.
    if (style >= index && style > 0)
      --style;
  };
  for (int32_t r = 1; r <= rec_HighWater(); ++r) {
    RecordBody *b = rec_GetBody(r);
    if (!b)
      continue;
    if (b->Type() == corvex::SET) {
      auto *set = static_cast<SetBody *>(b);
      if (set->label)
        lower(set->label->style);
    } else if (b->Type() == corvex::TABLE) {
      auto *table = static_cast<TableBody *>(b);
      lower(table->titleStyle);
      lower(table->entryStyle);
    }
  }
  // The before-images hold style indices too; an undo would otherwise bring back numbers from
  // before the deletion.
  undo_FixStyleIndices(index);
  // The segment-label styles, point-label and label-set settings keep no style index here
  // yet; their modules lower theirs when they are added.
}

int style_Delete(int index) {
  StyleTable *t = style_Table();
  if (!t || index < 1 || index >= static_cast<int>(t->styles.size()))
    return -1;
  notify_Raise(kStyleBit);
  // Read now, because the erase below removes the entry that holds it.
  const int font = t->styles[static_cast<std::size_t>(index)].font;
  style_FixRecordRefs(index);
  t->styles.erase(t->styles.begin() + index);
  // The current style follows its entry; when it was the one deleted, style 0 is current.
  if (t->currentStyle == index)
    t->currentStyle = 0;
  else if (t->currentStyle > index)
    --t->currentStyle;
  // Asked after the erase, when the deleted style no longer refers to the font. A font still in
  // use elsewhere stays.
  if (font >= 0 && font < font_Count() && !font_IsUsed(font)) {
    font_Delete(font);
    font_ReindexUsers(1, font);
  }
  return 0;
}

void style_FreeAll() {
  // Assigning a fresh table also sets the current style back to 0.
  if (StyleTable *t = style_Table())
    *t = StyleTable{};
}

int style_AddDefaults() {
  StyleTable *t = style_Table();
  if (!t)
    return -1;
  // A table that already has styles is left alone, so calling this again adds nothing.
  if (!t->styles.empty())
    return 0;
  // Missing font files are tolerated: the fonts are kept by name.
  font_AddFontFile(0, "vaderod");
  font_AddFontFile(0, "symbol");
  int symbol = font_FindIndex("symbol");
  if (symbol >= 0)
    font_SetCurrent(symbol);
  int32_t error = 0;
  // On the empty table this becomes style 0, the one style_Get falls back to and style_Delete
  // refuses to remove.
  style_Add("vaderod", "vaderod", 0, 0.1, 1.0, 0.0, 0, 0, 0, &error);
  return error;
}

// ---- Exports. The style's "flags" is its userValue; values 1 to 3 are its kind and its
// horizontal and vertical justification.

extern "C" {

CORVEX_API int DN_GetNumStyles(int32_t *count) {
  return corvex::Export([&] {
    if (count)
      *count = style_Count();
    return 0;
  });
}

CORVEX_API int DN_GetCurStyleIndex(int32_t *index) {
  return corvex::Export([&] {
    if (index)
      *index = style_GetCurrent();
    return 0;
  });
}

// An index that style_SetCurrent ignores, such as 0, still returns 0 here; read the current index
// back to see whether it took effect.
CORVEX_API int DN_SetCurStyleIndex(int32_t index) {
  return corvex::ExportNotify(0, [&] {
    style_SetCurrent(index);
    return 0;
  });
}

// A name that is not found is reported as -1 in `index`, while the function itself returns 0.
CORVEX_API int DN_FindStyleIndex(const char *name, int32_t *index) {
  return corvex::Export([&] {
    if (index)
      *index = style_Find(name);
    return 0;
  });
}

CORVEX_API int DN_NewTextStyle(double height, double widthRatio, double slant, int32_t flags,
                               int32_t value1, int32_t value2, int32_t value3, const char *name,
                               const char *font, int32_t *index) {
  return corvex::ExportNotify(0, [&] {
    int32_t error = 0;
    int added = style_Add(name, font, flags, height, widthRatio, slant, value1, value2, value3,
                          &error);
    // Written on failure as well, with -1.
    if (index)
      *index = added;
    return corvex::ReportCode(error, kModule, __LINE__);
  });
}

CORVEX_API int DN_GetStyleInfo(int32_t style, double *height, double *widthRatio, double *slant,
                               int32_t *flags, int32_t *font, int32_t *value1, int32_t *value2,
                               int32_t *value3, char *name) {
  return corvex::Export([&] {
    // Checked here because style_Get would quietly answer with style 0 for a bad index. `name`
    // needs room for 13 bytes.
    if (style < 0 || style >= style_Count())
      return -1;
    int f = 0, user = 0, kind = 0, hj = 0, vj = 0;
    style_Get(style, name, &f, &user, height, widthRatio, slant, &kind, &hj, &vj);
    // The two arrays pair up by position, so their order must stay the same.
    int32_t *outs[5] = {flags, font, value1, value2, value3};
    const int values[5] = {user, f, kind, hj, vj};
    for (int i = 0; i < 5; ++i)
      if (outs[i])
        *outs[i] = values[i];
    return 0;
  });
}

CORVEX_API int DN_SetStyleInfo(int32_t style, double height, double widthRatio, double slant,
                               int32_t flags, int32_t font, int32_t value1, int32_t value2,
                               int32_t value3, const char *name) {
  return corvex::ExportNotifyDirty(0, [&] {
    if (style < 0 || style >= style_Count())
      return corvex::kRefused;
    // Overwrites the whole style: a null name clears the stored one, and the height reaches the
    // current unit system only.
    style_Set(style, name, font, flags, height, widthRatio, slant, value1, value2, value3);
    return 0;
  });
}

CORVEX_API int DN_DeleteTextStyle(int32_t style, int32_t *result) {
  return corvex::ExportNotify(0, [&] {
    int r = style_Delete(style);
    if (result)
      *result = r;
    return r;
  });
}

} // extern "C"

// Goes through style_Get and so shares its fallbacks: an index outside the table gives the height
// of style 0, or about 0.1 when there are no styles.
double style_GetHeight(int index) {
  char name[kStyleNameLen + 1];
  int font = 0, userValue = 0, kind = 0, horizontal = 0, vertical = 0;
  double height = 0, widthRatio = 1, slant = 0;
  style_Get(index, name, &font, &userValue, &height, &widthRatio, &slant, &kind, &horizontal,
            &vertical);
  return height;
}
