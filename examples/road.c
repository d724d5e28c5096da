/* A road over the terrain model of the site (the project load_points makes of site.pts, its
   points on the layer GROUND): a horizontal alignment with a spiral-arc-spiral curve, a
   vertical alignment with one parabola, a template of two 3.5 m lanes falling 2 % with 1:2
   fill and cut slopes, cross sections every 20 m, their cut and fill areas and volumes, and
   the mass-haul ordinates.
     road project.pro */
#include <corvex.h>
#include <wendrel.h>

#include <math.h>
#include <stdio.h>
#include <string.h>

/* A shape of the shape group from its outline points (offset, elevation). */
static int Shape(int32_t group, const char *name, const double (*points)[2], int count,
                 int32_t tieRule, int32_t tie) {
  Wendrel outline;
  WDRL_InitializeWendrel(&outline);
  int error = 0;
  for (int i = 0; i < count && !error; ++i) {
    GEO_Point3d p = {points[i][0], points[i][1], 0};
    WDRL_InsertPointWendrel(&outline, outline.last, &p, 1, 0, 0, 0, i + 1, NULL, &error);
  }
  int32_t shape = -1, failed = 0;
  /* value 1 the tie switch, value 2 the node the tie starts from */
  DN_SaveShape(0, group, &outline, 1, count, tieRule, -1, -1, -1, tie, tie ? count - 1 : 0, 0, 0,
               name, &shape, &failed);
  WDRL_DeleteWendrel(&outline);
  return failed ? -1 : shape;
}

/* A shape in both lists (left and right) of the roadway's template. */
static int Place(int32_t road, int32_t roadway, int32_t template, int32_t group, int32_t shape,
                 int32_t alternative) {
  for (int32_t list = 0; list < 2; ++list) {
    int32_t sit = -1;
    if (DN_SaveShapeinTemplate(0, 0, 0, road, roadway, 0, template, list, 99, group, shape, 0, 0,
                               -1, -1, -1, 0, 0, 0, alternative, 0, 0, 0, -1, 4 /* the outline */,
                               &sit) != 0 ||
        sit < 0)
      return -1;
  }
  return 0;
}

/* A figure that rounds to zero prints as 0, not as -0. */
static double Shown(double value) { return fabs(value) < 0.0005 ? 0 : value; }

static int Fail(const char *what) {
  fprintf(stderr, "road: %s failed\n", what);
  return 1;
}

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s project.pro\n", argv[0]);
    return 2;
  }
  TransactionContext *context = NULL, *previous = NULL;
  int32_t lock = 0, error = 0;
  if (DN_ContextCreate(&context) != 0 || DN_SetTransactionContext(context, &previous) != 0 ||
      DN_ReadProject(argv[1], &lock) != 0 || lock == 4 || lock == 5 || lock == 6) {
    fprintf(stderr, "%s: cannot read the project (lock state %d)\n", argv[1], (int)lock);
    return 1;
  }
  /* Metres and cubic metres: the project's metric unit system. */
  int32_t units[7];
  DN_GetProjectUnits(&units[0], &units[1], &units[2], &units[3], &units[4], &units[5], &units[6]);
  DN_SetProjectUnits(1, units[1], units[2], units[3], units[4], units[5], units[6]);
  int32_t layer = 0;
  DN_NewLayer(2, 2, 0, 1, 0, 1, 0, "ROAD", &layer);

  /* The horizontal alignment: east from (1060, 2080) to the PI at (1250, 2080), then north
     east to (1400, 2230); at the PI a curve of radius 100 between spirals of 30. */
  double plan[] = {1060, 2080, 1250, 2080, 1400, 2230};
  const double curve[7] = {100, 30, 30, 0, 0, 0, 0};
  int32_t centreline = 0, hal = -1;
  if (DN_NewPlineRec(layer, 0, 3, plan, &centreline) != 0 ||
      DN_PlineAddCurveCp(centreline, 2, CP_SPIRAL, curve) != 0 ||
      DN_SaveHal(0, centreline, "CL", &hal, &error) != 0)
    return Fail("the horizontal alignment");

  /* The vertical alignment, stations against elevations in the profile view (view 1): up
     2 % to station 200, down 1 % after, a parabola of 100 between. */
  double profile[] = {0, 104, 200, 108, 400, 106};
  const double vertical[7] = {100, 0, 0, 0, 0, 0, 0};
  int32_t grades = 0, val = -1;
  if (DN_NewPlineRec(layer, 1, 3, profile, &grades) != 0 ||
      DN_PlineAddCurveCp(grades, 2, 3 /* parabola */, vertical) != 0 ||
      DN_SaveVal(grades, "PROFILE", &val, &error) != 0)
    return Fail("the vertical alignment");

  /* The road, its roadway and the ground; material 0 is the fill, the ground's own the
     cut. */
  int32_t road = -1, saved = 0, roadway = -1, result = 0, fill = -1, earth = -1, surface = -1;
  if (DN_SaveMaterial(1, 0, 0, 3, "FILL", &fill, &error) != 0 ||
      DN_SaveMaterial(1, 0, 0, 2, "EARTH", &earth, &error) != 0 ||
      DN_SaveRoad("ROAD", "Site access road", hal, &saved, &road) != 0 || !saved ||
      DN_SaveRoadway(road, 0, hal, val, "MAIN", &result) != 0 ||
      DN_GetRoadwayIndex(road, "MAIN", &result, &roadway) != 0 ||
      DN_SaveSurface(road, 99, 0, 0, 1 /* from its terrain model */, 0, earth, "GROUND",
                     &surface) != 0)
    return Fail("the road");

  /* The template: a lane falling 2 % to 3.5, then a 1:2 slope down to the ground in fill
     (tie rule 2) or, in its place, up to it in cut (tie rule 1). */
  int32_t group = -1, template = -1;
  static const double lane[][2] = {{0, 0}, {3.5, -0.07}};
  static const double down[][2] = {{0, 0}, {20, -10}};
  static const double up[][2] = {{0, 0}, {20, 10}};
  DN_NewShapeGroup(0, "TYPICAL", &group, &error);
  const int32_t laneShape = Shape(group, "LANE", lane, 2, 0, 0),
                fillShape = Shape(group, "FILL SLOPE", down, 2, 2, 1),
                cutShape = Shape(group, "CUT SLOPE", up, 2, 1, 1);
  if (group < 0 || laneShape < 0 || fillShape < 0 || cutShape < 0 ||
      DN_SaveTemplate(0, road, roadway, 0, 1, "TYPICAL", &template, &error) != 0 ||
      Place(road, roadway, template, group, laneShape, 0) != 0 ||
      Place(road, roadway, template, group, fillShape, 0) != 0 ||
      Place(road, roadway, template, group, cutShape, 1) != 0)
    return Fail("the template");

  /* Cross lines every 20 m from the start to the end, 30 m either side, and the sections
     on them, each designed in turn: its cut and fill areas, and the volumes summed from
     the first section on. */
  if (DN_CreateXlinesAtInterval(0, 1e9, 30, 30, 20, layer, centreline, hal) != 0 ||
      DN_OpenXsections(hal, road, &error) != 0)
    return Fail("the cross sections");
  Xsection *section = NULL;
  DN_InitXsection(&section);
  printf("station     east     north    fill     cut  fill sum   cut sum\n");
  double station = -1, length = 0;
  int32_t zone = 1, xline = 0, flags = 0, count = 0;
  for (int first = 1;
       DN_FindXsection(station, zone, first ? 4 : 5, &station, &length, &zone, &xline, &flags) == 0;
       first = 0) {
    int32_t codes[25], warnings = 0, n0 = 0, n1 = 0, n2 = 0;
    double x = 0, y = 0, z = 0;
    if (DN_GetXDesign(station, section, zone, 0, first, &x, &y, &z, NULL, NULL, NULL, NULL, NULL,
                      NULL, &n0, &n1, &n2, NULL, NULL, NULL, &warnings, codes) != 0) {
      fprintf(stderr, "road: no design at %.3f\n", station);
      continue;
    }
    double areas[2] = {0, 0}, volumes[2] = {0, 0};
    for (int32_t i = 0; i < n0; ++i) {
      double previousArea, previousCentroid, area, centroid, volume, cumulative, elevation,
          correction;
      int32_t phase, material;
      DN_GetXsectionVolume(section, 0, i, &previousArea, &previousCentroid, &area, &centroid,
                           &volume, &cumulative, &elevation, &correction, &phase, &material);
      areas[material == fill ? 0 : 1] += area;
      volumes[material == fill ? 0 : 1] += cumulative;
    }
    printf("%7.3f %8.3f %9.3f %7.3f %7.3f %9.3f %9.3f\n", Shown(station), x, y, Shown(areas[0]),
           Shown(areas[1]), volumes[0], volumes[1]);
    ++count;
  }
  DN_FreeXsection(section);
  DN_CloseXsections();

  /* The mass haul: each material's cumulative volume along the road, cut positive and fill
     negative (its mass ordinate, the fourth of its curves). */
  if (DN_OpenMassHauls(road) != 0 || DN_GenerateMassOrdLines(road, 0) != 0)
    return Fail("the mass haul");
  for (int32_t material = 0; material < 2; ++material) {
    int32_t position = -1, flag = 0;
    Wendrel *lines = NULL;
    if (DN_GetOrdinate(road, -1, material, &position, &flag, &lines) != 0 || !lines)
      continue;
    printf("mass ordinate of %s:\n", material == fill ? "FILL" : "EARTH");
    for (WendrelNode *node = lines[3].first; node; node = node->next) {
      printf("  %7.3f %10.3f\n", Shown(node->point.x), Shown(node->point.y));
      if (node == lines[3].last)
        break;
    }
  }
  DN_CloseMassHauls(road);
  printf("%d sections\n", (int)count);
  const int written = DN_WriteProject(0, argv[1], &lock) == 0;
  DN_ContextDestroy(context);
  if (!written) {
    fprintf(stderr, "%s: not written\n", argv[1]);
    return 1;
  }
  return 0;
}
