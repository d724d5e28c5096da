/* Corvex: Settings of terrain models. Part of corvex.h, which hosts include. */
#ifndef CORVEX_DESIGN_SETTINGS_H
#define CORVEX_DESIGN_SETTINGS_H

#include "corvex/base.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Settings of terrain models, drainage, design surfaces, profiles, cross sections,
   vertical-alignment design, streams and point-code mapping; point codes and DEM input.
   Getters copy a group out (per-unit-system values of the current unit system); setters
   store the values in the getter's order. */
/* Contours: three doubles, thirteen integers, names of 16, 16 and 12 characters; -1 when
   any of the first ten pointers is null. The setter does not mark the project dirty. */
CORVEX_API int DN_GetContourSettings(double *r1, double *r2, double *r3, int32_t *i4,
                                     int32_t *i5, int32_t *i6, int32_t *i7, int32_t *i8,
                                     int32_t *i9, int32_t *i10, int32_t *i11, int32_t *i12,
                                     int32_t *i13, int32_t *i14, int32_t *i15, int32_t *i16,
                                     char *name17, char *name18, char *name19);
CORVEX_API int DN_SetContourSettings(double r1, double r2, double r3, int32_t i4, int32_t i5,
                                     int32_t i6, int32_t i7, int32_t i8, int32_t i9,
                                     int32_t i10, int32_t i11, int32_t i12, int32_t i13,
                                     int32_t i14, int32_t i15, int32_t i16,
                                     const char *name17, const char *name18,
                                     const char *name19);
/* Volumes: eight doubles, six integers (the third and fourth kept as bytes), a layer name of
   16 characters. */
CORVEX_API int DN_GetVolumeSettings(double *r1, double *r2, double *r3, double *r4, double *r5,
                                    double *r6, double *r7, double *r8, int32_t *i9,
                                    int32_t *i10, int32_t *i11, int32_t *i12, int32_t *i13,
                                    int32_t *i14, char *name);
CORVEX_API int DN_SetVolumeSettings(double r1, double r2, double r3, double r4, double r5,
                                    double r6, double r7, double r8, int32_t i9, int32_t i10,
                                    int32_t i11, int32_t i12, int32_t i13, int32_t i14,
                                    const char *name);
/* Streams: nine doubles, seven integers, two names kept in 15-byte fields (stored with at
   most 15 characters, returned with at most 14 and a terminator). */
CORVEX_API int DN_GetStreamSettings(double *r1, double *r2, double *r3, double *r4, double *r5,
                                    double *r6, double *r7, double *r8, double *r9,
                                    int32_t *i10, int32_t *i11, int32_t *i12, int32_t *i13,
                                    int32_t *i14, int32_t *i15, int32_t *i16, char *name1,
                                    char *name2);
CORVEX_API int DN_SetStreamSettings(double r1, double r2, double r3, double r4, double r5,
                                    double r6, double r7, double r8, double r9, int32_t i10,
                                    int32_t i11, int32_t i12, int32_t i13, int32_t i14,
                                    int32_t i15, int32_t i16, const char *name1,
                                    const char *name2);
/* Vertical-alignment design: six doubles (the second, third and sixth per unit system), four
   integers, the design-table file name of the unit system (256-byte buffer). */
CORVEX_API int DN_GetRdsValDesignSettings(double *v1, double *v2, double *v3, double *v4,
                                          double *v5, double *v6, int32_t *v7, int32_t *v8,
                                          int32_t *v9, int32_t *v10, char *file);
CORVEX_API int DN_SetRdsValDesignSettings(double v1, double v2, double v3, double v4, double v5,
                                          double v6, int32_t v7, int32_t v8, int32_t v9,
                                          int32_t v10, const char *file);
/* Point-code mapping: begin, end and join markers, the PT, POC and PC curve codes (9-byte
   buffers) and sixteen ignored codes (one buffer of sixteen 9-byte entries). */
CORVEX_API int DN_GetMapSettings(char *begin, char *end, char *join, char *pt, char *poc,
                                 char *pc, char *ignore);
CORVEX_API int DN_PutMapSettings(const char *begin, const char *end, const char *join,
                                 const char *pt, const char *poc, const char *pc,
                                 const char *ignore);
/* The terrain layer (17-byte buffer; -1 when null). The setter takes a name of at most 16
   characters that names an existing layer, else -1. */
CORVEX_API int DN_GetDtmLayer(char *name);
CORVEX_API int DN_SetDtmLayer(const char *name);
/* Drainage depth and layer (17-byte buffer). */
CORVEX_API int DN_GetDrainageSettings(double *depth, char *layer);
/* Design surfaces: two slope angles (radians), four lengths of the unit system, a third
   angle (radians), two flag letters, the breakline kind (0 soft, 1 hard, 2 sharp, 3 dead;
   any other kind is stored as soft). */
CORVEX_API int DN_GetDesignSettings(double *angle1, double *angle2, double *length1,
                                    double *length2, double *length3, double *length4,
                                    double *angle3, int32_t *flag1, int32_t *flag2,
                                    int32_t *kind);
CORVEX_API int DN_SetDesignSettings(double angle1, double angle2, double length1,
                                    double length2, double length3, double length4,
                                    double angle3, int32_t flag1, int32_t flag2, int32_t kind);
/* Profiles: three doubles, three integers, two layer names (17-byte buffers; the setter
   keeps at most 16 characters of each). */
CORVEX_API int DN_GetProfileSettings(double *p1, double *p2, double *p3, int32_t *p4,
                                     int32_t *p5, int32_t *p6, char *name7, char *name8);
CORVEX_API int DN_SetProfileSettings(double p1, double p2, double p3, int32_t p4, int32_t p5,
                                     int32_t p6, const char *name7, const char *name8);
/* Cross sections: five doubles and one integer. */
CORVEX_API int DN_GetXSettings(double *x1, double *x2, double *x3, double *x4, double *x5,
                               int32_t *x6);
CORVEX_API int DN_SetXSettings(double x1, double x2, double x3, double x4, double x5,
                               int32_t x6);
/* Field-traverse values as text: the distance, the vertical value of the vertical kind and
   the horizontal angle (radians) in the angle style, with the decimals of the unit system;
   -1 unless all three texts are given. */
CORVEX_API int DN_FieldTFmtDistVAHA(double distance, double horizontalAngle, double zenith,
                                    int32_t angleStyle, int32_t distanceKind,
                                    int32_t verticalKind, char *distanceText,
                                    char *verticalText, char *angleText);
/* An area as text; -1 when the text comes out empty. */
CORVEX_API int DN_FormatArea(double area, int32_t style, int32_t large, int32_t precision,
                             char *text);
/* Point-code mapping of the selected points (a locked layer gives -1 with message 160):
   count = the number of sets that went through curve fitting. The code table file may be
   null or empty. */
CORVEX_API int DN_Mappts(int32_t layer, int32_t spare, const char *tableFile, int32_t *count);
/* Reads a USGS DEM file into points on the layer, numbered from firstPoint on (numbers in
   use are passed over), only inside the boundary pline record when it is not 0; -1 when the
   file cannot be read whole (points read before stay). */
CORVEX_API int DN_DemInput(int32_t firstPoint, int32_t layer, int32_t boundary,
                           const char *file);
/* The header of a DEM file: eight corner values (x in the even places, y in the odd), six
   doubles, nine integers, the file name (41 bytes), the free text (41 bytes) and the two
   short codes side by side (4 bytes). */
CORVEX_API int DN_GetDemInfo(const char *file, double *corners, double *minElevation,
                             double *maxElevation, double *rotation, double *resolutionX,
                             double *resolutionY, double *resolutionZ, int32_t *levelCode,
                             int32_t *pattern, int32_t *referenceSystem, int32_t *zone,
                             int32_t *groundUnit, int32_t *elevationUnit, int32_t *sides,
                             int32_t *rows, int32_t *columns, char *fileName, char *freeText,
                             char *codes);
/* (end of section) */

#ifdef __cplusplus
}
#endif

#endif /* CORVEX_DESIGN_SETTINGS_H */
