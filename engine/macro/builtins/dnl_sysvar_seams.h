// SEAM (system and sheet variables): the values that SysVars and XSVars name but that the
// engine does not keep yet. Each is a plain process-wide value here until the module that
// owns it (the drafting clip settings, the project's time in use, the view grid flags, the
// cross-section sheet settings of road design) takes it over.
#pragma once

#include <cstdint>

struct DnlSysVarSeams {
  double clipFactor = 1.0;
  double secondsUsed = 0; // the time the project has been in use
  int32_t gridOn[8] = {}; // per view
  int32_t gridSnap[8] = {};
};
DnlSysVarSeams &dnl_SysVarSeams();

// The cross-section sheet variables of XSVars, by name.
struct DnlXsSheetSeam {
  double sta1 = 0, sta2 = 0, horzScale = 0, vertExag = 0, sheetHeight = 0, sheetWidth = 0;
  int32_t rowsPerSheet = 0, columnsPerSheet = 0;
  double vertGap = 0, horzGap = 0, centerElev = 0, centerOffset = 0;
  int32_t staLabel = 0;
  double staLabelHeight = 0;
  char elevDraw[4] = {}, elevTick[4] = {}, elevLabel[4] = {};
  double elevLabelSpace = 0, elevLabelHeight = 0, elevTickLength = 0;
  char offsetDraw[4] = {}, offsetTick[4] = {}, offsetLabel[4] = {};
  double offsetLabelSpace = 0, offsetLabelHeight = 0, offsetTickLength = 0;
  char xsheetMode[3] = {};
  char sheetLayerName[17] = {};
};
DnlXsSheetSeam &dnl_XsSheetSeam();
