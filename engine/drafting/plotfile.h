// Pen-plotter files: the sheet transform, the pen, move and line commands in their text and
// binary forms, and the context the database dump shares.
#pragma once

#include <cstdint>

#include "drafting/plot.h"

struct BinStream;

struct PlotFileContext {
  int32_t status = 0; // last stream error of the file (0, 9, 12 or 19)
  BinStream *stream = nullptr;
  bool textForm = false;
  double resolution = 1;
  double xOffset = 0, yOffset = 0;
  double width = 0, height = 0; // sheet in plotter units
  int32_t flip = 0;
  double originX = 0, originY = 0;
  double rotation = 0, sinRot = 0, cosRot = 1;
  double xFactor = 1, yFactor = 1;
  double worldCorners[8] = {}; // four x, then four y
  double corners[8] = {};      // in plotter units, grown by one step
  double worldWindow[4] = {};  // xmin, ymin, xmax, ymax
  double sheetWindow[4] = {};  // xmin, ymin, xmax, ymax
  double step = 1;
  double lastX = 0, lastY = 0;
  bool penDown = true; // down when the process starts
  int currentPen = 0;  // 0 none
  int view = 0;
  // The database dump.
  BinStream *dumpStream = nullptr;
  int32_t dumpStatus = 0;
  int dumpView = 0;
};

PlotFileContext &plotfile_Context();

// 1 when a write failed (the status holds the code).
int plotfile_SelectPen(int pen, int layer);
int plotfile_PenUp();
int plotfile_PenDown();
int plotfile_Move(double x, double y);
double plotfile_Flip(double x);
