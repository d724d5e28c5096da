// A hand-made stroke font for tests: glyph bytes written out, the font file built from them
// and put on the engine's search path.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/runtime/engine.h"
#include "drafting/font_writer.h"
#include "testing/engine_fixture.h"

namespace corvex::testing {

using Glyph = corvex::fontfile::Glyph;

// The file: a header line, the count, the font byte, then the glyph records.
inline std::string FontFile(const std::map<int, Glyph> &glyphs,
                            const std::string &header = "test font\n") {
  return corvex::fontfile::Bytes(glyphs, header);
}

inline uint8_t B(int v) { return static_cast<uint8_t>(static_cast<int8_t>(v)); }

// Every printable character one text height wide; a string's width leaves a third of its
// last glyph off (font_StrWidth), so n characters are n - 1/3 heights wide.
inline std::map<int, Glyph> SquareGlyphs() {
  std::map<int, Glyph> g;
  g[0] = {0, {10, 3, 0}};
  for (int c = 32; c < 127; ++c)
    g[c] = {10, {0}};
  return g;
}

// Font height 10, so that at text height 10 one glyph unit is one world unit.
inline std::map<int, Glyph> TestGlyphs() {
  std::map<int, Glyph> g;
  g[0] = {0, {10, 3, 0}};
  // all sixteen directions, length 1
  Glyph a{5, {}};
  for (int d = 0; d < 16; ++d)
    a.code.push_back(static_cast<uint8_t>(0x10 | d));
  a.code.push_back(0);
  g['A'] = a;
  // pen up, move (-3,-2), pen down, a displacement list, push, up, pop, half scale, (4,0),
  // scale back, a skipped displacement
  g['B'] = {6, {2, 8, B(-3), B(-2), 1, 9, 1, 2, B(-2), 1, 0, 0, 5, 0x14, 6, 3, 2, 8, 4, 0, 4, 2,
                14, 8, 5, 5, 0}};
  // octant arc ccw 0..90 (r 2), octant arc cw 90..0, fractional arc 0..22.5 (r 4)
  g['C'] = {6, {10, 2, 0x02, 10, 2, 0xA2, 11, 0, 128, 0, 4, 0x01}};
  // semicircle ccw to (4,0), semicircle cw back, bulge 64 over (8,0), a list of two lines
  g['D'] = {6, {12, 4, 0, 127, 12, B(-4), 0, B(-127), 12, 8, 0, 64, 13, 2, 0, 0, 0, B(-2), 0, 0, 0}};
  g['E'] = {3, {7, '.'}};              // subshape
  g['S'] = {0, {4, 2}};                // doubles what follows
  g['R'] = {1, {7, 'R', 0x10}};        // names itself
  g['P'] = {1, {5, 5, 5, 5, 5, 5}};    // six pushes
  g['Q'] = {1, {6}};                   // pop with nothing pushed
  g['X'] = {1, {0x10, 15, 0x10}};      // code 15
  g['J'] = {3, {0x10, 2, 8, 1, 1, 1, 0x1A}}; // the second stroke meets the first at its end
  g['.'] = {2, {0x10}};
  return g;
}

// Writes fonts into a directory put on the search path for the scope.
class FontDir {
public:
  FontDir() : saved_(path_GetSupportDir()) { path_SetSupportDir(dir_.path().string().c_str()); }
  ~FontDir() { path_SetSupportDir(saved_.c_str()); }
  FontDir(const FontDir &) = delete;
  FontDir &operator=(const FontDir &) = delete;
  void Put(const std::string &name, const std::string &bytes) const { dir_.Write(name + ".fnt", bytes); }

private:
  TempDir dir_;
  std::string saved_;
};

} // namespace corvex::testing
