// Coordinate systems through PROJ: each dictionary system becomes a PROJ projection by its
// projection key; datum conversions are Helmert shifts through WGS 84 geocentric
// coordinates.
#include "edit/cs.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <proj.h>
#include <strings.h>

#include "core/runtime/settings.h"

namespace {

// Radians per degree. This interface works in degrees, PROJ's longitudes and latitudes are
// radians, so values are multiplied on the way in and divided on the way out.
constexpr double kRad = 0.017453292519943295;

// PROJ objects must be released with proj_destroy, not delete.
struct PjDeleter {
  void operator()(PJ *p) const {
    if (p)
      proj_destroy(p);
  }
};
using PjPtr = std::unique_ptr<PJ, PjDeleter>;

// All PROJ objects here share the default context. Logging is switched off on first use, so a
// rejected definition shows up only as a null object or an error number.
PJ_CONTEXT *Context() {
  static bool quiet = false;
  if (!quiet) {
    quiet = true;
    proj_log_level(PJ_DEFAULT_CTX, PJ_LOG_NONE);
  }
  return PJ_DEFAULT_CTX;
}

// to_chars writes the shortest text that reads back as the same double, always with a decimal
// point. A printf style conversion would follow the locale, and a decimal comma would spoil the
// PROJ string.
std::string Num(double v) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

bool Is(const std::string &a, const char *b) { return strcasecmp(a.c_str(), b) == 0; }

std::string Upper(std::string text) {
  // The cast to unsigned char is needed because toupper is undefined for negative char values.
  for (char &c : text)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// International foot spellings only. The survey foot names are known to cs_UnitMetres but not
// here, so cs_GetInfo leaves the factor at 1 for them.
bool IsFootUnit(const std::string &u) { return Is(u, "FOOT") || Is(u, "FT") || Is(u, "F"); }
bool IsMetreUnit(const std::string &u) { return Is(u, "METER") || Is(u, "MT") || Is(u, "M"); }

// The PROJ axis order of a quadrant: 1 (and 0) x east, y north; 2 x west; 3 x west, y
// south; 4 y south; negative: the same with x and y swapped.
const char *Axis(double quadrant) {
  // Written as a negation so that NaN is rejected too, before the cast to int. A null result means
  // that no axis option is written and PROJ keeps its default of east, north, up.
  if (!(quadrant >= -4 && quadrant <= 4))
    return nullptr;
  switch (static_cast<int>(quadrant)) {
  case 2:
    return "wnu";
  case 3:
    return "wsu";
  case 4:
    return "esu";
  case -1:
    return "neu";
  case -2:
    return "nwu";
  case -3:
    return "swu";
  case -4:
    return "seu";
  default:
    return nullptr;
  }
}

} // namespace

// In a handle from cs_Locate, pj is null and definition empty exactly when geographic is set; the
// conversions test that flag before they touch pj. With a datum, the ellipsoid is the datum's own.
struct DnCoordSys {
  CsSystemDef def;
  CsEllipsoidDef ellipsoid;
  CsDatumDef datum;
  bool hasDatum = false;
  bool geographic = false;
  std::string definition;
  PjPtr pj;
};

struct DnDatumConv {
  PjPtr pj; // null: both systems share the datum
};

// 0 stands for an unknown unit, and cs_ProjDefinition then refuses the system.
double cs_UnitMetres(const std::string &unit) {
  if (IsMetreUnit(unit) || Is(unit, "METRE"))
    return 1.0;
  if (IsFootUnit(unit) || Is(unit, "IFOOT"))
    return 0.3048;
  if (Is(unit, "USFOOT") || Is(unit, "US-FOOT") || Is(unit, "USFT") || Is(unit, "SURVEYFOOT"))
    return 1200.0 / 3937.0;
  if (Is(unit, "KILOMETER") || Is(unit, "KM"))
    return 1000.0;
  return 0.0;
}

// UNITY succeeds with an empty string, which marks a geographic system. A failure leaves the
// string empty as well, so only the return value tells the two apart.
bool cs_ProjDefinition(const CsSystemDef &d, const CsEllipsoidDef &e, std::string *out) {
  out->clear();
  const std::string key = Upper(d.projection);
  if (key == "UNITY")
    return true;
  const double toMetre = cs_UnitMetres(d.unit);
  if (toMetre <= 0)
    return false;
  const std::string lon0 = " +lon_0=" + Num(d.n[0]);
  const std::string lat0 = " +lat_0=" + Num(d.n[1]);
  // A scale of 0 in the dictionary is read as not given and becomes 1.
  const double k = d.n[4] == 0 ? 1.0 : d.n[4];
  const std::string k0 = " +k_0=" + Num(k);
  const std::string p1 = Num(d.param[0]), p2 = Num(d.param[1]);
  std::string s;
  if (key == "TM")
    s = "+proj=tmerc" + lat0 + lon0 + k0;
  else if (key == "LM") {
    // With two different parallels the scale follows from them and n[4] is not used. Equal
    // parallels describe the one-parallel form, where the scale factor has to be passed on.
    if (d.param[0] != d.param[1])
      s = "+proj=lcc +lat_1=" + p1 + " +lat_2=" + p2 + lat0 + lon0;
    else
      s = "+proj=lcc +lat_1=" + p1 + lat0 + lon0 + k0;
  } else if (key == "LMTAN")
    s = "+proj=lcc +lat_1=" + Num(d.n[1]) + lat0 + lon0 + k0;
  else if (key == "AE")
    s = "+proj=aea +lat_1=" + p1 + " +lat_2=" + p2 + lat0 + lon0;
  else if (key == "EDCNC")
    s = "+proj=eqdc +lat_1=" + p1 + " +lat_2=" + p2 + lat0 + lon0;
  else if (key == "MRCAT")
    s = "+proj=merc" + lon0 + (d.param[0] != 0 ? " +lat_ts=" + p1 : k0);
  else if (key == "MILLR")
    s = "+proj=mill" + lon0;
  else if (key == "AZMED")
    s = "+proj=aeqd" + lat0 + lon0;
  else if (key == "AZMEA")
    s = "+proj=laea" + lat0 + lon0;
  else if (key == "STERO")
    s = "+proj=stere" + lat0 + lon0 + k0;
  else if (key == "PLYCN")
    s = "+proj=poly" + lat0 + lon0;
  else if (key == "VDGRNTN")
    s = "+proj=vandg" + lon0;
  else if (key == "ORTHO")
    s = "+proj=ortho" + lat0 + lon0;
  else if (key == "GNOMONIC")
    s = "+proj=gnom" + lat0 + lon0;
  else if (key == "EDCYL")
    s = "+proj=eqc +lat_ts=" + p1 + lat0 + lon0;
  else if (key == "CASSINI")
    s = "+proj=cass" + lat0 + lon0;
  else if (key == "NZEALAND")
    s = "+proj=nzmg" + lat0 + lon0;
  else if (key == "ROBINSON")
    s = "+proj=robin" + lon0;
  else if (key == "BONNE")
    s = "+proj=bonne +lat_1=" + p1 + lon0;
  else if (key == "NEACYL")
    s = "+proj=cea +lat_ts=" + p1 + lon0;
  else if (key == "TEACYL")
    s = "+proj=tcea" + lon0 + k0;
  else if (key == "ECKERT4")
    s = "+proj=eck4" + lon0;
  else if (key == "ECKERT6")
    s = "+proj=eck6" + lon0;
  else if (key == "HOM1XY")
    s = "+proj=omerc +no_rot +lonc=" + Num(d.n[0]) + lat0 + " +alpha=" + p1 + k0;
  else
    return false;
  // PROJ takes the false origin in metres even when +to_meter is present, while the dictionary
  // holds it in the system's unit: 500000 international feet become 152400.
  s += " +x_0=" + Num(d.n[2] * toMetre) + " +y_0=" + Num(d.n[3] * toMetre);
  s += " +a=" + Num(e.equatorialRadius) + " +b=" + Num(e.polarRadius);
  if (toMetre != 1.0)
    s += " +to_meter=" + Num(toMetre);
  if (const char *axis = Axis(d.quadrant))
    s += std::string(" +axis=") + axis;
  *out = s;
  return true;
}

// Returns a handle the caller owns and releases with cs_Free, or null when a dictionary entry is
// missing, the projection or unit is unsupported, or PROJ rejects the definition.
DnCoordSys *cs_Locate(const char *key) {
  auto cs = std::make_unique<DnCoordSys>();
  if (!csdict_System(key, &cs->def))
    return nullptr;
  // The system's own ellipsoid counts only when it names no datum; otherwise the datum's ellipsoid
  // replaces it.
  std::string ellipsoidKey = cs->def.ellipsoid;
  if (!cs->def.datum.empty()) {
    if (!csdict_Datum(cs->def.datum.c_str(), &cs->datum))
      return nullptr;
    cs->hasDatum = true;
    ellipsoidKey = cs->datum.ellipsoid;
  }
  if (!csdict_Ellipsoid(ellipsoidKey.c_str(), &cs->ellipsoid))
    return nullptr;
  if (!cs_ProjDefinition(cs->def, cs->ellipsoid, &cs->definition))
    return nullptr;
  if (cs->definition.empty()) {
    cs->geographic = true;
  } else {
    cs->pj.reset(proj_create(Context(), cs->definition.c_str()));
    if (!cs->pj)
      return nullptr;
  }
  return cs.release();
}

namespace {

// The steps from geocentric coordinates on the datum to WGS 84.
std::string Helmert(const CsDatumDef &d) {
  // The text has to begin with exactly " +step", because cs_GetDatum cuts off those six characters
  // to insert +inv. PROJ demands a convention as soon as rotations are given, so rotations, scale
  // and convention are added together.
  std::string s = " +step +proj=helmert +x=" + Num(d.dx) + " +y=" + Num(d.dy) + " +z=" + Num(d.dz);
  if (d.rx != 0 || d.ry != 0 || d.rz != 0 || d.scale != 0)
    s += " +rx=" + Num(d.rx) + " +ry=" + Num(d.ry) + " +rz=" + Num(d.rz) + " +s=" + Num(d.scale) +
         " +convention=position_vector";
  return s;
}

// Method 0 means no shift, whatever the other numbers hold.
bool HasShift(const CsDatumDef &d) {
  return d.method != 0 && (d.dx != 0 || d.dy != 0 || d.dz != 0 || d.rx != 0 || d.ry != 0 ||
                           d.rz != 0 || d.scale != 0);
}

// Forward, this step turns longitude and latitude into geocentric coordinates on the ellipsoid;
// inverted, it turns them back.
std::string Cart(const CsEllipsoidDef &e) {
  return " +proj=cart +a=" + Num(e.equatorialRadius) + " +b=" + Num(e.polarRadius);
}

} // namespace

// Fails with -1 when either system lacks a datum or PROJ rejects the pipeline; *datum is then
// null. Systems with the same datum key, ignoring case, still get a conversion object, one with a
// null pj that copies coordinates through.
int cs_GetDatum(const DnCoordSys *source, const DnCoordSys *destination, DnDatumConv **datum) {
  if (datum)
    *datum = nullptr;
  if (!source || !destination || !datum)
    return -1;
  if (!source->hasDatum || !destination->hasDatum)
    return -1;
  auto conv = std::make_unique<DnDatumConv>();
  const bool same = Is(source->datum.key, destination->datum.key.c_str());
  if (!same) {
    // The order of the steps matters: geocentric on the source ellipsoid, source shift to WGS 84,
    // destination shift inverted, then back to angles on the destination ellipsoid. A datum
    // without a shift is treated as already agreeing with WGS 84.
    std::string s = "+proj=pipeline +step" + Cart(source->ellipsoid);
    if (HasShift(source->datum))
      s += Helmert(source->datum);
    if (HasShift(destination->datum))
      s += " +step +inv" + Helmert(destination->datum).substr(6);
    s += " +step +inv" + Cart(destination->ellipsoid);
    conv->pj.reset(proj_create(Context(), s.c_str()));
    if (!conv->pj)
      return -1;
  }
  *datum = conv.release();
  return 0;
}

// Both handles may be the same object, which must be deleted only once. Null arguments are
// harmless.
void cs_Free(DnCoordSys *a, DnCoordSys *b, DnDatumConv *datum) {
  delete a;
  if (b != a)
    delete b;
  delete datum;
}

int cs_GridToGeo(const DnCoordSys *cs, double x, double y, double *lon, double *lat) {
  if (!cs)
    return -1;
  // A geographic system has no PROJ object: x is the longitude and y the latitude, in degrees.
  if (cs->geographic) {
    *lon = x;
    *lat = y;
    return 0;
  }
  // The error number stays on the object, so an earlier failure would otherwise be taken for one
  // of this point. On failure the outputs are left untouched.
  proj_errno_reset(cs->pj.get());
  PJ_COORD c = proj_trans(cs->pj.get(), PJ_INV, proj_coord(x, y, 0, 0));
  if (proj_errno(cs->pj.get()) != 0 || !std::isfinite(c.lp.lam) || !std::isfinite(c.lp.phi) ||
      c.lp.lam == HUGE_VAL)
    return -1;
  *lon = c.lp.lam / kRad;
  *lat = c.lp.phi / kRad;
  return 0;
}

// Takes degrees and returns the system's own unit and axis order, since both are part of the PROJ
// definition.
int cs_GeoToGrid(const DnCoordSys *cs, double lon, double lat, double *x, double *y) {
  if (!cs)
    return -1;
  if (cs->geographic) {
    *x = lon;
    *y = lat;
    return 0;
  }
  proj_errno_reset(cs->pj.get());
  PJ_COORD c = proj_trans(cs->pj.get(), PJ_FWD, proj_coord(lon * kRad, lat * kRad, 0, 0));
  if (proj_errno(cs->pj.get()) != 0 || !std::isfinite(c.xy.x) || !std::isfinite(c.xy.y) ||
      c.xy.x == HUGE_VAL)
    return -1;
  *x = c.xy.x;
  *y = c.xy.y;
  return 0;
}

// A null datum is an error here, while a datum with a null pj copies the point. The point is sent
// at height 0 and the resulting height is dropped. Inputs come by value, so cs_Convert can pass
// the same variables as outputs.
int cs_DatumShift(const DnDatumConv *datum, double lon, double lat, double *lonOut,
                  double *latOut) {
  if (!datum)
    return -1;
  if (!datum->pj) {
    *lonOut = lon;
    *latOut = lat;
    return 0;
  }
  proj_errno_reset(datum->pj.get());
  PJ_COORD c = proj_trans(datum->pj.get(), PJ_FWD, proj_coord(lon * kRad, lat * kRad, 0, 0));
  if (proj_errno(datum->pj.get()) != 0 || !std::isfinite(c.lp.lam) || c.lp.lam == HUGE_VAL)
    return -1;
  *lonOut = c.lp.lam / kRad;
  *latOut = c.lp.phi / kRad;
  return 0;
}

// Grid to degrees, optional datum shift, degrees to grid. A null datum skips the shift, leaving
// the angles as they are even if the datums differ. The outputs are written only once all steps
// have succeeded.
int cs_Convert(double x, double y, const DnCoordSys *source, const DnCoordSys *destination,
               const DnDatumConv *datum, double *xOut, double *yOut) {
  if (!source || !destination || !xOut || !yOut)
    return -1;
  double lon = 0, lat = 0;
  if (cs_GridToGeo(source, x, y, &lon, &lat) != 0)
    return -1;
  if (datum && cs_DatumShift(datum, lon, lat, &lon, &lat) != 0)
    return -1;
  return cs_GeoToGrid(destination, lon, lat, xOut, yOut);
}

namespace {

// The size must be at least 1 to leave room for the terminator. Longer text is cut: a size of 8
// keeps 7 characters. A null buffer is skipped.
void CopyText(char *out, std::size_t size, const std::string &text) {
  if (!out)
    return;
  std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

} // namespace

// Each buffer that is not null must have the full length of its corvex::kCs constant, as no sizes
// are passed.
int cs_GetInfo(const DnCoordSys *cs, char *unit, char *description, char *datumKey, char *datumName,
               char *projectionKey, char *ellipsoidName, double *factor) {
  if (!cs)
    return -1;
  CopyText(unit, corvex::kCsUnitLen, cs->def.unit);
  CopyText(description, corvex::kCsDescLen, cs->def.description);
  CopyText(datumKey, corvex::kCsKeyLen, cs->hasDatum ? cs->datum.key : "<none>");
  CopyText(datumName, corvex::kCsDescLen, cs->hasDatum ? cs->datum.description : "<none>");
  CopyText(projectionKey, corvex::kCsKeyLen, cs->def.projection);
  CopyText(ellipsoidName, corvex::kCsDescLen, cs->ellipsoid.description);
  if (factor) {
    *factor = 1.0;
    const ProjectSettings *settings = settings_Get();
    if (settings && settings->units.metresPerFoot > 0) {
      // The factor takes system coordinates to project units. A metric project with a system in
      // feet gets metresPerFoot, the opposite case its inverse: 0.3048 gives about 3.2808.
      // Matching units, or settings that are missing, leave it at 1.
      const bool metric = settings->units.unitSystem == 1;
      if (metric && IsFootUnit(cs->def.unit))
        *factor = settings->units.metresPerFoot;
      else if (!metric && IsMetreUnit(cs->def.unit))
        *factor = 1.0 / settings->units.metresPerFoot;
    }
  }
  return 0;
}

// A geographic system reports scale 1 and convergence 0. For the others the point first goes back
// to longitude and latitude, because proj_factors expects those rather than grid coordinates.
int cs_Scale(double x, double y, const DnCoordSys *cs, double *scale, double *convergence) {
  if (!cs)
    return -1;
  double s = 1, c = 0;
  if (!cs->geographic) {
    double lon = 0, lat = 0;
    if (cs_GridToGeo(cs, x, y, &lon, &lat) != 0)
      return -1;
    proj_errno_reset(cs->pj.get());
    PJ_FACTORS f = proj_factors(cs->pj.get(), proj_coord(lon * kRad, lat * kRad, 0, 0));
    if (proj_errno(cs->pj.get()) != 0)
      return -1;
    // This is the scale along the parallel; in a projection that is not conformal it differs from
    // the scale in other directions.
    s = f.parallel_scale;
    c = f.meridian_convergence / kRad;
  }
  if (scale)
    *scale = s;
  if (convergence)
    *convergence = c;
  return 0;
}

// These accessors need a handle that is not null, and what they return lives only as long as the
// handle.
const CsSystemDef &cs_Definition(const DnCoordSys *handle) { return handle->def; }
const CsEllipsoidDef &cs_EllipsoidOf(const DnCoordSys *handle) { return handle->ellipsoid; }
const CsDatumDef *cs_DatumOf(const DnCoordSys *handle) {
  return handle->hasDatum ? &handle->datum : nullptr;
}
