// The coordinate-system dictionaries: ellipsoids, datums and coordinate systems by key name,
// text files "Ellipsoid", "Datum" and "Coordsys" of one dictionary directory. Each entry is
// a "[KEY]" line followed by "field = value" lines; numbers in the C locale; lines that
// start with '#' or ';' are comments. The directory is "voruze.dir" of the support
// directories or of the engine directory (never of the project folder).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace corvex {
constexpr int kCsKeyLen = 24;  // key names, with their terminator
constexpr int kCsDescLen = 64; // descriptions and names
constexpr int kCsUnitLen = 16; // unit names
} // namespace corvex

enum CsDictKind { kCsEllipsoids = 0, kCsDatums = 1, kCsSystems = 2 };

struct CsEllipsoidDef {
  std::string key, description;
  double equatorialRadius = 0, polarRadius = 0;
  double Flattening() const;
  double Eccentricity() const;
};

// Method: 0 none (the datum is WGS 84 itself), 1 three parameters (geocentric translation
// to WGS 84), 3 seven parameters (position-vector rotations in arc-seconds, scale in parts
// per million). The method is kept as given; any shift given is applied.
struct CsDatumDef {
  std::string key, description, ellipsoid;
  int32_t method = 0;
  double dx = 0, dy = 0, dz = 0, scale = 0, rx = 0, ry = 0, rz = 0;
};

// n[0] origin longitude, n[1] origin latitude (degrees, east and north positive), n[2] false
// easting, n[3] false northing (system units), n[4] scale reduction, n[5]..n[10] further
// scale and zero-point values; param[0..3] the projection parameters (standard parallels,
// azimuth), quadrant the axis arrangement (kept, 0 or 1 the usual one).
struct CsSystemDef {
  std::string key, description, datum, ellipsoid, projection, unit;
  double n[11] = {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0};
  double quadrant = 0;
  double param[4] = {0, 0, 0, 0};
};

// The dictionary directory (with a trailing '/'), searched on the first call after load or
// after csdict_Reset; empty when none was found.
const std::string &csdict_Directory();
// Forgets the directory, so the next call searches again (tests).
void csdict_Reset();
// The file of a dictionary: the directory joined with "Ellipsoid", "Datum" or "Coordsys".
std::string csdict_Path(CsDictKind kind);

// Lookups by key name (case ignored). false when missing or unreadable.
bool csdict_Ellipsoid(const char *key, CsEllipsoidDef *out);
bool csdict_Datum(const char *key, CsDatumDef *out);
bool csdict_System(const char *key, CsSystemDef *out);

// Every key of a dictionary, in file order.
std::vector<std::string> csdict_Keys(CsDictKind kind);

// Writes the entry: 0 added, 1 replaced, -1 failed with *error set (1 bad key, 2 bad
// definition, 3 the dictionary could not be written, 4 no dictionary directory). The file
// is replaced through a temporary file beside it and a rename; other entries and comments
// stay as they were.
int csdict_PutEllipsoid(const CsEllipsoidDef &def, int *error);
int csdict_PutDatum(const CsDatumDef &def, int *error);
int csdict_PutSystem(const CsSystemDef &def, int *error);
