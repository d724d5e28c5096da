// Drafting labels: value labels on profiles, vertical alignment and curve data labels, plan
// and profile grid labels and the profile elevation box. They make text and pline records
// (marked SELECT2) in the project.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Vertical curve data items, in the order an item is matched.
enum LabelCurveItem : int {
  LBL_ITEM_NONE = 0,
  LBL_ITEM_SI,
  LBL_ITEM_S,
  LBL_ITEM_PVC,
  LBL_ITEM_PVI,
  LBL_ITEM_PVT,
  LBL_ITEM_K,
  LBL_ITEM_MO,
  LBL_ITEM_LC,
  LBL_ITEM_D,
  LBL_ITEM_PA,
};

// Reads the next item of a comma- or blank-separated list at *pos (advanced past it): blanks
// before it are skipped, at most four characters count, matched by prefix. LBL_ITEM_NONE
// for an item that matches nothing; -1 at the end of the list.
int label_CurveItemCode(const char *list, std::size_t *pos);

// A station text of a tick: "." and the zeros after it go when only zeros follow the
// point; unless `keepPlus`, a station whose part after "+" holds only zeros and points is
// cut at the "+".
std::string label_StationTickText(double station, int keepPlus);

int32_t label_ValueLabel(int textStyle, int pointLayer, double station, double elevation,
                         const char *stationPrefix, const char *stationSuffix, int stationSwitch,
                         int sideSwitch, const char *elevationPrefix,
                         const char *elevationSuffix, int elevationSwitch, int labelLayer,
                         int sideLetter, int direction, double *leaderLength, int val, int hal,
                         int32_t *error);
int label_ValueLabelOnProfile(int textStyle, int32_t profile, double station, int labelLayer,
                              int pointLayer, int sideSwitch, int direction,
                              int32_t *profileError, int val, int hal, int32_t *error);
int label_VerticalAlignment(int stationStyle, int gradeStyle, int32_t profile, int labelLayer,
                            int pointLayer, double from, double to, int sideSwitch, int val,
                            int hal, int32_t *error);
// The data block of the vertical curve at control point `cp` (1-based) of a profile.
int label_VerticalCurveData(int textStyle, int layer, int view, int32_t profile, int cp,
                            int32_t *error);
// The lines of that block, label and value each.
int label_VerticalCurveLines(int32_t profile, int cp, std::vector<std::string> &labels,
                             std::vector<std::string> &values);
int label_PlanGrid(double interval, int textStyle, int32_t frame, int layer, int position,
                   int32_t *error);
int label_ProfileGrid(int stationStyle, int elevationStyle, int32_t frame, int stationLayer,
                      int elevationLayer, double stationInterval, double elevationInterval,
                      int position, int32_t *error);
int label_ProfileElevations(int textStyle, int32_t profile, int32_t second, int32_t box,
                            int layer, int unused1, int unused2, int32_t *error);

// ---- Horizontal alignments

// One segment of a curve run as the curve note reads it.
struct LabelCurveSegment {
  int spiral = 0;         // 0 circular arc, 1 spiral
  double radius = 0;      // arcs; spirals: the larger radius
  double startRadius = 0; // spirals: the radius where it starts (0 from a tangent)
  double length = 0;
  double chord = 0, chordAzimuth = 0;
  // spirals
  double angle = 0, longTangent = 0, shortTangent = 0, x = 0, y = 0, k = 0, p = 0;
  double deflection = 0; // degrees between its end tangents
};

struct LabelCurveRun {
  std::vector<LabelCurveSegment> segments;
  int hasPi = 0;
  double piX = 0, piY = 0, piStation = 0;
  double delta = 0;                 // degrees
  double tangentIn = 0, tangentOut = 0; // from the run's start to the PI and from it to its end
  double startLength = 0, endLength = 0; // stations of the run's ends along the alignment
};

// The lines of a curve note, label and value each: at most 35. -1 for a deflection below
// 0.0001 with a PI.
int label_CurveNoteLines(const LabelCurveRun &run, const char *curveItems,
                         const char *spiralItems, std::vector<std::string> &labels,
                         std::vector<std::string> &values);
int label_HorizontalAlignment(int textStyle, int32_t alignment, int layer, double from,
                              double to, int hal, int32_t *error);
// Station and offset of a picked point beside an alignment, written at a label point.
// Angles in degrees: rotation counter-clockwise, the given angle an azimuth; angleMode 'P'
// stands the texts square to the alignment.
int label_StationOffset(int textStyle, int32_t alignment, double pickX, double pickY,
                        double labelX, double labelY, int layer, const char *prefix,
                        int leftJust, int rightJust, const char *leftWord,
                        const char *rightWord, int leader, int fullStation, int oneLine,
                        int angleMode, int hal, double rotation, double givenAngle,
                        int32_t *zone, int32_t *error);
