/*
 * Converts millimetres and pixels counted at 96 per inch to device dots, and splits a block of
 * grid cells into printed pages. Columns are first grouped into bands that fit the usable width,
 * then each band is cut into runs of rows, so the pages of one band all come before the next band.
 */
#include <quillary/print.h>

#include <algorithm>
#include <cmath>

int QBMillimetresToDevice(int millimetres, double dotsPerInch) {
  return static_cast<int>(std::floor(millimetres * dotsPerInch / 25.4));
}

// Zero or less gives 0, so a column without width takes no space; a positive size gives at least
// 1. 20 pixels at 600 dpi give 125, and 1 pixel at 72 dpi is 0.75 and becomes 1.
int QBPixelsToDevice(int pixels, double dotsPerInch) {
  if (pixels <= 0) {
    return 0;
  }
  return std::max(1, static_cast<int>(std::floor(pixels * dotsPerInch / 96.0)));
}

std::vector<QBPrintPage> QBLayoutPrintPages(const CQBGridModel& grid, const QBPrintOptions& options,
                                            int pageWidth, int pageHeight, double dotsPerInch, int firstCol,
                                            long firstRow, int lastCol, long lastRow) {
  std::vector<QBPrintPage> pages;
  if (firstCol > lastCol || firstRow > lastRow) {
    return pages;
  }
  const int usableWidth = pageWidth - QBMillimetresToDevice(options.leftMargin, dotsPerInch) -
                          QBMillimetresToDevice(options.rightMargin, dotsPerInch) -
                          (options.rowHeadings ? QBPixelsToDevice(grid.GetSH_Width(), dotsPerInch) : 0);
  const int usableHeight = pageHeight - QBMillimetresToDevice(options.topMargin, dotsPerInch) -
                           QBMillimetresToDevice(options.bottomMargin, dotsPerInch) -
                           (options.colHeadings ? QBPixelsToDevice(grid.GetTH_Height(), dotsPerInch) : 0);
  const long rowHeight = std::max(1, QBPixelsToDevice(grid.GetDefRowHeight(), dotsPerInch));
  // At least one row per page keeps the row loop below moving when the margins leave no height.
  const long rowsPerPage = std::max(1L, usableHeight / rowHeight);

  std::vector<std::pair<int, int>> bands;
  int start = firstCol;
  int used = 0;
  for (int col = firstCol; col <= lastCol; ++col) {
    const int w = QBPixelsToDevice(grid.GetColWidth(col), dotsPerInch);
    // The test on used gives a column wider than the page a band instead of an empty one before
    // it. With 1000 usable and widths 400, 400, 400 the bands are 0-1 and 2-2.
    if (used > 0 && used + w > usableWidth) {
      bands.push_back({start, col - 1});
      start = col;
      used = 0;
    }
    used += w;
  }
  bands.push_back({start, lastCol});

  for (const auto& [from, to] : bands) {
    for (long row = firstRow; row <= lastRow; row += rowsPerPage) {
      pages.push_back({from, to, row, std::min(lastRow, row + rowsPerPage - 1)});
    }
  }
  return pages;
}
