// Macro builtins of the coordinate-system binding (lookups, conversions, dictionary reads
// and updates), with the angle and astronomy builtins registered beside them. Results go to
// the exchange registers; the four system slots and the datum conversion live for the
// process.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/runtime/host.h"
#include "core/runtime/settings.h"
#include "edit/astro.h"
#include "edit/cs.h"
#include "edit/parse.h"
#include "macro/builtins/dnl_table.h"
#include "macro/dnl.h"
#include "macro/dnl_args.h"

namespace {

using namespace dnlargs;

// Slots are numbered from 1 in macros, so the array has one element more than kSlots and element 0
// stays null. That leaves 0 free as the answer for no usable slot.
constexpr int kSlots = 4;
DnCoordSys *g_slots[kSlots + 1] = {};
// One conversion is shared by the whole process: CsDtcsu builds it, CsDtcvt applies it, and CsFree
// drops it when given 100. Null means that none is set up.
DnDatumConv *g_datum = nullptr;

// An open dictionary: its kind, its keys as read when it was opened, the next position.
struct Reader {
  CsDictKind kind;
  std::vector<std::string> keys;
  // Index of the key to try next. CsRead advances it before it reads the entry, so an unreadable
  // entry is not tried twice.
  std::size_t next = 0;
};
// Open readers by handle, shared by all three dictionaries. An entry stays here until CsClose or
// dnl_FreeCoordSysState removes it; reaching the end of the keys does not.
std::map<int32_t, Reader> g_readers;
// Starts at 1 because CsRead takes handle 0 as the request to open a new reader.
int32_t g_nextReader = 1;

DnlHostRegisters &R() { return dnl_Registers(); }

// A whole number given as a number argument; 0 when it does not fit an int.
int32_t WholeNumber(double value) {
  // The fraction is cut off, so 7.9 gives 7, and 1e10 gives 0. NaN fails both comparisons and
  // gives 0 as well, so the cast only sees values it can represent.
  return value > -2147483648.0 && value < 2147483648.0 ? static_cast<int32_t>(value) : 0;
}

void SetString(int n, const std::string &text) { dnl_SetRegisterString(n, text.c_str()); }

// The slot of a number argument: 1..4 when it holds a system, else 0.
int UsedSlot(double value) {
  // Written as a negated range test so that NaN is rejected too; testing for below 1 or above
  // kSlots would let it through to the cast.
  if (!(value >= 1 && value <= kSlots))
    return 0;
  int slot = static_cast<int>(value);
  // The comparison refuses fractions: 2.5 is cut to 2, which differs from 2.5, so the answer is 0
  // even when slot 2 is in use.
  return slot == value && g_slots[slot] ? slot : 0;
}

void SetPoint(double x, double y) {
  R().x[1] = x;
  R().y[1] = y;
}

// ---- Lookups and conversions

void CsLoc(int n) {
  // Loads the system with the given key into the lowest free slot and returns that slot's number,
  // or 0 when the four slots are taken or the key is not located. String registers 0 to 5 are
  // emptied first, so a failed lookup leaves no text from an earlier one.
  dnl_CheckArgCount(n, 1);
  char key[64];
  String(n, 1, key, sizeof key);
  for (int i = 0; i < 6; ++i)
    SetString(i, "");
  int slot = 0;
  // The loop ends as soon as slot is set: with systems in 1 and 3, the new one goes to 2.
  for (int i = 1; i <= kSlots && !slot; ++i)
    if (!g_slots[i])
      slot = i;
  // With no free slot the lookup is not made at all, since there would be nowhere to keep the
  // system it returns.
  DnCoordSys *cs = slot ? cs_Locate(key) : nullptr;
  if (!cs) {
    dnl_ReturnInt(n, 0);
    return;
  }
  // From here the slot holds the system until CsFree or dnl_FreeCoordSysState releases it.
  g_slots[slot] = cs;
  char unit[corvex::kCsUnitLen], description[corvex::kCsDescLen], datumKey[corvex::kCsKeyLen],
      datumName[corvex::kCsDescLen], projection[corvex::kCsKeyLen], ellipsoid[corvex::kCsDescLen];
  cs_GetInfo(cs, unit, description, datumKey, datumName, projection, ellipsoid, nullptr);
  SetString(1, unit);
  SetString(2, description);
  // The register numbers are what macros read: 4 is the projection, 5 the datum name and 0 the
  // ellipsoid. PutSystem uses another layout, with the key in 1 and the unit in 0.
  SetString(3, datumKey);
  SetString(5, datumName);
  SetString(4, projection);
  SetString(0, ellipsoid);
  dnl_ReturnInt(n, slot);
}

// One body for both directions, with ToGeo choosing the conversion. The converted pair goes to x1
// and y1, and the slot number is returned as the sign of success, which works because slots start
// at 1. On failure the point is zeroed and 0 returned.
template <bool ToGeo> void CsPoint(int n) {
  dnl_CheckArgCount(n, 3);
  int slot = UsedSlot(Number(n, 1));
  double a = Number(n, 2), b = Number(n, 3);
  double u = 0, v = 0;
  // An unusable slot gives -1 without calling a conversion, so the single test below covers it
  // together with a failed conversion.
  int ok = slot ? (ToGeo ? cs_GridToGeo(g_slots[slot], a, b, &u, &v)
                         : cs_GeoToGrid(g_slots[slot], a, b, &u, &v))
                : -1;
  if (ok != 0) {
    SetPoint(0, 0);
    dnl_ReturnInt(n, 0);
    return;
  }
  SetPoint(u, v);
  dnl_ReturnInt(n, slot);
}

// cs_Scale delivers both values in one call, and the template argument only picks which one is
// returned.
template <bool Convergence> void CsScale(int n) {
  dnl_CheckArgCount(n, 3);
  int slot = UsedSlot(Number(n, 1));
  double x = Number(n, 2), y = Number(n, 3);
  double scale = 0, convergence = 0;
  // The slot test comes first so that a null system is never passed to cs_Scale. Both values are
  // reset together, which makes the result 0 in either form when anything fails.
  if (!slot || cs_Scale(x, y, g_slots[slot], &scale, &convergence) != 0)
    scale = convergence = 0;
  dnl_ReturnDouble(n, Convergence ? convergence : scale);
}

// Only the conversion is passed for release, the two system arguments being null. Clearing the
// pointer afterwards keeps CsDtcvt from using it and a second call from releasing it again.
void CloseDatum() {
  cs_Free(nullptr, nullptr, g_datum);
  g_datum = nullptr;
}

// Prepares the shift from the source slot's system to the destination slot's and returns the
// source slot, or 0. The earlier conversion is dropped before the arguments are judged, so after a
// failed call CsDtcvt has nothing to work with and returns 0.
void CsDtcsu(int n) {
  dnl_CheckArgCount(n, 2);
  int source = UsedSlot(Number(n, 1));
  int destination = UsedSlot(Number(n, 2));
  CloseDatum();
  if (!source || !destination ||
      cs_GetDatum(g_slots[source], g_slots[destination], &g_datum) != 0) {
    // Whatever a failed cs_GetDatum may have left in the pointer is discarded, so null keeps
    // meaning that no conversion exists.
    g_datum = nullptr;
    dnl_ReturnInt(n, 0);
    return;
  }
  dnl_ReturnInt(n, source);
}

// Applies the conversion that CsDtcsu set up, which must therefore run first. Longitude comes
// before latitude in the arguments. Success returns 1, not a slot number as CsPoint does, because
// no slot is involved here.
void CsDtcvt(int n) {
  dnl_CheckArgCount(n, 2);
  double lon = Number(n, 1), lat = Number(n, 2);
  double u = 0, v = 0;
  if (!g_datum || cs_DatumShift(g_datum, lon, lat, &u, &v) != 0) {
    SetPoint(0, 0);
    dnl_ReturnInt(n, 0);
    return;
  }
  SetPoint(u, v);
  dnl_ReturnInt(n, 1);
}

void CsFree(int n) {
  dnl_CheckArgCount(n, 1);
  double value = Number(n, 1);
  if (value == 100) {
    // Noted before CloseDatum clears the pointer: the answer is 100 when a conversion was held and
    // 0 when none was.
    int had = g_datum ? 100 : 0;
    CloseDatum();
    dnl_ReturnInt(n, had);
    return;
  }
  // The range test precedes the cast, and the equality refuses fractions, so 2.5 frees nothing and
  // returns 0.
  if (value >= 1 && value <= kSlots && static_cast<int>(value) == value) {
    int slot = static_cast<int>(value);
    cs_Free(g_slots[slot], nullptr, nullptr);
    // The cleared slot can be filled again by CsLoc. The slot number is returned whether or not it
    // held a system.
    g_slots[slot] = nullptr;
    dnl_ReturnInt(n, slot);
    return;
  }
  dnl_ReturnInt(n, 0);
}

// ---- Dictionary entries into the registers

void PutEllipsoid(const CsEllipsoidDef &e) {
  SetString(1, e.key);
  SetString(2, e.description);
  R().d[1] = e.equatorialRadius;
  R().d[2] = e.polarRadius;
  R().d[3] = e.Flattening();
  R().d[4] = e.Eccentricity();
}

void PutDatum(const CsDatumDef &d) {
  // The seven doubles follow the order in which CsAddDatum takes arguments 5 to 11: three shifts,
  // the scale, then the three rotations.
  SetString(1, d.key);
  SetString(2, d.description);
  SetString(3, d.ellipsoid);
  R().i[1] = d.method;
  R().d[1] = d.dx;
  R().d[2] = d.dy;
  R().d[3] = d.dz;
  R().d[4] = d.scale;
  R().d[5] = d.rx;
  R().d[6] = d.ry;
  R().d[7] = d.rz;
}

void PutSystem(const CsSystemDef &c) {
  SetString(1, c.key);
  SetString(2, c.description);
  SetString(3, c.datum);
  SetString(4, c.ellipsoid);
  SetString(5, c.projection);
  SetString(0, c.unit);
  // The register order is set here and does not follow the array index: double 3 holds n[4], while
  // doubles 6 and 7 hold n[2] and n[3]. Macros read by register number, so moving an assignment
  // changes what they get.
  double *d = R().d;
  d[1] = c.n[0];
  d[2] = c.n[1];
  d[3] = c.n[4];
  d[4] = c.n[9];
  d[5] = c.n[10];
  d[6] = c.n[2];
  d[7] = c.n[3];
  d[8] = c.quadrant;
  // The four parameters fill doubles 9 to 12, which is why n[5] continues at 13.
  for (int i = 0; i < 4; ++i)
    d[9 + i] = c.param[i];
  d[13] = c.n[5];
  d[14] = c.n[6];
  d[15] = c.n[7];
}

// Fills the registers from the entry of that kind; false when it cannot be read.
bool PutEntry(CsDictKind kind, const char *key) {
  // Each case reads into a local entry first and touches the registers only when the read
  // succeeded, so a missing key leaves them as they were.
  switch (kind) {
  case kCsEllipsoids: {
    CsEllipsoidDef e;
    if (!csdict_Ellipsoid(key, &e))
      return false;
    PutEllipsoid(e);
    return true;
  }
  case kCsDatums: {
    CsDatumDef d;
    if (!csdict_Datum(key, &d))
      return false;
    PutDatum(d);
    return true;
  }
  case kCsSystems: {
    CsSystemDef c;
    if (!csdict_System(key, &c))
      return false;
    PutSystem(c);
    return true;
  }
  }
  // Reached only by a kind value outside the three cases.
  return false;
}

// Reads one entry by key and returns 1 or 0. It shares PutEntry with CsRead, so both leave an
// entry in the same registers.
template <CsDictKind Kind> void CsDef(int n) {
  dnl_CheckArgCount(n, 1);
  char key[64];
  String(n, 1, key, sizeof key);
  dnl_ReturnInt(n, PutEntry(Kind, key) ? 1 : 0);
}

// Reads the next entry: 1 read, 0 at the end, -1 for a handle that is not open on this
// dictionary or a dictionary that cannot be opened. Entries that cannot be read are passed
// over.
template <CsDictKind Kind> void CsRead(int n) {
  // Handle 0 opens a new reader, and the same call goes on to read its first entry. A handle other
  // than 0 continues a reader opened before.
  dnl_CheckArgCount(n, 1);
  int32_t handle = Int(n, 1);
  if (handle == 0) {
    if (csdict_Directory().empty()) {
      dnl_ReturnInt(n, -1);
      return;
    }
    // The file is opened only to see whether it can be. This keeps a dictionary that cannot be
    // opened, -1, apart from one that opens but has no keys, which ends with 0 below.
    std::FILE *probe = std::fopen(csdict_Path(Kind).c_str(), "rb");
    if (!probe) {
      dnl_ReturnInt(n, -1);
      return;
    }
    std::fclose(probe);
    // Numbers are not reused after CsClose, so a closed handle gives -1 and does not reach
    // somebody else's reader.
    handle = g_nextReader++;
    // The list of keys is fixed at this point, so an entry added later is not visited by this
    // reader. The entry itself is read from the dictionary when its turn comes.
    g_readers[handle] = Reader{Kind, csdict_Keys(Kind), 0};
    R().i[1] = handle;
  }
  auto it = g_readers.find(handle);
  // All kinds share one map, so the kind is compared as well: a handle opened by CS_elrd is
  // refused by CS_dtrd.
  if (it == g_readers.end() || it->second.kind != Kind) {
    dnl_ReturnInt(n, -1);
    return;
  }
  Reader &reader = it->second;
  // With keys A, B and C where B cannot be read, the first call returns A, the second passes over
  // B and returns C, and the third returns 0.
  while (reader.next < reader.keys.size()) {
    const std::string &key = reader.keys[reader.next++];
    if (PutEntry(Kind, key.c_str())) {
      dnl_ReturnInt(n, 1);
      return;
    }
  }
  dnl_ReturnInt(n, 0);
}

void CsClose(int n) {
  dnl_CheckArgCount(n, 1);
  // Erasing a handle that is not in the map does nothing, so closing twice is harmless.
  g_readers.erase(Int(n, 1));
  dnl_ReturnInt(n, 0);
}

// ---- Dictionary updates

void Report(int result, int error, const char *updated, const char *failed) {
  // A negative result means failure. The failed text is used as a printf format and must hold
  // exactly one %d, which receives the error number; the updated text is shown as it stands.
  if (result >= 0) {
    host_ShowText(updated);
    return;
  }
  char text[120];
  std::snprintf(text, sizeof text, failed, error);
  host_ShowText(text);
}

void CsAddEllipsoid(int n) {
  dnl_CheckArgCount(n, 4);
  char key[corvex::kCsKeyLen], description[corvex::kCsDescLen];
  CsEllipsoidDef e;
  e.key = String(n, 1, key, sizeof key);
  e.description = String(n, 2, description, sizeof description);
  e.equatorialRadius = Number(n, 3);
  e.polarRadius = Number(n, 4);
  int error = 0;
  // The macro gets only the result; the error number appears in the shown message alone.
  int result = csdict_PutEllipsoid(e, &error);
  Report(result, error, "The ellipsoid dictionary was updated",
         "Ellipsoid update failed: Error %d");
  dnl_ReturnInt(n, result);
}

void CsAddDatum(int n) {
  dnl_CheckArgCount(n, 11);
  char key[corvex::kCsKeyLen], description[corvex::kCsDescLen], ellipsoid[corvex::kCsKeyLen];
  CsDatumDef d;
  d.key = String(n, 1, key, sizeof key);
  d.description = String(n, 2, description, sizeof description);
  d.ellipsoid = String(n, 3, ellipsoid, sizeof ellipsoid);
  // The method is taken as a number and cut to an integer here, so a macro may pass 3 or 3.0. A
  // value outside the int range becomes 0.
  d.method = WholeNumber(Number(n, 4));
  d.dx = Number(n, 5);
  d.dy = Number(n, 6);
  d.dz = Number(n, 7);
  d.scale = Number(n, 8);
  d.rx = Number(n, 9);
  d.ry = Number(n, 10);
  d.rz = Number(n, 11);
  int error = 0;
  int result = csdict_PutDatum(d, &error);
  Report(result, error, "The Datum dictionary was updated", "Datum update failed: Error %d");
  dnl_ReturnInt(n, result);
}

void CsAddCS(int n) {
  dnl_CheckArgCount(n, 7);
  DnlVector *values = Vector(n, 1);
  // The loop below reads 15 cells without another count check, so it relies on dnl_ArgRangeError
  // not returning. A longer vector is accepted and its extra cells are ignored.
  if (values->count < 15)
    dnl_ArgRangeError(1);
  double v[15];
  DnlCell *cells = dnl_VectorCells(values);
  for (int i = 0; i < 15; ++i) {
    // A vector cell can hold other things than numbers, so its tag is checked before the
    // conversion; one wrong cell refuses the whole argument.
    if (cells[i].tag != kDnlInteger && cells[i].tag != kDnlDouble)
      dnl_ArgRangeError(1);
    v[i] = dnl_CellToDouble(cells[i]);
  }
  char key[corvex::kCsKeyLen], description[corvex::kCsDescLen], datum[corvex::kCsKeyLen],
      ellipsoid[corvex::kCsKeyLen], projection[corvex::kCsKeyLen], unit[corvex::kCsUnitLen];
  CsSystemDef c;
  // The key is read ahead of the other texts because the lookup of the existing entry needs it.
  String(n, 2, key, sizeof key);
  // A replaced entry keeps the one value the vector does not carry.
  CsSystemDef old;
  // When the key is new, n[10] keeps the value that CsSystemDef starts with.
  if (csdict_System(key, &old))
    c.n[10] = old.n[10];
  c.key = key;
  c.description = String(n, 3, description, sizeof description);
  c.datum = String(n, 4, datum, sizeof datum);
  c.ellipsoid = String(n, 5, ellipsoid, sizeof ellipsoid);
  c.projection = String(n, 6, projection, sizeof projection);
  c.unit = String(n, 7, unit, sizeof unit);
  // N1, N2, N5, N9, N10, N3, N4, quadrant, parameters 1 to 4, N6, N7, N8.
  c.n[0] = v[0];
  c.n[1] = v[1];
  // The names above count from 1 and the array from 0: N5 is third in the vector, so v[2] goes to
  // n[4].
  c.n[4] = v[2];
  c.n[8] = v[3];
  c.n[9] = v[4];
  c.n[2] = v[5];
  c.n[3] = v[6];
  c.quadrant = v[7];
  for (int i = 0; i < 4; ++i)
    c.param[i] = v[8 + i];
  c.n[5] = v[12];
  c.n[6] = v[13];
  c.n[7] = v[14];
  int error = 0;
  int result = csdict_PutSystem(c, &error);
  Report(result, error, "The Coordinate System dictionary was updated",
         "Coordinate System update failed: Error %d");
  dnl_ReturnInt(n, result);
}

// ---- Angles and astronomy

void AngleFormat(int n) {
  // Returns the notation of the current settings when it is 1 to 6. Missing settings count as 0,
  // which falls outside that range and gives -1.
  dnl_CheckArgCount(n, 0);
  const UnitSystemSettings *settings = settings_Current();
  int notation = settings ? settings->angleNotation : 0;
  dnl_ReturnInt(n, notation >= 1 && notation <= 6 ? notation : -1);
}

void ParseAngle(int n) {
  dnl_CheckArgCount(n, 2);
  char text[256];
  String(n, 1, text, sizeof text);
  int notation = Int(n, 2);
  // Upper case makes lower-case direction letters parse like capitals. The unsigned char cast is
  // needed because toupper is undefined for negative char values.
  for (char *p = text; *p; ++p)
    *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  char code[4] = {};
  int sign = 0;
  double degrees = 0, minutes = 0, seconds = 0, decimal = 0;
  int result = parse_Angle(text, notation, code, &sign, &degrees, &minutes, &seconds, &decimal);
  // The registers change only on success: the decimal angle in double 1, its degrees, minutes and
  // seconds in 2 to 4.
  if (result == 0) {
    SetString(1, code);
    R().d[1] = decimal;
    R().i[1] = parse_DirectionCode(code);
    R().d[2] = degrees;
    R().d[3] = minutes;
    R().d[4] = seconds;
  }
  dnl_ReturnInt(n, result);
}

void AstroEphemeris(int n) {
  dnl_CheckArgCount(n, 11);
  int body = Int(n, 1), spare = Int(n, 2);
  double ra = Number(n, 3), dec = Number(n, 4), pmRa = Number(n, 5), pmDec = Number(n, 6);
  int month = Int(n, 7), day = Int(n, 8), year = Int(n, 9);
  double time = Number(n, 10), time2 = Number(n, 11);
  // Integer 1 is both input and output: its present value goes in as the counter, and the new one
  // is stored only on success. A macro that makes several calls in a row must leave it alone
  // between them.
  int32_t counter = R().i[1];
  double gha = 0, declination = 0, sd = 0;
  int result = astro_Ephemeris(body, spare, ra, dec, pmRa, pmDec, month, day, year, time, time2,
                               &counter, &gha, &declination, &sd);
  if (result == 0) {
    R().d[1] = gha;
    R().i[1] = counter;
    R().d[2] = declination;
    R().d[3] = sd;
  }
  dnl_ReturnInt(n, result);
}

// Doubles 1 to 4 serve as starting values and, on success, as results. AstroEphemeris leaves gha
// in double 1, so a macro that wants its own mark azimuth used must set double 1 after that call
// and before this one.
void AstroAzimuth(int n) {
  dnl_CheckArgCount(n, 10);
  double lat = Number(n, 1), lon = Number(n, 2), gha = Number(n, 3), dec = Number(n, 4),
         sd = Number(n, 5);
  int limb = Int(n, 6);
  double mark = Number(n, 7), body = Number(n, 8), ref = Number(n, 9), c = Number(n, 10);
  // The mark azimuth is read from double 1 (used when the mark reading is below -0.1);
  // what is not computed keeps its register value.
  double markAzimuth = R().d[1], grid = R().d[2], altitude = R().d[3], bodyAzimuth = R().d[4];
  int result = astro_Azimuth(lat, lon, gha, dec, sd, limb, mark, body, ref, c, &markAzimuth, &grid,
                             &altitude, &bodyAzimuth);
  if (result == 0) {
    R().d[1] = markAzimuth;
    R().d[2] = grid;
    R().d[3] = altitude;
    R().d[4] = bodyAzimuth;
  }
  dnl_ReturnInt(n, result);
}

// ---- Projection names

struct ProjectionName {
  int number;
  const char *key;
  const char *name; // null: the key stands for itself
};
constexpr ProjectionName kProjections[] = {
    {1, "TM", "TRANSVERSE MERCATOR"},
    {2, "LM", "LAMBERT CONFORMAL CONIC"},
    {3, "HOM1XY", "UNRECTIFIED HOTINE OBLIQUE MERCATOR"},
    {4, "AE", "ALBER'S EQUAL AREA"},
    {5, "MRCAT", "MERCATOR"},
    {6, "MILLR", "MILLER CYLINDRICAL"},
    {7, "AZMED", "LAMBERT EQUIDISTANT AZIMUTHAL"},
    {8, "AZMEA", "LAMBERT EQUAL AREA AZIMUTHAL"},
    {9, "STERO", "STEROGRAPHIC"},
    {10, "EDCNC", "EQUIDISTANT CONIC"},
    {11, "PLYCN", "AMERICAN POLYCONIC"},
    {12, "MODPC", "MODIFIED POLYCONIC"},
    {13, "LMTAN", "LAMBERT TANGENTIAL"},
    {14, "VDGRNTN", "VANDERGRINTEN"},
    {15, "ORTHO", "ORTHOGRAPHIC"},
    {16, "GNOMONIC", "GNOMC"},
    {17, "EDCYL", "EQUIDISTANT CYLINDRICAL"},
    {18, "CASSINI", "CSINI"},
    {19, "NZEALAND", "NEW ZEALAND NATIONAL GRID"},
    {20, "ROBINSON", "ROBINSON CYLINDRICAL"},
    {21, "BONNE", nullptr},
    {22, "NEACYL", "EQUAL AREA (AUTHALIC) CYLINDRICAL, NORMAL ASPECT"},
    {23, "TEACYL", "EQUAL AREA (AUTHALIC) CYLINDRICAL, TRANSVERSE ASPECT"},
    {24, "ECKERT4", "ECKERT IV"},
    {25, "ECKERT6", "ECKERT VI"},
    {26, "UNITY", "UNITY PROJECTION"},
};

// A long name gives its key (the key the lookup by key accepts); a key gives its long name
// and number; anything else "<NONE>" and 0.
void ProjNameCode(int n) {
  // The result is 0 in every case; the answer is in the registers. MERCATOR gives MRCAT in string
  // 1, and MRCAT gives MERCATOR with 5 in integer 1. The comparison is exact, including case.
  dnl_CheckArgCount(n, 1);
  char text[64];
  String(n, 1, text, sizeof text);
  // Long names are searched through the whole table before any key. A match here leaves integer 1
  // as it was.
  for (const ProjectionName &p : kProjections)
    if (p.name && std::strcmp(text, p.name) == 0) {
      SetString(1, p.key);
      dnl_ReturnInt(n, 0);
      return;
    }
  for (const ProjectionName &p : kProjections)
    if (std::strcmp(text, p.key) == 0) {
      // BONNE has no long name, so it gives BONNE again, with 21.
      SetString(1, p.name ? p.name : p.key);
      R().i[1] = p.number;
      dnl_ReturnInt(n, 0);
      return;
    }
  SetString(1, "<NONE>");
  R().i[1] = 0;
  dnl_ReturnInt(n, 0);
}

} // namespace

// Releases the systems, the conversion and the readers. Everything is left null or empty, so the
// builtins can be used again afterwards. The handle counter goes on from where it was.
void dnl_FreeCoordSysState() {
  for (DnCoordSys *&slot : g_slots) {
    cs_Free(slot, nullptr, nullptr);
    slot = nullptr;
  }
  CloseDatum();
  g_readers.clear();
}

namespace {
// Ties macro names to functions. The templates appear once for each form, so CS_cs2ll and CS_ll2cs
// are two instances of CsPoint.
constexpr DnlBuiltinRow kCsRows[] = {
    dnl_Row("CS_csloc", CsLoc),
    dnl_Row("CS_cs2ll", CsPoint<true>),
    dnl_Row("CS_ll2cs", CsPoint<false>),
    dnl_Row("CS_csscl", CsScale<false>),
    dnl_Row("CS_cscnv", CsScale<true>),
    dnl_Row("CS_dtcsu", CsDtcsu),
    dnl_Row("CS_dtcvt", CsDtcvt),
    dnl_Row("CS_free", CsFree),
    dnl_Row("AstroEphemeris", AstroEphemeris),
    dnl_Row("AstroAzimuth", AstroAzimuth),
    dnl_Row("AngleFormat", AngleFormat),
    dnl_Row("ParseAngle", ParseAngle),
    dnl_Row("CS_AddEllipsoid", CsAddEllipsoid),
    dnl_Row("CS_AddDatum", CsAddDatum),
    dnl_Row("CS_AddCS", CsAddCS),
    dnl_Row("CS_elrd", CsRead<kCsEllipsoids>),
    dnl_Row("CS_dtrd", CsRead<kCsDatums>),
    dnl_Row("CS_csrd", CsRead<kCsSystems>),
    dnl_Row("CS_eldef", CsDef<kCsEllipsoids>),
    dnl_Row("CS_dtdef", CsDef<kCsDatums>),
    dnl_Row("CS_csdef", CsDef<kCsSystems>),
    dnl_Row("CS_close", CsClose),
    dnl_Row("Proj_Name_Code", ProjNameCode),
};
} // namespace

DnlBuiltinTable dnl_CoordSysBuiltins() { return kCsRows; }

void cs_RegisterBuiltins() { dnl_RegisterTable(dnl_CoordSysBuiltins()); }

void dnl_ResetCoordSysState() {
  dnl_FreeCoordSysState();
  // Handles start again at 1 after a reset, so a handle kept from before could name a new reader.
  g_nextReader = 1;
}
