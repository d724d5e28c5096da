// Writers of cell headers, shared cell definitions and shared cell instances. A cell
// header or definition opens a cell whose components follow until the end marker.
#include <cstring>

#include "draxel.h"
#include "encodings.h"
#include "geometry.h"
#include "writer.h"

namespace draxel {
namespace {

constexpr double kTransformScale = 214748.3647; // cell header matrix entries to words
constexpr int kNameChars = 6;
constexpr int kSharedCellWords = 90;
constexpr int kNameWord = 82; // byte 164

int32_t TransformWord(double entry) { return Wrap32(entry * kTransformScale); }

// The first six characters of the name, as Radix-50 in words 19 and 20.
void Rad50Name(const char (&name)[DGN_NAME_SIZE], uint16_t *h) {
  Irad50(strlenc(name, kNameChars), name, h + 19);
}

// The first six characters of the name as bytes from byte 164, zeros to byte 179.
void PlainName(const char (&name)[DGN_NAME_SIZE], uint16_t *h) {
  uint8_t bytes[16] = {};
  std::memcpy(bytes, name, static_cast<size_t>(strlenc(name, kNameChars)));
  for (int i = 0; i < 8; ++i)
    h[kNameWord + i] = static_cast<uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
}

void PutVaxAt(uint16_t *h, int word, double v) { R8pdp(v, h + word); }

// R S: the rotation matrix of the cell's rotation times its scales.
template <typename Cell> Matrix CellMatrix(const Cell &cell) {
  return MatrixProduct(RotationMatrix(cell.rotation),
                       ScaleMatrix(cell.scale[0], cell.scale[1], cell.scale[2]));
}

void PutMixedAt(uint16_t *h, int word, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  h[word] = static_cast<uint16_t>(u >> 16);
  h[word + 1] = static_cast<uint16_t>(u & 0xFFFF);
}

// The range of one point.
Range PointRange(int dim, const double *shifted) {
  Range range;
  RangeReset(range);
  RangeAdd(range, dim, dim, shifted);
  return range;
}

// Cell header, 2D (46 words) or 3D (62 words).
void T2dfpi(const Symbology &s, const Slot &slot, const Matrix &m,
            const char (&name)[DGN_NAME_SIZE], const int32_t *uors) {
  const int dim = Dim(slot);
  const bool three = dim == 3;
  StartHeader(s, 2, three ? 60 : 44, three ? 46 : 30, three ? 0 : 0x0200);
  uint16_t *h = g_write.element;
  h[0] = 0xFFFF; // ends the design until the close
  double origin[3];
  Tcoord(dim, uors, origin);
  FinishHeader(dim, PointRange(dim, origin));
  h[18] = three ? 43 : 27;
  Rad50Name(name, h);
  h[21] = 1;
  // The entries row by row, R11, R12, (R13,) R21, R22, ..., as the reader takes them.
  const int first = three ? 38 : 34;
  int at = first;
  for (int row = 0; row < dim; ++row)
    for (int column = 0; column < dim; ++column, at += 2)
      PutMixedAt(h, at, TransformWord(m[3 * row + column]));
  int32_t out[3];
  Vert(dim, origin, out);
  for (int axis = 0; axis < dim; ++axis, at += 2)
    PutMixedAt(h, at, out[axis]);
  Puttfil(at, h);
}

} // namespace

int16_t WriteCell(int16_t handle, Slot &slot, DgnEntity &e) {
  auto &cell = e.body.cell;
  const double origin[1][3] = {{cell.origin[0], cell.origin[1], cell.origin[2]}};
  if (!InPlane(slot, origin, 1))
    return -20;
  Symbology s;
  EntitySymbology(e, s);
  // R S, whose rows are the words written: read back, it gives the same rotation and
  // scales (the same words as S R^T taken column by column).
  if (cell.matrixFlag == 0)
    ToRecord(CellMatrix(cell), cell.matrix);
  int32_t uors[3];
  ToUorInt(slot, origin, 1, uors);
  const int32_t header = slot.endOfDesign / 2;
  T2dfpi(s, slot, FromRecord(cell.matrix), cell.name, uors);
  if (g_write.failed)
    return -1;
  OpenCell(handle, slot, 2, header);
  return 0;
}

int16_t WriteSharedCell(int16_t handle, Slot &slot, const DgnEntity &e) {
  Symbology s;
  EntitySymbology(e, s);
  const int32_t header = slot.endOfDesign / 2;
  uint16_t *h = g_write.element;
  std::memset(h, 0, sizeof g_write.element);
  h[0] = 0xFFFF; // ends the design until the close
  h[1] = 88;
  h[14] = static_cast<uint16_t>(s.group[1]);
  h[15] = 74;
  h[16] = 0x4200;
  h[18] = 71;
  h[21] = 1;
  // The identity: nine values in 3D, the four of the plane in 2D.
  if (Dim(slot) == 3) {
    for (int i = 0; i < 9; ++i)
      PutVaxAt(h, 38 + 4 * i, i % 4 == 0 ? 1.0 : 0.0);
  } else {
    PutVaxAt(h, 38, 1.0);
    PutVaxAt(h, 50, 1.0);
  }
  PlainName(e.body.sharedCell.name, h);
  Puttfil(kSharedCellWords, h);
  if (g_write.failed)
    return -1;
  OpenCell(handle, slot, 34, header);
  return 0;
}

int16_t WriteInstance(Slot &slot, DgnEntity &e) {
  auto &cell = e.body.cell;
  const double point[1][3] = {{cell.origin[0], cell.origin[1], cell.origin[2]}};
  if (!InPlane(slot, point, 1))
    return -20;
  Symbology s;
  EntitySymbology(e, s);
  if (cell.matrixFlag == 0)
    ToRecord(CellMatrix(cell), cell.matrix);
  const int dim = Dim(slot);
  int32_t uors[3] = {0, 0, 0};
  ToUorInt(slot, point, 1, uors);
  double origin[3];
  Tcoord(3, uors, origin); // a 2D file's z is 0 shifted, written as -2^31
  if (dim == 2)
    origin[2] = 0.0;

  uint16_t *h = g_write.element;
  std::memset(h, 0, sizeof g_write.element);
  h[0] = 0x233F; // all level bits
  h[1] = 88;
  h[14] = static_cast<uint16_t>(s.group[1]);
  h[15] = 74;
  h[16] = 0x0200;
  h[21] = 1;
  for (int i = 22; i < 26; ++i)
    h[i] = 0xFFFF;
  const Matrix m = FromRecord(cell.matrix);
  if (dim == 3) {
    for (int i = 0; i < 9; ++i)
      PutVaxAt(h, 38 + 4 * i, m[static_cast<size_t>(i)]);
  } else {
    const double four[4] = {m[0], m[1], m[3], m[4]};
    for (int i = 0; i < 4; ++i)
      PutVaxAt(h, 38 + 4 * i, four[i]);
  }
  // Range: the origin give or take one master unit on each axis. Inside an open cell the
  // instance is a component and adds to the cell's level mask.
  const double u = slot.uorPerMaster;
  Range range;
  RangeReset(range);
  const double low[3] = {origin[0] - u, origin[1] - u, origin[2] - u};
  const double high[3] = {origin[0] + u, origin[1] + u, origin[2] + u};
  RangeAdd(range, dim, dim, low);
  RangeAdd(range, dim, dim, high);
  RangeFinish(range, dim);
  // The origin low half first.
  int32_t out[3];
  Vert(3, origin, out);
  for (int axis = 0; axis < 3; ++axis) {
    const auto v = static_cast<uint32_t>(out[axis]);
    h[74 + 2 * axis] = static_cast<uint16_t>(v & 0xFFFF);
    h[75 + 2 * axis] = static_cast<uint16_t>(v >> 16);
  }
  PlainName(cell.name, h);
  Puttfil(kSharedCellWords, h);
  return Appended();
}

} // namespace draxel
