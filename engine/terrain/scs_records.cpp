// SCS hydrographs of basin records and their routing along reaches into ponds.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/records/attrib.h"
#include "core/records/points.h"
#include "core/records/rec.h"
#include "core/records/rec_body.h"
#include "core/records/sets.h"
#include "core/runtime/host.h"
#include "core/runtime/settings_groups.h"
#include "terrain/hydro.h"
#include "terrain/scs.h"
#include "terrain/sewer.h"

using namespace corvex;

namespace {

constexpr const char *kModule = "scs";
// Two halves of 11 storms. On a basin, rows 1 to 11 hold the pre-development hydrographs and rows
// 12 to 22 the developed ones. On a receiving point, routing fills rows 1 to 11 with the summed
// inflow.
constexpr int kSummaryRows = 22;
constexpr int kMaxSegments = 30;

void Report(int32_t code) { HOST_REPORT(&code, nullptr); }

// Slots count from 0 while summary rows count from 1, so "Qbasin11" belongs to row 12. The result
// is negative without such a definition, and callers must test for that.
int HydrographDef(const char *kind, int slot) {
  char name[32];
  std::snprintf(name, sizeof name, "%s%d", kind, slot);
  return attrib_FindDefIndex(name);
}

double Real(int def, const char *field, int32_t owner, int row = 1) {
  return sewer_AttribNumber(def, field, owner, row, 0);
}

// Writes ordinates as rows of Q.
void PutOrdinates(int def, int32_t owner, const double *q, int count) {
  // Ordinate j goes to row j + 1. If the buffer cannot be allocated, the failure is reported and
  // nothing is written, but the caller is not told.
  AttribRowBuffer b;
  if (!attrib_AllocRowBuffer(def, b, count)) {
    Report(1);
    return;
  }
  for (int j = 0; j < count; ++j)
    attrib_PutDblBuffer(b, "Q", q[j], owner, j + 1);
  int32_t error = 0;
  Report(attrib_EndBuffer(b, owner, &error));
}

// The rows of an attribute of several rows (blank past its data or without it).
AttribRowBuffer LoadRows(int def, int32_t owner, int rows) {
  AttribRowBuffer b;
  if (rows > 0 && attrib_AllocRowBuffer(def, b, rows))
    attrib_GetBuffer(def, b.text.data(), owner, rows);
  return b;
}
// Gives 0 for an empty buffer, a row that does not parse or a field that is neither integer nor
// decimal. A missing value and a stored 0 look the same, so callers test for values above 0.
double RowNumber(const AttribRowBuffer &b, const char *field, int row) {
  int32_t integer = 0;
  double decimal = 0;
  int kind = 0;
  if (b.text.empty() ||
      attrib_ParseFromRow(b.index, b, field, row, nullptr, 0, &integer, &decimal, &kind))
    return 0;
  return kind == ATTR_INT ? integer : kind == ATTR_DECIMAL ? decimal : 0;
}

// The result has exactly `count` places, with 0 where a row cannot be read, so it can be passed on
// together with that count. A count of 0 or less gives an empty vector.
std::vector<double> GetOrdinates(int def, int32_t owner, int count) {
  std::vector<double> q(static_cast<std::size_t>(std::max(0, count)), 0.0);
  const AttribRowBuffer b = LoadRows(def, owner, count);
  for (int j = 0; j < count; ++j)
    q[static_cast<std::size_t>(j)] = RowNumber(b, "Q", j + 1);
  return q;
}

// peakTime is in the unit of interval. The volume depends on who fills it: scs_PeakAndVolume
// multiplies by 60 and hydro_PondSummary does not.
struct Summary {
  double interval = 0, peakTime = 0, peakQ = 0, volume = 0;
  int year = 0, count = 0;
};
void PutSummary(int def, int32_t owner, int row, const Summary &s) {
  AttribRowBuffer b;
  // attrib_BeginBuffer returns non-zero on failure, the opposite of attrib_AllocRowBuffer, so the
  // two tests must not be made alike.
  if (attrib_BeginBuffer(def, b, owner, kSummaryRows)) {
    Report(1);
    return;
  }
  attrib_PutDblBuffer(b, "Interval", s.interval, owner, row);
  attrib_PutDblBuffer(b, "PeakTime", s.peakTime, owner, row);
  attrib_PutDblBuffer(b, "PeakQ", s.peakQ, owner, row);
  attrib_PutDblBuffer(b, "TotalVol", s.volume, owner, row);
  attrib_PutIntBuffer(b, "Year", s.year, owner, row);
  attrib_PutIntBuffer(b, "NumValues", s.count, owner, row);
  int32_t error = 0;
  Report(attrib_EndBuffer(b, owner, &error));
}

void PutInt(int def, const char *field, int32_t value, int32_t owner) {
  int32_t error = 0;
  Report(attrib_PutIntAttrib(def, field, value, owner, 1, &error));
}

} // namespace

int scs_StoreHydrograph(int32_t record, const char *summary, int slot, int year, const double *q,
                        double interval) {
  Summary s;
  s.interval = interval;
  s.year = year;
  s.count = scs_PeakAndVolume(q, interval, &s.peakTime, &s.peakQ, &s.volume);
  const int def = HydrographDef("Qbasin", slot);
  const int summaryDef = attrib_FindDefIndex(summary);
  // Tested before the first write, so that ordinates are not stored without their summary when a
  // definition is missing.
  if (s.count == 0 || def < 0 || summaryDef < 0)
    return 0;
  PutOrdinates(def, record, q, s.count);
  PutSummary(summaryDef, record, slot + 1, s);
  return s.count;
}

// Works through the pre-development, bypass and developed areas in that order, with one hydrograph
// for each storm. The first failure ends the whole run, and what was stored for earlier areas or
// storms stays on the basin.
int scs_BasinHydrograph(int32_t basin) {
  const int basinDef = attrib_FindDefIndex("BASIN");
  const int bypassDef = attrib_FindDefIndex("BYPASS");
  const SubsystemSettings *groups = settings_Groups();
  if (basinDef < 0 || bypassDef < 0 || attrib_FindDefIndex("BASINHYDRO") < 0 || !groups)
    return 1;
  const HydroSettings &h = groups->drainage;
  const int storms = scs_StormCount(h);
  if (storms <= 0)
    return 1;
  // Written before the storm data is loaded, so it stays on the basin even if a later step fails.
  // hydro_RouteStreams reads it back as the number of storms to route.
  PutInt(basinDef, "NumStorms", storms, basin);
  StormData data;
  if (scs_LoadStormData(h, data)) {
    host_MessageInt(kScsNoStormData, 0);
    return 1;
  }
  // A storm whose depth is not found keeps 0. With a curve number up to 100 that gives no runoff,
  // and scs_Hydrograph then fails and ends the run.
  std::vector<double> P(static_cast<std::size_t>(storms), 0.0);
  for (int k = 0; k < storms; ++k) {
    int lines = 0;
    double depth = 0;
    if (hydro_ReadRainfallTable(h.rainfallTable, 1, scs_RainfallDuration(h.stormDuration),
                                h.returnPeriods[k], &depth, &lines) == 0)
      P[static_cast<std::size_t>(k)] = depth;
  }
  // The attribute fields of one area and the messages for its bad input. Areas without `always`
  // are skipped when their size is not above 0; the developed one is computed regardless.
  struct Area {
    const char *area, *tc, *cn;
    int cnMessage, tcMessage;
    bool always;
  };
  const Area areas[] = {{"PreDevArea", "PreDevTc", "PreDevCCn", 651, 656, false},
                        {"ByPassArea", "ByPassTc", "ByPassCCn", 652, 657, false},
                        {"DevArea", "DevTc", "DevCCn", 653, 658, true}};
  std::vector<double> q(kScsOrdinates, 0.0);
  for (int a = 0; a < 3; ++a) {
    const Area &area = areas[a];
    const double A = Real(basinDef, area.area, basin);
    if (!area.always && !(A > 0))
      continue;
    const double tc = Real(basinDef, area.tc, basin);
    const double cn = Real(basinDef, area.cn, basin);
    // Written as a negation so that a value that is not a number is refused too. The limit keeps
    // the storage 1000/CN - 10 below 90.
    if (!(cn > 10)) {
      host_MessageInt(area.cnMessage, 0);
      return 1;
    }
    // 0.08 hours gives a unit step of about 0.0106 hours, or some 2256 steps in a 24-hour storm. A
    // smaller value would make the step shrink and the step count grow without limit.
    if (!(tc >= 0.08)) {
      host_MessageInt(area.tcMessage, 0);
      return 1;
    }
    for (int k = 0; k < storms; ++k) {
      std::fill(q.begin(), q.end(), 0.0);
      if (int code = scs_Hydrograph(A, tc, cn, P[static_cast<std::size_t>(k)], data, h.interval,
                                    h.rateFactor, q.data()))
        return code;
      // The bypass area stores only peak time, peak and volume, one row per storm. Its ordinates
      // are not kept, so routing cannot pick them up.
      if (a == 1) {
        Summary s;
        scs_PeakAndVolume(q.data(), h.interval, &s.peakTime, &s.peakQ, &s.volume);
        AttribRowBuffer b;
        if (attrib_BeginBuffer(bypassDef, b, basin, 11)) {
          Report(1);
          return 1;
        }
        attrib_PutDblBuffer(b, "PeakTime", s.peakTime, basin, k + 1);
        attrib_PutDblBuffer(b, "PeakQ", s.peakQ, basin, k + 1);
        attrib_PutDblBuffer(b, "Volume", s.volume, basin, k + 1);
        int32_t error = 0;
        Report(attrib_EndBuffer(b, basin, &error));
      } else {
        // The third storm (k = 2) goes to slot 2 and row 3 before development, and to slot 13 and
        // row 14 after it. hydro_RouteStreams relies on this offset of 11 to find the developed
        // hydrographs.
        scs_StoreHydrograph(basin, "BASINHYDRO", a == 0 ? k : k + 11, h.returnPeriods[k], q.data(),
                            h.interval);
      }
    }
  }
  return 0;
}

int scs_BasinHydrographs(int32_t basin) { return scs_BasinHydrograph(basin); }

// ---- Routing

namespace {

int32_t PointRecordOf(int32_t number) {
  const int32_t *entry = number > 0 ? rec_PointEntry(number) : nullptr;
  return entry ? *entry : 0;
}

// Positions count from 1; one outside the set, or a record without a body, gives 0.
int32_t NodeOf(int32_t set, int i) {
  auto *body = static_cast<SetBody *>(rec_GetBody(set));
  return body && i >= 1 && i <= body->h.count ? dntype_SetElemValue(body->Elements()[i - 1]) : 0;
}

// `row` is the position of the target's node in the reach, counted from 1, and also the row of the
// REACH attribute that holds k and x for the stretch up to the source.
struct Segment {
  int32_t reach = 0;
  int row = 0;
  int32_t source = 0; // the source's record
};

} // namespace

// Works in three stages: it collects the reach segments that end at the target, empties the inflow
// of a target that is not a basin, then routes each source's storms and adds them to that inflow.
// The emptying must come before the routing, which adds to whatever the summary says is there.
int hydro_RouteStreams(int32_t target) {
  const int reachDef = attrib_FindDefIndex("REACH");
  const int basinDef = attrib_FindDefIndex("BASIN");
  const int basinHydro = attrib_FindDefIndex("BASINHYDRO");
  const int pondDef = attrib_FindDefIndex("POND");
  const int pondHydro = attrib_FindDefIndex("PONDHYDRO");
  if (reachDef < 0 || basinDef < 0 || basinHydro < 0 || pondDef < 0 || pondHydro < 0)
    return 0;
  const int32_t point = dntype_PtNumberOfRec(target);
  std::vector<Segment> segments;
  for (int32_t r = 1; r <= rec_HighWater() && static_cast<int>(segments.size()) < kMaxSegments;
       ++r) {
    RecordBody *body = rec_GetBody(r);
    if (!body || body->Type() != SET || (rec_GetFlags(r) & flag::kDeleted) || body->h.count < 2 ||
        !attrib_RecHasAttribute(reachDef, r))
      continue;
    // The source is the node after the target, so the last node is not tried as a target. In a
    // reach with nodes 7, 12, 15 and the target 12, j is 2, the source is 15 and k and x come from
    // row 2. Only the first match in a reach counts.
    for (int j = 1; j < body->h.count; ++j)
      if (NodeOf(r, j) == point) {
        segments.push_back({r, j, PointRecordOf(std::abs(NodeOf(r, j + 1)))});
        break;
      }
  }
  // Needs both attributes, since the storm count is read from one and the summary rows from the
  // other. A record that is both pond and basin is treated as a pond.
  auto isPond = [&](int32_t record) {
    return record && attrib_RecHasAttribute(pondDef, record) &&
           attrib_RecHasAttribute(pondHydro, record);
  };
  auto isBasin = [&](int32_t record) { return record && attrib_RecHasAttribute(basinDef, record); };
  auto stormsOf = [&](int32_t record) {
    return static_cast<int>(Real(isPond(record) ? pondDef : basinDef, "NumStorms", record));
  };
  if (!attrib_RecHasAttribute(basinDef, target)) {
    AttribRowBuffer b;
    if (attrib_BeginBuffer(pondHydro, b, target, kSummaryRows) == 0) {
      // A NumValues of 0 marks the row as empty for the routing below. Without this, a second run
      // would add the same flows to the sums of the first.
      for (int row = 1; row <= 11; ++row)
        attrib_PutIntBuffer(b, "NumValues", 0, target, row);
      int32_t error = 0;
      Report(attrib_EndBuffer(b, target, &error));
    }
    // With several sources the count of the last usable one stays.
    for (const Segment &s : segments)
      if (isPond(s.source) || isBasin(s.source))
        PutInt(pondDef, "NumStorms", stormsOf(s.source), target);
  }
  for (const Segment &s : segments) {
    const bool pond = isPond(s.source);
    if (!pond && !isBasin(s.source))
      continue;
    const int summaryDef = pond ? pondHydro : basinHydro;
    const int storms = stormsOf(s.source);
    const double k = Real(reachDef, "k", s.reach, s.row);
    const double x = Real(reachDef, "x", s.reach, s.row);
    for (int n = 1; n <= storms; ++n) {
      // Storm n is read from the second half of the source and added to the first half of the
      // target. Storm 1 comes from slot 11 and row 12, and goes to "Qpond0" and row 1.
      const int def = HydrographDef(pond ? "Qpond" : "Qbasin", n + 10);
      if (def < 0)
        continue;
      const AttribRowBuffer summary = LoadRows(summaryDef, s.source, kSummaryRows);
      const double dt = RowNumber(summary, "Interval", n + 11);
      // Without an interval there is nothing to route or to add at any time.
      if (!(dt > 0))
        continue;
      const int count = static_cast<int>(RowNumber(summary, "NumValues", n + 11));
      const int year = static_cast<int>(RowNumber(summary, "Year", n + 11));
      const std::vector<double> in = GetOrdinates(def, s.source, count);
      std::vector<double> routed;
      const int code = hydro_Muskingum(in.data(), count, k, x, dt, routed);
      if (code) {
        host_ShowText(code == 1 ? "*** Invalid K and/or X parameters" : "*** Max Q exceeded");
        // Gives up the remaining storms of this segment, since k and x are the same for them.
        // Storms already added stay, and the next segment is still routed.
        break;
      }
      const int inflowDef = HydrographDef("Qpond", n - 1);
      if (routed.empty() || inflowDef < 0)
        continue;
      // Loaded again for each storm and segment, because an earlier segment may have just changed
      // this row. Reading it once before the loops would drop the flows added since.
      const AttribRowBuffer inflowSummary = LoadRows(pondHydro, target, kSummaryRows);
      double dtInflow = RowNumber(inflowSummary, "Interval", n);
      const int existing = static_cast<int>(RowNumber(inflowSummary, "NumValues", n));
      // Stored ordinates without an interval cannot be placed in time, so this storm is passed
      // over and the stored inflow stays as it is.
      if (existing > 0 && !(dtInflow > 0))
        continue;
      std::vector<double> inflow =
          existing > 0 ? GetOrdinates(inflowDef, target, existing) : std::vector<double>{};
      // May lower dtInflow to the routed interval, so the summary must take its interval, count
      // and peak time after this call.
      hydro_AccumulateInflow(inflow, dtInflow, routed, dt);
      PutOrdinates(inflowDef, target, inflow.data(), static_cast<int>(inflow.size()));
      Summary sum;
      sum.interval = dtInflow;
      sum.count = static_cast<int>(inflow.size());
      // The year comes from the source added last; years of different sources are not compared.
      sum.year = year;
      hydro_PondSummary(inflow, dtInflow, &sum.peakTime, &sum.peakQ, &sum.volume);
      PutSummary(pondHydro, target, n, sum);
    }
  }
  // Counts the segments found, including those whose source was neither pond nor basin or whose
  // routing failed.
  return static_cast<int>(segments.size());
}
