// Rows of the road table: the alignment builtins (HALs, VALs, station equations, offset
// points and the conversions along a HAL), and the helpers the road rows share.
#pragma once

#include <cstdint>
#include <vector>

#include "macro/dnl.h"
#include "wendrel.h"

// Registers the road rows, then the road family's named constants.
void dnl_RegisterRoadBuiltins();
void dnl_RegisterRoadConstants();

// Marks the project changed after a road edit that succeeded.
void dnl_RoadChanged();
// The result of an edit: 0 (the project marked changed) when done, else `failure`.
void dnl_RoadEditResult(int n, int done, int failure);
// The result of an engine step: 0 done, else its error code (1 when it gave none).
inline int dnl_StepResult(int done, int32_t error) { return done ? 0 : error ? error : 1; }

void dnl_rdsGetHal(int n);
void dnl_rdsGetScratchHal(int n);
void dnl_rdsSaveHal(int n);
void dnl_rdsDeleteHal(int n);
void dnl_rdsGetVal(int n);
void dnl_rdsGetStationEquation(int n);
void dnl_rdsFindStationEquation(int n);
void dnl_rdsAppendStationEquation(int n);
void dnl_rdsDeleteStationEquation(int n);
void dnl_rdsGetHalOffsetIndex(int n);
void dnl_rdsGetHalOffset(int n);
void dnl_rdsFindHalOffset(int n);
void dnl_rdsAppendHalOffset(int n);
void dnl_rdsDeleteHalOffset(int n);
void dnl_rdsGetValOffsetIndex(int n);
void dnl_rdsGetValOffset(int n);
void dnl_rdsLocatePointWendrelHal(int n);
void dnl_rdsStationToLengthHal(int n);
void dnl_rdsLengthToStationHal(int n);

struct Sit;
// A template list a macro names: a roadway side 0-3, or side -1 (the road level) with a
// roadway the road does not have.
bool dnl_RoadListValid(int road, int roadway, int side);
// `width` bits of a word from bit `first`.
int dnl_Bits(uint32_t word, int first, int width);
// True when the SIT's transition value is a pair of words (transition kind 2).
bool dnl_SitPaired(const Sit &s);

void dnl_rdsGetShapeGroup(int n);
void dnl_rdsGetShapeHeader(int n);
void dnl_rdsGetShape(int n);
void dnl_rdsGetNumberTemplates(int n);
void dnl_rdsGetHeaderTemplate(int n);
void dnl_rdsFindStationTemplate(int n);
void dnl_rdsFindTemplate(int n);
void dnl_rdsNumberShapesinTemplate(int n);
void dnl_rdsGetShapeinTemplate(int n);
void dnl_rdsGetSITStatus(int n);
void dnl_rdsGetSITTrans(int n);

// Cross sections, their work records and volume tables, and superelevation.
void dnl_rdsGetTemplate(int n);
void dnl_rdsInitXsection(int n);
void dnl_rdsSetCurrXsection(int n);
void dnl_rdsFreeXsection(int n);
void dnl_rdsOpenXsections(int n);
void dnl_rdsCloseXsections(int n);
void dnl_rdsFindXsection(int n);
void dnl_rdsGetXsection(int n);
void dnl_rdsSaveXsection(int n);
void dnl_rdsGetDesignData(int n);
void dnl_rdsGetNumberSitsXsection(int n);
void dnl_rdsGetSitXsection(int n);
void dnl_rdsGetSurfaceArray(int n);
void dnl_rdsGetShapesArray(int n);
void dnl_rdsGetXDesignWendrelArray(int n);
void dnl_rdsInitializeVolumes(int n);
void dnl_rdsGetVolume(int n);
void dnl_rdsGetVolumeData(int n);
void dnl_rdsGetSurfAreaData(int n);
void dnl_rdsSaveSuper(int n);
void dnl_rdsGetSuper(int n);
void dnl_rdsNumberSupers(int n);
void dnl_rdsGetSuperReportPolys(int n);
void dnl_rdsSuperDisplayDiagnostic(int n);

// The designed section: design, design point, points added to surfaces, SITs of design nodes,
// placed SITs and the stake line.
void dnl_rdsGetXDesign(int n);
void dnl_rdsGetXDesignPoint(int n);
void dnl_rdsAddXsectionPoint(int n);
void dnl_rdsGetSitIndexXdesign(int n);
void dnl_rdsFindSit(int n);
void dnl_rdsFindSitType(int n);
void dnl_rdsGetXStakeLine(int n);

struct Xsection;
// The work record a handle names; null for 0, an unknown or freed handle.
Xsection *dnl_XsectionOf(int32_t handle);
// The same, before a call that may free or move the record's Wendrels: every handle lent
// from the record is freed first.
Xsection *dnl_ChangeXsection(int32_t handle);
// A handle of element `element` of Wendrels the record holds, lent while the record keeps
// them (see dnl_LendWendrels); 0 for none.
int32_t dnl_LendXsectionWendrels(int32_t handle, Wendrel *data, int count, int element = 0);
inline int32_t dnl_LendXsectionWendrels(int32_t handle, std::vector<Wendrel> &v, int element = 0) {
  return dnl_LendXsectionWendrels(handle, v.data(), static_cast<int>(v.size()), element);
}
