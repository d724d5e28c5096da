// Writers of lines, line strings, shapes and curves, in the 2D or 3D form of the file.
#include <cstring>

#include "draxel.h"
#include "encodings.h"
#include "writer.h"

namespace draxel {
namespace {

// Turns line, line string, shape and curve records into element words and appends them at the end
// of the design. A record is checked first, its points become integer UORs and then shifted
// doubles, and StartHeader and FinishHeader build the header in the shared g_write.element. The
// header, the values and, except for curves, the linkage are then gathered in a Words and passed
// to Puttfil. FinishHeader must run before the header is copied, because it still changes words 1
// and 16. Append failures collect in g_write.failed, which Appended turns into the result.
constexpr int kMaxLevel = 63;
constexpr int kCurveHeaderWords = 19;

// The upper bound also protects the writers' fixed arrays of DGN_MAX_VERTICES points.
bool CountAcceptable(int count, int least) { return count >= least && count <= DGN_MAX_VERTICES; }

// Line string (4) or shape (6) of n vertices.
int16_t WriteVertices(Slot &slot, const DgnEntity &e, int type) {
  const int n = e.body.vertices.count;
  const int dim = Dim(slot);
  Symbology s;
  EntitySymbology(e, s);
  int32_t uors[3 * DGN_MAX_VERTICES];
  double shifted[3 * DGN_MAX_VERTICES];
  ToUorInt(slot, e.body.vertices.points, n, uors);
  Tcoord(dim * n, uors, shifted);
  // Word 1 counts the words after the first two, word 15 those after itself up to the linkage.
  // Three 2D vertices take 12 words after a 19-word header, 31 in all, giving 29 and 15.
  StartHeader(s, type, 2 * dim * n + 17, 2 * dim * n + 3);
  // Set after StartHeader, which clears the whole buffer.
  g_write.element[18] = static_cast<uint16_t>(n);
  FinishHeader(dim, dim * n, shifted);
  // Static, so the count of the previous call must be reset before use.
  static Words words;
  words.n = 0;
  words.Header(19);
  words.Values(dim * n, shifted);
  words.Linkage();
  Puttfil(words.n, words.w);
  return Appended();
}

enum class Mode { single, first, middle, last };

// Last two vertices of the previous element of the curve being written.
double g_previous[2][3];

// One curve element of m vertices starting at vertex `start` of the record's n.
void CurveElement(const Symbology &s, int dim, const double *all, int n, int start, int m,
                  Mode mode) {
  // Four extra points are stored with the m vertices, two before and two after them.
  const int words = 2 * dim * (m + 4);
  StartHeader(s, 11, words + 17, words + 3);
  g_write.element[18] = static_cast<uint16_t>(m + 4);
  double vertices[3 * DGN_MAX_VERTICES];
  std::memcpy(vertices, all + dim * start, sizeof(double) * static_cast<size_t>(dim * m));
  FinishHeader(dim, dim * m, vertices);

  double leading[6], trailing[6];
  const double *p1 = vertices, *p2 = vertices + dim;
  const double *pm = vertices + dim * (m - 1), *before = vertices + dim * (m - 2);
  for (int axis = 0; axis < dim; ++axis) {
    if (mode == Mode::single || mode == Mode::first) {
      // A free end is extended along its first chord: x values 10 and 14 give leading points 6 and
      // 8. This needs m to be at least 2.
      const double d = p2[axis] - p1[axis];
      leading[axis] = p1[axis] - d;
      leading[dim + axis] = p1[axis] - d / 2;
    } else {
      // Inside a split curve the leading points are the last two vertices of the element before,
      // so elements must be written in order.
      leading[axis] = g_previous[0][axis];
      leading[dim + axis] = g_previous[1][axis];
    }
    if (mode == Mode::single || mode == Mode::last) {
      const double d = pm[axis] - before[axis];
      trailing[axis] = pm[axis] + d / 2;
      trailing[dim + axis] = pm[axis] + d;
    } else {
      const int next = start + m;  // the record's vertex after this element
      const double *u1 = all + dim * next;
      trailing[axis] = u1[axis];
      // With only one vertex left, the second point extends the curve past it as the
      // last element does.
      trailing[dim + axis] = next + 1 < n ? all[dim * (next + 1) + axis]
                                          : u1[axis] + (u1[axis] - pm[axis]);
    }
  }
  // Saved only after the leading points have taken the old values.
  if (mode != Mode::single)
    for (int axis = 0; axis < dim; ++axis) {
      g_previous[0][axis] = before[axis];
      g_previous[1][axis] = pm[axis];
    }

  static Words out;
  out.n = 0;
  out.Header(kCurveHeaderWords);
  out.Values(2 * dim, leading);
  out.Values(dim * m, vertices);
  out.Values(2 * dim, trailing);
  Puttfil(out.n, out.w);
}

}  // namespace

int Dim(const Slot &slot) { return slot.dimension == 3 ? 3 : 2; }

bool Acceptable(const Slot &slot, const DgnEntity &e, const double (*points)[3], int count) {
  // StartHeader ORs the level into word 0 unmasked, so a level of 128 would set the 0x80 complex
  // bit.
  return e.level >= 0 && e.level <= kMaxLevel && InPlane(slot, points, count);
}

void Words::AddVax(double v) {
  uint16_t d[4];
  R8pdp(v, d);
  for (uint16_t word : d)
    Add(word);
}

void Words::AddBytes(int count, const uint8_t *bytes) {
  // Bytes 1, 2, 3 become the words 0x0201 and 0x0003.
  for (int i = 0; i < count; i += 2)
    Add(static_cast<uint16_t>(bytes[i] | (i + 1 < count ? bytes[i + 1] : 0) << 8));
}

void StartHeader(const Symbology &s, int type, int w1, int w15, uint16_t extra) {
  uint16_t *h = g_write.element;
  std::memset(h, 0, sizeof g_write.element);
  // Type in the high byte, level in the low: type 3 on level 2 gives 0x0302.
  h[0] = static_cast<uint16_t>(static_cast<uint16_t>(s.level) | type << 8);
  h[1] = static_cast<uint16_t>(w1);
  h[14] = static_cast<uint16_t>(s.group[1]);
  h[15] = static_cast<uint16_t>(w15);
  Consym(s.values, extra, h[17], h[16]);
}

void FinishHeader(int dim, int values, const double *shifted) {
  Range range;
  RangeReset(range);
  RangeAdd(range, dim, values, shifted);
  FinishHeader(dim, range);
}

void FinishHeader(int dim, const Range &range) {
  RangeFinish(range, dim);
  uint16_t *h = g_write.element;
  // Tested after RangeFinish, which settles the complex bit. Words::Linkage makes the same test,
  // so the count in word 1 matches the words appended.
  if (g_write.linkagePresent && !(h[0] & 0x80u)) {
    h[1] = static_cast<uint16_t>(h[1] + g_write.linkageCount);
    // Added, not ORed, so this may run only once after each StartHeader.
    h[16] = static_cast<uint16_t>(h[16] + 0x0800);
  }
}

int16_t Appended() { return g_write.failed ? -1 : 0; }

int16_t WriteLine(int16_t, Slot &slot, const DgnEntity &e) {
  const double points[2][3] = {{e.body.line.start[0], e.body.line.start[1], e.body.line.start[2]},
                               {e.body.line.end[0], e.body.line.end[1], e.body.line.end[2]}};
  if (!Acceptable(slot, e, points, 2))
    return -20;
  const int dim = Dim(slot);
  Symbology s;
  EntitySymbology(e, s);
  int32_t uors[6];
  double shifted[6];
  ToUorInt(slot, points, 2, uors);
  Tcoord(2 * dim, uors, shifted);
  // An 18-word header and two points of two words per coordinate: 26 words in 2D, 30 in 3D.
  StartHeader(s, 3, dim == 3 ? 28 : 24, dim == 3 ? 14 : 10);
  FinishHeader(dim, 2 * dim, shifted);
  Words words;
  words.Header(18);
  words.Values(2 * dim, shifted);
  words.Linkage();
  Puttfil(words.n, words.w);
  return Appended();
}

int16_t WriteLineString(int16_t, Slot &slot, const DgnEntity &e) {
  const int n = e.body.vertices.count;
  if (!CountAcceptable(n, 2) || !Acceptable(slot, e, e.body.vertices.points, n))
    return -20;
  return WriteVertices(slot, e, 4);
}

int16_t WriteShape(int16_t, Slot &slot, const DgnEntity &e) {
  const int n = e.body.vertices.count;
  if (!CountAcceptable(n, 3) || !Acceptable(slot, e, e.body.vertices.points, n))
    return -20;
  // The linkage must be in place before WriteVertices, whose header length and appended words both
  // depend on it.
  if (e.filled != 0) {
    g_write.linkagePresent = true;
    g_write.linkageCount = kLinkageWords;
    const uint16_t linkage[kLinkageWords] = {0x1007, 0x0041, 0x0802, 0x0001,
                                             static_cast<uint16_t>(e.colour), 0, 0, 0};
    std::memcpy(g_write.linkage, linkage, sizeof linkage);
  }
  const int16_t result = WriteVertices(slot, e, 6);
  // Left set, the linkage would be added to the next line too, and a curve would count it in word
  // 1 without writing it.
  g_write.linkagePresent = false;
  g_write.linkageCount = 0;
  std::memset(g_write.linkage, 0, sizeof g_write.linkage);
  return result;
}

int16_t WriteCurve(int16_t, Slot &slot, const DgnEntity &e) {
  const int n = e.body.vertices.count;
  if (!CountAcceptable(n, 2) || !Acceptable(slot, e, e.body.vertices.points, n))
    return -20;
  const int dim = Dim(slot);
  int32_t uors[3 * DGN_MAX_VERTICES];
  double shifted[3 * DGN_MAX_VERTICES];
  ToUorInt(slot, e.body.vertices.points, n, uors);
  Tcoord(dim * n, uors, shifted);
  return WriteCurvePoints(slot, e, shifted, n);
}

int16_t WriteCurvePoints(Slot &slot, const DgnEntity &e, const double *shifted, int n) {
  const int dim = Dim(slot);
  // With the four extra points a full 2D element stores 101 points, a 3D one 104.
  const int most = dim == 3 ? 100 : 97;
  Symbology s;
  EntitySymbology(e, s);
  if (n <= most) {
    CurveElement(s, dim, shifted, n, 0, n, Mode::single);
    return Appended();
  }
  int start = 0;
  // Leaves 1 to `most` vertices for the last element: 200 vertices in 2D go out as 97, 97 and 6.
  for (bool first = true; n - start > most; first = false) {
    CurveElement(s, dim, shifted, n, start, most, first ? Mode::first : Mode::middle);
    start += most;
  }
  // A single vertex has no chord to extend, so the one before it is repeated: 98 vertices in 2D
  // give 0 to 96, then 96 and 97.
  if (n - start == 1)
    CurveElement(s, dim, shifted, n, start - 1, 2, Mode::last);
  else
    CurveElement(s, dim, shifted, n, start, n - start, Mode::last);
  return Appended();
}

}  // namespace draxel
