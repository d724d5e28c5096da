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

/* Quadrilateral: x of corners 0..3, then y of the same corners; corner 3 joins corner 0. */
typedef struct GEO_Quad {
  double x[4];
  double y[4];
} GEO_Quad;

/* Plane a*x + b*y + c*z + d = 0. */
typedef struct GEO_Plane {
  double a, b, c, d;
} GEO_Plane;

/* ==== Points, extents, azimuths, inverse and traverse ==== */
FENLOW_API void GEO_CopyPoint(GEO_Point *dst, const GEO_Point *src);
FENLOW_API void GEO_Copy3dPoint(GEO_Point3d *dst, const GEO_Point3d *src);
FENLOW_API void GEO_Swap3dPoint(GEO_Point3d *a, GEO_Point3d *b);
FENLOW_API int GEO_DuplicatePoint(const GEO_Point *a, const GEO_Point *b);
FENLOW_API int GEO_Duplicate3dPoint(const GEO_Point3d *a, const GEO_Point3d *b);

FENLOW_API double GEO_Distance2Line(const GEO_Point *a, const GEO_Point *b);
FENLOW_API double GEO_DistanceLine(const GEO_Point *a, const GEO_Point *b);
FENLOW_API double GEO_Distance3dLine(const GEO_Point3d *a, const GEO_Point3d *b);
FENLOW_API double GEO_Distance2(const double *x1, const double *y1, const double *x2,
                                const double *y2);
FENLOW_API double GEO_Distance(const double *x1, const double *y1, const double *x2,
                               const double *y2);
FENLOW_API double GEO_Distance3d(const double *x1, const double *y1, const double *z1,
                                 const double *x2, const double *y2, const double *z2);

FENLOW_API double GEO_AzimuthVectorLine(const double *dx, const double *dy);
FENLOW_API double GEO_AzimuthPolar(const GEO_Point *from, const GEO_Point *to);
FENLOW_API double GEO_Azimuth(const double *x1, const double *y1, const double *x2,
                              const double *y2);
FENLOW_API void GEO_ThreesixtyAngle(double *angle);
FENLOW_API double GEO_DeflectionAngle(const double *az1, const double *az2);
/* direction: 0 signed (-180, 180]; -1 counterclockwise [0, 360); else clockwise [0, 360) */
FENLOW_API double GEO_AngleBetweenAzimuths(int direction, const double *az1, const double *az2);
FENLOW_API void GEO_VefDirection(const double *factor, double *direction);

FENLOW_API void GEO_InversePolar(const GEO_Point *from, const GEO_Point *to, double *azimuth,
                                 double *distance);
FENLOW_API void GEO_Inverse(const double *x1, const double *y1, const double *x2,
                            const double *y2, double *azimuth, double *distance);
FENLOW_API void GEO_InverseLine(const GEO_Point *from, const GEO_Point *to, double *ux,
                                double *uy, double *length);
FENLOW_API void GEO_ParametricLineGeo(const double *x1, const double *y1, const double *x2,
                                      const double *y2, double *length, double *ux,
                                      double *uy);
FENLOW_API void GEO_TraversePolar(const GEO_Point *from, const double *azimuth,
                                  const double *distance, GEO_Point *to);
FENLOW_API void GEO_Traverse(const double *x, const double *y, const double *azimuth,
                             const double *distance, double *xout, double *yout);
FENLOW_API void GEO_TraverseLine(const GEO_Point *from, const double *ux, const double *uy,
                                 const double *distance, GEO_Point *to);
/* code: 12 horizontal distance, 13 slope distance; zenith -360 when there is none */
FENLOW_API void GEO_Inverse3d(const double *x1, const double *y1, const double *z1,
                              const double *x2, const double *y2, const double *z2,
                              double *azimuth, double *zenith, double *distance, int *code);
FENLOW_API void GEO_Traverse3d(const double *x, const double *y, const double *z,
                               const double *azimuth, const double *distance,
                               const double *zenith, int code, double *xout, double *yout,
                               double *zout);

FENLOW_API GEO_Rect *GEO_InitMinmaxRect(GEO_Rect *rect);
FENLOW_API void GEO_UpdateMinmaxRect(const GEO_Point *point, GEO_Rect *rect);
FENLOW_API void GEO_RectUpdateMinmaxRect(const GEO_Rect *r, GEO_Rect *into);
FENLOW_API GEO_Rect *GEO_AddTolRect(GEO_Rect *rect);
FENLOW_API void GEO_CopyRect(GEO_Rect *dst, const GEO_Rect *src);
FENLOW_API void GEO_FormRect(const GEO_Point *centre, const double *half_width,
                             const double *half_height, GEO_Rect *rect);
FENLOW_API GEO_Rect *GEO_MinmaxLine(const GEO_Point *a, const GEO_Point *b, GEO_Rect *rect);
FENLOW_API int GEO_PointInRect(const GEO_Point *point, const GEO_Rect *rect);
FENLOW_API int GEO_RectOutRect(const GEO_Rect *r1, const GEO_Rect *r2);
FENLOW_API int GEO_RectInRect(const GEO_Rect *r1, const GEO_Rect *r2);
FENLOW_API int GEO_LineOutRect(const GEO_Point *a, const GEO_Point *b, const GEO_Rect *rect);
FENLOW_API int GEO_LineOutsideBox(const double *x1, const double *y1, const double *x2,
                                  const double *y2, const GEO_Rect *rect);

/* (end of section) */


/* ==== Lines: sides, projections, offsets and intersections ==== */
/* Sides: -1 left, +1 right, 0 on the line (where a function can give 0). */
FENLOW_API int GEO_SideOfLine(const GEO_Point *a, const GEO_Point *b, const GEO_Point *p);
FENLOW_API int GEO_SideOfLineGeo(const double *x1, const double *y1, const double *x2,
                                 const double *y2, const double *px, const double *py);
FENLOW_API void GEO_Distance2ToLine(const GEO_Point *a, const GEO_Point *b, const GEO_Point *p,
                                    double *d2, int *side);
FENLOW_API void GEO_Distance2ToParametricLine(const GEO_Point *origin, double dx, double dy,
                                              double length2, const GEO_Point *p, double *d2,
                                              int *side);
FENLOW_API double GEO_TOnLine(const GEO_Point *a, const GEO_Point *b, const GEO_Point *p);
FENLOW_API double GEO_TOnParametricLine(const GEO_Point *origin, double dx, double dy,
                                        double length2, const GEO_Point *p);
FENLOW_API void GEO_PointOntoLine(const GEO_Point *a, const GEO_Point *b, const GEO_Point *p,
                                  double *t, GEO_Point *foot, int *where);
FENLOW_API void GEO_PointOnto3dLine(const GEO_Point3d *a, const GEO_Point3d *b,
                                    const GEO_Point3d *p, double *t, GEO_Point3d *foot);
/* x, y, z: slots 1 and 2 hold the line, slot 0 receives the nearest point */
FENLOW_API double GEO_PointToLine(const double *px, const double *py, double *x, double *y,
                                  double *z, double *d2);
FENLOW_API int GEO_Turn3dLineToPoint(const GEO_Point *p, GEO_Point3d *a, GEO_Point3d *b);

FENLOW_API void GEO_PointOnLine(const GEO_Point *a, const GEO_Point *b, const double *t,
                                GEO_Point *out);
FENLOW_API void GEO_PointOn3dLine(const GEO_Point3d *a, const GEO_Point3d *b, const double *t,
                                  GEO_Point3d *out);
FENLOW_API double GEO_ElevationOnLine(const GEO_Point3d *a, const GEO_Point3d *b,
                                      const double *t);
FENLOW_API double GEO_ElevOnLine(const double *x, const double *y, const double *z,
                                 const double *px, const double *py);
FENLOW_API void GEO_ElevationXLine(const double *z0, const GEO_Point3d *a, const GEO_Point3d *b,
                                   double *t, GEO_Point3d *out, int *found);
/* a, b: pairs of doubles x, y */
FENLOW_API int GEO_LocateXLine(const double *x0, const double *a, const double *b, double *y);
FENLOW_API int GEO_LocateYLine(const double *y0, const double *a, const double *b, double *x);

FENLOW_API void GEO_PointOffsetLine(const GEO_Point *a, const GEO_Point *b, const double *along,
                                    const double *offset, GEO_Point *out);
FENLOW_API void GEO_PointPerpLine(const double *x1, const double *y1, const double *x2,
                                  const double *y2, const double *along, const double *offset,
                                  double *x, double *y);
FENLOW_API void GEO_CornerOffsetLine(const GEO_Point *previous, const GEO_Point *corner,
                                     const GEO_Point *next, const double *offset1,
                                     const double *offset2, GEO_Point *out, int *found);

FENLOW_API void GEO_ParametricXLine(const GEO_Point *origin1, const double *dx1,
                                    const double *dy1, const GEO_Point *origin2,
                                    const double *dx2, const double *dy2, double *t1, double *t2,
                                    GEO_Point *point, int *parallel);
/* t1, t2: 2 doubles each; points: 2 points. Returns 1 for parallel lines. */
FENLOW_API int GEO_LineXLine(const GEO_Point *a1, const GEO_Point *b1, const GEO_Point *a2,
                             const GEO_Point *b2, double *t1, double *t2, GEO_Point *points,
                             int *count);
/* hit: 0 none, 1 crossing, 3 crossing at an end of the second segment. Returns 1 when
   parallel. */
FENLOW_API int GEO_LineXLineGeo(const double *x1, const double *y1, const double *x2,
                                const double *y2, const double *x3, const double *y3,
                                const double *x4, const double *y4, int tolerance, double *x,
                                double *y, int *hit);
/* x, y indexed from 1; returns 3 on a vertex, 2 on an edge, else 0 and adds the crossings */
FENLOW_API int GEO_PointInPolysides(const double *px, const double *py, const double *x,
                                    const double *y, int n, int *crossings);
FENLOW_API void GEO_PointBreaksFilter(const char *mode, double t1, double t2, double t3,
                                      double t4, double t5, double t6, double t7, double *x,
                                      double *y, double *z, int n, int *result);

/* (end of section) */


/* ==== Quadrilaterals, triangles and planes ==== */
FENLOW_API int GEO_PointInRect4(const double *px, const double *py, const GEO_Quad *quad);
/* 0 edges cross, 1 one inside the other, -1 apart */
FENLOW_API int GEO_RectInRect4(const GEO_Rect *rect, const GEO_Quad *quad);
FENLOW_API int GEO_AddTolRect4(GEO_Quad *quad);
FENLOW_API GEO_Rect *GEO_MinmaxTriangle(const GEO_Point *pt1, const GEO_Point *pt2,
                                        const GEO_Point *pt3, GEO_Rect *rect);
FENLOW_API double GEO_CosTriangle(const GEO_Point *pt0, const GEO_Point *pt1,
                                  const GEO_Point *pt2);
FENLOW_API int GEO_PointInTriangle(const GEO_Point *a, const GEO_Point *b, const GEO_Point *c,
                                   const GEO_Point *p);
FENLOW_API void GEO_CircleThruTriangle(const GEO_Point *a, const GEO_Point *b,
                                       const GEO_Point *c, GEO_Point *centre, double *r2);
/* pt1, pt2, pt3: pairs of doubles x, y */
FENLOW_API double GEO_AreaOfTriangle(const double *pt1, const double *pt2, const double *pt3);
FENLOW_API void GEO_TriangleToPlane(const GEO_Point3d *pt1, const GEO_Point3d *pt2,
                                    const GEO_Point3d *pt3, GEO_Plane *plane);
/* x, y, z: slots 1 to 3 hold the points */
FENLOW_API void GEO_PlaneEquation(const double *x, const double *y, const double *z, double *a,
                                  double *b, double *c, double *d);
FENLOW_API double GEO_ElevationOnPlane(const GEO_Plane *plane, const GEO_Point *point);
FENLOW_API double GEO_ElevPlane(const double *a, const double *b, double *c, const double *d,
                                const double *x, const double *y);
FENLOW_API void GEO_MaxSlopeOfPlane(const GEO_Plane *plane, double *slope, double *ux,
                                    double *uy);
FENLOW_API void GEO_LineXPlane(const GEO_Point3d *pt1, const GEO_Point3d *pt2,
                               const GEO_Plane *plane, double *t, GEO_Point3d *point,
                               int *parallel);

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


/* A plan parabola: the point at t is (x0, y0) + (ax, ay) t + (bx, by) t^2, with
   A = 2 (PI - start) and B = end - 2 PI + start. Made and freed only by the library. */
typedef struct GEO_Parabola {
  double x0, y0;
  double ax, ay;
  double bx, by;
} GEO_Parabola;

/* ==== Parabolas and polynomial roots ==== */
/* pi: the address of a pair of doubles x, y (the intersection of the end tangents). */
/* Null when start, PI and end are collinear or memory runs out. */
FENLOW_API GEO_Parabola *GEO_MakeParabola(const GEO_Point *start, const double *pi,
                                          const GEO_Point *end);
FENLOW_API void GEO_DestroyParabola(GEO_Parabola *parabola);
FENLOW_API void GEO_PointOnParabola(const GEO_Parabola *parabola, double t, GEO_Point *point);
FENLOW_API void GEO_PointsOnParabola(int n, const GEO_Point *start, const double *pi,
                                     const GEO_Point *end, const double *t, GEO_Point *points,
                                     int *count);
/* Half the derivative with respect to t. */
FENLOW_API void GEO_SlopeOfParabola(const GEO_Point *start, const double *pi,
                                    const GEO_Point *end, const double *t, double *dx,
                                    double *dy);
FENLOW_API void GEO_PointOntoParabola(const GEO_Point *start, const double *pi,
                                      const GEO_Point *end, const GEO_Point *p, double *t,
                                      GEO_Point *foot, int *where);
/* The intersections return nothing of use (0); read the count. 2 entries each. */
FENLOW_API int GEO_LineXParabola(const GEO_Point *a, const GEO_Point *b, const GEO_Point *start,
                                 const double *pi, const GEO_Point *end, double *tLine,
                                 double *tParabola, GEO_Point *points, int *count);
/* 4 entries each */
FENLOW_API int GEO_ArcXParabola(int direction, const double *radius, const GEO_Point *arcStart,
                                const GEO_Point *centre, const GEO_Point *arcEnd,
                                const GEO_Point *start, const double *pi, const GEO_Point *end,
                                double *tParabola, GEO_Point *points, int *count);
/* 4 entries each */
FENLOW_API int GEO_ParabolaXParabola(const GEO_Point *start1, const double *pi1,
                                     const GEO_Point *end1, const GEO_Point *start2,
                                     const double *pi2, const GEO_Point *end2, double *t1,
                                     double *t2, GEO_Point *points, int *count);
/* Returns the number of span samples used; 4 entries each. */
FENLOW_API int GEO_ParabolaXOverhauserSpline(const GEO_Point *start, const double *pi,
                                             const GEO_Point *end, const GEO_Point3d *ctrl,
                                             double t0, double t1, double *tParabola,
                                             double *tSpline, GEO_Point *points, int *count);
/* start, pvi, end, point: (station, elevation) pairs. */
FENLOW_API void GEO_PointOnVerticalParabola(const double *start, const double *pvi,
                                            const double *end, const double *station,
                                            double *point, int *found);

/* (end of section) */


/* ==== Spirals ==== */
/* A spiral: curve definition (0 arc over 100, negative arc over |value|, positive chord),
   start, its own PI, end, radius r1 at the start and r2 at the end (under 0.0001 a
   tangent) and its length. Angles in degrees. */
/* Returns the angle of the line of centres for a compound spiral, else 0. */
FENLOW_API double GEO_ParametersOfSpiral(double definition, double r1, double r2, double length,
                                         double *theta, double *x, double *y,
                                         double *longTangent, double *shortTangent,
                                         double *shift, double *k);
FENLOW_API void GEO_PointsOnSpiral(int n, double definition, const GEO_Point *start,
                                   const GEO_Point *pi, const GEO_Point *end, const double *r1,
                                   const double *r2, const double *length, const double *t,
                                   GEO_Point *tangentPoint, GEO_Point *points, int *count);
FENLOW_API void GEO_PointOntoSpiral(double definition, const GEO_Point *start,
                                    const GEO_Point *pi, const GEO_Point *end, const double *r1,
                                    const double *r2, const double *length, const GEO_Point *p,
                                    double *t, GEO_Point *foot, GEO_Point *tangentPoint,
                                    int *where);
/* The intersections return the count; 2 entries each. */
FENLOW_API int GEO_LineXSpiral(int infinite, const GEO_Point *a, const GEO_Point *b,
                               double definition, const GEO_Point *start, const GEO_Point *pi,
                               const GEO_Point *end, const double *r1, const double *r2,
                               const double *length, double *tLine, double *tSpiral,
                               GEO_Point *points, int *count);
FENLOW_API int GEO_ArcXSpiral(int direction, const double *radius, const GEO_Point *arcStart,
                              const GEO_Point *centre, const GEO_Point *arcEnd,
                              double definition, const GEO_Point *start, const GEO_Point *pi,
                              const GEO_Point *end, const double *r1, const double *r2,
                              const double *length, double *tSpiral, GEO_Point *points,
                              int *count);
FENLOW_API int GEO_SpiralXSpiral(double definition1, const GEO_Point *start1,
                                 const GEO_Point *pi1, const GEO_Point *end1, const double *r11,
                                 const double *r21, const double *length1, double definition2,
                                 const GEO_Point *start2, const GEO_Point *pi2,
                                 const GEO_Point *end2, const double *r12, const double *r22,
                                 const double *length2, double *t1, double *t2,
                                 GEO_Point *points, int *count);
/* Returns the number of span samples used; 4 entries each. */
FENLOW_API int GEO_SpiralXOverhauserSpline(double definition, const GEO_Point *start,
                                           const GEO_Point *pi, const GEO_Point *end, double r1,
                                           double r2, double length, const GEO_Point3d *ctrl,
                                           double t0, double t1, double *tSpiral,
                                           double *tSpline, GEO_Point *points, int *count);

/* (end of section) */


/* ==== Spiral-curve-spiral combinations and the spiral solution ==== */
/* p1 on the back tangent, pi, p2 on the ahead tangent. Angles in degrees. side: +1 right,
   -1 left. Spiral lengths are written back when the construction changes them.
   share: <= 0 the negated fraction of the curve angle for the first curve, > 0 its arc
   length. The parameter functions return 1 when computed, else 0. */
FENLOW_API int GEO_ParametersOfSimpleSpiralCurve(double definition, const GEO_Point *p1,
                                                 const GEO_Point *pi, const GEO_Point *p2,
                                                 double *lengths, double radius, int *side,
                                                 double *delta, double *curveAngle,
                                                 double *theta, double *x, double *y,
                                                 double *longTangent, double *shortTangent,
                                                 double *tangents);
FENLOW_API int GEO_ParametersOfCompoundSpiralCurve(double definition, const GEO_Point *p1,
                                                   const GEO_Point *pi, const GEO_Point *p2,
                                                   double *lengths, const double *radii,
                                                   double *share, int *side, double *delta,
                                                   double *curveAngles, double *theta,
                                                   double *x, double *y, double *longTangent,
                                                   double *shortTangent, double *tangents);
/* Segments as parallel arrays (3 or 5 entries): spirals carry their own PI, arcs their
   centre; every point takes the PI's elevation. Returns how much the tangents are too
   short (nothing laid out when over 0.0001); 0 also when the parameters fail: read count. */
FENLOW_API double GEO_SegmentSimpleSpiralCurve(double definition, const GEO_Point *p1,
                                               const GEO_Point3d *pi, const GEO_Point *p2,
                                               double *lengths, double radius, int *side,
                                               GEO_Point3d *starts, GEO_Point3d *pis,
                                               GEO_Point3d *ends, double *startRadii,
                                               double *endRadii, double *segmentLengths,
                                               int *count);
FENLOW_API double GEO_SegmentCompoundSpiralCurve(double definition, const GEO_Point *p1,
                                                 const GEO_Point3d *pi, const GEO_Point *p2,
                                                 double *lengths, const double *radii,
                                                 double *share, int *side, GEO_Point3d *starts,
                                                 GEO_Point3d *pis, GEO_Point3d *ends,
                                                 double *startRadii, double *endRadii,
                                                 double *segmentLengths, int *count);
/* elements: R, L, theta (radians), A, LC, LT, ST; mask: bit 0 R ... bit 6 ST, two bits.
   0 solved, 1 not solved. */
FENLOW_API int GEO_SpiralSolution(double definition, const double *elements, int mask,
                                  double *radius, double *length);

/* (end of section) */



#ifdef __cplusplus
}
#endif

#endif /* FENLOW_H */
