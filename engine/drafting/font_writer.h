// The writer of stroke font files (".fnt"): a header line, the glyph count, the font byte,
// then one record per glyph (code, byte-code length, advance, byte code). The build's font
// generator and the tests write fonts with it; the engine only reads them.
#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace corvex::fontfile {

struct Glyph {
  uint8_t advance = 0;
  std::vector<uint8_t> code;
};

// Glyphs by character code 0 to 255; glyph 0 holds the height above and the depth below the
// baseline. Throws std::invalid_argument for a code outside 0 to 255, an empty glyph or one
// longer than 65535 bytes.
inline std::string Bytes(const std::map<int, Glyph> &glyphs, const std::string &header = "font\n",
                         uint8_t fontByte = 7) {
  if (glyphs.empty() || glyphs.size() > 0xffff)
    throw std::invalid_argument("a font holds 1 to 65535 glyphs");
  std::string s = header;
  const auto n = static_cast<uint16_t>(glyphs.size());
  s += static_cast<char>(n & 0xff);
  s += static_cast<char>(n >> 8);
  s += static_cast<char>(fontByte);
  for (const auto &[c, g] : glyphs) {
    if (c < 0 || c > 255 || g.code.empty() || g.code.size() > 0xffff)
      throw std::invalid_argument("bad glyph " + std::to_string(c));
    s += static_cast<char>(c);
    const auto len = static_cast<uint16_t>(g.code.size());
    s += static_cast<char>(len & 0xff);
    s += static_cast<char>(len >> 8);
    s += static_cast<char>(g.advance);
    s.append(g.code.begin(), g.code.end());
  }
  return s;
}

inline uint8_t Signed(int v) {
  if (v < -128 || v > 127)
    throw std::invalid_argument("displacement out of a byte: " + std::to_string(v));
  return static_cast<uint8_t>(static_cast<int8_t>(v));
}

// Builds a glyph's byte code from strokes given in glyph units from the glyph's origin:
// each polyline is reached with the pen up and drawn as one displacement list; the glyph
// ends with the pen up at (advance, 0), where the next glyph starts.
class GlyphBuilder {
public:
  void Polyline(const std::vector<std::pair<int, int>> &points) {
    if (points.empty())
      return;
    Move(points[0].first, points[0].second);
    bool listOpen = false;
    for (std::size_t i = 1; i < points.size(); ++i) {
      const int dx = points[i].first - x_, dy = points[i].second - y_;
      if (dx == 0 && dy == 0)
        continue; // a zero pair would end the list
      if (!listOpen) {
        code_.push_back(1); // pen down
        code_.push_back(9);
        listOpen = true;
      }
      Step(dx, dy);
      x_ = points[i].first;
      y_ = points[i].second;
    }
    if (listOpen) {
      code_.push_back(0);
      code_.push_back(0);
      code_.push_back(2); // pen up
    }
  }
  // A full circle as an octant arc, counter-clockwise from its rightmost point; the pen
  // ends back there.
  void Circle(int cx, int cy, int radius) {
    if (radius <= 0 || radius > 255)
      throw std::invalid_argument("circle radius");
    Move(cx + radius, cy);
    code_.insert(code_.end(), {1, 10, static_cast<uint8_t>(radius), 0x00, 2});
  }
  Glyph Finish(int advance) {
    if (advance < 0 || advance > 255)
      throw std::invalid_argument("advance");
    Move(advance, 0);
    Glyph g;
    g.advance = static_cast<uint8_t>(advance);
    g.code.reserve(code_.size() + 2);
    g.code.push_back(2);
    g.code.insert(g.code.end(), code_.begin(), code_.end());
    g.code.push_back(0);
    code_.clear();
    x_ = y_ = 0;
    return g;
  }

private:
  // A displacement, split into steps that fit signed bytes.
  void Step(int dx, int dy) {
    while (dx != 0 || dy != 0) {
      const int sx = dx > 127 ? 127 : dx < -128 ? -128 : dx;
      const int sy = dy > 127 ? 127 : dy < -128 ? -128 : dy;
      code_.push_back(Signed(sx));
      code_.push_back(Signed(sy));
      dx -= sx;
      dy -= sy;
    }
  }
  void Move(int x, int y) {
    const int dx = x - x_, dy = y - y_;
    if (dx != 0 || dy != 0) {
      code_.push_back(8);
      code_.push_back(Signed(dx));
      code_.push_back(Signed(dy));
    }
    x_ = x;
    y_ = y;
  }

  std::vector<uint8_t> code_;
  int x_ = 0, y_ = 0;
};

} // namespace corvex::fontfile
