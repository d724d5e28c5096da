// Rows of the road table for cross sections: work records and their volume tables (entries
// of the handle table), the open station list, surface sections, the record's contents, and
// the superelevation records of a roadway.
#include <memory>
#include <new>
#include <vector>

#include "macro/builtins/dnl_handles.h"
#include "macro/builtins/dnl_roads.h"
#include "macro/builtins/dnl_wendrels.h"
#include "macro/dnl_args.h"
#include "roads/road_tables.h"
#include "roads/road_templates.h"
#include "roads/super.h"
#include "roads/xsection.h"

namespace {

using namespace dnlargs;

// Valid table numbers run from 0 to 2: dnl_rdsGetVolume tests against this before it indexes
// volumeHandles or the section's volumes.
constexpr int kVolumeTables = 3;
// Arguments 1 to 7 are whole numbers, so a save row carries 21 - 8 + 1 = 14 real numbers.
constexpr int kSuperArgs = 21;
constexpr int kSuperFirstValue = 8; // arguments 8 to 21 carry the numbers

DnlHostRegisters &R() { return dnl_Registers(); }

// A work record with the handles of its volume tables, freed with it, and the lease of the
// Wendrels it lends.
struct Record {
  Xsection x;
  // Zero until dnl_rdsGetVolume is first asked for that table, then kept so that later calls give
  // the same handle.
  int32_t volumeHandles[kVolumeTables] = {};
  // A token whose address stands for this record's loans: dnl_LendXsectionWendrels passes it along
  // when lending, and dnl_RevokeLent gets the same address to end them. The char's value means
  // nothing.
  std::shared_ptr<void> lease = std::make_shared<char>(0);
  Record() { xs_InitXsection(x); }
  // Copying is barred because the destructor frees the section, and a copy would share the lease
  // and the volume handles with its original.
  Record(const Record &) = delete;
  Record &operator=(const Record &) = delete;
  ~Record() {
    xs_ForgetViewSection(&x);
    xs_FreeXsection(x);
  }
};

// Keeps the record's handle and not a pointer to the table, so a volume handle is resolved through
// the handle table on each use and does not reach into a record that has been freed.
struct VolumeRef {
  int32_t record = 0;
  int table = 0;
};

// The record a handle names; null for 0, an unknown or freed handle.
Record *RecordAt(int32_t handle) {
  return dnl_HandleGetAs<Record>(handle, DnlHandleKind::kXsection);
}
// Leaves loans in force, unlike dnl_ChangeXsection, so it suits rows that do not replace the
// record's Wendrels.
Xsection *RecordOf(int32_t handle) {
  Record *r = RecordAt(handle);
  return r ? &r->x : nullptr;
}

// The volume table a handle names, while its record lives.
std::vector<VolumeEntry> *VolumeTableOf(int32_t handle) {
  // Two lookups: the volume handle gives a record and a table number, then the record handle gives
  // the section. The result is null when either fails. The table number needs no test here because
  // dnl_rdsGetVolume checks it before making the VolumeRef.
  const auto *ref = dnl_HandleGetAs<VolumeRef>(handle, DnlHandleKind::kVolumeTable);
  Xsection *x = ref ? RecordOf(ref->record) : nullptr;
  return x ? &x->volumes[ref->table] : nullptr;
}

int32_t g_current = 0; // the record a macro named current; nothing reads it

void SetCentre(const Xsection &x) {
  dnl_SetPointRegister(1, x.halPoint[0], x.halPoint[1], x.halPoint[2]);
}

// A copy of Wendrels under a new list handle; 0 when there are none or memory fails.
int32_t ListOf(const std::vector<Wendrel> &from) {
  // A list that is empty and a copy that fails both give 0; a caller that must tell them apart
  // looks at the source, as dnl_rdsGetSuperReportPolys does.
  if (from.empty())
    return 0;
  Wendrel *array = nullptr;
  int count = 0, error = 0;
  WDRL_CopyWendrels(&array, &count, from.data(), static_cast<int>(from.size()), &error);
  // A copy that stops part way may leave an array behind, so it is freed here. On success the
  // array passes to dnl_AdoptWendrelList and must not be freed by this function.
  if (error) {
    WDRL_FreeWendrels(&array, &count);
    return 0;
  }
  return dnl_AdoptWendrelList(array, count);
}

// The Wendrel arrays of a record by kind: surfaces, shapes, connections, areas, subgrades.
const std::vector<Wendrel> *ArrayOfKind(const Xsection &x, int kind) {
  // A kind outside 0 to 4 gives null, which dnl_rdsGetXDesignWendrelArray reports as count 0 and
  // list 0, just as for an unknown record.
  switch (kind) {
  case 0:
    return &x.surfaces;
  case 1:
    return &x.sitWendrels;
  case 2:
    return &x.connectors;
  case 3:
    return &x.materialShapes;
  case 4:
    return &x.layers;
  default:
    return nullptr;
  }
}

// An entry of an area or volume table.
void VolumeEntryRow(int n, const std::vector<VolumeEntry> *table, int entry) {
  // With three entries, 0 to 2 are accepted and 3 is not. A refused entry returns -1 and leaves
  // the registers as they were.
  if (!table || entry < 0 || entry >= static_cast<int>(table->size())) {
    dnl_ReturnInt(n, -1);
    return;
  }
  const VolumeEntry &e = (*table)[static_cast<size_t>(entry)];
  DnlHostRegisters &r = R();
  // The keys go out in reverse: key1 to I1, key0 to I2.
  r.i[1] = e.key1;
  r.i[2] = e.key0;
  // The order here fixes the registers, from previousArea in D1 to correctionPercent in D7.
  const double values[] = {e.previousArea,     e.previousCentroid, e.area,
                           e.centroidOffset,   e.volume,           e.cumulativeVolume,
                           e.correctionPercent};
  for (size_t k = 0; k < std::size(values); ++k)
    r.d[k + 1] = values[k];
  dnl_ReturnInt(n, 0);
}

// The road and roadway of a superelevation row; a bad one stops the macro.
void CheckSuperRoadway(int road, int roadway) {
  // The checks return nonzero for a bad index, and the roadway is looked up only once the road has
  // passed. Rows call this before they build anything, so a stop here leaves no Wendrels behind.
  if (road_CheckRoadIndex(road) || road_CheckRoadwayIndex(road, roadway))
    dnl_ArgRangeError(1);
}

} // namespace

Xsection *dnl_XsectionOf(int32_t handle) { return RecordOf(handle); }

Xsection *dnl_ChangeXsection(int32_t handle) {
  Record *r = RecordAt(handle);
  if (!r)
    return nullptr;
  // Loans end before the caller rebuilds the section; otherwise a macro could hold handles into
  // vectors that have since moved or shrunk. The lease itself stays, so Wendrels lent after the
  // rebuild use it again until the next change.
  dnl_RevokeLent(r->lease.get());
  return &r->x;
}

// The data must belong to the record that the handle names, because it is that record's lease that
// ends the loan. An unknown handle lends nothing and gives 0.
int32_t dnl_LendXsectionWendrels(int32_t handle, Wendrel *data, int count, int element) {
  Record *r = RecordAt(handle);
  return r ? dnl_LendWendrels(data, count, r->lease, element) : 0;
}

void dnl_rdsGetTemplate(int n) {
  dnl_CheckArgCount(n, 5);
  const int road = Int(n, 1), roadway = Int(n, 2), side = Int(n, 3), index = Int(n, 4);
  Xsection *x = dnl_ChangeXsection(Int(n, 5));
  int32_t error = 0;
  int done = 0;
  if (x) {
    // An invalid road, roadway and side still clears the record, so the registers set below do not
    // describe the section it held before.
    if (dnl_RoadListValid(road, roadway, side))
      done = road_GetTemplate(road, roadway, side, index, *x, &error);
    else
      xs_ClearXsection(*x);
  }
  DnlHostRegisters &r = R();
  // These are set on failure too; without a record they are all zero, the centre point included.
  r.d[1] = x ? x->skew : 0;
  r.i[1] = x ? x->nonLinear : 0;
  r.i[2] = x ? static_cast<int32_t>(x->surfaces.size()) : 0;
  r.i[3] = x ? static_cast<int32_t>(x->sitWendrels.size()) : 0;
  if (x)
    SetCentre(*x);
  else
    dnl_SetPointRegister(1, 0, 0, 0);
  dnl_ReturnInt(n, dnl_StepResult(done, error));
}

void dnl_rdsInitXsection(int n) {
  dnl_CheckArgCount(n, 0);
  int32_t handle = 0;
  // Running out of memory becomes handle 0 and result -1, so the exception does not leave the row.
  try {
    handle = dnl_HandleAdd(DnlHandleKind::kXsection, std::make_shared<Record>());
  } catch (const std::bad_alloc &) {
    handle = 0;
  }
  R().i[1] = handle;
  dnl_ReturnInt(n, handle ? 0 : -1);
}

void dnl_rdsSetCurrXsection(int n) {
  dnl_CheckArgCount(n, 1);
  g_current = Int(n, 1);
  dnl_ReturnInt(n, 0);
}

void dnl_rdsFreeXsection(int n) {
  dnl_CheckArgCount(n, 1);
  const int32_t handle = Int(n, 1);
  if (Record *r = RecordAt(handle)) {
    // The order matters. Loans end while the record and its lease still exist, then the volume
    // handles go, since they are read through r, and the record's own handle goes last because r
    // cannot be used after that.
    dnl_RevokeLent(r->lease.get());
    for (int32_t &volume : r->volumeHandles)
      dnl_HandleFree(volume, DnlHandleKind::kVolumeTable);
    dnl_HandleFree(handle, DnlHandleKind::kXsection);
  }
  // Done even when the handle names no record, so a stale current number is dropped as well. The
  // row returns 0 either way.
  if (g_current == handle)
    g_current = 0;
  dnl_ReturnInt(n, 0);
}

void dnl_rdsOpenXsections(int n) {
  dnl_CheckArgCount(n, 2);
  const int hal = Int(n, 1), road = Int(n, 2);
  int32_t error = 0;
  const int done = xs_OpenXsections(hal, road, &error);
  dnl_ReturnInt(n, dnl_StepResult(done, error));
}

void dnl_rdsCloseXsections(int n) {
  dnl_CheckArgCount(n, 0);
  xs_CloseXsections();
  dnl_ReturnInt(n, 0);
}

void dnl_rdsFindXsection(int n) {
  dnl_CheckArgCount(n, 3);
  const double given = Number(n, 1);
  const int givenZone = Int(n, 2), mode = Int(n, 3);
  double station = given, length = 0;
  // skip and templateIndex only receive what the search writes; the macro does not get them.
  int zone = givenZone, xline = -1, saved = -1, skip = -1, templateIndex = -1;
  const int found =
      xs_FindXsection(mode, &station, &zone, &length, &xline, &saved, &skip, &templateIndex);
  // A miss hands the macro its own station and zone back, whatever the search left in the working
  // copies. Station 125.5 in zone 2, not found, gives D1 125.5, I1 2, D2 0, I2 and I3 -1, and
  // result 1.
  if (!found) {
    station = given;
    zone = givenZone;
    length = 0;
    xline = saved = -1;
  }
  DnlHostRegisters &r = R();
  r.d[1] = station;
  r.i[1] = zone;
  r.d[2] = length;
  r.i[2] = xline;
  r.i[3] = saved;
  dnl_ReturnInt(n, found ? 0 : 1);
}

// The surface and shape arrays (I4, I5) are the record's, lent until it changes or goes;
// rdsGetSurfaceArray and rdsGetShapesArray give copies that outlive it.
void dnl_rdsGetXsection(int n) {
  dnl_CheckArgCount(n, 3);
  double station = Number(n, 1);
  const int32_t handle = Int(n, 2);
  const int zone = Int(n, 3);
  Xsection *x = dnl_ChangeXsection(handle);
  int32_t error = 0;
  const int done = x && xs_GetXsection(1, &station, zone, *x, &error);
  // Counts and loans are taken only after loading has finished, since filling a vector can move
  // its storage. On failure the registers keep their earlier values.
  if (done) {
    DnlHostRegisters &r = R();
    r.d[1] = x->skew;
    r.i[1] = x->nonLinear;
    r.i[2] = static_cast<int32_t>(x->surfaces.size());
    r.i[3] = static_cast<int32_t>(x->sitWendrels.size());
    r.i[4] = dnl_LendXsectionWendrels(handle, x->surfaces);
    r.i[5] = dnl_LendXsectionWendrels(handle, x->sitWendrels);
    SetCentre(*x);
  }
  dnl_ReturnInt(n, dnl_StepResult(done, error));
}

void dnl_rdsSaveXsection(int n) {
  dnl_CheckArgCount(n, 2);
  Xsection *x = RecordOf(Int(n, 1));
  const int road = Int(n, 2);
  int32_t error = 0;
  if (x && !road_CheckRoadIndex(road))
    xs_SaveXsection(road, *x, &error);
  // error starts at 0 and stays so when the save is skipped, so it cannot show success alone; the
  // record and the road are tested again.
  dnl_ReturnInt(n, x && !road_CheckRoadIndex(road) && !error ? 0 : -1);
}

void dnl_rdsGetDesignData(int n) {
  dnl_CheckArgCount(n, 2);
  Xsection *x = RecordOf(Int(n, 1));
  const int roadway = Int(n, 2);
  // An unknown record counts as having no slots and ends in result 1, like a roadway that is not
  // in the section.
  const size_t count = x ? x->roadways.size() : 0;
  for (size_t k = 0; k < count; ++k) {
    const RoadwaySlot &s = x->roadways[k];
    if (s.roadway != roadway)
      continue;
    DnlHostRegisters &r = R();
    r.d[1] = s.station;
    r.d[2] = s.offset;
    r.d[3] = s.elevation;
    r.d[4] = s.skew;
    r.i[1] = s.zone;
    r.i[2] = s.templateIndex[0];
    r.i[3] = s.templateIndex[1];
    // I4 below is the slot's position, which rdsGetNumberSitsXsection and rdsGetSitXsection take
    // as their slot argument. With slots for roadways 2 and 5, asking for 5 gives I4 = 1.
    r.i[4] = static_cast<int32_t>(k);
    dnl_ReturnInt(n, 0);
    return;
  }
  dnl_ReturnInt(n, 1);
}

// Side -1 counts the road-level template's SITs.
void dnl_rdsGetNumberSitsXsection(int n) {
  dnl_CheckArgCount(n, 4);
  Xsection *x = RecordOf(Int(n, 1));
  const int slot = Int(n, 2), side = Int(n, 3), list = Int(n, 4);
  int count = 0;
  // The macro's slot is ignored here and -1 is passed in its place. A negative slot with another
  // side is not passed on and counts 0, so the road level is reached through side -1 alone.
  if (x && side == -1)
    count = xs_GetNumberSits(*x, -1, 0, list);
  else if (x && slot >= 0)
    count = xs_GetNumberSits(*x, slot, side, list);
  dnl_ReturnInt(n, count);
}

void dnl_rdsGetSitXsection(int n) {
  dnl_CheckArgCount(n, 5);
  Xsection *x = RecordOf(Int(n, 1));
  const int slot = Int(n, 2), side = Int(n, 3), list = Int(n, 4), position = Int(n, 5);
  // Only sides 0 and 1 are accepted, so the road-level SITs that the count row can report are not
  // readable through this row.
  const std::vector<Sit> *sits =
      x && slot >= 0 && (side == 0 || side == 1) ? xs_GetSitList(*x, slot, side, list) : nullptr;
  if (!sits || position < 0 || position >= static_cast<int>(sits->size())) {
    dnl_ReturnInt(n, 1);
    return;
  }
  const Sit &s = (*sits)[static_cast<size_t>(position)];
  DnlHostRegisters &r = R();
  r.d[1] = s.sitReal1;
  // Thirteen fields fill I1 to I13 in this order, so one more would run into I14 below. I7 holds
  // the bits that dnl_SitPaired tests.
  const int32_t fields[] = {s.shapeGroup,
                            s.shape,
                            s.sequence,
                            dnl_Bits(s.sitFlagsA, 0, 2),
                            dnl_Bits(s.sitFlagsA, 9, 2),
                            dnl_Bits(s.sitFlagsB, 0, 4),
                            dnl_Bits(s.sitFlagsB, 4, 3),
                            dnl_Bits(s.sitFlagsB, 7, 1),
                            dnl_Bits(s.sitFlagsB, 8, 1),
                            s.halLink2,
                            s.valLink2,
                            s.sitWord5,
                            s.sitWord6};
  for (size_t k = 0; k < std::size(fields); ++k)
    r.i[k + 1] = fields[k];
  // The attachment is either two words or one real. A macro tells which by I7: 2 means I14 and I15
  // were set, any other value means D2 was. The registers of the other form keep what they held.
  if (dnl_SitPaired(s)) {
    r.i[14] = s.AttachWord(0);
    r.i[15] = s.AttachWord(1);
  } else {
    r.d[2] = s.AttachReal();
  }
  dnl_ReturnInt(n, 0);
}

void dnl_rdsGetSurfaceArray(int n) {
  dnl_CheckArgCount(n, 1);
  const Xsection *x = RecordOf(Int(n, 1));
  dnl_ReturnInt(n, x ? ListOf(x->surfaces) : 0);
}

void dnl_rdsGetShapesArray(int n) {
  dnl_CheckArgCount(n, 1);
  const Xsection *x = RecordOf(Int(n, 1));
  dnl_ReturnInt(n, x ? ListOf(x->sitWendrels) : 0);
}

void dnl_rdsGetXDesignWendrelArray(int n) {
  dnl_CheckArgCount(n, 2);
  const Xsection *x = RecordOf(Int(n, 1));
  const int kind = Int(n, 2);
  const std::vector<Wendrel> *array = x ? ArrayOfKind(*x, kind) : nullptr;
  // The count comes from the record, not from the copy, so a nonzero I1 with a result of 0 means
  // that the copy failed.
  R().i[1] = array ? static_cast<int32_t>(array->size()) : 0;
  dnl_ReturnInt(n, array ? ListOf(*array) : 0);
}

void dnl_rdsInitializeVolumes(int n) {
  dnl_CheckArgCount(n, 1);
  // Volume handles already given out stay usable, because each use looks the table up again; a
  // count taken from an earlier rdsGetVolume may no longer hold.
  if (Xsection *x = RecordOf(Int(n, 1)))
    xs_InitializeVolumes(*x);
  dnl_ReturnInt(n, 0);
}

// One handle per table of a record, kept while the record lives.
void dnl_rdsGetVolume(int n) {
  dnl_CheckArgCount(n, 2);
  const int32_t record = Int(n, 1);
  const int table = Int(n, 2);
  Record *r = RecordAt(record);
  if (!r || table < 0 || table >= kVolumeTables) {
    dnl_ReturnInt(n, -1);
    return;
  }
  // A reference, so a new handle is stored in the record for later calls and for
  // dnl_rdsFreeXsection to free.
  int32_t &handle = r->volumeHandles[table];
  // The stored handle is reused while it still resolves. Zero, or a handle that no longer
  // resolves, leads to a new one.
  if (!VolumeTableOf(handle)) {
    try {
      handle = dnl_HandleAdd(DnlHandleKind::kVolumeTable,
                             std::make_shared<VolumeRef>(VolumeRef{record, table}));
    } catch (const std::bad_alloc &) {
      // The assignment did not take place, so the old number that failed to resolve is wiped and
      // not returned.
      handle = 0;
    }
  }
  if (!handle) {
    dnl_ReturnInt(n, -1);
    return;
  }
  R().i[1] = handle;
  R().i[2] = static_cast<int32_t>(r->x.volumes[table].size());
  dnl_ReturnInt(n, 0);
}

void dnl_rdsGetVolumeData(int n) {
  dnl_CheckArgCount(n, 2);
  const std::vector<VolumeEntry> *table = VolumeTableOf(Int(n, 1));
  VolumeEntryRow(n, table, Int(n, 2));
}

void dnl_rdsGetSurfAreaData(int n) {
  dnl_CheckArgCount(n, 2);
  Xsection *x = RecordOf(Int(n, 1));
  // This table is reached by the record's handle, where rdsGetVolumeData takes a volume handle;
  // the registers are the same for both.
  VolumeEntryRow(n, x ? &x->surfaceAreas : nullptr, Int(n, 2));
}

// ---- Superelevation

void dnl_rdsNumberSupers(int n) {
  dnl_CheckArgCount(n, 2);
  const int road = Int(n, 1), roadway = Int(n, 2);
  dnl_ReturnInt(n, super_NumberSupers(road, roadway));
}

// Numbers 8-15 are d1-d8, 16 both d9 and d10, 17-21 d11-d15; d16 and d17 hold no value.
void dnl_rdsSaveSuper(int n) {
  dnl_CheckArgCount(n, kSuperArgs);
  const int road = Int(n, 1), roadway = Int(n, 2), flag5 = Int(n, 3), element = Int(n, 4),
            kind = Int(n, 5), flag3 = Int(n, 6), flag4 = Int(n, 7);
  double numbers[kSuperArgs - kSuperFirstValue + 1];
  for (int k = kSuperFirstValue; k <= kSuperArgs; ++k)
    numbers[k - kSuperFirstValue] = Number(n, k);
  CheckSuperRoadway(road, roadway);
  double values[17];
  for (int k = 0; k < 8; ++k)
    values[k] = numbers[k];
  // From here the positions shift by one. Argument 16 is numbers[8] and fills values[8] and
  // values[9], so argument 17, numbers[9], lands in values[10] and argument 21, numbers[13], in
  // values[14].
  values[8] = values[9] = numbers[8];
  for (int k = 0; k < 5; ++k)
    values[10 + k] = numbers[9 + k];
  // The macro has no arguments for these two, so they get the marker with opposite signs; left
  // out, they would be passed on uninitialised.
  values[15] = corvex::kSuperNone;
  values[16] = -corvex::kSuperNone;
  int index = -1;
  int32_t error = 0;
  // Flags are reduced to 0 or 1 and any negative element to -1 before they are stored.
  const int saved = super_SaveSuper(road, roadway, flag5 ? 1 : 0, element < 0 ? -1 : element, kind,
                                    flag3 ? 1 : 0, flag4 ? 1 : 0, values, &index, &error);
  if (saved)
    R().i[1] = index;
  dnl_RoadEditResult(n, saved, 1);
}

void dnl_rdsGetSuper(int n) {
  dnl_CheckArgCount(n, 3);
  const int road = Int(n, 1), roadway = Int(n, 2), record = Int(n, 3);
  CheckSuperRoadway(road, roadway);
  int direction = 0, element = 0, kind = 0, bit3 = 0, bit4 = 0;
  double v[17] = {};
  if (!super_GetSuper(road, roadway, record, &direction, &element, &kind, &bit3, &bit4, v)) {
    dnl_ReturnInt(n, 1);
    return;
  }
  DnlHostRegisters &r = R();
  // direction is the first value the lookup fills but goes out last, in I5.
  const int32_t ints[] = {element, kind, bit3, bit4, direction};
  for (size_t k = 0; k < std::size(ints); ++k)
    r.i[k + 1] = ints[k];
  // The registers do not follow the array: v[0] to v[6] go to D5 to D11, v[10] to D12, v[7] to
  // D13, v[9] to D14 and v[11] to v[14] to D15 to D18. v[8] is left out; dnl_rdsSaveSuper gives it
  // the same number as v[9].
  for (int k = 0; k < 7; ++k)
    r.d[5 + k] = v[k];
  r.d[12] = v[10];
  r.d[13] = v[7];
  r.d[14] = v[9];
  for (int k = 0; k < 4; ++k)
    r.d[15 + k] = v[11 + k];
  dnl_ReturnInt(n, 0);
}

void dnl_rdsGetSuperReportPolys(int n) {
  dnl_CheckArgCount(n, 2);
  const int road = Int(n, 1), roadway = Int(n, 2);
  CheckSuperRoadway(road, roadway);
  std::vector<Wendrel> polys[2];
  int32_t error = 0;
  const int built = super_GetSuperReportPolys(road, roadway, polys, &error);
  int32_t lists[2] = {};
  for (int k = 0; k < 2 && built; ++k)
    lists[k] = ListOf(polys[k]);
  // The lists hold copies, so the originals are released here whether or not the build succeeded.
  // The vectors keep their sizes, which the test below and I3 and I4 still need.
  for (auto &side : polys)
    for (Wendrel &w : side)
      WDRL_DeleteWendrel(&w);
  // Both lists or none: a copy that failed leaves nothing behind.
  const bool ok = built && (lists[0] || polys[0].empty()) && (lists[1] || polys[1].empty());
  // A list of 0 is accepted for a side that had no Wendrels. If one side has three and its copy
  // fails, the other side's list is freed and the row returns -1.
  if (!ok) {
    for (int32_t list : lists)
      dnl_HandleFree(list, DnlHandleKind::kWendrelList);
    dnl_ReturnInt(n, -1);
    return;
  }
  DnlHostRegisters &r = R();
  r.i[1] = lists[0];
  r.i[2] = lists[1];
  r.i[3] = static_cast<int32_t>(polys[0].size());
  r.i[4] = static_cast<int32_t>(polys[1].size());
  dnl_ReturnInt(n, 0);
}

void dnl_rdsSuperDisplayDiagnostic(int n) {
  dnl_CheckArgCount(n, 1);
  int32_t error = 0;
  const int done = super_DisplayDiagnostic(Int(n, 1), &error);
  if (done)
    dnl_RoadChanged();
  dnl_ReturnInt(n, dnl_StepResult(done, error));
}

// Only the number is reset; the records belong to the handle table and are not freed here.
void dnl_ResetSectionState() { g_current = 0; }
