/* Fenlow: geometry primitives (points, extents, azimuths, lines, curves, planes).
   Angles are decimal degrees, azimuths clockwise from north, unless a function says radians. */
#ifndef FENLOW_H
#define FENLOW_H

#if defined(FENLOW_BUILD)
#define FENLOW_API __attribute__((visibility("default")))
#else
#define FENLOW_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct GEO_Point {
  double x, y;
} GEO_Point;

typedef struct GEO_Point3d {
  double x, y, z;
} GEO_Point3d;

typedef struct GEO_Rect {
  double xmin, ymin, xmax, ymax;
} GEO_Rect;

/* ==== Points, extents, azimuths, inverse and traverse ==== */
FENLOW_API void GEO_CopyPoint(GEO_Point *dst, const GEO_Point *src);
FENLOW_API int GEO_DuplicatePoint(const GEO_Point *a, const GEO_Point *b);

/* (end of section) */


/* ==== Lines: sides, projections, offsets and intersections ==== */

/* (end of section) */


/* ==== Quadrilaterals, triangles and planes ==== */

/* (end of section) */


/* ==== Circular arcs, curve solutions and circle constructions ==== */

/* (end of section) */


/* ==== B-splines and Overhauser splines ==== */

/* (end of section) */


/* ==== Parabolas and polynomial roots ==== */

/* (end of section) */


/* ==== Spirals ==== */

/* (end of section) */


/* ==== Spiral-curve-spiral combinations and the spiral solution ==== */

/* (end of section) */



#ifdef __cplusplus
}
#endif

#endif /* FENLOW_H */
