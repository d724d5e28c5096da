// Graphic elements built word by word for the reader tests, and a walk that lists what
// the reader delivers.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "dgn_fixture.h"

namespace dgntest {

constexpr double kTwo31 = 2147483648.0;

// An element of `bytes` bytes (even, at least 36) with the common graphic words: range
// (all zero UORs), symbology word 17 and properties word 16.
inline Bytes Graphic(int type, int level, size_t bytes, uint16_t symbology = 0,
                     uint16_t properties = 0) {
  Bytes b = Element(type, level, static_cast<uint16_t>(bytes / 2 - 2));
  for (int i = 0; i < 6; ++i)
    Put32Mixed(b, 4 + 4 * static_cast<size_t>(i), INT32_MIN);  // UOR 0 in offset binary
  Put16(b, 32, properties);
  Put16(b, 34, symbology);
  return b;
}

inline void SetRange(Bytes &b, const int32_t (&range)[6]) {
  for (int i = 0; i < 6; ++i)
    Put32Mixed(b, 4 + 4 * static_cast<size_t>(i),
               static_cast<int32_t>(static_cast<uint32_t>(range[i]) ^ 0x80000000u));
}

inline Bytes AsComponent(Bytes b) {
  b[0] |= 0x80;
  return b;
}

inline Bytes Deleted(Bytes b) {
  b[1] |= 0x80;
  return b;
}

// Values in UORs, dimension 2 or 3 values per point.
inline Bytes Line(int level, const std::vector<int32_t> &values) {
  Bytes b = Graphic(3, level, 36 + 4 * values.size());
  for (size_t i = 0; i < values.size(); ++i)
    Put32Mixed(b, 36 + 4 * i, values[i]);
  return b;
}

inline Bytes Line2d(int level, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  return Line(level, {x1, y1, x2, y2});
}

// Line string (4), shape (6), curve (11) or point string (22): word 18 the count.
inline Bytes Vertices(int type, int dim, int level, const std::vector<int32_t> &values,
                      bool mixed = true) {
  const size_t count = values.size() / static_cast<size_t>(dim);
  Bytes b = Graphic(type, level, 38 + 4 * values.size());
  Put16(b, 36, static_cast<uint16_t>(count));
  for (size_t i = 0; i < values.size(); ++i) {
    if (mixed)
      Put32Mixed(b, 38 + 4 * i, values[i]);
    else {
      const auto u = static_cast<uint32_t>(values[i]);
      Put16(b, 38 + 4 * i, static_cast<uint16_t>(u & 0xFFFF));
      Put16(b, 40 + 4 * i, static_cast<uint16_t>(u >> 16));
    }
  }
  return b;
}

inline size_t Size(std::initializer_list<Bytes> parts) {
  size_t n = 0;
  for (const Bytes &p : parts)
    n += p.size();
  return n;
}

// Word 18 of a complex header: the words from word 19 to the end of its components.
inline void SetComplexWords(Bytes &header, size_t componentBytes) {
  Put16(header, 36, static_cast<uint16_t>((header.size() - 38 + componentBytes) / 2));
}

// Complex chain (12) or shape (14) header of `count` components.
inline Bytes ComplexHeader(int type, int level, uint16_t count, size_t componentBytes) {
  Bytes b = Graphic(type, level, 44);
  Put16(b, 38, count);
  SetComplexWords(b, componentBytes);
  return b;
}

inline void SetRad50Name(Bytes &b, const char *name) {
  uint16_t words[2];
  draxel::Irad50(6, name, words);
  Put16(b, 38, words[0]);
  Put16(b, 40, words[1]);
}

inline void SetLevelWords(Bytes &b, uint16_t w22, uint16_t w23 = 0, uint16_t w24 = 0,
                          uint16_t w25 = 0) {
  Put16(b, 44, w22);
  Put16(b, 46, w23);
  Put16(b, 48, w24);
  Put16(b, 50, w25);
}

// 2D cell header: matrix a, b, c, d (stored scaled by 214748.3647) and origin in UORs.
inline Bytes Cell2d(int level, const int32_t (&matrix)[4], int32_t x, int32_t y,
                    size_t componentBytes, const char *name = "CELL  ") {
  Bytes b = Graphic(2, level, 92);
  SetRad50Name(b, name);
  SetLevelWords(b, static_cast<uint16_t>(level > 0 ? 1u << (level - 1) : 0u));
  for (size_t i = 0; i < 4; ++i)
    Put32Mixed(b, 68 + 4 * i, matrix[i]);
  Put32Mixed(b, 84, x);
  Put32Mixed(b, 88, y);
  SetComplexWords(b, componentBytes);
  return b;
}

inline Bytes Cell2dIdentity(int level, size_t componentBytes) {
  return Cell2d(level, {214748, 0, 0, 214748}, 0, 0, componentBytes);
}

// 3D cell header: nine matrix values and origin in UORs.
inline Bytes Cell3d(int level, const int32_t (&matrix)[9], const int32_t (&origin)[3],
                    size_t componentBytes) {
  Bytes b = Graphic(2, level, 124);
  SetRad50Name(b, "CELL  ");
  for (size_t i = 0; i < 9; ++i)
    Put32Mixed(b, 76 + 4 * i, matrix[i]);
  for (size_t i = 0; i < 3; ++i)
    Put32Mixed(b, 112 + 4 * i, origin[i]);
  SetComplexWords(b, componentBytes);
  return b;
}

// B-spline curve header: flags byte 40 (order - 2, bit 6 rational, bit 7 closed).
inline Bytes CurveHeader(int level, int order, bool closed, bool rational, int poles, int knots,
                         size_t componentBytes) {
  Bytes b = Graphic(27, level, 46);
  b[40] = static_cast<uint8_t>((order - 2) | (rational ? 0x40 : 0) | (closed ? 0x80 : 0));
  Put16(b, 42, static_cast<uint16_t>(poles));
  Put16(b, 44, static_cast<uint16_t>(knots));
  Put32Mixed(b, 36, static_cast<int32_t>((b.size() - 40 + componentBytes) / 2));
  return b;
}

inline Bytes Poles(int dim, int level, const std::vector<int32_t> &values) {
  Bytes b = Vertices(21, dim, level, values);
  return AsComponent(b);
}

// Knot (26) or weight (28) element: values in (0, 1] scaled by 2147483647.
inline Bytes Fractions(int type, int level, const std::vector<double> &values) {
  Bytes b = Graphic(type, level, 36 + 4 * values.size());
  for (size_t i = 0; i < values.size(); ++i)
    Put32Mixed(b, 36 + 4 * i, static_cast<int32_t>(values[i] * 2147483647.0));
  return AsComponent(b);
}

// What one walk delivers: the type of each record, or the negative result, up to and
// including the first -99 (or any code other than 0 and -3).
struct Walk {
  std::vector<int> results;
  std::vector<DgnEntity> records;
};

inline Walk WalkAll(int16_t handle, bool headersOnly = false) {
  Walk w;
  for (int guard = 0; guard < 1000; ++guard) {
    DgnEntity e;
    std::memset(&e, 0x5A, sizeof e);
    const int16_t r = headersOnly ? dgnEntHeaderRead(handle, &e) : dgnEntRead(handle, &e);
    w.results.push_back(r == 0 ? e.type : r);
    if (r == 0)
      w.records.push_back(e);
    if (r != 0 && r != -3)
      break;
  }
  return w;
}

inline std::vector<int> TypesOf(int16_t handle) { return WalkAll(handle).results; }

inline Bytes Design(const Header &h, std::initializer_list<Bytes> elements, bool endWord = true) {
  Bytes all = HeaderElement(h);
  for (const Bytes &e : elements)
    all.insert(all.end(), e.begin(), e.end());
  if (endWord) {
    const Bytes end = EndWord();
    all.insert(all.end(), end.begin(), end.end());
  }
  return all;
}

}  // namespace dgntest
