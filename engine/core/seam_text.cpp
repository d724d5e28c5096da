// SEAM (text records): a text's box corners, until the text module is built (it adds the
// justification and the measured box). Delete this file with that module.
#include "core/rec.h"
#include "core/rec_callees.h"

void dntype_TextBoxCorners(int32_t record, double xs[4], double ys[4]) {
  RecordBody *b = rec_GetBody(record);
  double x = 0, y = 0, wx = 0, wy = 0, hx = 0, hy = 0;
  if (b && b->Type() == corvex::TEXT) {
    auto *t = static_cast<TextBody *>(b);
    x = t->x, y = t->y;
    wx = t->widthVec[0], wy = t->widthVec[1];
    hx = t->heightVec[0], hy = t->heightVec[1];
  }
  xs[0] = x, ys[0] = y;
  xs[1] = x + wx, ys[1] = y + wy;
  xs[2] = x + wx + hx, ys[2] = y + wy + hy;
  xs[3] = x + hx, ys[3] = y + hy;
}
