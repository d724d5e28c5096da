// Transfer callbacks: the host's nine slots, the arcs of Wendrels sent through them, and the
// database dump, whose writers take the slots' place and write each call into a stream.
#include "drafting/transfer.h"

#include <cmath>
#include <cstring>

#include "core/file/dn_db.h"
#include "core/runtime/engine.h"
#include "core/records/plines.h"
#include "core/records/points.h"
#include "core/records/rec.h"
#include "core/records/sets.h"
#include "core/runtime/settings.h"
#include "core/file/stream.h"
#include "drafting/plotbuff.h"
#include "drafting/plotfile.h"
#include "drafting/plotter.h"
#include "core/records/views.h"
#include "fenlow.h"

using namespace corvex;

namespace {

// Replaced as a whole, so a new set leaves no slot of the former one behind. A slot may be null,
// and each forwarder below tests for that before it calls.
TransferCallbacks g_callbacks;

// Gives a slot a writable error even when the caller passed null. The local lives in the
// forwarder's frame, so a slot must not keep the pointer after it returns.
int32_t *Sink(int32_t *error, int32_t *local) { return error ? error : local; }

// ---- Dump writers

enum DumpCode : uint8_t {
  // The code goes first in its entry and tells a reader which layout follows, so a changed value
  // makes streams already written unreadable.
  kMarker = 41,
  kLine = 42,
  kArc = 43,
  kPointRec = 44,
  kSetRec = 46,
  kPlineRec = 47,
  kBlockInsert = 48,
  kText = 49,
};

// Looked up on every call, so host_InstallDumpCallbacks must have put the stream in the context
// before a writer runs.
BinStream *Out() { return plotfile_Context().dumpStream; }

// T fixes the type written. Integers name theirs explicitly, so that the layout does not follow
// whatever type an expression happens to have.
template <class T> void Put(T value) { io::Put<T>(Out(), value); }

// A 16-bit length and then the bytes, with no terminator.
void PutString(const char *text, std::size_t n) {
  // Cut before the length is written, so that length and bytes agree: uncut, 70000 would be stored
  // as 4464 with 70000 bytes behind it.
  if (n > 0xFFFF)
    n = 0xFFFF;
  Put<uint16_t>(static_cast<uint16_t>(n));
  io::PutBytes(Out(), text, n);
}

// 0 when the entry was written; 1 with the dump status set when the stream failed.
int Written() {
  // 9 stands as the status should stream_GetError report a failure without filling in a code.
  int32_t code = 9;
  if (!stream_GetError(Out(), &code))
    return 0;
  // Kept in the context because some forwarders drop the slot's result; DN_DumpDatabase reads it
  // once the run is over. A later failure replaces the code of an earlier one.
  plotfile_Context().dumpStatus = code;
  return 1;
}

// The part shared by point, set and pline entries, written right after the code byte. The fields
// go out one by one, so padding in the record never reaches the stream, and their order is the
// format.
void Header(const RecordBody &b, int count) {
  Put<uint16_t>(static_cast<uint16_t>(count));
  Put<uint16_t>(b.h.group);
  Put<int16_t>(b.h.layer);
  Put<uint8_t>(b.h.linetype);
  Put<uint8_t>(b.h.colour);
  Put<uint32_t>(b.h.link);
  // Keeps the low six bits: 197 is written as 5.
  Put<uint8_t>(static_cast<uint8_t>(b.h.presence & 63u));
  PutString(b.name.data(), b.name.size());
}

// Answers what host_TransferSkipPoints gives for an empty slot.
int DumpSkipPoints() { return 0; }

// The marker kind is not stored. The error pointer stays untouched here and in the other writers:
// a failure shows in the result and in the dump status.
int DumpMarker(int, double x, double y, double z, int layer, int pen, int32_t *) {
  Put<uint8_t>(kMarker);
  Put<int32_t>(layer);
  Put<int32_t>(pen);
  Put(x);
  Put(y);
  Put(z);
  return Written();
}

// host_TransferSegment drops the result, so a failed line does not stop its caller; the failure
// survives in the dump status.
int DumpLine(double x1, double y1, double z1, double x2, double y2, double z2, int layer,
             int pen, int clipped, int32_t *) {
  Put<uint8_t>(kLine);
  Put<int32_t>(layer);
  Put<int32_t>(pen);
  Put<int32_t>(clipped);
  for (double v : {x1, y1, z1, x2, y2, z2})
    Put(v);
  return Written();
}

// Returns 0 after a good write, which plot_TransferWendrelArc takes as not handled. It then sends
// the chords too, so the stream holds the arc entry followed by line entries for the same arc.
int DumpArc(double sx, double sy, double sz, double cx, double cy, double cz, double ex,
            double ey, double ez, double startRadius, double endRadius, int layer, int pen,
            int linetype, int sweep, int first, int last, int draw, int startAllowed,
            int endAllowed, int32_t *) {
  Put<uint8_t>(kArc);
  // The nine integers go before the eleven doubles, unlike the parameters, and a reader has to
  // follow this order.
  for (int v : {layer, pen, linetype, sweep, first, last, draw, startAllowed, endAllowed})
    Put<int32_t>(v);
  for (double v : {sx, sy, sz, cx, cy, cz, ex, ey, ez, startRadius, endRadius})
    Put(v);
  // a failed write counts as taken: the chords would fail as well
  return Written();
}

// The body is tested before the code byte goes out, so a record without one leaves no half entry
// behind. The transform kind is ignored and the coordinates are written as the record holds them.
int DumpPointRec(int record, int, int32_t *) {
  const auto *p = static_cast<const PointBody *>(rec_GetBody(record));
  if (!p)
    return 0;
  Put<uint8_t>(kPointRec);
  Header(*p, 1);
  Put<int32_t>(dntype_PtNumberOfRec(record));
  Put(p->x);
  Put(p->y);
  Put(p->z);
  return Written();
}

// After the header, whose count tells a reader how many elements follow, each element is its
// signed value and the coordinates of its point.
int DumpSetRec(int record, int, int32_t *) {
  auto *s = static_cast<SetBody *>(rec_GetBody(record));
  if (!s)
    return 0;
  const int count = s->h.count;
  Put<uint8_t>(kSetRec);
  Header(*s, count);
  const uint32_t *e = s->Elements();
  for (int i = 0; i < count; ++i) {
    const int32_t value = dntype_SetElemValue(e[i]);
    // Reset for each element, so the coordinates of one point cannot carry over to the next.
    double x = 0, y = 0, z = 0;
    // The sign is a mark on the element and not part of the point number: -7 looks up point 7 but
    // is written as -7.
    dntype_PtGetXyz(value < 0 ? -value : value, &x, &y, &z);
    Put<int32_t>(value);
    Put(x);
    Put(y);
    Put(z);
  }
  return Written();
}

// Each control point is written as index, kind and position, then the curve parameters if it has
// them, then a count and that many further points.
int DumpPlineRec(int record, int, int32_t *) {
  const RecordBody *b = rec_GetBody(record);
  if (!b)
    return 0;
  const int count = dntype_PlineCpCount(record);
  Put<uint8_t>(kPlineRec);
  Header(*b, count);
  // Index 0 holds the control point itself and 1 to n its further points, so n must not go above
  // 259.
  double xs[260], ys[260];
  for (int i = 1; i <= count; ++i) {
    int kind = 0, n = 0;
    dntype_PlineGetCpXY(1, record, i, &kind, xs, ys, &n);
    Put<int32_t>(i);
    Put<int32_t>(kind);
    Put(xs[0]);
    Put(ys[0]);
    // No flag or length marks the parameter block, so a reader must make the same test on the kind
    // just written. The block has a fixed length, with zeros where nothing was filled in.
    if (kind > 10) {
      double params[kCurveParams] = {};
      int curveKind = 0;
      dntype_PlineGetCurveCp(record, i, &curveKind, params);
      for (double v : params)
        Put(v);
    }
    Put<int32_t>(n);
    for (int k = 1; k <= n; ++k) {
      Put(xs[k]);
      Put(ys[k]);
    }
  }
  return Written();
}

// The strings in this entry and in the block insert come last, after the fields of fixed size.
int DumpText(int layer, int pen, int font, int hJust, int vJust, const double box[8], double x,
             double y, double z, double height, double angle, double slant, double widthRatio,
             const char *text, int32_t *) {
  Put<uint8_t>(kText);
  Put<uint8_t>(static_cast<uint8_t>(hJust));
  Put<uint8_t>(static_cast<uint8_t>(vJust));
  Put<int32_t>(layer);
  Put<int32_t>(pen);
  Put<int32_t>(font);
  for (double v : {x, y, z, height, angle, slant, widthRatio})
    Put(v);
  // Eight values are written even without a box, so the entry keeps its layout without a flag.
  for (int k = 0; k < 8; ++k)
    Put(box ? box[k] : 0.0);
  // A null text becomes a string of length 0.
  PutString(text ? text : "", text ? std::strlen(text) : 0);
  return Written();
}

int DumpBlockInsert(const char *name, double x, double y, double z, double xScale,
                    double yScale, double zScale, double xAngle, double yAngle, double rotation,
                    int layer, int pen, int32_t *) {
  Put<uint8_t>(kBlockInsert);
  Put<int32_t>(layer);
  Put<int32_t>(pen);
  for (double v : {x, y, z, xScale, yScale, zScale, xAngle, yAngle, rotation})
    Put(v);
  PutString(name ? name : "", name ? std::strlen(name) : 0);
  return Written(); // 0: its entities follow as primitives
}

} // namespace

void host_SetTransferCallbacks(const TransferCallbacks &callbacks) { g_callbacks = callbacks; }
const TransferCallbacks &host_TransferCallbacks() { return g_callbacks; }

int host_TransferSkipPoints() { return g_callbacks.skipPoints ? g_callbacks.skipPoints() : 0; }

// The slot's result is dropped, so a caller learns of trouble through the error alone, and of none
// if it passed null.
void host_TransferMarker(int markerKind, double x, double y, double z, int layer, int pen,
                         int32_t *error) {
  int32_t local = 0;
  if (g_callbacks.marker)
    g_callbacks.marker(markerKind, x, y, z, layer, pen, Sink(error, &local));
}

void host_TransferSegment(double x1, double y1, double z1, double x2, double y2, double z2,
                          int layer, int pen, int clipped, int32_t *error) {
  int32_t local = 0;
  if (g_callbacks.line)
    g_callbacks.line(x1, y1, z1, x2, y2, z2, layer, pen, clipped, Sink(error, &local));
}

// An empty slot answers 0, the same as a slot that declines the arc, so the caller falls back to
// chords in both cases.
int host_TransferArc(double sx, double sy, double sz, double cx, double cy, double cz,
                     double ex, double ey, double ez, double startRadius, double endRadius,
                     int layer, int pen, int linetype, int sweep, int first, int last, int draw,
                     int startAllowed, int endAllowed, int32_t *error) {
  int32_t local = 0;
  if (!g_callbacks.arc)
    return 0;
  return g_callbacks.arc(sx, sy, sz, cx, cy, cz, ex, ey, ez, startRadius, endRadius, layer, pen,
                         linetype, sweep, first, last, draw, startAllowed, endAllowed,
                         Sink(error, &local));
}

int host_TransferPointRec(int32_t record, int transformKind, int32_t *error) {
  int32_t local = 0;
  return g_callbacks.pointRecord
             ? g_callbacks.pointRecord(record, transformKind, Sink(error, &local))
             : 0;
}

int host_TransferSetRec(int32_t record, int transformKind, int32_t *error) {
  int32_t local = 0;
  return g_callbacks.setRecord ? g_callbacks.setRecord(record, transformKind, Sink(error, &local))
                               : 0;
}

int host_TransferPlineRec(int32_t record, int transformKind, int32_t *error) {
  int32_t local = 0;
  return g_callbacks.plineRecord
             ? g_callbacks.plineRecord(record, transformKind, Sink(error, &local))
             : 0;
}

int host_TransferText(int layer, int pen, int font, int hJust, int vJust, const double box[8],
                      double x, double y, double z, double height, double angle, double slant,
                      double widthRatio, const char *text, int32_t *error) {
  int32_t local = 0;
  if (!g_callbacks.text)
    return 0;
  return g_callbacks.text(layer, pen, font, hJust, vJust, box, x, y, z, height, angle, slant,
                          widthRatio, text, Sink(error, &local));
}

int host_TransferBlockInsert(const char *name, double x, double y, double z, double xScale,
                             double yScale, double zScale, double xAngle, double yAngle,
                             double rotation, int layer, int pen, int32_t *error) {
  int32_t local = 0;
  if (!g_callbacks.blockInsert)
    return 0;
  return g_callbacks.blockInsert(name, x, y, z, xScale, yScale, zScale, xAngle, yAngle,
                                 rotation, layer, pen, Sink(error, &local));
}

// Computes the arc twice, first to learn which way the short arc turns and then for the chords.
// The arc slot is asked first, and the chords go to the line slot when it answers 0 without an
// error.
void plot_TransferWendrelArc(const GEO_Point3d &start, const GEO_Point3d &centre,
                             const GEO_Point3d &end, int direction, int layer, int pen,
                             int linetype, int first, int last, int32_t *error) {
  // GEO_ComputeArc takes its points through pointers, so it gets copies; the slot below receives
  // the caller's own points.
  double sx = start.x, sy = start.y, cx = centre.x, cy = centre.y, ex = end.x, ey = end.y;
  // the short way round unless the segment turns the other way
  double probeX[3], probeY[3];
  int shortDirection = 0, count = 0;
  double radius = 0, delta = 0, length = 0;
  GEO_ComputeArc(0, 0, 0, &sx, &sy, &cx, &cy, &ex, &ey, &shortDirection, &radius, &delta,
                 &length, probeX, probeY, &count);
  // A direction of 0 leaves the choice open and gives the short arc. If the short arc turns 1, a
  // direction of -1 asks for the long one.
  const int longArc = direction != 0 && direction != shortDirection ? 1 : 0;
  const ProjectSettings *s = settings_Get();
  // Falls back to 1 when there are no settings or the stored number is not positive.
  const int chords = s && s->display.arcChords > 0 ? s->display.arcChords : 1;
  double xs[103], ys[103];
  int arcDirection = 0;
  GEO_ComputeArc(longArc, chords, 100, &sx, &sy, &cx, &cy, &ex, &ey, &arcDirection, &radius,
                 &delta, &length, xs, ys, &count);
  // 2 marks an arc of more than half a circle: a delta of 270 gives 2, one of exactly 180 gives 1.
  const int sweep = std::fabs(delta) > 180.0 ? 2 : 1;
  int32_t local = 0;
  int32_t *e = Sink(error, &local);
  if (host_TransferArc(start.x, start.y, start.z, centre.x, centre.y, centre.z, end.x, end.y,
                       end.z, radius, radius, layer, pen, linetype, sweep, first ? 1 : 0,
                       last ? 1 : 0, 1, 1, 1, e) ||
      *e)
    return;
  // The points start at index 1, and count points make count - 1 chords. Inside the loop count is
  // at least 2, so the divisions below are never by zero.
  for (int i = 1; i < count && !*e; ++i) {
    // Height is shared out evenly by chord: from 10 to 16 with four points, the chords run 10 to
    // 12, 12 to 14 and 14 to 16.
    const double z1 = start.z + (end.z - start.z) * (i - 1) / (count - 1);
    const double z2 = start.z + (end.z - start.z) * i / (count - 1);
    host_TransferSegment(xs[i], ys[i], z1, xs[i + 1], ys[i + 1], z2, layer, pen, 0, e);
  }
}

void host_InstallDumpCallbacks(void **stream) {
  PlotFileContext &c = plotfile_Context();
  c.dumpStream = stream ? static_cast<BinStream *>(*stream) : nullptr;
  // Cleared so that a failure of an earlier dump is not reported for this one.
  c.dumpStatus = 0;
  // Fixed here and used by host_DumpDatabase, so a change of the current view between the two
  // calls has no effect.
  c.dumpView = view_GetCurrent();
  // The order must match the members of TransferCallbacks. The point, set and pline writers have
  // the same type, so the compiler would accept them swapped.
  host_SetTransferCallbacks({DumpSkipPoints, DumpMarker, DumpLine, DumpArc, DumpPointRec,
                             DumpSetRec, DumpPlineRec, DumpText, DumpBlockInsert});
}

// Needs host_InstallDumpCallbacks first, for the view and the stream. The result is the plotter's
// code alone; a failed write is found in the dump status.
int32_t host_DumpDatabase(int output) {
  const PlotFileContext &c = plotfile_Context();
  plotbuff_Begin();
  PlotRecordsArgs a;
  a.output = output;
  a.view = c.dumpView;
  a.groupRecord = active_GetLinear();
  a.viewFilter = view_GetFilterFlag(a.view);
  a.patternScale = a.labelScale = 1;
  a.elevation = kUnsetValue;
  a.scope = 3;
  a.penMode = 1;
  int32_t code = 0;
  plot_Records(a, &code);
  // Reached whatever code plot_Records set, so the begin above is matched after a plotter error
  // too.
  plotbuff_End();
  return code;
}

extern "C" {

CORVEX_API int V5_RegisterTransferCallbacks(DN_TransferSkipPointsProc skipPoints,
                                            DN_TransferMarkerProc marker,
                                            DN_TransferLineProc line, DN_TransferArcProc arc,
                                            DN_TransferRecordProc pointRecord,
                                            DN_TransferRecordProc setRecord,
                                            DN_TransferRecordProc plineRecord,
                                            DN_TransferTextProc text,
                                            DN_TransferBlockInsertProc blockInsert) {
  return Shell(0u, 0, [&] {
    // All nine slots are set at once, so a null argument empties its slot. The three record procs
    // share a type, and only their order tells them apart.
    host_SetTransferCallbacks({skipPoints, marker, line, arc, pointRecord, setRecord,
                               plineRecord, text, blockInsert});
    return 0;
  });
}

CORVEX_API int DN_DumpDatabase(void **stream) {
  return Export([&] {
    // Refused before the writers are installed, so the slots set by the host stay in place.
    if (!stream || !*stream)
      return -1;
    host_InstallDumpCallbacks(stream);
    int32_t code = host_DumpDatabase(PLOT_TRANSFER);
    // a write that failed loses records: the dump has failed too
    if (code == 0)
      code = plotfile_Context().dumpStatus;
    return ReportCode(code, "dn_utl", __LINE__);
  });
}

} // extern "C"
