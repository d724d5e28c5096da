// The device transform, the line clip, pen selection and the host's graphic, vector and
// field-traverse callbacks. All of it is process-wide and used under the engine lock.
#pragma once

#include <cstdint>

#include "core/file/dn_db.h"
#include "corvex.h"

struct DeviceTransform {
  // World window; width and height are signed (right - left, top - bottom).
  double left = 0, top = 1, right = 1, bottom = 0;
  double width = 1, height = 1;
  double cosRot = 1, sinRot = 0;
  // Viewport; width = right - left + 1, height = bottom - top + 1.
  int32_t vpLeft = 0, vpTop = 0, vpRight = 0, vpBottom = 0;
  int32_t vpWidth = 1, vpHeight = 1;
  // Clip rectangle, device units, inclusive.
  int32_t clipXmin = -32000, clipYmin = -32000, clipXmax = 32000, clipYmax = 32000;
  // Pen position (device point of the last world move or draw). Kept as whole device units
  // in doubles so that a point far outside the 32-bit range keeps its direction.
  double penX = 0, penY = 0;
  // Where the host's pen was last moved or drawn to.
  int32_t hostX = -32000, hostY = -32000;
  bool moved = false;
};

struct PlotState {
  int currentPen = -11111; // -11111: none sent yet
  int markerPen = 15;
  int deviceWidth = 0;            // right - left of the last viewport
  double unitsX = 1, unitsY = 1;  // world units per device unit
  double window[4] = {-9.99e9, -9.99e9, 9.99e9, 9.99e9}; // plot window xmin, ymin, xmax, ymax
  double vectorWindow[4] = {};    // left, top, right, bottom
};

namespace plot_detail {
extern PlotState g_state; // device.cpp keeps it
} // namespace plot_detail

// The transform, for reading and writing in place: a write through the reference counts for
// the mappings after it when the reference is taken anew for the write (each call marks the
// mapping's factors to be worked out again).
DeviceTransform &plot_Device();
inline PlotState &plot_State() { return plot_detail::g_state; }

// World to device; also returns the device y.
int plot_WorldToDevice(double x, double y, int *dx, int *dy);
void plot_DeviceMoveTo(double x, double y);
int plot_DeviceDrawTo(double x, double y);
// plot_DeviceMoveTo(x1, y1) then plot_DeviceDrawTo(x2, y2).
int plot_DeviceLine(double x1, double y1, double x2, double y2);
void plot_DeviceMarker(double x, double y);
// -1 when the segment lies wholly outside the clip rectangle, else 0 with the ends moved
// onto it.
int plot_ClipDeviceLine(int *sx, int *sy, int *ex, int *ey);
// Sends the pen (shifted by the screen pen offset when the layer asks for it) unless it is
// the host's already; -11111 sends none.
inline void plot_SelectPen(int pen, int layer);
void dn_roads_ResetLastPen();

void plot_SetClipRect(int xmin, int ymin, int xmax, int ymax);
void plot_SetViewportRect(int left, int top, int right, int bottom);
// -1 (transform kept) for a device width of 0 or a world window of no width or height.
int plot_SetWorldWindow(double left, double top, double right, double bottom, double rotation);
void plot_GetVectorWindow(double *left, double *top, double *right, double *bottom);

// Graphic callbacks in device units.
int host_GraphicSetPen(int pen);
int host_GraphicMoveTo(int x, int y);
int host_GraphicDrawTo(int x, int y);
int host_GraphicMarker(int x, int y);
int host_GraphicPolygon(int kind, int count, const int *x, const int *y);

// Vector callbacks in world units, and the field-traverse callbacks.
struct VectorCallbacks {
  DN_VectorPointProc point = nullptr;
  DN_VectorLineProc line = nullptr;
  DN_VectorPolygonProc polygon = nullptr;
};
struct FieldTCallbacks {
  DN_FieldTExtentsProc extents = nullptr;
  DN_FieldTPlotProc plot = nullptr;
};
VectorCallbacks &host_Vectors();
FieldTCallbacks &host_FieldT();
int host_VectorPoint(int pen, int layer, double x, double y, double z);
int host_VectorSegment(int pen, int layer, double x1, double y1, double z1, double x2,
                       double y2, double z2);
int host_VectorPolygon(int pen, int kind, int count, const double *x, const double *y);

namespace plot_detail {
inline void SendPen(int pen) {
  if (pen != g_state.currentPen) {
    g_state.currentPen = pen;
    host_GraphicSetPen(pen);
  }
}
// plot_SelectPen of a pen that the offset may shift, on a valid layer.
void SelectShiftedPen(int pen, int layer);
} // namespace plot_detail

inline void plot_SelectPen(int pen, int layer) {
  if (pen == -11111)
    return;
  if (ProjectMainBlock *main = dn_db_Main();
      main && main->views.penOffsetOn && pen != 0 && pen != 0xFFFF && layer_IsValid(layer))
    return plot_detail::SelectShiftedPen(pen, layer);
  plot_detail::SendPen(pen);
}
