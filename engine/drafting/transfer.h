// Transfer callbacks: the host's table of nine slots that receives a drawing as records and
// world-unit primitives, and the database dump that writes the same calls into a stream.
#pragma once

#include <cstdint>

#include "corvex.h"
#include "drafting/plot_emitters.h"
#include "wendrel.h"

struct TransferCallbacks {
  DN_TransferSkipPointsProc skipPoints = nullptr;
  DN_TransferMarkerProc marker = nullptr;
  DN_TransferLineProc line = nullptr;
  DN_TransferArcProc arc = nullptr;
  DN_TransferRecordProc pointRecord = nullptr;
  DN_TransferRecordProc setRecord = nullptr;
  DN_TransferRecordProc plineRecord = nullptr;
  DN_TransferTextProc text = nullptr;
  DN_TransferBlockInsertProc blockInsert = nullptr;
};

void host_SetTransferCallbacks(const TransferCallbacks &callbacks);
const TransferCallbacks &host_TransferCallbacks();

// The slots not declared with the plotter's emitters; each answers the slot's result or 0.
int host_TransferArc(double sx, double sy, double sz, double cx, double cy, double cz,
                     double ex, double ey, double ez, double startRadius, double endRadius,
                     int layer, int pen, int linetype, int sweep, int first, int last, int draw,
                     int startAllowed, int endAllowed, int32_t *error);
int host_TransferText(int layer, int pen, int font, int hJust, int vJust, const double box[8],
                      double x, double y, double z, double height, double angle, double slant,
                      double widthRatio, const char *text, int32_t *error);
// The rotation in degrees with the nesting rotation already added.
int host_TransferBlockInsert(const char *name, double x, double y, double z, double xScale,
                             double yScale, double zScale, double xAngle, double yAngle,
                             double rotation, int layer, int pen, int32_t *error);

// The dump: its writers become the transfer callbacks, with the stream and the current view.
void host_InstallDumpCallbacks(void **stream);
// Runs the record plotter over select set 1 into the dump; the plotter's error code.
int32_t host_DumpDatabase(int output);
