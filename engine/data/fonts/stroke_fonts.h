// The engine's two required stroke fonts as glyph strokes: "vaderod" from the Hershey
// Roman Simplex font (rowmans.jhf beside this file, one glyph per line for the codes 32 to
// 127) and "symbol", the point and linetype symbols drawn here. make_fonts writes them as
// font files; the tests compare what the engine draws from those files with these strokes.
#pragma once

#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "drafting/font_writer.h"

namespace corvex::fonts {

using Polyline = std::vector<std::pair<int, int>>;

// One glyph in glyph units from its origin (left edge on the baseline, y up).
struct Shape {
  int advance = 0;
  std::vector<Polyline> lines;
  struct Circle {
    int cx, cy, r;
  };
  std::vector<Circle> circles;
};

// Hershey Roman Simplex: capitals from -12 to the baseline 9 (y down), descenders to 16.
constexpr int kTextAbove = 21;
constexpr int kTextBelow = 7;
constexpr int kHersheyBaseline = 9;

// The glyphs of a Hershey ".jhf" file whose n-th glyph (from 0) is the character 32 + n.
// Each glyph: a 5-character number, a 3-character vertex count, then that many coordinate
// pairs of characters (value - 'R'), the first pair the left and right bounds, " R" lifting
// the pen. A glyph may run over several lines.
inline std::map<int, Shape> ParseHershey(const std::string &text) {
  std::map<int, Shape> out;
  std::istringstream in(text);
  std::string line;
  int code = 32;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (line.empty())
      continue;
    if (line.size() < 8)
      throw std::runtime_error("short Hershey glyph line");
    const int count = std::stoi(line.substr(5, 3));
    std::string pairs = line.substr(8);
    while (pairs.size() < static_cast<std::size_t>(2 * count) && std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r')
        line.pop_back();
      pairs += line;
    }
    if (count < 1 || pairs.size() < static_cast<std::size_t>(2 * count))
      throw std::runtime_error("cut Hershey glyph");
    const int left = pairs[0] - 'R', right = pairs[1] - 'R';
    Shape s;
    s.advance = right - left;
    Polyline current;
    for (int i = 1; i < count; ++i) {
      const char a = pairs[static_cast<std::size_t>(2 * i)];
      const char b = pairs[static_cast<std::size_t>(2 * i + 1)];
      if (a == ' ' && b == 'R') {
        if (current.size() > 1)
          s.lines.push_back(current);
        current.clear();
        continue;
      }
      current.emplace_back(a - 'R' - left, kHersheyBaseline - (b - 'R'));
    }
    if (current.size() > 1)
      s.lines.push_back(current);
    if (code > 255)
      throw std::runtime_error("too many Hershey glyphs");
    out[code++] = s;
  }
  return out;
}

inline std::map<int, Shape> ReadHershey(const std::string &path) {
  std::ifstream file(path, std::ios::binary);
  if (!file)
    throw std::runtime_error("cannot read " + path);
  std::stringstream text;
  text << file.rdbuf();
  return ParseHershey(text.str());
}

// The symbol font: every symbol fills the square 0 to kSymbolSize, centred on (10, 10), and
// advances by the square, so a symbol centred on a point is centred on its shape.
constexpr int kSymbolSize = 20;
constexpr int kSymbolCount = 16;

inline std::map<int, Shape> SymbolShapes() {
  const int s = kSymbolSize, m = kSymbolSize / 2;
  const Polyline plus1{{0, m}, {s, m}}, plus2{{m, 0}, {m, s}};
  const Polyline cross1{{0, 0}, {s, s}}, cross2{{0, s}, {s, 0}};
  const Polyline square{{0, 0}, {s, 0}, {s, s}, {0, s}, {0, 0}};
  const Polyline triangle{{0, 0}, {s, 0}, {m, s}, {0, 0}};
  const Polyline down{{0, s}, {s, s}, {m, 0}, {0, s}};
  const Polyline diamond{{m, 0}, {s, m}, {m, s}, {0, m}, {m, 0}};
  const Polyline hexagon{{5, 1}, {15, 1}, {20, 10}, {15, 19}, {5, 19}, {0, 10}, {5, 1}};
  const Polyline octagon{{6, 0},  {14, 0}, {20, 6}, {20, 14}, {14, 20},
                         {6, 20}, {0, 14}, {0, 6},  {6, 0}};
  const Shape::Circle circle{m, m, m};
  std::map<int, Shape> g;
  auto add = [&](int code, std::vector<Polyline> lines, std::vector<Shape::Circle> circles = {}) {
    g[code] = Shape{s, std::move(lines), std::move(circles)};
  };
  add(1, {{{m - 1, m}, {m + 1, m}}, {{m, m - 1}, {m, m + 1}}}); // point: a tiny cross
  add(2, {plus1, plus2});
  add(3, {cross1, cross2});
  add(4, {}, {circle});
  add(5, {square});
  add(6, {triangle});
  add(7, {diamond});
  add(8, {plus1, plus2}, {circle});
  add(9, {{{3, 3}, {17, 17}}, {{3, 17}, {17, 3}}}, {circle});
  add(10, {square, cross1, cross2});
  add(11, {square, plus1, plus2});
  add(12, {down});
  add(13, {plus1, plus2, cross1, cross2});
  add(14, {}, {circle, {m, m, 5}});
  add(15, {hexagon});
  add(16, {octagon});
  g['.'] = Shape{s, {{{m - 1, m}, {m + 1, m}}}, {}}; // drawn for codes without a symbol
  return g;
}

// The font file of the shapes: glyph 0 gives the height above and the depth below.
inline std::string FontBytes(const std::map<int, Shape> &shapes, int above, int below,
                             const std::string &header) {
  std::map<int, fontfile::Glyph> glyphs;
  glyphs[0] = {0, {static_cast<uint8_t>(above), static_cast<uint8_t>(below), 0}};
  for (const auto &[code, shape] : shapes) {
    fontfile::GlyphBuilder b;
    for (const Polyline &p : shape.lines)
      b.Polyline(p);
    for (const Shape::Circle &c : shape.circles)
      b.Circle(c.cx, c.cy, c.r);
    glyphs[code] = b.Finish(shape.advance);
  }
  return fontfile::Bytes(glyphs, header);
}

inline std::string VaderodBytes(const std::string &jhfPath) {
  return FontBytes(ReadHershey(jhfPath), kTextAbove, kTextBelow,
                   "vaderod: Hershey Roman Simplex (A. V. Hershey, U.S. National Bureau of "
                   "Standards; data format by James Hurt, Cognition, Inc.)\n");
}

inline std::string SymbolBytes() { return FontBytes(SymbolShapes(), kSymbolSize, 0, "symbol\n"); }

} // namespace corvex::fonts
