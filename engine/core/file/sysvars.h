// Values of the current project that macros read and set by name and that no other setting
// holds: the clip factor and the cross-section sheet values. They start from these defaults
// in every new or read project.
#pragma once

#include <cstdint>

struct XsSheetVariables {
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

struct ProjectSysVariables {
  double clipFactor = 1.0;
  XsSheetVariables sheet;
};
