// USGS DEM files for the DEM tests and the DEM benchmark: a header record A and one profile
// record B per column, in 1024-character records each followed by a line feed.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace demfile {

// A real in the D24.15 form: "   0.123456789012345D+06".
inline std::string Real(double v) {
  int e = 0;
  double m = 0;
  if (v != 0) {
    e = static_cast<int>(std::floor(std::log10(std::fabs(v)))) + 1;
    m = v / std::pow(10.0, e);
    if (std::fabs(m) >= 1 - 5e-16) {
      m /= 10;
      ++e;
    }
  }
  char text[40];
  std::snprintf(text, sizeof text, "%.15fD%+03d", m, e);
  std::string s = text;
  return std::string(s.size() < 24 ? 24 - s.size() : 0, ' ') + s;
}

inline std::string Int(int v) {
  char text[16];
  std::snprintf(text, sizeof text, "%6d", v);
  return text;
}

inline std::string Pad(const std::string &s, std::size_t n = 1024) {
  std::string padded(std::max(s.size(), n), ' ');
  padded.replace(0, s.size(), s);
  return padded;
}

struct Grid {
  double x0 = 500010, y0 = 4000020; // south-west post
  double dx = 30, dy = 30, dz = 1;
  int columns = 3, rows = 4;
  int groundUnit = 2; // metres
  double datum = 0;
  std::vector<int> values; // column by column, south to north
  int At(int c, int r) const { return values[static_cast<std::size_t>(c * rows + r)]; }
};

inline std::string HeaderRecord(const Grid &g, const char *name = "OUR TEST DEM") {
  std::string s = Pad(name, 40).substr(0, 40) + Pad("made by the DEM tests", 40).substr(0, 40);
  s = Pad(s, 141) + "AB" + "C";
  s += Int(1) + Int(1) + Int(1) + Int(17);
  for (int k = 0; k < 15; ++k)
    s += Real(0);
  s += Int(g.groundUnit) + Int(2) + Int(4);
  const double x1 = g.x0 + (g.columns - 1) * g.dx, y1 = g.y0 + (g.rows - 1) * g.dy;
  const double corners[4][2] = {{g.x0, g.y0}, {g.x0, y1}, {x1, y1}, {x1, g.y0}};
  for (const auto &c : corners)
    s += Real(c[0]) + Real(c[1]);
  s += Real(0) + Real(1000) + Real(0) + Int(0);
  char resolution[40];
  std::snprintf(resolution, sizeof resolution, "%12.6E%12.6E%12.6E", g.dx, g.dy, g.dz);
  s += resolution;
  s += Int(1) + Int(g.columns);
  return Pad(s) + "\n";
}

// Profile c: 146 elevations in its first record, 170 in each further one.
inline std::string ProfileRecord(const Grid &g, int c) {
  int low = g.At(c, 0), high = low;
  for (int r = 0; r < g.rows; ++r) {
    low = std::min(low, g.At(c, r));
    high = std::max(high, g.At(c, r));
  }
  std::string out;
  std::string s = Int(1) + Int(c + 1) + Int(g.rows) + Int(1) + Real(g.x0 + c * g.dx) +
                  Real(g.y0) + Real(g.datum) + Real(low) + Real(high);
  int room = 146;
  for (int r = 0; r < g.rows; ++r) {
    s += Int(g.At(c, r));
    if (--room == 0) {
      out += Pad(s) + "\n";
      s.clear();
      room = 170;
    }
  }
  if (!s.empty())
    out += Pad(s) + "\n";
  return out;
}

inline std::string Text(const Grid &g) {
  std::string out = HeaderRecord(g);
  for (int c = 0; c < g.columns; ++c)
    out += ProfileRecord(g, c);
  return out;
}

} // namespace demfile
