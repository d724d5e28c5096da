// The plot buffer: queued texts and host lines drawn at the end of a plot (or at once
// outside one), the nesting transform of block plotting, and text-code expansion.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

struct PlotTextItem {
  double x = 0, y = 0, z = 0;
  double height = 0, widthRatio = 1, slant = 0, angle = 0;
  int32_t layer = 0, pen = 0, font = 0, group = 0;
  int32_t hJust = 0, vJust = 0, angleKind = 0, forceRecord = 0;
  std::string text;
};

struct PlotLineItem {
  double x1 = 0, y1 = 0, z1 = 0, x2 = 0, y2 = 0, z2 = 0;
  int32_t kind = 0, layer = 0, pen = 0, linetype = 0, forceRecord = 0;
};

// Buffered 1 while a plot runs; capacities 0 free the buffers.
void plotbuff_BeginEx(int buffered, int lineCapacity, int textCapacity, int penMapKind,
                      int penMapGroup);
int plotbuff_AddLineEx(int kind, int layer, int pen, int linetype, double x1, double y1,
                       double z1, double x2, double y2, double z2, int forceRecord,
                       int32_t *error);
int plotbuff_AddTextEx(const char *text, int layer, int pen, int font, int hJust, int vJust,
                       double x, double y, double z, double height, double widthRatio,
                       double slant, double angle, int group, int angleKind, int forceRecord,
                       int32_t *error);
// Draws every queued text, then every line, in the output; the last record made (modes 5
// and 2), else 0.
int32_t plotbuff_FlushEx(int view, int transformKind, int output, int clipKind, int boxes,
                         int32_t *error);
int plotbuff_QueuedTexts();
int plotbuff_QueuedLines();

void plotbuff_Nest(int enter, double xScale, double yScale, double rotation);
double plotbuff_GetRotation();
double plotbuff_GetScale();
double plotbuff_GetXScale();
double plotbuff_GetYScale();

// ---- Text codes
// Expands the codes of `text` into `out` (size bytes, always terminated).
void plotbuff_ExpandTextCodes(int objectCodes, int flipped, const char *text, char *out,
                              int size, int transformKind);
// 1 when the text holds any code.
int plotbuff_TextHasEatCodes(const char *text);
// The text record whose string is expanded (0 none).
void plotbuff_SetCurrentTextRec(int32_t record);
int32_t plotbuff_CurrentTextRec();
// The clock of \PROJ{D}: fills the local time, 0 when it cannot be read (null: the system's).
using TextClock = int (*)(std::tm *out);
void plotbuff_SetClock(TextClock clock);
// The queued text being flushed (none outside a flush).
PlotTextItem *plotbuff_CurrentItem();

// Where the text being flushed goes: the point, angle and justifications the flush reached
// (nesting and upright turning done), which \ALOC{ may replace before the text is drawn.
struct PlotTextPlace {
  double x = 0, y = 0, z = 0, height = 0, angle = 0;
  int32_t hJust = 0, vJust = 0;
  int view = 0, transformKind = 0, output = 0;
  bool placed = false; // moved along its anchor line; the angle is set in the text state
};
// None outside a flush.
PlotTextPlace *plotbuff_CurrentPlace();
