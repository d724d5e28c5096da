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


/* The seven elements of a circular curve; delta in radians. */
typedef struct GEO_CurveElements {
  double radius;   /* R */
  double chord;    /* C */
  double length;   /* L, arc length */
  double delta;    /* central angle, radians */
  double tangent;  /* T */
  double middle;   /* M, middle ordinate */
  double external; /* E */
} GEO_CurveElements;

/* ==== Circular arcs, curve solutions and circle constructions ==== */
/* Arcs: start, centre, end and a direction (+1 clockwise, -1 counterclockwise; 0 in the
   intersections makes the arc the straight segment from start to end). */
FENLOW_API double GEO_AngleOfArc(int direction, const GEO_Point *start, const GEO_Point *centre,
                                 const GEO_Point *end);
FENLOW_API void GEO_PiOfArc(int direction, const GEO_Point *start, const GEO_Point *centre,
                            const GEO_Point *end, GEO_Point *pi, int *failed);
FENLOW_API void GEO_SegmentAreaOfArc(int direction, double radius, const GEO_Point *start,
                                     const GEO_Point *centre, const GEO_Point *end, double *area,
                                     GEO_Point *centroid);
FENLOW_API int GEO_PointInArc(int direction, const GEO_Point *start, const GEO_Point *centre,
                              const GEO_Point *end, const GEO_Point *p);
FENLOW_API void GEO_PointOntoArc(int direction, const double *radius, const GEO_Point *start,
                                 const GEO_Point *centre, const GEO_Point *end,
                                 const double *length, const GEO_Point *p, double *t,
                                 GEO_Point *foot, int *where);
FENLOW_API GEO_Rect *GEO_QuickMinmaxArc(const GEO_Point *start, const GEO_Point *centre,
                                        const GEO_Point *end, GEO_Rect *rect);
FENLOW_API GEO_Rect *GEO_MinmaxArc(int direction, const double *radius, const GEO_Point *start,
                                   const GEO_Point *centre, const GEO_Point *end, GEO_Rect *rect);
FENLOW_API void GEO_PointsOnArc(int n, const GEO_Point *start, const GEO_Point *centre,
                                const GEO_Point *end, int direction, const double *radius,
                                const double *length, const double *t, GEO_Point *points,
                                int *count);
FENLOW_API int GEO_ExtendArc(const GEO_Point3d *start, const GEO_Point3d *centre,
                             const GEO_Point3d *end, int direction, const double *radius,
                             const double *length, int alongCircle, int endToExtend,
                             double *extension, GEO_Point3d *point);
/* t[2], points[2] */
FENLOW_API void GEO_LineXArc(const GEO_Point *a, const GEO_Point *b, int direction,
                             const GEO_Point *start, const GEO_Point *centre, const GEO_Point *end,
                             double *t, GEO_Point *points, int *count);
/* points[4] */
FENLOW_API void GEO_ArcXArc(int direction1, const GEO_Point *start1, const GEO_Point *centre1,
                            const GEO_Point *end1, int direction2, const GEO_Point *start2,
                            const GEO_Point *centre2, const GEO_Point *end2, GEO_Point *points,
                            int *count);

/* Curve solutions. definition: 0 arc over 100 units, negative arc over |value|, positive chord. */
FENLOW_API double GEO_DegreeOfCurve(double definition, const double *radius);
/* known[7] in element order; 0 solved, 1 not solvable; delta in radians. */
FENLOW_API int GEO_CurveSolution(const int *known, const GEO_CurveElements *elements,
                                 double *radius, double *delta);
/* xs, ys used from index 1 (maxChords + 2 slots); delta in degrees. */
FENLOW_API void GEO_ComputeArc(int longArc, double chords, int maxChords, const double *startX,
                               const double *startY, const double *centreX,
                               const double *centreY, const double *endX, const double *endY,
                               int *direction, double *radius, double *delta, double *length,
                               double *xs, double *ys, int *count);

/* Circle constructions (coordinates, azimuths and distances by value). */
FENLOW_API int GEO_ThreePtCurveRp(double x1, double y1, double x2, double y2, double x3,
                                  double y3, double *cx, double *cy);
FENLOW_API int GEO_TwoPointOneLineRp(double x1, double y1, double azimuth, double x2, double y2,
                                     double *cx, double *cy);
/* 0 found, 1 parallel */
FENLOW_API int GEO_LineIntsec(double x1, double y1, double azimuth1, double x2, double y2,
                              double azimuth2, double *x, double *y);
FENLOW_API int GEO_LineCirIntsec(double x, double y, double azimuth, double cx, double cy,
                                 double r, double *x1, double *y1, double *x2, double *y2,
                                 int *tangent);
/* 0 two solutions (one chosen), 1 tangent, 2 none */
FENLOW_API int GEO_DistanceDistance(double x1, double y1, double x2, double y2, double *x,
                                    double *y, double r1, double r2);
FENLOW_API int GEO_ClosestArc(double x1, double y1, double r1, double x2, double y2, double r2,
                              double refx, double refy, double *x, double *y);
FENLOW_API int GEO_TangentToCurve(const double *c1x, const double *c1y, double *t1x, double *t1y,
                                  double *t2x, double *t2y, const double *c2x, const double *c2y,
                                  const double *r1, const double *r2);
/* ref[2] */
FENLOW_API int GEO_ClosestTangentToCurve(const GEO_Point *c1, const GEO_Point *c2, double r1,
                                         double r2, const double *ref, GEO_Point3d *point,
                                         int *found);

/* (end of section) */


/* An Overhauser span as two parabolas A(u) = a0 + a1 u + a2 u^2, B(u) likewise. */
typedef struct GEO_OverhauserCoefs {
  double a0x, a1x, a2x;
  double a0y, a1y, a2y;
  double b0x, b1x, b2x;
  double b0y, b1y, b2y;
} GEO_OverhauserCoefs;

/* ==== B-splines and Overhauser splines ==== */
/* ctrl: four control points C0..C3. The B-spline basis cache is per thread. */
FENLOW_API void GEO_PointsOnBspline(int n, const GEO_Point3d *ctrl, const double *t,
                                    GEO_Point *points, int *count);
/* x, y: control values in slots 1 to 4 */
FENLOW_API void GEO_BsplineXy(double t, const double *x, const double *y, double *xOut,
                              double *yOut);
FENLOW_API void GEO_SlopeOfBspline(const GEO_Point3d *ctrl, const double *t, double *dx,
                                   double *dy);
FENLOW_API GEO_Rect *GEO_MinmaxBspline(const GEO_Point3d *ctrl, GEO_Rect *rect);
FENLOW_API double GEO_LengthOfBspline(const GEO_Point3d *ctrl);
FENLOW_API void GEO_PointOntoBspline(const GEO_Point3d *ctrl, const GEO_Point *p, double *t,
                                     GEO_Point *foot, int *where);
/* 3 entries each */
FENLOW_API void GEO_LineXBspline(const GEO_Point *a, const GEO_Point *b, const GEO_Point3d *ctrl,
                                 double *tLine, double *tSpline, GEO_Point *points, int *count);
/* 4 entries each */
FENLOW_API void GEO_ArcXBspline(int direction, const GEO_Point *start, const GEO_Point *centre,
                                const GEO_Point *end, const GEO_Rect *arcRect,
                                const GEO_Point3d *ctrl, double *tSpline, GEO_Point *points,
                                int *count);
/* 4 entries each */
FENLOW_API void GEO_BsplineXBspline(const GEO_Point3d *ctrl1, const GEO_Point3d *ctrl2,
                                    double *t1, double *t2, GEO_Point *points, int *count);

FENLOW_API void GEO_AdjustControlOfOverhauserSpline(GEO_Point3d *ctrl);
FENLOW_API void GEO_ParametersOfOverhauserSpline(const GEO_Point3d *ctrl,
                                                 GEO_OverhauserCoefs *coefs);
FENLOW_API void GEO_PointOnOverhauserSpline(const GEO_OverhauserCoefs *coefs, double t,
                                            GEO_Point *point);
FENLOW_API void GEO_SlopeOfOverhauserSpline(const GEO_OverhauserCoefs *coefs, double t,
                                            double *dx, double *dy);
FENLOW_API void GEO_PointsOnOverhauserSpline(const GEO_Point3d *ctrl, int n, double t0,
                                             double t1, GEO_Point *points, int *count);
FENLOW_API double GEO_LengthOfOverhauserSpline(const GEO_Point3d *ctrl);
FENLOW_API GEO_Rect *GEO_MinmaxOfOverhauserSpline(const GEO_Point3d *ctrl, GEO_Rect *rect);
FENLOW_API void GEO_PointOntoOverhauserSpline(const GEO_Point3d *ctrl, const GEO_Point *p,
                                              double *t, GEO_Point *foot, int *where);
/* The intersections return the number of samples used; results: 4 entries each. */
FENLOW_API int GEO_LineXOverhauserSpline(const GEO_Point *a, const GEO_Point *b,
                                         const GEO_Point3d *ctrl, double t0, double t1,
                                         double *tLine, double *tSpline, GEO_Point *points,
                                         int *count);
FENLOW_API int GEO_ArcXOverhauserSpline(int direction, const GEO_Point *start,
                                        const GEO_Point *centre, const GEO_Point *end,
                                        const GEO_Point3d *ctrl, double t0, double t1,
                                        double *tSpline, GEO_Point *points, int *count);
FENLOW_API int GEO_BsplineXOverhauserSpline(const GEO_Point3d *ctrlBspline,
                                            const GEO_Point3d *ctrlOverhauser, double t0,
                                            double t1, double *tBspline, double *tOverhauser,
                                            GEO_Point *points, int *count);
FENLOW_API int GEO_OverhauserSplineXOverhauserSpline(const GEO_Point3d *ctrlFirst,
                                                     const GEO_Point3d *ctrlSecond, double t0,
                                                     double t1, double *tFirst, double *tSecond,
                                                     GEO_Point *points, int *count);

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
