// Text records: creating texts, their string and text codes, anchors, leader, justification,
// the text box and its vectors, changing selected texts and reading a text file.
#pragma once

#include <cstdint>

struct TextBody;

namespace corvex::textword {
// Fields of the text word.
inline int Kind(uint32_t w) { return static_cast<int>(w & 0xffu); }
inline int SlantByte(uint32_t w) { return static_cast<int>((w >> 8) & 0xffu); }
// The slant in whole degrees: a stored byte above 128 reads as byte - 256.
inline int Slant(uint32_t w) { return SlantByte(w) > 128 ? SlantByte(w) - 256 : SlantByte(w); }
inline int Font(uint32_t w) { return static_cast<int>((w >> 16) & 0x7fu); }
inline int HJust(uint32_t w) { return static_cast<int>((w >> 23) & 7u); }
inline int VJust(uint32_t w) { return static_cast<int>((w >> 26) & 7u); }
inline uint32_t WithKind(uint32_t w, int kind) { return (w & ~0xffu) | (static_cast<uint32_t>(kind) & 0xffu); }
inline uint32_t WithSlant(uint32_t w, double slant) {
  auto s = static_cast<uint32_t>(static_cast<int32_t>(slant)) & 0xffu;
  return (w & ~0xff00u) | (s << 8);
}
inline uint32_t WithFont(uint32_t w, int font) {
  return (w & ~(0x7fu << 16)) | ((static_cast<uint32_t>(font) & 0x7fu) << 16);
}
inline uint32_t WithHJust(uint32_t w, int h) { return (w & ~(7u << 23)) | ((static_cast<uint32_t>(h) & 7u) << 23); }
inline uint32_t WithVJust(uint32_t w, int v) { return (w & ~(7u << 26)) | ((static_cast<uint32_t>(v) & 7u) << 26); }
} // namespace corvex::textword

// The text line spacing factor of the drafting settings for the current unit system (0
// without a project).
double text_GetLineSpacing();

// ---- Creating texts and their string
// Decodes the text codes of `string` in place; record index, or 0 (error set by rec_Add).
int32_t dntype_NewTextRec(int layer, int font, int horizontal, int vertical, int kind, double x,
                          double y, double z, double height, double angle, double widthRatio,
                          double slant, char *string, int32_t *error);
// Copies at most size - 1 bytes and terminates; the number copied (nothing written for 0).
int dntype_GetTextString(const TextBody *text, int size, char *buffer);
// Decodes `string` in place and stores it; 0 done or nothing to do, 1 failed (error set).
int dntype_SetTextString(int32_t record, char *string, int32_t *error);
// Line n (1-based) of at most 254 characters into `buffer` (255 bytes); empty past the end.
int dntype_GetTextLine(int n, const char *string, char *buffer);

// ---- Anchors and leader
int dntype_SetTextPts(int32_t record, int32_t anchor1, int32_t anchor2, int32_t anchor3,
                      int32_t *error);
// A negative record asks for the stored values without the existence test.
int dntype_GetTextPts(int32_t record, int32_t *anchor1, int32_t *anchor2, int32_t *anchor3);
int dntype_SetTextLeader(int32_t record, int code1, int code2, int code3, int code4,
                         int32_t ref1, int32_t ref2, double value1, double value2,
                         double value3, int32_t *error);
// 1 with the values, 0 (values 0) when the text has no leader.
int dntype_GetTextLeader(int32_t record, int *code1, int *code2, int *code3, int *code4,
                         int32_t *ref1, int32_t *ref2, double *value1, double *value2,
                         double *value3);

// ---- Reading texts
// 1 for a text (box corners x0..x3, y0..y3), else 0. `string` holds `size` bytes (256 for
// the plain form).
int dntype_GetTextRecEx(int32_t record, int size, double *x, double *y, double *z, int *font,
                        double *height, double *angle, double *widthRatio, double *slant,
                        int *kind, int *length, char *string, double box[8]);
int dntype_GetTextRec(int32_t record, double *x, double *y, double *z, int *font,
                      double *height, double *angle, double *widthRatio, double *slant,
                      int *kind, int *length, char *string, double box[8]);
int dntype_GetTextJustify(int32_t record, int *horizontal, int *vertical);
// The z of a text or a point; 0 for other records.
int dntype_GetRecZ(int32_t record, double *z);

// ---- Justification and geometry
double dntype_ViewTextHeight(double height, int view);
int dntype_MirrorTextJustify(int32_t record);
void dntype_SetTextJustifyInPlace(TextBody *text, int horizontal, int vertical);
void dntype_UpdateTextExtents(TextBody *text);
void dntype_TextBoxCorners(double x, double y, int kind, double height, const double heightVec[2],
                           const double widthVec[2], int horizontal, int vertical, double xs[4],
                           double ys[4]);
void dntype_TextBoxAtAngle(double x, double y, int kind, double height, double width,
                           double angle, int horizontal, int vertical, double xs[4], double ys[4]);
char dntype_HJustToLetter(int value);
char dntype_VJustToLetter(int value);
int dntype_LetterToHJust(char letter);
int dntype_LetterToVJust(char letter);

// ---- Selected texts and text files
// Flag bits of dntype_ModifySelectedText.
enum TextChange : int {
  TXT_HEIGHT = 0x1,
  TXT_RATIO = 0x2,
  TXT_SLANT = 0x4,
  TXT_ANGLE = 0x8,
  TXT_FONT = 0x10,
  TXT_HJUST = 0x20,
  TXT_VJUST = 0x40,
  TXT_KIND = 0x80,
  TXT_X = 0x100,
  TXT_Y = 0x200,
  TXT_SCALE = 0x400,
  TXT_ROTATE = 0x800,
  TXT_FLIP = 0x1000,
};
int dntype_ModifySelectedText(int flags, double height, double widthRatio, double slant,
                              double angle, double coordinate, double scale, int font,
                              int horizontal, int vertical, int kind, int keep);
// Angle in radians; 0, or -1 when the file cannot be opened.
int dntype_TxtIn(double x, double y, double angle, int view, int layer, int style,
                 const char *path, int32_t *count);

// ---- Text codes
void dntype_DecodeTextEscapes(char *string);
void dntype_EncodeTextEscapes(char *string, int size);

// The four corners of a text record's box.
void dntype_TextBoxCorners(int32_t record, double xs[4], double ys[4]);
