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

void dnl_rdsGetNumberHals(int n);
void dnl_rdsGetCurrentHal(int n);
void dnl_rdsGetHal(int n);
void dnl_rdsGetScratchHal(int n);
void dnl_rdsSaveHal(int n);
void dnl_rdsDeleteHal(int n);
void dnl_rdsGetNumberVals(int n);
void dnl_rdsGetCurrentVal(int n);
void dnl_rdsGetVal(int n);
void dnl_rdsGetNumberEquations(int n);
void dnl_rdsGetStationEquation(int n);
void dnl_rdsFindStationEquation(int n);
void dnl_rdsAppendStationEquation(int n);
void dnl_rdsDeleteStationEquation(int n);
void dnl_rdsGetNumberHalOffsets(int n);
void dnl_rdsGetHalOffsetIndex(int n);
void dnl_rdsGetHalOffset(int n);
void dnl_rdsFindHalOffset(int n);
void dnl_rdsAppendHalOffset(int n);
void dnl_rdsDeleteHalOffset(int n);
void dnl_rdsGetNumberValOffsets(int n);
void dnl_rdsGetValOffsetIndex(int n);
void dnl_rdsGetValOffset(int n);
void dnl_rdsLocatePointWendrelHal(int n);
void dnl_rdsStationToLengthHal(int n);
void dnl_rdsLengthToStationHal(int n);
