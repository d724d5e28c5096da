#pragma once
// The export of a Trackel file set into the host's current engine project:
// the state block read without a window, the alignment records, the shape
// groups of the typical cross-sections and the templates placed along the
// roadways. Every engine call goes through the engine's exports.

#include <memory>
#include <string>

#include "locals.h"
#include "wendrel.h"

namespace trackel3d {

// Result codes of the export.
enum ExportResult : int {
  kExportOk = 0,
  kExportNoHalRecord = 101,
  kExportHalNotSaved = 102,
  kExportNoValRecord = 201,
  kExportValNotSaved = 202,
  kExportShapesFailed = 301,
  kExportRightFailed = 401,
  kExportLeftFailed = 501,
  kExportReadFailed = 801,
  kExportInvalid = 802,
  kExportRoadNotSaved = 901,
  kExportRoadwayNotSaved = 902,
};

// Reads the file set into a new state block, handed to `block` at once. 1
// when the file set and every page were read; 0 otherwise, with the status
// of the reader or of the first page reader that failed.
int tk3d_InitLocals(const char* path, int* status, std::unique_ptr<Tk3dLocals>& block);

// The record of a built alignment on the current layer, in the plan view
// (horizontal) or the profile view (vertical); 0 when none was written.
int tk3d_AlignmentRecord(Wendrel* w, int kind);

// One shape group per template of the cross-section rows and one shape per
// template point. 1 when done, 0 when a group or shape could not be made.
int tk3d_XsectExportWalk(const RowList& rows);

// Places the templates of one side's placement rows on side 0 of the
// roadway, their SITs on `list`. 1 when done, 0 at the first failure.
int tk3d_PlaceExportSide(const RowList& rows, int road, int roadway, int list);

// One template placed at the station (or at the station + 0.01 when the one
// there already has SITs on the list), with one SIT per shape of the group of
// its name; `transition` marks the SITs as a transition's end.
int tk3d_SaveTemplates(double station, int road, int roadway, int list, const std::string& name, int transition);

}  // namespace trackel3d
