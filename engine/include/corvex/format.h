/* Corvex: Formatting and parsing. Part of corvex.h, which hosts include. */
#ifndef CORVEX_FORMAT_H
#define CORVEX_FORMAT_H

#include "corvex/base.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ==== Formatting and parsing ==== */

/* Texts in the project's units and notations, written into the caller's buffer (which
   must hold the result). Lengths are in project units; angles in radians (directions
   counter-clockwise from +x, zenith angles by the factor alone). Styles: -1 the data-entry
   form that the parse exports read back, others display forms. Precision 98 takes the
   project's decimals, 99 its precision tables; bearing mode and vertical mode 99 the
   project's. None of these reports to the error callback or changes the project. */
#define DN_DEFAULT_NDEC 98
#define DN_TABLE_NDEC 99
#define DN_DEFAULT_MODE 99

CORVEX_API int DN_FormatAngle(double angle, int32_t style, int32_t precision, char *text);
/* Bearing modes: 0 quadrant bearings, 1 azimuths from north, 2 azimuths from south. */
CORVEX_API int DN_FormatBearing(double direction, int32_t style, int32_t precision,
                                int32_t mode, char *text);
/* Modes are the vertical format kinds (1 horizon angle ... 11 zenith angle) or their code
   letters; 0 or 99 the project's. */
CORVEX_API int DN_FormatVertical(double zenith, double distance, int32_t style, int32_t mode,
                                 int32_t distanceKind, int32_t precision, char *text);
/* Kinds 12 horizontal, 13 slope: the distance is reduced by the zenith when they differ. */
CORVEX_API int DN_FormatDistance(double distance, double zenith, int32_t style,
                                 int32_t givenKind, int32_t wantedKind, int32_t precision,
                                 char *text);
/* The station of a length along an alignment (-1 none); "*" for the unset length. */
CORVEX_API int DN_FormatStation(double length, int32_t alignment, int32_t plain, char *text);
CORVEX_API int DN_FormatOffset(double offset, int32_t style, char *text);
/* "*" for an unset elevation. */
CORVEX_API int DN_FormatElevation(double elevation, char *text);
/* A point relative to a reference in a view, by a distance kind and a vertical kind. */
CORVEX_API int DN_FormatCoordinates(double refX, double refY, double x, double y, double z,
                                    int32_t view, int32_t distanceKind, int32_t verticalKind,
                                    char *text);
/* Unit -1: the project's. -1 when nothing was written. */
CORVEX_API int DN_FormatTemperature(double celsius, int32_t style, int32_t unit,
                                    int32_t precision, char *text);
CORVEX_API int DN_FormatPressure(double hectopascals, int32_t style, int32_t unit,
                                 int32_t precision, char *text);

/* Parsing: the same notations read back, widened with arithmetic without precedence
   ("+", "-", "/", "X" to multiply, groups), code letters that name a value's kind and point
   pairs ("12*13") that take a value from two points. The parse exports upper-case the
   caller's text in place (the buffer must be writable). Arguments named reserved are
   ignored; pass 0. */
/* A point number or the name of an alphanumeric point. 0 read, else -1. */
CORVEX_API int DN_ParsePtNum(const char *text, int32_t *number);
/* A point relative to a reference in a view (point number, "@dx, @dy", "x, y[, z]" or, in
   own-scale views, a distance part and a vertical part). x, y, z start unset (-9.99e29).
   0, or -1. */
CORVEX_API int DN_ParseCoordinates(double refX, double refY, int32_t distanceKind,
                                   int32_t verticalKind, int32_t view, int32_t reserved,
                                   char *text, double *x, double *y, double *z,
                                   int32_t *record, int32_t *point, int32_t *distanceKindOut,
                                   int32_t *verticalKindOut);
/* Notation 0 or 99 the project's; 1 separated, 2 packed DDDMMSS.s, 3 dotted D.MMSSs,
   4 decimal degrees, 5 grads, 6 mils. A plain angle in radians and the kind of the text's
   direction code (14..23, 0 none). 0, or -1. */
CORVEX_API int DN_ParseAngle(int32_t notation, int32_t reserved, char *text, double *angle,
                             int32_t *kind);
/* A direction (radians counter-clockwise from +x); angles and deflections left and right
   turn from the reference direction. -1 with the error flag set. */
CORVEX_API int DN_ParseBearing(double reference, int32_t defaultKind, int32_t reserved,
                               char *text, double *direction, int32_t *kind, int32_t *error);
/* A zenith angle in radians; the default kind a number or a code letter, 0 or 99 the
   project's. 0, or -1. */
CORVEX_API int DN_ParseVertical(double distance, int32_t distanceKind, int32_t reserved,
                                int32_t defaultKind, char *text, double *zenith,
                                int32_t *kind);
CORVEX_API int DN_ParseDistance(int32_t defaultKind, int32_t reserved, char *text,
                                double *distance, int32_t *kind);
/* The length along an alignment of a station ("12.5:2" in equation zone 2). Always 0; a
   text that does not read gives 0. */
CORVEX_API int DN_ParseStation(int32_t alignment, int32_t defaultKind, int32_t reserved,
                               char *text, double *length, int32_t *kind);
/* Always 0; a text that does not read gives 0. */
CORVEX_API int DN_ParseOffset(int32_t defaultKind, int32_t reserved, char *text,
                              double *offset, int32_t *kind);
/* "@d" relative to the reference, "*" unset, a number, or a slope over the distance. */
CORVEX_API int DN_ParseElevation(double reference, double distance, int32_t reserved,
                                 char *text, double *elevation);
/* Unit -1: the project's; the text's own unit letter or word wins. 0, or -1. */
CORVEX_API int DN_ParseTemperature(int32_t unit, int32_t reserved, char *text,
                                   double *celsius, int32_t *unitOut);
CORVEX_API int DN_ParsePressure(int32_t unit, int32_t reserved, char *text,
                                double *hectopascals, int32_t *unitOut);

/* (end of section) */

#ifdef __cplusplus
}
#endif

#endif /* CORVEX_FORMAT_H */
