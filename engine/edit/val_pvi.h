// Moving one PVI of a profile pline: grades within a maximum, design constraints, vertical
// curve lengths at the PVI and its neighbours, rounding to the project's increments.
#pragma once

#include <cstdint>

namespace corvex {
constexpr int kPviFlags = 10;
// Constraint flags (and the value at the same index).
enum PviConstraint : int {
  PVI_GRADE_IN = 0,
  PVI_GRADE_OUT = 1,
  PVI_STATION = 2,
  PVI_ELEVATION = 3,
  PVI_LENGTH = 4,
  PVI_TURN_STATION = 5,
  PVI_TURN_ELEVATION = 6,
  PVI_SIGHT = 7,
  PVI_CREST_K = 8,
  PVI_SAG_K = 9,
};
constexpr double kPviUnset = -9.99e29;
// Statuses of edit_ValMovePvi besides 0 and 16 x index + rule.
constexpr int kPviFirstHeld = 100;
constexpr int kPviLastHeld = 200;
constexpr int kPviZeroK = 500;
} // namespace corvex

// The vertical design settings a move uses (of the project's unit system).
struct PviSettings {
  double gradeIncrement = 0.01;
  double lengthIncrement = 0;
  double minimumChange = 1.0;
  double sightDistance = 0; // the stopping sight distance for the curve length by sight
  double eye = 0, object = 0, headlight = 0, beamDegrees = 0;
};
// The current project's settings.
PviSettings val_ProjectSettings();

// 0, or -1 for a record that is not a pline or a PVI index (1-based) outside it.
int edit_ValMovePvi(double x, double y, const double *values, double crestK, double sagK,
                    double maxGrade, int32_t record, int pvi, const int32_t *flags,
                    double *gradeIn, double *gradeOut, double *outX, double *outY,
                    double *outLength, int32_t *status);
// The same with the settings given.
int edit_ValMovePviWith(const PviSettings &settings, double x, double y, const double *values,
                        double crestK, double sagK, double maxGrade, int32_t record, int pvi,
                        const int32_t *flags, double *gradeIn, double *gradeOut, double *outX,
                        double *outY, double *outLength, int32_t *status);

// Grades (percent) into and out of a PVI; the unset value where there is none. 0 or -1.
int val_GradesAt(int32_t record, int pvi, double *gradeIn, double *gradeOut);
// The nearest multiple of the increment (a fraction above one half rounds up).
double val_RoundTo(double value, double increment);
// Newton's method on a x^3 + b x^2 + c x + d from `start`; the unset value when 30 steps
// do not settle.
double val_SolveCubic(double start, double a, double b, double c, double d);
