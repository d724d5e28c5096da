// Coordinate systems of the dictionary turned into PROJ operations: locating by key name,
// grid to geographic and back, datum conversions, grid scale and convergence. Geographic
// coordinates are degrees, longitude east positive; grid coordinates are in the system's
// unit. Handles are owned by whoever located them and freed with cs_Free.
#pragma once

#include <string>

#include "corvex.h"
#include "edit/cs_dict.h"

// A located system (opaque to hosts).
struct DnCoordSys;
// A datum conversion between two located systems.
struct DnDatumConv;

// The PROJ definition of a system on an ellipsoid, by its projection key; false for a
// projection without one (or a unit that is not a length). Geographic ("UNITY") systems
// give an empty definition and true.
bool cs_ProjDefinition(const CsSystemDef &def, const CsEllipsoidDef &ellipsoid,
                       std::string *definition);
// Metres per unit of a unit name, 0 when unknown.
double cs_UnitMetres(const std::string &unit);

// The handle of the system, or null (not in the dictionary, no ellipsoid, no projection).
DnCoordSys *cs_Locate(const char *key);
// -1 when either system is null or the conversion cannot be set up (a system without a
// datum, a datum not in the dictionary); else 0 with the handle.
int cs_GetDatum(const DnCoordSys *source, const DnCoordSys *destination, DnDatumConv **datum);
void cs_Free(DnCoordSys *a, DnCoordSys *b, DnDatumConv *datum);
// Grid to grid through geographic coordinates, shifted when a datum conversion is given.
// 0, or -1 (a null system, a point the projections cannot take).
int cs_Convert(double x, double y, const DnCoordSys *source, const DnCoordSys *destination,
               const DnDatumConv *datum, double *xOut, double *yOut);
// The system's texts (each buffer large enough for its field: unit 16, keys 24, names and
// description 64; null buffers are skipped) and the unit factor for the current project.
// -1 for a null handle.
int cs_GetInfo(const DnCoordSys *handle, char *unit, char *description, char *datumKey,
               char *datumName, char *projectionKey, char *ellipsoidName, double *factor);
// Grid scale factor and convergence (degrees, positive where grid north lies east of true
// north) at a grid point. -1 for a null handle or a point outside the projection.
int cs_Scale(double x, double y, const DnCoordSys *handle, double *scale, double *convergence);

// The single steps.
int cs_GridToGeo(const DnCoordSys *handle, double x, double y, double *lon, double *lat);
int cs_GeoToGrid(const DnCoordSys *handle, double lon, double lat, double *x, double *y);
int cs_DatumShift(const DnDatumConv *datum, double lon, double lat, double *lonOut, double *latOut);

// What a located system holds.
const CsSystemDef &cs_Definition(const DnCoordSys *handle);
const CsEllipsoidDef &cs_EllipsoidOf(const DnCoordSys *handle);
// Its datum, or null for a system without one.
const CsDatumDef *cs_DatumOf(const DnCoordSys *handle);

