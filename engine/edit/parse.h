// Parsing of survey quantities typed as short texts: angles, bearings, vertical angles and
// slopes, distances and stations, elevations, points relative to a reference,
// temperatures and pressures, with arithmetic, code letters and point-number pairs ("12*13").
// Results are decimal degrees, azimuths clockwise from north, zenith angles, project
// units, Celsius and hectopascals. The parser state is module-wide: callers hold the engine
// lock. Parsers that take a writable text upper-case and trim it in place, never beyond
// its terminating NUL.
#pragma once

#include <cstdint>

#include "core/runtime/fmt.h"

// Two letters to a direction kind (14..23), 0 none.
int parse_DirectionCode(const char *code);
// An angle in degrees by a direction kind to an azimuth or a turn.
double parse_ConvertDirection(int kind, double angle);

// Arithmetic without precedence: "+", "-", "/", "X" (multiply) and groups. 1, or 0.
int parse_Expression(double *value, const char *text, int *next);
// Two point numbers joined by "*": the value of the kind asked for. 1, or 0 with the error
// flag raised.
int parse_PointPairExpr(const char *text, double *value, int kind);
// Splits "value:zone" in place; the zone is 1 unless the second part is a whole number.
// 1, or 0 for an empty text or more than two parts.
int parse_ZoneSuffix(char *text, int *zone);

// Notation 0 or 99 the project's; 1 separated, 2 packed DDDMMSS.s, 3 dotted D.MMSSs,
// 4 decimal degrees, 5 grads, 6 mils. `code` receives the direction code (3 characters).
// 0, or -1.
int parse_Angle(const char *text, int notation, char *code, int *sign, double *degrees,
                double *minutes, double *seconds, double *decimal);
void parse_Bearing(int defaultKind, char *text, int *kind, double *azimuth, int *error);
void parse_Vertical(double distance, int distanceKind, int defaultKind, char *text, int *kind,
                    double *zenith, int *error);
// 1, or 0 with the value 0.
int parse_Distance(int defaultKind, char *text, double *value, int *zone, int *kind);
// 0, or -1.
int parse_Elevation(double reference, double distance, char *text, double *elevation);
// 0, or -1. The view's flags are read from the project.
int parse_Coordinates(double refX, double refY, int distanceKind, int verticalKind, int view,
                      char *text, double *x, double *y, double *z, int32_t *record,
                      int32_t *point, int *distanceKindOut, int *verticalKindOut);
// The same with the view's flags given: flag A swaps x and y; own-scale views read
// a distance part and a vertical part.
int parse_CoordinatesInView(double refX, double refY, int distanceKind, int verticalKind,
                            int view, int flagA, int ownScale, char *text, double *x,
                            double *y, double *z, int32_t *record, int32_t *point,
                            int *distanceKindOut, int *verticalKindOut);
// 1, or 0 with the value 0.
int parse_Temperature(char *text, int unit, double *celsius, int *unitOut);
int parse_Pressure(char *text, int unit, double *hectopascals, int *unitOut);

// The pair conversions of own-scale views (u with its distance kind, v with its vertical
// kind). 1, or 0.
int parse_PairToPoint(double refX, double refY, double u, int distanceKind, double v,
                      int verticalKind, double *x, double *y);
int parse_GradePairToPoint(double refX, double refY, double u, int distanceKind, double v,
                           int verticalKind, double *x, double *y);

// The parser's error flag after the last parse.
int parse_ErrorFlag();
