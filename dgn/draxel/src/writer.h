// The element writers' frame: the shared writing state, the element buffer and the
// routines every writer uses to turn a record into element words and append them.
#pragma once

#include <cstdint>

#include "draxel.h"
#include "slots.h"

namespace draxel {

inline constexpr int kWriteBufferWords = 128;
inline constexpr int kLinkageWords = 8;
inline constexpr int kComplexHeaderWords = 28;
inline constexpr double kUorShift = 2147483648.0;
inline constexpr double kEmptyRange = 4294967296.0;

// A range in shifted UORs: x, y, z minima then x, y, z maxima (2D ranges leave z alone).
struct Range {
  double low[3];
  double high[3];
};

// Writing state of the library, one for all five handles.
struct SharedWriteState {
  uint16_t element[kWriteBufferWords];  // header words of the last element written
  bool linkagePresent;
  int16_t linkageCount;
  uint16_t linkage[kLinkageWords];
  uint16_t complexBit;  // 0x80 while a complex element or cell is open
  int32_t complexHeaderWord;
  int16_t componentCount;
  Range componentRange;
  Range cellRange;
  uint16_t levelMask[4];
  // The cell range and level mask when the open complex element started, for a complex
  // element refused inside a cell.
  Range cellRangeBefore;
  uint16_t levelMaskBefore[4];
  // Handle whose complex element or cell is open, 0 none. Elements written to other
  // handles meanwhile are plain elements and leave the open one's state alone.
  int16_t owner;
  bool failed;  // an append of the current call failed
};

extern SharedWriteState g_write;

void ResetSharedWriteState();

// Header symbology of a record: the level, (class, 0, style, weight, colour), the group pair.
struct Symbology {
  int16_t level;
  int16_t values[5];
  int16_t group[2];
};
void EntitySymbology(const DgnEntity &entity, Symbology &s);
// Words 17 (symbology) and 16 (properties) from the symbology array and extra properties.
void Consym(const int16_t (&values)[5], uint16_t extra, uint16_t &symbology, uint16_t &properties);

// Low 32 bits of the whole part of a value (0 for NaN), without an out-of-range cast.
int32_t Wrap32(double value);

// True when the UORs of every coordinate of the points fall in the design plane.
bool InPlane(const Slot &slot, const double (*points)[3], int count);
// Points (3 doubles each) to 32-bit UORs, 2 (2D) or 3 (3D) per point; the 3D forms
// raise a z of -2^31 to -2^31 + 1.
void ToUorInt(const Slot &slot, const double (*points)[3], int count, int32_t *uors);
void ToUorReal(const Slot &slot, const double (*points)[3], int count, double *uors);
// UORs to shifted UORs.
void Tcoord(int values, const int32_t *uors, double *shifted);
// Shifted UORs rounded (halves away from zero, stored back) to 32-bit element values.
void Vert(int values, double *shifted, int32_t *out);

void RangeReset(Range &range);
void RangeAdd(Range &range, int dimension, int values, const double *shifted);
// Range words 2 to 13 of the element buffer, the component and cell ranges, the
// component count, the complex bit and the level mask.
void RangeFinish(const Range &range, int dimension);
void ComponentRangeWords(int dimension);
void CellRangeWords(int dimension);
void RangeWords(const Range &range, int dimension, uint16_t *words);

// Appends n words at the end of design of the current handle and a fresh end-of-design
// word after them; a failure is remembered in g_write.failed and the end stays put.
void Puttfil(int n, const uint16_t *words);

// Starting and completing a complex chain or shape; status 0 or -1.
void ComplexStart(Slot &slot, int16_t &status);
void ComplexEnd(Slot &slot, int16_t type, int16_t &status);
// Completing a cell or a shared cell definition; status 0 or -1.
void T2end(Slot &slot, int16_t &status);
void T34end(Slot &slot, int16_t &status);
// Opens a cell (type 2 or 34) whose header starts at the word position: the slot's
// writing state, the complex bit, an empty cell range and level mask.
void OpenCell(int16_t handle, Slot &slot, int16_t type, int32_t headerWord);
// Completes whatever is open on the slot (innermost first); 0 or -1.
int16_t CompleteOpen(int16_t handle, Slot &slot);

// The words of one element as they are appended.
struct Words {
  uint16_t w[kElementWords];
  int n = 0;
  void Add(uint16_t v) { w[n++] = v; }
  void Header(int count) {
    for (int i = 0; i < count; ++i)
      Add(g_write.element[i]);
  }
  // Shifted UORs rounded back to element values, high half first.
  void Values(int count, double *shifted) {
    int32_t out[6];
    for (int i = 0; i < count; i += 6) {
      const int take = count - i < 6 ? count - i : 6;
      Vert(take, shifted + i, out);
      for (int k = 0; k < take; ++k)
        Add32(out[k]);
    }
  }
  // A 32-bit value, high half first.
  void Add32(int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    Add(static_cast<uint16_t>(u >> 16));
    Add(static_cast<uint16_t>(u & 0xFFFF));
  }
  // A VAX D_floating value, 4 words.
  void AddVax(double v);
  // Bytes packed two a word, first byte low; an odd last byte gets a zero beside it.
  void AddBytes(int count, const uint8_t *bytes);
  void Linkage() {
    if (g_write.linkagePresent && !(g_write.element[0] & 0x80u))
      for (int i = 0; i < g_write.linkageCount; ++i)
        Add(g_write.linkage[i]);
  }
};

// 3 in 3D files, else 2.
int Dim(const Slot &slot);
// What every writer checks first: a level of 0 to 63 and points in the design plane.
bool Acceptable(const Slot &slot, const DgnEntity &e, const double (*points)[3], int count);

// Words 0, 1 and 14 to 17 of the element buffer from the symbology (properties with
// `extra`); the rest of the buffer cleared.
void StartHeader(const Symbology &s, int type, int w1, int w15, uint16_t extra = 0x0200);
// The element range (of the values, or as given) finished into the header, and room
// for the linkage once word 0 knows the complex bit.
void FinishHeader(int dim, int values, const double *shifted);
void FinishHeader(int dim, const Range &range);
// 0, or -1 when an append of this call failed.
int16_t Appended();

// Element writers of lines, line strings, shapes and curves: 0, -20 for a record they
// cannot write (nothing written) or -1 when an append fails.
int16_t WriteLine(int16_t handle, Slot &slot, const DgnEntity &entity);
int16_t WriteLineString(int16_t handle, Slot &slot, const DgnEntity &entity);
int16_t WriteShape(int16_t handle, Slot &slot, const DgnEntity &entity);
int16_t WriteCurve(int16_t handle, Slot &slot, const DgnEntity &entity);
// The curve of n vertices given as shifted UORs, split into elements as needed; 0 or -1.
int16_t WriteCurvePoints(Slot &slot, const DgnEntity &entity, const double *shifted, int n);

// Writers of ellipses, arcs and texts; the front ends store the matrix built from the
// rotation into the record when its matrixFlag is 0. 0, -20 or -1 as above.
int16_t WriteEllipse(Slot &slot, DgnEntity &entity);
int16_t WriteArc(Slot &slot, DgnEntity &entity);
int16_t WriteText(Slot &slot, DgnEntity &entity);

// Writers of cell headers and shared cell definitions, which open a cell on the slot,
// and of shared cell instances. 0, -20 (nothing written) or -1.
int16_t WriteCell(int16_t handle, Slot &slot, DgnEntity &entity);
int16_t WriteSharedCell(int16_t handle, Slot &slot, const DgnEntity &entity);
int16_t WriteInstance(Slot &slot, DgnEntity &entity);

}  // namespace draxel
