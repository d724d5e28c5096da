// The earthwork data store: phases, haul materials and factors, significant points and mass
// hauls with everything hung under them.
#include "roads/haul.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <strings.h>

#include "roads/alignments.h"
#include "roads/road_refs.h"
#include "roads/road_tables.h"
#include "roads/view_lists.h"

using corvex::kRoadTol;
using corvex::kRoadUnset;

namespace {

// Pens of the volume-list ordinates (W0 and W2, W1) until the project keeps its own.
constexpr int16_t kOrdinatePen = 15;
constexpr int16_t kSecondListPen = 15;

template <class T> bool InRange(const std::vector<T> &v, int i) {
  return i >= 0 && static_cast<std::size_t>(i) < v.size();
}
template <class T> T &At(std::vector<T> &v, int i) { return v[static_cast<std::size_t>(i)]; }
template <class T> int Count(const std::vector<T> &v) { return static_cast<int>(v.size()); }

// Removes an entry; an emptied table gives its storage back.
template <class T> void Erase(std::vector<T> &v, int i) {
  v.erase(v.begin() + i);
  if (v.empty())
    std::vector<T>().swap(v);
}

// Inserts at `i` (the end when out of range); false when memory failed (v unchanged).
template <class T> bool InsertAt(std::vector<T> &v, int i, T value) {
  try {
    if (i < 0 || i > Count(v))
      v.push_back(std::move(value));
    else
      v.insert(v.begin() + i, std::move(value));
  } catch (const std::bad_alloc &) {
    return false;
  }
  return true;
}

// The last index (searching from the end) whose entry matches, else -1.
template <class T, class Match> int FindLast(const std::vector<T> &v, Match &&match) {
  for (int i = Count(v) - 1; i >= 0; --i)
    if (match(v[static_cast<std::size_t>(i)]))
      return i;
  return -1;
}

int Refused(int *index, int32_t *error, bool memory) {
  if (index)
    *index = -1;
  if (error && memory)
    *error = 1;
  return 0;
}

Road *RoadAt(int road) {
  RoadDesign *d = road_Get();
  return d && InRange(d->roads, road) ? &At(d->roads, road) : nullptr;
}

MassHaul *MassHaulAt(int road, int massHaul) {
  Road *r = RoadAt(road);
  return r && InRange(r->massHauls, massHaul) ? &At(r->massHauls, massHaul) : nullptr;
}

HaulBalance *BalanceAt(int road, int massHaul, int balance) {
  MassHaul *m = MassHaulAt(road, massHaul);
  return m && InRange(m->balances, balance) ? &At(m->balances, balance) : nullptr;
}

std::vector<HaulVolume> *VolumeList(int road, int massHaul, int list) {
  MassHaul *m = MassHaulAt(road, massHaul);
  return m && (list == 0 || list == 1) ? &m->volumes[list] : nullptr;
}

std::vector<HaulFactor> *FactorList(int road, int haulMaterial) {
  Road *r = RoadAt(road);
  return r && InRange(r->haulMaterials, haulMaterial)
             ? &At(r->haulMaterials, haulMaterial).factors
             : nullptr;
}

bool ValidMaterial(int material) { return material >= 0 && material < road_NumberMaterials(); }

bool SameStation(double a, int za, double b, int zb) {
  return za == zb && std::fabs(a - b) < kRoadTol;
}

// Zone-then-station order: true when (za, a) lies after (zb, b).
bool After(int za, double a, int zb, double b) { return za > zb || (za == zb && a > b); }

bool Unset(double v) { return v < -1e29; }

// A phase name as the table keeps it (16 characters).
std::string CutName(const char *name) {
  return std::string(name, strnlen(name, corvex::kRoadNameChars));
}

// Takes a Wendrel out of the mass-haul view and frees it.
void Drop(CachedWendrel &w) {
  dn_roads_RemoveFromMassHaulView(w.get());
  w.Clear();
}

void DropLines(MassHaul &m) {
  if (m.lines[kFactoredOrdinate].get())
    dn_roads_SetViewWendrels(nullptr, 0);
  for (CachedWendrel &w : m.lines)
    Drop(w);
}

void DropVolumes(HaulBalance &b) {
  for (int i = Count(b.volumes) - 1; i >= 0; --i) {
    Drop(At(b.volumes, i).classLine);
    Drop(At(b.volumes, i).classOutline);
    Erase(b.volumes, i);
  }
}

} // namespace

Road *haul_Road(int road) { return RoadAt(road); }
MassHaul *haul_MassHaul(int road, int massHaul) { return MassHaulAt(road, massHaul); }

// ---- Phases

int haul_GetNumberPhases() {
  RoadDesign *d = road_Get();
  return d ? Count(d->phases) : 0;
}

int haul_GetCurrentPhase() {
  RoadDesign *d = road_Get();
  return d ? d->currentPhase : -1;
}

int haul_SetCurrentPhase(int index) {
  RoadDesign *d = road_Get();
  if (!d || index >= Count(d->phases))
    return 0;
  d->currentPhase = index < 0 ? -1 : index;
  return 1;
}

int haul_FindPhase(const char *name, int *index) {
  RoadDesign *d = road_Get();
  *index = d ? Count(d->phases) : 0;
  if (!d || !name)
    return 0;
  const std::string cut = CutName(name);
  const int i = FindLast(d->phases, [&](const Phase &p) {
    return strcasecmp(p.name, cut.c_str()) == 0;
  });
  if (i < 0)
    return 0;
  *index = i;
  return 1;
}

int haul_SavePhase(const char *name, int flag, int pen, int linetype, int *index,
                   int32_t *error) {
  RoadDesign *d = road_Get();
  if (!d || !name || !*name)
    return Refused(index, error, false);
  int i = 0;
  if (!haul_FindPhase(name, &i)) {
    if (!InsertAt(d->phases, -1, Phase{}))
      return Refused(index, error, true);
    i = Count(d->phases) - 1;
    d->currentPhase = i;
  }
  haul_EditPhase(i, name, flag, pen, linetype);
  *index = i;
  return 1;
}

int haul_EditPhase(int index, const char *name, int flag, int pen, int linetype) {
  RoadDesign *d = road_Get();
  if (!d || !InRange(d->phases, index) || !name || !*name)
    return 0;
  Phase &p = At(d->phases, index);
  road_PutName(p.name, name);
  p.flags = flag & 1u;
  p.display1 = static_cast<int16_t>(pen);
  p.display2 = static_cast<int16_t>(linetype);
  for (Road &r : d->roads)
    for (MassHaul &m : r.massHauls)
      if (Wendrel *w = m.lines[kFactoredOrdinate].get(); w && m.phase == index) {
        w->color = p.display1;
        w->linetype = p.display2;
      }
  return 1;
}

int haul_GetPhase(int index, char *name, int *flag, int *pen, int *linetype) {
  RoadDesign *d = road_Get();
  std::memset(name, 0, corvex::kRoadNameLen);
  *flag = *pen = *linetype = 0;
  if (!d || !InRange(d->phases, index))
    return 0;
  const Phase &p = At(d->phases, index);
  std::memcpy(name, p.name, corvex::kRoadNameChars);
  *flag = static_cast<int>(p.flags & 1u);
  *pen = p.display1;
  *linetype = p.display2;
  return 1;
}

void haul_ShiftPhaseIndices(int index) {
  RoadDesign *d = road_Get();
  if (!d)
    return;
  auto shift = [index](std::vector<Sit> &list) {
    std::erase_if(list, [index](const Sit &s) { return s.sitPhase == index; });
    for (Sit &s : list)
      if (s.sitPhase > index)
        --s.sitPhase;
  };
  shift(d->sitBuffer);
  for (int r = 0; r < Count(d->roads); ++r) {
    Road &road = At(d->roads, r);
    for (Template &t : road.templates)
      for (auto &list : t.sits)
        shift(list);
    for (int m = Count(road.massHauls) - 1; m >= 0; --m) {
      if (At(road.massHauls, m).phase == index)
        haul_DeleteMassHaul(r, m);
      else if (At(road.massHauls, m).phase > index)
        --At(road.massHauls, m).phase;
    }
  }
}

int haul_DeletePhase(int index) {
  RoadDesign *d = road_Get();
  if (!d || !InRange(d->phases, index))
    return 0;
  haul_ShiftPhaseIndices(index);
  road_EraseEntry(d->phases, d->currentPhase, index);
  return 1;
}

// ---- Haul materials

int haul_NumberHaulMaterials(int road) {
  Road *r = RoadAt(road);
  return r ? Count(r->haulMaterials) : 0;
}

int haul_FindHaulMaterial(int road, int material, int *index) {
  Road *r = RoadAt(road);
  *index = r ? Count(r->haulMaterials) : 0;
  if (!r)
    return 0;
  const int i =
      FindLast(r->haulMaterials, [&](const HaulMaterial &h) { return h.material == material; });
  if (i < 0)
    return 0;
  *index = i;
  return 1;
}

int haul_SaveHaulMaterial(int road, int material, int flag, int *index, int32_t *error) {
  Road *r = RoadAt(road);
  if (!r || !ValidMaterial(material))
    return Refused(index, error, false);
  int i = 0;
  if (!haul_FindHaulMaterial(road, material, &i)) {
    HaulMaterial h;
    h.material = -1;
    if (!InsertAt(r->haulMaterials, -1, std::move(h)))
      return Refused(index, error, true);
    i = Count(r->haulMaterials) - 1;
  }
  haul_EditHaulMaterial(road, i, flag, material);
  *index = i;
  return 1;
}

int haul_EditHaulMaterial(int road, int index, int flag, int material) {
  Road *r = RoadAt(road);
  if (!r || !InRange(r->haulMaterials, index))
    return 0;
  HaulMaterial &h = At(r->haulMaterials, index);
  h.flags = static_cast<uint16_t>(flag & 1);
  h.material = ValidMaterial(material) ? material : -1;
  return 1;
}

int haul_GetHaulMaterial(int road, int index, int *flag, int *material, int *factors,
                         int *spare) {
  Road *r = RoadAt(road);
  *flag = 0;
  *material = -1;
  *factors = 0;
  *spare = 0;
  if (!r || !InRange(r->haulMaterials, index))
    return 0;
  const HaulMaterial &h = At(r->haulMaterials, index);
  *flag = h.flags & 1;
  *material = h.material;
  *factors = Count(h.factors);
  return 1;
}

int haul_DeleteHaulMaterial(int road, int index) {
  Road *r = RoadAt(road);
  if (!r || !InRange(r->haulMaterials, index))
    return 0;
  Erase(r->haulMaterials, index);
  return 1;
}

// ---- Haul factors

int haul_NumberHaulFactors(int road, int haulMaterial) {
  auto *f = FactorList(road, haulMaterial);
  return f ? Count(*f) : 0;
}

int haul_FindHaulFactor(int road, int haulMaterial, double station, int zone, int *index) {
  auto *f = FactorList(road, haulMaterial);
  *index = f ? Count(*f) : 0;
  if (!f)
    return 0;
  const int i = FindLast(
      *f, [&](const HaulFactor &h) { return SameStation(h.station, h.zone, station, zone); });
  if (i < 0)
    return 0;
  *index = i;
  return 1;
}

int haul_SaveHaulFactor(int road, int haulMaterial, double station, double shrink,
                        double swell, int zone, int *index, int32_t *error) {
  auto *f = FactorList(road, haulMaterial);
  if (!f)
    return Refused(index, error, false);
  HaulFactor h;
  h.station = station;
  h.zone = zone;
  h.factor1 = static_cast<float>(shrink);
  h.factor2 = static_cast<float>(swell);
  int i = 0;
  if (haul_FindHaulFactor(road, haulMaterial, station, zone, &i)) {
    At(*f, i) = h;
  } else {
    i = 0;
    while (i < Count(*f) && !After(At(*f, i).zone, At(*f, i).station, zone, station))
      ++i;
    if (!InsertAt(*f, i, h))
      return Refused(index, error, true);
  }
  *index = i;
  return 1;
}

int haul_GetHaulFactor(int road, int haulMaterial, int index, double *station, int *zone,
                       double *shrink, double *swell) {
  auto *f = FactorList(road, haulMaterial);
  *station = kRoadUnset;
  *zone = 0;
  *shrink = *swell = 1.0;
  if (!f || !InRange(*f, index))
    return 0;
  const HaulFactor &h = At(*f, index);
  *station = h.station;
  *zone = h.zone;
  *shrink = h.factor1;
  *swell = h.factor2;
  return 1;
}

int haul_DeleteHaulFactor(int road, int haulMaterial, int index) {
  auto *f = FactorList(road, haulMaterial);
  if (!f || !InRange(*f, index))
    return 0;
  Erase(*f, index);
  return 1;
}

int haul_FindFactorBefore(int road, int haulMaterial, double station, int zone, int *index) {
  auto *f = FactorList(road, haulMaterial);
  *index = -1;
  if (!f)
    return 0;
  *index = FindLast(
      *f, [&](const HaulFactor &h) { return h.zone == zone && h.station + kRoadTol < station; });
  return *index >= 0;
}

double haul_ApplyHaulFactor(int road, int material, double station, int zone, int mode,
                            double volume) {
  int h = 0, k = 0;
  if (haul_FindHaulMaterial(road, material, &h) &&
      haul_FindFactorBefore(road, h, station, zone, &k)) {
    const HaulFactor &f = At(*FactorList(road, h), k);
    if (mode == 0)
      return volume * (1.0 - f.factor1 * 0.01);
    if (mode == 1)
      return volume * (1.0 + f.factor2 * 0.01);
    return volume;
  }
  if (!ValidMaterial(material))
    return volume;
  const double factor = At(road_Get()->materials, material).factor;
  if ((mode == 0 && factor < 1.0) || (mode == 1 && factor > 1.0))
    return volume * factor;
  return volume;
}

// ---- Significant points

int haul_NumberSigpts(int road) {
  Road *r = RoadAt(road);
  return r ? Count(r->sigpts) : 0;
}

int haul_CheckSigptIndex(int road, int index) {
  Road *r = RoadAt(road);
  return r && InRange(r->sigpts, index) ? 0 : 1;
}

int haul_FindSigpt(int road, double station, int zone, int kind, int first, int second,
                   int *index) {
  *index = -1;
  Road *r = RoadAt(road);
  if (!r)
    return 0;
  auto matches = [&](const Sigpt &p) {
    switch (kind) {
    case corvex::kSigptRoadway: return p.ref1 == first && p.ref2 == second;
    case corvex::kSigptHal:
      if (p.Kind() == corvex::kSigptHal)
        return p.ref1 == first;
      if (p.Kind() == corvex::kSigptRoadway) {
        Road *owner = RoadAt(p.ref1);
        return owner && InRange(owner->roadways, p.ref2) &&
               At(owner->roadways, p.ref2).hal == first;
      }
      return false;
    default: return SameStation(p.station, p.zone, station, zone);
    }
  };
  *index = FindLast(r->sigpts, matches);
  if (*index >= 0)
    return 1;
  if (kind != corvex::kSigptSkip)
    return 0;
  return FindLast(r->skips, [&](const Skip &s) {
           return SameStation(s.beginStation, s.beginZone, station, zone);
         }) >= 0;
}

int haul_SaveSigpt(int road, double station, int zone, int first, int second, int kind,
                   int subKind, const char *description, int *index, int32_t *error) {
  Road *r = RoadAt(road);
  bool valid = r != nullptr;
  switch (kind) {
  case corvex::kSigptSkip: valid = valid && !road_CheckSkipIndex(road, first); break;
  case corvex::kSigptRoadway: valid = valid && !road_CheckRoadwayIndex(first, second); break;
  case corvex::kSigptHal: valid = valid && !road_CheckHalIndex(first); break;
  case corvex::kSigptNamed: valid = valid && description && *description; break;
  default: valid = false;
  }
  int found = -1;
  if (!valid || (haul_FindSigpt(road, station, zone, kind, first, second, &found) && found >= 0))
    return Refused(index, error, false);
  if (!haul_InsertSigpt(road, station, zone, first, second, kind, subKind, description, index,
                        error))
    return 0;
  if (haul_FindSigpt(road, station, zone, kind, first, second, &found) && found >= 0)
    *index = found;
  return 1;
}

int haul_InsertSigpt(int road, double station, int zone, int first, int second, int kind,
                     int subKind, const char *description, int *index, int32_t *error) {
  Road *r = RoadAt(road);
  if (!r)
    return Refused(index, error, false);
  int i = Count(r->sigpts);
  while (i > 0 && !(At(r->sigpts, i - 1).zone < zone ||
                    (At(r->sigpts, i - 1).zone == zone && At(r->sigpts, i - 1).station < station)))
    --i;
  if (!InsertAt(r->sigpts, i, Sigpt{}))
    return Refused(index, error, true);
  haul_EditSigpt(road, i, station, zone, first, second, kind, subKind, description);
  *index = i;
  return 1;
}

int haul_EditSigpt(int road, int index, double station, int zone, int first, int second,
                   int kind, int subKind, const char *description) {
  Road *r = RoadAt(road);
  if (!r || !InRange(r->sigpts, index))
    return 0;
  Sigpt &p = At(r->sigpts, index);
  p.station = station;
  p.zone = zone;
  p.ref1 = first;
  p.ref2 = second;
  p.kindWord = static_cast<uint16_t>((kind & 7) | (subKind & 3) << 3);
  if (description && *description)
    p.description = description;
  else
    std::string().swap(p.description);
  return 1;
}

int haul_GetSigpt(int road, int index, double *station, int *zone, int *first, int *second,
                  int *kind, int *subKind, char *description, int size) {
  Road *r = RoadAt(road);
  *station = 0;
  *zone = *kind = *subKind = 0;
  *first = *second = -1;
  if (size > 0)
    description[0] = '\0';
  if (!r || !InRange(r->sigpts, index))
    return 0;
  const Sigpt &p = At(r->sigpts, index);
  *station = p.station;
  *zone = p.zone;
  *first = p.ref1;
  *second = p.ref2;
  *kind = p.Kind();
  *subKind = p.SubKind();
  if (size > 0) {
    const std::size_t n = std::min(p.description.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(description, p.description.data(), n);
    description[n] = '\0';
  }
  return 1;
}

int haul_DeleteSigpt(int road, int index) {
  Road *r = RoadAt(road);
  if (!r || !InRange(r->sigpts, index))
    return 0;
  Erase(r->sigpts, index);
  return 1;
}

// ---- Mass hauls

int haul_NumberMassHauls(int road) {
  Road *r = RoadAt(road);
  return r ? Count(r->massHauls) : 0;
}

int haul_CheckMassHaulIndex(int road, int index) { return MassHaulAt(road, index) ? 0 : 1; }

int haul_FindMassHaul(int road, int phase, int *index) {
  Road *r = RoadAt(road);
  *index = -1;
  if (!r || phase >= haul_GetNumberPhases())
    return 0;
  *index = FindLast(r->massHauls, [phase](const MassHaul &m) { return m.phase == phase; });
  return *index >= 0;
}

int haul_SaveMassHaul(int road, int phase, double percentage, int *index, int32_t *error) {
  Road *r = RoadAt(road);
  if (!r || phase < -1 || phase >= haul_GetNumberPhases() || !(percentage > 0))
    return Refused(index, error, false);
  int i = -1;
  if (haul_FindMassHaul(road, phase, &i)) {
    *index = i;
    return 1;
  }
  MassHaul m;
  m.phase = phase;
  m.percentage = percentage;
  if (!InsertAt(r->massHauls, -1, std::move(m)))
    return Refused(index, error, true);
  *index = Count(r->massHauls) - 1;
  return 1;
}

int haul_EditMassHaul(int road, int index, int phase, double percentage) {
  Road *r = RoadAt(road);
  if (!r || !InRange(r->massHauls, index) || phase < -1 || phase >= haul_GetNumberPhases())
    return 0;
  int other = -1;
  if (haul_FindMassHaul(road, phase, &other) && other != index)
    return 0;
  At(r->massHauls, index).phase = phase;
  At(r->massHauls, index).percentage = percentage;
  return 1;
}

int haul_GetMassHaul(int road, int index, int *phase, double *percentage, int *ordinates,
                     int *volumes0, int *volumes1, int *ranges, int *balances) {
  MassHaul *m = MassHaulAt(road, index);
  *phase = -1;
  *percentage = 100.0;
  *ordinates = *volumes0 = *volumes1 = *ranges = *balances = 0;
  if (!m)
    return 0;
  *phase = m->phase;
  *percentage = m->percentage;
  *ordinates = Count(m->ordinates);
  *volumes0 = Count(m->volumes[0]);
  *volumes1 = Count(m->volumes[1]);
  *ranges = Count(m->ranges);
  *balances = Count(m->balances);
  return 1;
}

int haul_DeleteMassHaul(int road, int index) {
  MassHaul *m = MassHaulAt(road, index);
  if (!m)
    return 0;
  for (int i = Count(m->ordinates) - 1; i >= 0; --i)
    haul_DeleteOrdinate(road, index, i);
  for (int i = Count(m->balances) - 1; i >= 0; --i)
    haul_DeleteHaulBalance(road, index, i);
  for (int l = 0; l < 2; ++l)
    for (int i = Count(m->volumes[l]) - 1; i >= 0; --i)
      haul_DeleteHaulVolume(road, index, l, i);
  std::vector<double>().swap(m->ranges);
  std::vector<HaulItem>().swap(m->items);
  for (CachedWendrel &w : m->lines)
    Drop(w);
  Erase(RoadAt(road)->massHauls, index);
  return 1;
}

int haul_CloseMassHaul(int road, int index) {
  MassHaul *m = MassHaulAt(road, index);
  if (!m)
    return 0;
  for (int i = Count(m->ordinates) - 1; i >= 0; --i)
    haul_DeleteOrdinate(road, index, i);
  for (HaulBalance &b : m->balances)
    DropVolumes(b);
  DropLines(*m);
  return 1;
}

void haul_CloseMassHauls(int road) {
  for (int i = haul_NumberMassHauls(road) - 1; i >= 0; --i)
    haul_CloseMassHaul(road, i);
}

// ---- Items

int haul_FindItem(int road, int massHaul, int kind, int index, int *position) {
  MassHaul *m = MassHaulAt(road, massHaul);
  *position = -1;
  if (!m)
    return 0;
  *position = FindLast(m->items, [&](const HaulItem &t) {
    return t.kind == kind && t.value == index;
  });
  return *position >= 0;
}

int haul_GetItem(int road, int massHaul, int position, int *kind, int *index) {
  MassHaul *m = MassHaulAt(road, massHaul);
  *kind = 0;
  *index = -1;
  if (!m || !InRange(m->items, position))
    return 0;
  *kind = At(m->items, position).kind;
  *index = At(m->items, position).value;
  return 1;
}

int haul_RemoveItem(int road, int massHaul, int position) {
  MassHaul *m = MassHaulAt(road, massHaul);
  if (!m || !InRange(m->items, position))
    return 0;
  Erase(m->items, position);
  return 1;
}

int haul_AddItem(int road, int massHaul, int position, int kind, int index, int *at,
                 int32_t *error) {
  MassHaul *m = MassHaulAt(road, massHaul);
  if (!m)
    return Refused(at, error, false);
  if (position < 0 || position > Count(m->items))
    position = Count(m->items);
  if (!InsertAt(m->items, position, HaulItem{index, static_cast<int16_t>(kind)}))
    return Refused(at, error, true);
  *at = position;
  return 1;
}

void haul_ShiftItemsUp(int road, int massHaul, int from, int kind) {
  if (MassHaul *m = MassHaulAt(road, massHaul))
    for (HaulItem &t : m->items)
      if (t.kind == kind && t.value >= from)
        ++t.value;
}

void haul_DropItem(int road, int massHaul, int index, int kind) {
  int position = -1;
  if (haul_FindItem(road, massHaul, kind, index, &position))
    haul_RemoveItem(road, massHaul, position);
  if (MassHaul *m = MassHaulAt(road, massHaul))
    for (HaulItem &t : m->items)
      if (t.kind == kind && t.value > index)
        --t.value;
}

// ---- Haul ranges

int haul_NumberHaulRanges(int road, int massHaul) {
  MassHaul *m = MassHaulAt(road, massHaul);
  return m ? Count(m->ranges) : 0;
}

int haul_GetHaulRange(int road, int massHaul, int index, double *distance) {
  MassHaul *m = MassHaulAt(road, massHaul);
  *distance = 0;
  if (!m || !InRange(m->ranges, index))
    return 0;
  *distance = At(m->ranges, index);
  return 1;
}

int haul_DeleteHaulRange(int road, int massHaul, int index) {
  MassHaul *m = MassHaulAt(road, massHaul);
  if (!m || !InRange(m->ranges, index))
    return 0;
  Erase(m->ranges, index);
  return 1;
}

int haul_FindHaulRange(int road, int massHaul, double distance, int *index) {
  MassHaul *m = MassHaulAt(road, massHaul);
  *index = -1;
  if (!m)
    return 0;
  *index = FindLast(m->ranges, [&](double d) { return std::fabs(d - distance) < kRoadTol; });
  return *index >= 0;
}

int haul_SaveHaulRange(int road, int massHaul, double distance, int *index, int32_t *error) {
  MassHaul *m = MassHaulAt(road, massHaul);
  int found = -1;
  if (!m || !(distance > 0) || haul_FindHaulRange(road, massHaul, distance, &found))
    return Refused(index, error, false);
  int i = 0;
  while (i < Count(m->ranges) && At(m->ranges, i) < distance)
    ++i;
  if (!InsertAt(m->ranges, i, distance))
    return Refused(index, error, true);
  *index = i;
  return 1;
}

// ---- Haul balances

int haul_NumberHaulBalances(int road, int massHaul) {
  MassHaul *m = MassHaulAt(road, massHaul);
  return m ? Count(m->balances) : 0;
}

int haul_NumberBalanceVolumes(int road, int massHaul, int balance) {
  HaulBalance *b = BalanceAt(road, massHaul, balance);
  return b ? Count(b->volumes) : 0;
}

int haul_CheckBalanceVolumeIndex(int road, int massHaul, int balance, int index) {
  HaulBalance *b = BalanceAt(road, massHaul, balance);
  return b && InRange(b->volumes, index) ? 0 : 1;
}

int haul_FindHaulBalance(int road, int massHaul, int material, double station, int *index) {
  MassHaul *m = MassHaulAt(road, massHaul);
  *index = -1;
  if (!m)
    return 0;
  *index = FindLast(m->balances, [&](const HaulBalance &b) {
    return b.material == material && std::fabs(b.station - station) < kRoadTol;
  });
  return *index >= 0;
}

int haul_SaveHaulBalance(int road, int massHaul, double station, double limit, int material,
                         int kind, int *index, int32_t *error) {
  MassHaul *m = MassHaulAt(road, massHaul);
  if (!m)
    return Refused(index, error, false);
  int i = -1, item = -1;
  if (haul_FindHaulBalance(road, massHaul, material, station, &i)) {
    if (!haul_FindItem(road, massHaul, corvex::kItemBalance, i, &item) &&
        !haul_AddItem(road, massHaul, -1, corvex::kItemBalance, i, &item, error))
      return Refused(index, error, true);
    HaulBalance &b = At(m->balances, i);
    DropVolumes(b);
    b.cutTotal = b.fillTotal = 0;
    b.value = 0;
    b.limit = limit;
    b.kind = kind;
    b.material = material;
    *index = i;
    return 1;
  }
  HaulBalance b;
  b.station = station;
  b.limit = limit;
  b.material = material;
  b.kind = kind;
  if (!InsertAt(m->balances, -1, std::move(b)))
    return Refused(index, error, true);
  i = Count(m->balances) - 1;
  if (!haul_AddItem(road, massHaul, -1, corvex::kItemBalance, i, &item, error)) {
    Erase(m->balances, i);
    return Refused(index, error, true);
  }
  *index = i;
  return 1;
}

int haul_GetHaulBalance(int road, int massHaul, int index, double *station, double *low,
                        double *high, double *limit, int *material, int *kind, int *volumes) {
  HaulBalance *b = BalanceAt(road, massHaul, index);
  *station = *low = *high = *limit = 0;
  *material = -1;
  *kind = *volumes = 0;
  if (!b)
    return 0;
  *station = b->station;
  *low = *high = b->station;
  if (!b->volumes.empty()) {
    const BalanceVolume &v = b->volumes.back();
    *low = std::min(v.cutLow, v.fillLow);
    *high = std::max(v.cutHigh, v.fillHigh);
  }
  *limit = b->limit;
  *material = b->material;
  *kind = b->kind;
  *volumes = Count(b->volumes);
  return 1;
}

int haul_ClearBalanceVolumes(int road, int massHaul, int index) {
  HaulBalance *b = BalanceAt(road, massHaul, index);
  if (!b)
    return 0;
  DropVolumes(*b);
  return 1;
}

int haul_DeleteHaulBalance(int road, int massHaul, int index) {
  HaulBalance *b = BalanceAt(road, massHaul, index);
  if (!b)
    return 0;
  DropVolumes(*b);
  Erase(MassHaulAt(road, massHaul)->balances, index);
  haul_DropItem(road, massHaul, index, corvex::kItemBalance);
  return 1;
}

void haul_PruneHaulBalances(int road) {
  for (int m = 0; m < haul_NumberMassHauls(road); ++m)
    for (int i = haul_NumberHaulBalances(road, m) - 1; i >= 0; --i) {
      const HaulBalance &b = *BalanceAt(road, m, i);
      double sum = 0;
      for (const BalanceVolume &v : b.volumes)
        sum += std::fabs(v.cut) + std::fabs(v.fill);
      if (b.volumes.empty() || sum < kRoadTol)
        haul_DeleteHaulBalance(road, m, i);
    }
}

namespace {

template <class Key>
int FindBalanceVolume(int road, int massHaul, int balance, double value, int *index, Key key) {
  HaulBalance *b = BalanceAt(road, massHaul, balance);
  *index = -1;
  if (!b)
    return 0;
  *index = FindLast(b->volumes, [&](const BalanceVolume &v) {
    return std::fabs(key(v) - value) < kRoadTol;
  });
  return *index >= 0;
}

} // namespace

int haul_FindBalanceVolumeByEnd(int road, int massHaul, int balance, double value,
                                int *index) {
  return FindBalanceVolume(road, massHaul, balance, value, index,
                           [](const BalanceVolume &v) { return v.classDistance; });
}

int haul_FindBalanceVolumeByStart(int road, int massHaul, int balance, double value,
                                  int *index) {
  return FindBalanceVolume(road, massHaul, balance, value, index,
                           [](const BalanceVolume &v) { return v.first; });
}

int haul_SaveBalanceVolume(int road, int massHaul, int balance, double first,
                           double classDistance, int *index, int32_t *error) {
  HaulBalance *b = BalanceAt(road, massHaul, balance);
  int found = -1;
  if (!b || haul_FindBalanceVolumeByEnd(road, massHaul, balance, classDistance, &found) ||
      haul_FindBalanceVolumeByStart(road, massHaul, balance, first, &found))
    return Refused(index, error, false);
  int i = Count(b->volumes);
  while (i > 0 && !(At(b->volumes, i - 1).classDistance < classDistance))
    --i;
  BalanceVolume v;
  v.first = first;
  v.classDistance = classDistance;
  if (!InsertAt(b->volumes, i, std::move(v)))
    return Refused(index, error, true);
  *index = i;
  return 1;
}

int haul_GetBalanceVolume(int road, int massHaul, int balance, int index, double out[11]) {
  HaulBalance *b = BalanceAt(road, massHaul, balance);
  std::fill(out, out + 11, 0.0);
  if (!b || !InRange(b->volumes, index))
    return 0;
  const BalanceVolume &v = At(b->volumes, index);
  const double values[11] = {v.classDistance, v.haulDistance, v.first,  v.hauled,
                             v.crossHaul,     v.cut,          v.fill,   v.cutLow,
                             v.cutHigh,       v.fillLow,      v.fillHigh};
  std::copy(values, values + 11, out);
  return 1;
}

int haul_DeleteBalanceVolume(int road, int massHaul, int balance, int index) {
  HaulBalance *b = BalanceAt(road, massHaul, balance);
  if (!b || !InRange(b->volumes, index))
    return 0;
  Drop(At(b->volumes, index).classLine);
  Drop(At(b->volumes, index).classOutline);
  Erase(b->volumes, index);
  return 1;
}

// ---- Haul volumes

int haul_NumberHaulVolumes(int road, int massHaul, int list) {
  auto *v = VolumeList(road, massHaul, list);
  return v ? Count(*v) : 0;
}

int haul_CheckHaulVolumeIndex(int road, int massHaul, int list, int index) {
  auto *v = VolumeList(road, massHaul, list);
  return v && InRange(*v, index) ? 0 : 1;
}

int haul_FindHaulVolume(int road, int massHaul, int material, int list, double station,
                        int zone, int *index) {
  auto *v = VolumeList(road, massHaul, list);
  *index = v ? Count(*v) : 0;
  if (!v)
    return 0;
  const int i = FindLast(*v, [&](const HaulVolume &h) {
    return h.material == material && SameStation(h.station, h.zone, station, zone);
  });
  if (i < 0)
    return 0;
  *index = i;
  return 1;
}

int haul_SaveHaulVolume(int road, int massHaul, int list, int material, double station,
                        int zone, const double volumes[3], double destination,
                        const int32_t refs[2], int flag, int *index, int32_t *error) {
  auto *v = VolumeList(road, massHaul, list);
  if (!v || !ValidMaterial(material))
    return Refused(index, error, false);
  int i = 0;
  if (!haul_FindHaulVolume(road, massHaul, material, list, station, zone, &i)) {
    MassHaul &m = *MassHaulAt(road, massHaul);
    try {
      m.items.reserve(m.items.size() + 1);
    } catch (const std::bad_alloc &) {
      return Refused(index, error, true);
    }
    i = 0;
    while (i < Count(*v) && !After(At(*v, i).zone, At(*v, i).station, zone, station))
      ++i;
    HaulVolume h;
    h.material = material;
    h.station = station;
    h.zone = zone;
    if (!InsertAt(*v, i, h))
      return Refused(index, error, true);
    if (i < Count(*v) - 1)
      haul_ShiftItemsUp(road, massHaul, i, list);
    m.items.push_back(HaulItem{i, static_cast<int16_t>(list)}); // reserved above
  }
  haul_EditHaulVolume(road, massHaul, list, i, material, station, zone, volumes, destination,
                      refs, flag);
  *index = i;
  return 1;
}

int haul_EditHaulVolume(int road, int massHaul, int list, int index, int material,
                        double station, int zone, const double volumes[3], double destination,
                        const int32_t refs[2], int flag) {
  auto *v = VolumeList(road, massHaul, list);
  int i = 0;
  if (!v || !InRange(*v, index) || !ValidMaterial(material) ||
      !haul_FindHaulVolume(road, massHaul, material, list, station, zone, &i))
    return 0;
  HaulVolume &h = At(*v, i);
  std::copy(volumes, volumes + 3, h.volume);
  h.ref1 = refs[0];
  h.ref2 = refs[1];
  h.flags = static_cast<uint16_t>(flag & 1);
  h.destStation = kRoadUnset;
  h.destZone = 0;
  if (!Unset(destination)) {
    double s = destination;
    int z = 0;
    if (road_LengthToStationHal(RoadAt(road)->hal, destination, &s, &z) == 0) {
      h.destStation = s;
      h.destZone = z;
    }
  }
  return 1;
}

int haul_GetHaulVolume(int road, int massHaul, int list, int index, int *material,
                       double *station, int *zone, double volumes[3], double *destination,
                       int32_t refs[2], int *flag) {
  auto *v = VolumeList(road, massHaul, list);
  *material = -1;
  *station = *destination = kRoadUnset;
  *zone = *flag = 0;
  std::fill(volumes, volumes + 3, 0.0);
  refs[0] = refs[1] = -1;
  if (!v || !InRange(*v, index))
    return 0;
  const HaulVolume &h = At(*v, index);
  *material = h.material;
  *station = h.station;
  *zone = h.zone;
  std::copy(h.volume, h.volume + 3, volumes);
  refs[0] = h.ref1;
  refs[1] = h.ref2;
  *flag = h.flags & 1;
  double length = 0;
  if (!Unset(h.destStation) &&
      road_StationToLengthHal(RoadAt(road)->hal, h.destStation, h.destZone, &length) == 0)
    *destination = length;
  return 1;
}

int haul_DeleteHaulVolume(int road, int massHaul, int list, int index) {
  auto *v = VolumeList(road, massHaul, list);
  if (!v || !InRange(*v, index))
    return 0;
  Erase(*v, index);
  haul_DropItem(road, massHaul, index, list);
  return 1;
}

// ---- Material ordinates

int haul_CheckOrdinateIndex(int road, int massHaul, int index) {
  MassHaul *m = MassHaulAt(road, massHaul);
  return m && InRange(m->ordinates, index) ? 0 : 1;
}

int haul_FindOrdinate(int road, int massHaul, int material, int *index) {
  MassHaul *m = MassHaulAt(road, massHaul);
  *index = -1;
  if (!m)
    return 0;
  *index = FindLast(m->ordinates,
                    [material](const MaterialOrdinate &o) { return o.material == material; });
  return *index >= 0;
}

int haul_GetOrdinate(int road, int massHaul, int index, int *material, int *flag,
                     Wendrel **lines) {
  MassHaul *m = MassHaulAt(road, massHaul);
  *material = -1;
  *flag = 0;
  std::fill(lines, lines + 4, nullptr);
  if (!m || !InRange(m->ordinates, index))
    return 0;
  MaterialOrdinate &o = At(m->ordinates, index);
  *material = o.material;
  *flag = o.flags & 1;
  for (int k = 0; k < 4; ++k)
    lines[k] = o.line(k);
  return 1;
}

int haul_AddOrdinate(int road, int massHaul, int material, int flag, int *index,
                     int32_t *error) {
  MassHaul *m = MassHaulAt(road, massHaul);
  if (!m)
    return Refused(index, error, false);
  if (haul_FindOrdinate(road, massHaul, material, index))
    return 1;
  MaterialOrdinate o;
  o.material = material;
  o.flags = static_cast<uint16_t>(flag & 1);
  if (!InsertAt(m->ordinates, -1, std::move(o)))
    return Refused(index, error, true);
  *index = Count(m->ordinates) - 1;
  return 1;
}

int haul_DeleteOrdinate(int road, int massHaul, int index) {
  MassHaul *m = MassHaulAt(road, massHaul);
  if (!m || !InRange(m->ordinates, index))
    return 0;
  MaterialOrdinate &o = At(m->ordinates, index);
  for (int k = 0; k < WendrelBlock::kLines; ++k)
    dn_roads_RemoveFromMassHaulView(o.line(k));
  o.lines.Clear();
  Erase(m->ordinates, index);
  return 1;
}

namespace {

bool AppendPoint(Wendrel &w, double x, double y) {
  if (w.last && std::fabs(w.last->point.x - x) < kRoadTol &&
      std::fabs(w.last->point.y - y) < kRoadTol)
    return true;
  const GEO_Point3d p{x, y, 0};
  int error = 0;
  WDRL_InsertPointWendrel(&w, w.last, &p, 1, 0, 0, 0, -1, nullptr, &error);
  return error == 0;
}

// The four Wendrels of a material's ordinate with their headers; false when memory failed.
bool MakeLines(MaterialOrdinate &o, int phase) {
  RoadDesign *d = road_Get();
  const int16_t colour =
      ValidMaterial(o.material) ? At(d->materials, o.material).colour : int16_t{0};
  const int16_t linetype = InRange(d->phases, phase) ? At(d->phases, phase).display2 : 0;
  const int16_t pens[4] = {kOrdinatePen, kSecondListPen, kOrdinatePen,
                           colour ? colour : int16_t{15}};
  Wendrel w[WendrelBlock::kLines];
  for (int k = 0; k < WendrelBlock::kLines; ++k) {
    WDRL_InitializeWendrel(&w[k]);
    w[k].index = o.material;
    w[k].mod = static_cast<uint32_t>(phase);
    w[k].color = pens[k];
    w[k].linetype = linetype;
  }
  try {
    o.lines.Set(w);
  } catch (const std::bad_alloc &) {
    return false;
  }
  return true;
}

} // namespace

int haul_AddOrdinatePoint(int road, int massHaul, int material, int flag, int which,
                          double length, double previousLength, double volume) {
  MassHaul *m = MassHaulAt(road, massHaul);
  int index = -1;
  int32_t error = 0;
  if (!m || which < 0 || which > 3 ||
      !haul_AddOrdinate(road, massHaul, material, flag, &index, &error))
    return 0;
  MaterialOrdinate &o = At(m->ordinates, index);
  bool created = false;
  if (!o.HasLines()) {
    if (!MakeLines(o, m->phase))
      return 0;
    created = true;
  }
  Wendrel &w = *o.line(which);
  if (created && !Unset(previousLength) && !AppendPoint(w, previousLength, 0))
    return 0;
  return AppendPoint(w, length, volume) ? 1 : 0;
}
