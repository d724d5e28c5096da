// Text records: creation, string, anchors, leader, justification and the text box.
#include "core/records/dntype_text.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <string>

#include "core/file/dn_db.h"
#include "core/file/mainblock.h"
#include "core/runtime/path.h"
#include "core/records/points.h"
#include "core/records/rec.h"
#include "core/records/views.h"
#include "core/runtime/undo.h"
#include "core/records/fonts.h"
#include "core/runtime/modules.h"
#include "fenlow.h"

using namespace corvex;
namespace tw = corvex::textword;

namespace {

constexpr double kDegToRad = 0.017453292519943295;
constexpr int kMaxTextLength = 0xFFFF; // the header count is 16 bits

// Gives null for a missing record or another type. Callers fetch the body again after rec_Modify,
// which may move it.
TextBody *TextOf(int32_t record) {
  RecordBody *b = rec_GetBody(record);
  return b && b->Type() == TEXT ? static_cast<TextBody *>(b) : nullptr;
}

// Fraction of the width (horizontal) or height (vertical) vector before the insertion point.
double JustFraction(int j) { return j == 1 ? 0.5 : j == 2 ? 1.0 : 0.0; }

// The vectors are stored as floats and are widened here for the corner routine.
void BodyCorners(const TextBody &t, double xs[4], double ys[4]) {
  const double hv[2] = {t.heightVec[0], t.heightVec[1]};
  const double wv[2] = {t.widthVec[0], t.widthVec[1]};
  dntype_TextBoxCorners(t.x, t.y, tw::Kind(t.word), t.height, hv, wv, tw::HJust(t.word),
                        tw::VJust(t.word), xs, ys);
}

double NormalisedDegrees(double a) {
  GEO_ThreesixtyAngle(&a);
  return a;
}

} // namespace

// ---- Text codes

void dntype_DecodeTextEscapes(char *string) {
  // Decodes in place, which works because an escape of three or four characters becomes one and
  // out never overtakes in. Strings that begin with $File: are left untouched.
  if (!string || std::strncmp(string, "$File:", 6) == 0)
    return;
  char *out = string;
  const char *in = string;
  while (*in) {
    if (in[0] == '\\' && std::isdigit(static_cast<unsigned char>(in[1])) &&
        std::isdigit(static_cast<unsigned char>(in[2])) &&
        std::isdigit(static_cast<unsigned char>(in[3]))) {
      // The three digits are decimal: \065 gives character 65, an A. A code above 255, such as
      // \999, stays in the text as written.
      int code = (in[1] - '0') * 100 + (in[2] - '0') * 10 + (in[3] - '0');
      if (code <= 255) {
        *out++ = static_cast<char>(code);
        in += 4;
        continue;
      }
      *out++ = *in++; // the backslash stays; scanning goes on after it
      continue;
    }
    if (in[0] == '\\' && in[1] == 'n') {
      *out++ = '\n';
      in += 2;
      continue;
    }
    if (in[0] == '%' && in[1] == '%' && in[2] == 'd') {
      *out++ = static_cast<char>(127);
      in += 3;
      continue;
    }
    *out++ = *in++;
  }
  *out = '\0';
}

// Rewrites the string in its own buffer. size is the room including the terminator; text that no
// longer fits is cut off. Newlines stay as they are, and other bytes outside 0x20..0x7e become a
// backslash and three digits.
void dntype_EncodeTextEscapes(char *string, int size) {
  if (!string || size <= 0)
    return;
  std::string work;
  try {
    // Room is reserved up front, so the appends below, which stay under size, do not have to
    // allocate.
    work.reserve(static_cast<std::size_t>(std::max(size, 256)));
  } catch (...) {
    return; // nothing changes when the work buffer cannot be had
  }
  const std::size_t limit = static_cast<std::size_t>(size - 1);
  for (const char *p = string; *p; ++p) {
    auto c = static_cast<unsigned char>(*p);
    char piece[5];
    std::size_t n = 1;
    if (c == '\n' || (c >= 0x20 && c <= 0x7e))
      piece[0] = static_cast<char>(c);
    else
      n = static_cast<std::size_t>(std::snprintf(piece, sizeof piece, "\\%03d", c));
    // An escape goes in whole or not at all: with three characters of room left, \127 is dropped
    // and the encoding stops.
    if (work.size() + n > limit)
      break;
    work.append(piece, n);
  }
  std::memcpy(string, work.c_str(), work.size() + 1);
}

// ---- Geometry

void dntype_TextBoxCorners(double x, double y, int kind, double height, const double heightVec[2],
                           const double widthVec[2], int horizontal, int vertical, double xs[4],
                           double ys[4]) {
  // Kind 1 has a square box centred on the insertion point, with sides of twice the height. The
  // vectors and the justification play no part.
  if (kind == 1) {
    xs[0] = x - height, ys[0] = y - height;
    xs[1] = x - height, ys[1] = y + height;
    xs[2] = x + height, ys[2] = y + height;
    xs[3] = x + height, ys[3] = y - height;
    return;
  }
  double fh = JustFraction(horizontal), fv = JustFraction(vertical);
  // Steps back from the insertion point to corner 0. With width (10, 0), height (0, 2) and
  // centre/middle at (50, 20) the corner is (45, 19). The others follow by adding the height, both
  // vectors, then the width.
  double ox = x - fh * widthVec[0] - fv * heightVec[0];
  double oy = y - fh * widthVec[1] - fv * heightVec[1];
  xs[0] = ox, ys[0] = oy;
  xs[1] = ox + heightVec[0], ys[1] = oy + heightVec[1];
  xs[2] = ox + heightVec[0] + widthVec[0], ys[2] = oy + heightVec[1] + widthVec[1];
  xs[3] = ox + widthVec[0], ys[3] = oy + widthVec[1];
}

void dntype_TextBoxAtAngle(double x, double y, int kind, double height, double width,
                           double angle, int horizontal, int vertical, double xs[4], double ys[4]) {
  double hv[2], wv[2];
  if (kind == 1) {
    // The corner routine ignores the vectors for kind 1; they are filled so that they hold defined
    // values.
    hv[0] = hv[1] = wv[0] = wv[1] = 2 * height;
  } else {
    double a = angle * kDegToRad;
    // The height vector is the text direction turned 90 degrees to the left: at angle 90, width 10
    // and height 2 give (0, 10) and (-2, 0).
    hv[0] = -height * std::sin(a), hv[1] = height * std::cos(a);
    wv[0] = width * std::cos(a), wv[1] = width * std::sin(a);
  }
  dntype_TextBoxCorners(x, y, kind, height, hv, wv, horizontal, vertical, xs, ys);
}

void dntype_TextBoxCorners(int32_t record, double xs[4], double ys[4]) {
  if (TextBody *t = TextOf(record)) {
    BodyCorners(*t, xs, ys);
    return;
  }
  for (int i = 0; i < 4; ++i)
    xs[i] = ys[i] = 0;
}

// Measures the string and stores the box as two vectors. The corner and justification code reads
// these stored vectors, so this must run after a change to the string, font, kind, height, ratio
// or angle.
void dntype_UpdateTextExtents(TextBody *text) {
  if (!text)
    return;
  const int font = tw::Font(text->word);
  const int kind = tw::Kind(text->word);
  modules_SelectFont(font);
  const char *s = text->h.count ? text->Chars() : "";
  char two[3] = {};
  // Only the first two characters count for kind 1. The zeroed third byte ends the copy, since
  // strncpy adds no terminator when it fills its count.
  if (kind == 1) {
    std::strncpy(two, s, 2);
    s = two;
  }
  int lines = 0;
  double c = font_StrWidth(s, font, 0, text->height, &lines);
  double w = c * text->widthRatio;
  if (kind == 1) {
    text->heightVec[0] = text->heightVec[1] = static_cast<float>(2 * text->height);
    text->widthVec[0] = text->widthVec[1] = static_cast<float>(w);
    return;
  }
  double a = text->angle * kDegToRad;
  double n = lines;
  // n lines have n - 1 gaps between them: height 2, three lines and spacing 0.5 give 2 * (3 + 1) =
  // 8.
  double big = text->height * (n + (n - 1) * text_GetLineSpacing());
  text->heightVec[0] = static_cast<float>(-big * std::sin(a));
  text->heightVec[1] = static_cast<float>(big * std::cos(a));
  text->widthVec[0] = static_cast<float>(w * std::cos(a));
  text->widthVec[1] = static_cast<float>(w * std::sin(a));
}

// Moves the insertion point to the spot on the present box that the new justification names, so
// the box of ordinary text stays where it is. The stored extents must be up to date.
void dntype_SetTextJustifyInPlace(TextBody *text, int horizontal, int vertical) {
  if (!text)
    return;
  double xs[4], ys[4];
  // The corners must be taken before the word changes, since they depend on the old justification.
  BodyCorners(*text, xs, ys);
  auto mid = [&](int a, int b, double *x, double *y) {
    *x = (xs[a] + xs[b]) / 2;
    *y = (ys[a] + ys[b]) / 2;
  };
  double x = xs[0], y = ys[0];
  switch (horizontal) {
  case 1:
    // Corners 1 and 3 are diagonal, so their midpoint is the centre of the box.
    if (vertical == 1)
      mid(1, 3, &x, &y);
    else if (vertical == 2)
      mid(1, 2, &x, &y);
    else
      mid(0, 3, &x, &y);
    break;
  case 2:
    if (vertical == 1)
      mid(2, 3, &x, &y);
    else if (vertical == 2)
      x = xs[2], y = ys[2];
    else
      x = xs[3], y = ys[3];
    break;
  default:
    if (vertical == 1)
      mid(0, 1, &x, &y);
    else if (vertical == 2)
      x = xs[1], y = ys[1];
    break;
  }
  text->x = x;
  text->y = y;
  text->word = tw::WithVJust(tw::WithHJust(text->word, horizontal), vertical);
}

double dntype_ViewTextHeight(double height, int view) {
  int flags[4];
  double exaggeration = 1, scale = 1;
  view_GetProps(view, flags, &exaggeration, &scale);
  // The height is returned unscaled when the view's third flag is set or its scale is not
  // positive.
  if (flags[2] || scale <= 0)
    return height;
  return height * scale;
}

// Values other than 1 and 2 give the letters for left and bottom. The reverse functions treat
// unknown letters, lower case included, as 0.
char dntype_HJustToLetter(int value) { return value == 1 ? 'C' : value == 2 ? 'R' : 'L'; }
char dntype_VJustToLetter(int value) { return value == 1 ? 'M' : value == 2 ? 'T' : 'B'; }
int dntype_LetterToHJust(char letter) { return letter == 'C' ? 1 : letter == 'R' ? 2 : 0; }
int dntype_LetterToVJust(char letter) { return letter == 'M' ? 1 : letter == 'T' ? 2 : 0; }

int dntype_MirrorTextJustify(int32_t record) {
  TextBody *t = TextOf(record);
  if (!t)
    return 0;
  int h = tw::HJust(t->word);
  if (h != 0 && h != 2)
    return 0;
  undo_SaveBefore(record);
  t = TextOf(record);
  // 2 - h swaps left and right. Centred text was turned away above, before the undo save. The
  // extents stay valid because they do not depend on the justification.
  t->word = tw::WithHJust(t->word, 2 - h);
  dn_db_MarkDirty();
  return 1;
}

// ---- Creating and reading

int32_t dntype_NewTextRec(int layer, int font, int horizontal, int vertical, int kind, double x,
                          double y, double z, double height, double angle, double widthRatio,
                          double slant, char *string, int32_t *error) {
  // Creates the record and returns its number. The caller's string is decoded in place. An empty
  // string or a height below 0.0001 gives 0 without setting an error, which dntype_TxtIn relies on
  // for blank lines.
  if (!string)
    return 0;
  dntype_DecodeTextEscapes(string);
  // Measured after decoding, so an escape counts as one character.
  std::size_t len = std::strlen(string);
  if (len == 0 || height < 0.0001)
    return 0;
  if (len > static_cast<std::size_t>(kMaxTextLength))
    len = kMaxTextLength;
  int32_t r = rec_Add(TEXT, 8, static_cast<int>(len), error);
  if (!r)
    return 0;
  rec_InitFlags(r, TEXT, 1);
  rec_SetLayer(r, layer);
  auto *t = TextOf(r);
  uint32_t w = 0;
  w = tw::WithFont(w, font);
  w = tw::WithSlant(w, slant);
  w = tw::WithKind(w, kind);
  w = tw::WithHJust(w, horizontal);
  w = tw::WithVJust(w, vertical);
  t->word = w;
  t->h.link = static_cast<uint32_t>(active_Get());
  t->x = x;
  t->y = y;
  t->z = z;
  t->height = static_cast<float>(height);
  t->angle = static_cast<float>(angle);
  t->widthRatio = static_cast<float>(widthRatio);
  int view = (rec_GetFlags(r) & flag::kViewMask) >> flag::kViewShift;
  // A missing z is filled from the active value, but only for view 3 and a record with a nonzero
  // link number.
  if ((t->h.link & kLinkNumberMask) != 0 && view == 3 && z == kNullCoord)
    t->z = active_GetValue();
  std::memcpy(t->Chars(), string, len);
  // The terminator follows the counted characters. The measuring below passes the string on
  // without a length and depends on it.
  t->Chars()[len] = '\0';
  dntype_UpdateTextExtents(t);
  return r;
}

// Returns the number of characters copied, cut to size - 1. When it returns 0 the buffer is
// untouched, so a caller that wants an empty string must clear it first.
int dntype_GetTextString(const TextBody *text, int size, char *buffer) {
  if (!text || !buffer || size <= 1)
    return 0;
  const char *s = const_cast<TextBody *>(text)->Chars();
  std::size_t n = std::min(strnlen(s, text->h.count), static_cast<std::size_t>(size - 1));
  if (n == 0)
    return 0;
  std::memcpy(buffer, s, n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

// Returns 0 on success and 1 on failure. An empty string also returns 0 and leaves the old text in
// place.
int dntype_SetTextString(int32_t record, char *string, int32_t *error) {
  if (!string || !TextOf(record))
    return 1;
  dntype_DecodeTextEscapes(string);
  std::size_t len = std::min(std::strlen(string), static_cast<std::size_t>(kMaxTextLength));
  if (len == 0)
    return 0;
  if (!rec_Modify(record, 8, static_cast<int>(len), error))
    return 1;
  // The body is fetched after the resize, as the earlier pointer may no longer hold.
  TextBody *t = TextOf(record);
  std::memcpy(t->Chars(), string, len);
  t->Chars()[len] = '\0';
  dntype_UpdateTextExtents(t);
  return 0;
}

int dntype_GetTextLine(int n, const char *string, char *buffer) {
  if (!buffer)
    return 0;
  buffer[0] = '\0';
  if (!string || n < 1)
    return 0;
  const char *p = string;
  for (int line = 1; line < n; ++line) {
    p = std::strchr(p, '\n');
    if (!p)
      return 0;
    ++p;
  }
  std::size_t len = std::strcspn(p, "\n");
  // The buffer must hold 255 bytes: up to 254 characters and the terminator.
  len = std::min<std::size_t>(len, 254);
  std::memcpy(buffer, p, len);
  buffer[len] = '\0';
  return static_cast<int>(len);
}

int dntype_GetTextRecEx(int32_t record, int size, double *x, double *y, double *z, int *font,
                        double *height, double *angle, double *widthRatio, double *slant,
                        int *kind, int *length, char *string, double box[8]) {
  TextBody *t = TextOf(record);
  if (!t)
    return 0;
  *x = t->x, *y = t->y, *z = t->z;
  int f = tw::Font(t->word);
  *font = f < font_GetCount() ? f : 0;
  *height = t->height;
  *angle = t->angle;
  *widthRatio = t->widthRatio;
  *slant = tw::Slant(t->word);
  *kind = tw::Kind(t->word);
  *length = t->h.count;
  if (string && size > 0) {
    // Cleared first because dntype_GetTextString writes nothing for an empty text. length still
    // reports the full stored count when the copy is cut.
    string[0] = '\0';
    dntype_GetTextString(t, size, string);
  }
  // The box holds the four x values first, then the four y values.
  if (box)
    BodyCorners(*t, box, box + 4);
  return 1;
}

int dntype_GetTextRec(int32_t record, double *x, double *y, double *z, int *font,
                      double *height, double *angle, double *widthRatio, double *slant,
                      int *kind, int *length, char *string, double box[8]) {
  // The string buffer, when given, must hold 256 bytes.
  return dntype_GetTextRecEx(record, 256, x, y, z, font, height, angle, widthRatio, slant, kind,
                             length, string, box);
}

int dntype_GetTextJustify(int32_t record, int *horizontal, int *vertical) {
  TextBody *t = TextOf(record);
  *horizontal = t ? tw::HJust(t->word) : 0;
  *vertical = t ? tw::VJust(t->word) : 0;
  return t ? 1 : 0;
}

int dntype_GetRecZ(int32_t record, double *z) {
  RecordBody *b = rec_GetBody(record);
  *z = 0;
  if (b && b->Type() == TEXT)
    *z = static_cast<TextBody *>(b)->z;
  else if (b && b->Type() == POINT)
    *z = static_cast<PointBody *>(b)->z;
  else
    return 0;
  return 1;
}

// ---- Anchors and leader

int dntype_SetTextPts(int32_t record, int32_t anchor1, int32_t anchor2, int32_t anchor3,
                      int32_t *error) {
  TextBody *t = TextOf(record);
  if (!t)
    return 1;
  undo_SaveBefore(record);
  // The anchors are optional parts of the record and are added on first use, after which the body
  // must be fetched again.
  if (!t->Anchors()) {
    if (!rec_Modify(record, anchor3 ? 49 : 17, 0, error))
      return 1;
    t = TextOf(record);
  }
  int32_t *a = t->Anchors();
  a[0] = anchor1;
  a[1] = anchor2;
  // An existing third slot is overwritten even by 0, which clears it. A missing slot is added only
  // for a nonzero anchor.
  if (t->h.presence & field::kTxThirdBit) {
    a[2] = anchor3;
  } else if (anchor3) {
    if (!rec_Modify(record, 33, 0, error))
      return 1;
    TextOf(record)->Anchors()[2] = anchor3;
  }
  dn_db_MarkDirty();
  return 0;
}

int dntype_GetTextPts(int32_t record, int32_t *anchor1, int32_t *anchor2, int32_t *anchor3) {
  *anchor1 = *anchor2 = *anchor3 = 0;
  // A negative record number asks for the anchors as stored, without checking that their points
  // exist.
  bool raw = record < 0;
  TextBody *t = TextOf(raw ? -record : record);
  if (!t || !t->Anchors())
    return 0;
  const int32_t *a = t->Anchors();
  // The third anchor may be negative. Its point is looked up by magnitude, and the sign is handed
  // back. The result is 1 only when the first two anchors are both there.
  int32_t third = (t->h.presence & field::kTxThirdBit) ? a[2] : 0;
  auto exists = [&](int32_t p) { return raw || (p != 0 && dntype_PtExists(p)); };
  *anchor1 = exists(a[0]) ? a[0] : 0;
  *anchor2 = exists(a[1]) ? a[1] : 0;
  *anchor3 = exists(third < 0 ? -third : third) ? third : 0;
  return *anchor1 && *anchor2 ? 1 : 0;
}

int dntype_SetTextLeader(int32_t record, int code1, int code2, int code3, int code4,
                         int32_t ref1, int32_t ref2, double value1, double value2,
                         double value3, int32_t *error) {
  TextBody *t = TextOf(record);
  if (!t)
    return 1;
  undo_SaveBefore(record);
  // The leader is added on first use; later calls overwrite it in full. The codes are stored in
  // one byte each.
  if (!t->leader) {
    if (!rec_Modify(record, 65, 0, error))
      return 1;
    t = TextOf(record);
  }
  TextLeader &l = *t->leader;
  l.codes[0] = static_cast<uint8_t>(code1);
  l.codes[1] = static_cast<uint8_t>(code2);
  l.codes[2] = static_cast<uint8_t>(code3);
  l.codes[3] = static_cast<uint8_t>(code4);
  l.ref1 = ref1;
  l.ref2 = ref2;
  l.values[0] = value1;
  l.values[1] = value2;
  l.values[2] = value3;
  dn_db_MarkDirty();
  return 0;
}

int dntype_GetTextLeader(int32_t record, int *code1, int *code2, int *code3, int *code4,
                         int32_t *ref1, int32_t *ref2, double *value1, double *value2,
                         double *value3) {
  TextBody *t = TextOf(record);
  // Supplies default values for the outputs when there is no leader; the return value tells the
  // two cases apart.
  TextLeader none;
  const TextLeader &l = t && t->leader ? *t->leader : none;
  *code1 = l.codes[0], *code2 = l.codes[1], *code3 = l.codes[2], *code4 = l.codes[3];
  *ref1 = l.ref1, *ref2 = l.ref2;
  *value1 = l.values[0], *value2 = l.values[1], *value3 = l.values[2];
  return t && t->leader ? 1 : 0;
}

// ---- Selected texts

int dntype_ModifySelectedText(int flags, double height, double widthRatio, double slant,
                              double angle, double coordinate, double scale, int font,
                              int horizontal, int vertical, int kind, int keep) {
  // Applies the flagged changes to each selected text. The order matters: a new height is set
  // before scaling, and a new angle before rotating, both with the same angle argument. X and Y
  // likewise share coordinate.
  sel_DropLocked(0);
  int32_t n = rec_HighWater();
  for (int32_t r = 1; r <= n; ++r) {
    if (!(rec_GetFlags(r) & flag::kSelect1) || !TextOf(r))
      continue;
    undo_SaveBefore(r);
    TextBody *t = TextOf(r);
    int view = (rec_GetFlags(r) & flag::kViewMask) >> flag::kViewShift;
    if (flags & TXT_HEIGHT)
      t->height = static_cast<float>(dntype_ViewTextHeight(height, view));
    if (flags & TXT_RATIO)
      t->widthRatio = static_cast<float>(widthRatio);
    if (flags & TXT_SLANT)
      t->word = tw::WithSlant(t->word, slant);
    if (flags & TXT_ANGLE)
      t->angle = static_cast<float>(angle);
    if (flags & TXT_FONT)
      t->word = tw::WithFont(t->word, font);
    if (flags & (TXT_HJUST | TXT_VJUST)) {
      // The direction that is not flagged keeps its present justification.
      int h = (flags & TXT_HJUST) ? horizontal : tw::HJust(t->word);
      int v = (flags & TXT_VJUST) ? vertical : tw::VJust(t->word);
      if (keep) {
        dntype_UpdateTextExtents(t); // the box of the text as changed so far
        dntype_SetTextJustifyInPlace(t, h, v);
      } else {
        t->word = tw::WithVJust(tw::WithHJust(t->word, h), v);
      }
    }
    if (flags & TXT_KIND)
      t->word = tw::WithKind(t->word, kind);
    if (flags & TXT_X)
      t->x = coordinate;
    if (flags & TXT_Y)
      t->y = coordinate;
    // A scale that would give height 0 is skipped.
    if ((flags & TXT_SCALE) && t->height * scale != 0)
      t->height = static_cast<float>(t->height * scale);
    if (flags & TXT_ROTATE)
      t->angle = static_cast<float>(NormalisedDegrees(t->angle + angle));
    // Turns the text by 180 degrees and swaps left with right and top with bottom, so ordinary
    // text keeps its box around the same insertion point. Kinds 1 and 4 change places, and other
    // kinds become 0.
    if (flags & TXT_FLIP) {
      int k = tw::Kind(t->word);
      t->word = tw::WithKind(t->word, k == 1 ? 4 : k == 4 ? 1 : 0);
      int h = tw::HJust(t->word), v = tw::VJust(t->word);
      t->word = tw::WithHJust(t->word, h == 0 ? 2 : h == 2 ? 0 : h);
      t->word = tw::WithVJust(t->word, v == 0 ? 2 : v == 2 ? 0 : v);
      t->angle = static_cast<float>(NormalisedDegrees(t->angle + 180.0));
    }
    // Done once after the changes, so the stored box matches the final height, angle and kind.
    dntype_UpdateTextExtents(t);
    dn_db_MarkDirty();
  }
  return 0;
}

// ---- Text files

int dntype_TxtIn(double x, double y, double angle, int view, int layer, int style,
                 const char *path, int32_t *count) {
  if (count)
    *count = 0;
  int flags[4];
  double e = 1, viewScale = 1;
  view_GetProps(view, flags, &e, &viewScale);
  double direction = angle;
  // angle is in radians here. With exaggeration e the line direction is the one seen in the
  // stretched view; without it e becomes 1, so the division further down has no effect.
  if (flags[1] && e != 0)
    direction = std::atan2(e * std::sin(angle), std::cos(angle));
  else
    e = 1;

  char name[13];
  int font = 0, userValue = 0, kind = 0, horizontal = 0, vertical = 0;
  double height = 0, ratio = 1, slant = 0;
  style_Get(style, name, &font, &userValue, &height, &ratio, &slant, &kind, &horizontal,
            &vertical);
  height = dntype_ViewTextHeight(height, view);
  // Distance from line to line: height 2 and spacing 0.5 give 3.
  const double step = (1 + text_GetLineSpacing()) * height;

  FilePtr file(path ? std::fopen(path, "r") : nullptr);
  if (!file)
    return -1;
  const double degrees = angle / kDegToRad;
  char line[256];
  int32_t lines = 0;
  // A file line longer than 255 characters arrives in pieces, and each piece becomes a text of its
  // own.
  while (std::fgets(line, sizeof line, file.get())) {
    // The line end is not part of the text.
    line[std::strcspn(line, "\r\n")] = '\0';
    // Blank lines are counted and move the position on, though they create no record.
    ++lines;
    int32_t error = 0;
    int32_t r = dntype_NewTextRec(layer, font, horizontal, vertical, kind, x, y, kNullCoord,
                                  height, degrees, ratio, slant, line, &error);
    if (error)
      break;
    if (r) {
      RecordFlagWord f = rec_GetFlags(r);
      // Replaces the view bits of the new record with the requested view.
      f = static_cast<RecordFlagWord>((f & ~flag::kViewMask) | ((view & 7) << flag::kViewShift));
      rec_SetFlags(r, f);
    }
    // Moves at right angles to the line: at angle 0, x stays and y drops by one step.
    x += std::sin(direction) * step;
    y -= std::cos(direction) * step / e;
  }
  if (count)
    *count = lines;
  return 0;
}

double text_GetLineSpacing() {
  ProjectMainBlock *main = dn_db_Main();
  if (!main)
    return 0.0;
  // The spacing is kept per unit system; an index out of range uses the first entry.
  int u = settings_CurrentIndex();
  return main->groups.draft.lineSpacing[u >= 0 && u < corvex::kUnitSystems ? u : 0];
}
