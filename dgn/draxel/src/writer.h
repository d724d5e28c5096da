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
// Completes whatever is open on the slot (innermost first); 0 or -1.
int16_t CompleteOpen(int16_t handle, Slot &slot);

// Element writers of lines, line strings, shapes and curves: 0, -20 for a record they
// cannot write (nothing written) or -1 when an append fails.
int16_t WriteLine(int16_t handle, Slot &slot, const DgnEntity &entity);
int16_t WriteLineString(int16_t handle, Slot &slot, const DgnEntity &entity);
int16_t WriteShape(int16_t handle, Slot &slot, const DgnEntity &entity);
int16_t WriteCurve(int16_t handle, Slot &slot, const DgnEntity &entity);
// The curve of n vertices given as shifted UORs, split into elements as needed; 0 or -1.
int16_t WriteCurvePoints(Slot &slot, const DgnEntity &entity, const double *shifted, int n);

}  // namespace draxel
