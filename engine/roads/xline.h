// Cross lines: pline records named "XLINE" that belong to a HAL through their group word and
// mark where a cross section is taken; their station on the open HAL and the plan line of a
// section taken from one. All of them work on the HAL of the open station list.
#pragma once

#include <cstdint>

#include "fenlow.h"
#include "wendrel.h"

namespace corvex {
constexpr char kXlineName[] = "XLINE";
constexpr double kXlineUnset = -9.99e29;
} // namespace corvex

// 1 when the record is a cross line of the open HAL: a pline without view bits, named
// exactly "XLINE", its group word the record number of the HAL's alignment record.
int xs_IsXline(int32_t record);
// The same against a given HAL.
int xs_IsXlineOfHal(int32_t record, int hal);
// Makes a pline record (without view bits) a cross line of the open HAL at a station: name,
// pline kind 1, station in the first elevation, second elevation unset, group word the
// alignment record, after its before-image. 1 done (or already a cross line), 0 refused.
int xs_MakeXline(int32_t record, double station, int32_t *error);
// Where the record crosses the open HAL, the crossing nearest the centre of its extents:
// length, station and zone; found 0 when it does not cross. 1 when a HAL was open.
int xs_XlineStation(int32_t record, double *length, double *station, int *zone, int *found,
                    int32_t *error);
// The plan line of a section at `length` of the open HAL taken from a cross-line record:
// unset elevations, stations as offsets from the HAL (running left to right), the HAL point
// where it crosses, the non-linear flag and the skew in degrees. `out` is initialised here;
// 1 built, 0 (out empty) when the length is off the HAL or the line does not cross it.
int xsout_GetXlineAtStation(int32_t record, double length, Wendrel *out, GEO_Point3d *halPoint,
                            int *nonLinear, double *skew, int32_t *error);
