// Rows of the road table: the alignment builtins (HALs, VALs, station equations, offset
// points and the conversions along a HAL), and the helpers the road rows share.
#pragma once

#include <cstdint>

#include "macro/dnl.h"

// Registers the road rows, then the road family's named constants.
void dnl_RegisterRoadBuiltins();
void dnl_RegisterRoadConstants();

// Marks the project changed after a road edit that succeeded.
void dnl_RoadChanged();
// The result of an edit: 0 (the project marked changed) when done, else `failure`.
void dnl_RoadEditResult(int n, int done, int failure);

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
