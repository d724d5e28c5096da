// How a grid is cut into printed pages, free of any toolkit.
#pragma once

#include <quillary/gridmodel.h>

#include <vector>

// The grid's print options: headings on or off and the margins in millimetres.
struct QBPrintOptions {
  bool rowHeadings = false;
  bool colHeadings = false;
  int leftMargin = 10;
  int topMargin = 10;
  int rightMargin = 10;
  int bottomMargin = 10;
};

// One page: a band of columns and a run of rows, both inclusive.
struct QBPrintPage {
  int firstCol = 0;
  int lastCol = 0;
  long firstRow = 0;
  long lastRow = 0;
  bool operator==(const QBPrintPage&) const = default;
};

// Lays out columns firstCol..lastCol and rows firstRow..lastRow on pages of the given size
// in device units, with dotsPerInch the device's resolution (grid sizes are screen pixels
// at 96 per inch). Pages run down each band of columns, band after band; every page holds
// at least one row and one column. Hidden columns (width 0) take no room.
QUILLARY_API std::vector<QBPrintPage> QBLayoutPrintPages(const CQBGridModel& grid, const QBPrintOptions& options,
                                                         int pageWidth, int pageHeight, double dotsPerInch,
                                                         int firstCol, long firstRow, int lastCol, long lastRow);

// Millimetres to device units at dotsPerInch, rounded down.
QUILLARY_API int QBMillimetresToDevice(int millimetres, double dotsPerInch);
// Screen pixels to device units at dotsPerInch, rounded down (at least 1 for a positive size).
QUILLARY_API int QBPixelsToDevice(int pixels, double dotsPerInch);
