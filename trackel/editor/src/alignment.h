#pragma once
// The alignment builder: the horizontal or vertical rows of the editor as a
// Wendrel of lines, arcs, parabolas and spirals, with its tangency check and
// the point a small distance along it. Directions are radians counter-clockwise
// from +x; a positive radius turns to the right (clockwise).

#include "locals.h"
#include "wendrel.h"

namespace trackel3d {

enum AlignmentKind : int { kHorizontalAlignment = 1, kVerticalAlignment = 2 };

// An owned Wendrel, deleted with it.
class OwnedWendrel {
 public:
  OwnedWendrel() { WDRL_InitializeWendrel(&w_); }
  ~OwnedWendrel() { WDRL_DeleteWendrel(&w_); }
  OwnedWendrel(const OwnedWendrel&) = delete;
  OwnedWendrel& operator=(const OwnedWendrel&) = delete;
  Wendrel* get() { return &w_; }

 private:
  Wendrel w_;
};

// Builds the rows from the first one into `out` (an initialised, empty
// header; null: a Wendrel of the builder's own, deleted at the end). 1 when
// built; 0 when the rows hold no usable first row, or when a segment cannot
// be made (an arc whose chord is longer than its diameter, no memory).
int tk3d_BuildAlignment(RowList& rows, Wendrel* out, double* firstStation, int kind);

// Adds a warning 1 for each node where the built horizontal alignment is not
// tangent, or an error 9 on row 0 when it cannot be built. Answers the number
// of messages added, -1 when one could not be recorded.
int tk3d_CheckHalTangency(Tk3dLocals& locals, RowList& rows);

// The point `distance` along the alignment from the plan point (x, y) on it:
// on the alignment's tangent there, or on the arc of `radius` (|radius| above
// 0.00001) that leaves it. 0 (and the point itself) when it does not locate.
int tk3d_PointAlongAlignment(Wendrel* w, double x, double y, double distance, double radius, double* outX,
                             double* outY);

}  // namespace trackel3d
