// The cross-section work record: lifetime and accessors.
#include "roads/xsection.h"

#include <cstdint>
#include <new>

#include "roads/module_blocks.h"
#include "roads/view_lists.h"

namespace {

// Keeps the lifetime of a section record, gives checked access to its parts and shows it in the
// road view. xs_InitXsection starts a record, xs_ClearXsection empties it between sections and
// xs_FreeXsection gives its memory back. Nodes of a design line carry a number into sitLinks,
// written by xs_LinkSitWendrel and read back by xs_GetSitIndexXdesign, so lines and links have to
// be dropped together. The view keeps a plain pointer to the record, which xs_ForgetViewSection
// must clear before the record goes away.
template <class V> bool InRange(const V &v, int index) {
  return index >= 0 && static_cast<std::size_t>(index) < v.size();
}

// Frees the Wendrels; the list keeps its room for the next section.
void FreeWendrels(std::vector<Wendrel> &list) {
  for (Wendrel &w : list)
    WDRL_DeleteWendrel(&w);
  list.clear();
}

// Unlike a bare delete, this also resets the header, so no material or colour is left from the
// last section.
void EmptyWendrel(Wendrel &w) {
  WDRL_DeleteWendrel(&w);
  WDRL_InitializeWendrel(&w);
}

} // namespace

// Calls no WDRL_DeleteWendrel, so it suits a new record or one whose Wendrels xs_ClearXsection has
// already freed.
void xs_InitXsection(Xsection &x) {
  x.station = x.length = x.designedLength = x.skew = 0;
  x.zone = 1;
  x.nonLinear = 0;
  x.road = x.firstGround = x.materialSurface = x.existingGround = -1;
  for (int i = 0; i < 3; ++i)
    x.halPoint[i] = x.previousHalPoint[i] = 0;
  x.extents = GEO_Rect{};
  for (Wendrel *w : {&x.crossLine, &x.groundBox, &x.designLine, &x.designOutline, &x.baseLine})
    WDRL_InitializeWendrel(w);
  x.surfaces.clear();
  x.sitWendrels.clear();
  x.connectors.clear();
  x.layers.clear();
  x.materialShapes.clear();
  x.templateIndex = -1;
  x.roadTemplate = TemplateSlot{};
  x.roadways.clear();
  x.surfaceAreas.clear();
  for (auto &table : x.volumes)
    table.clear();
  x.sitLinks.clear();
}

// designedLength and previousHalPoint stay along with the tables, because the volumes of the next
// section are measured from them.
void xs_ClearXsection(Xsection &x) {
  for (Wendrel *w : {&x.crossLine, &x.groundBox, &x.designLine, &x.designOutline, &x.baseLine})
    EmptyWendrel(*w);
  for (auto *list : {&x.surfaces, &x.sitWendrels, &x.connectors, &x.layers, &x.materialShapes})
    FreeWendrels(*list);
  x.templateIndex = -1;
  x.roadTemplate = TemplateSlot{};
  x.roadways.clear();
  x.sitLinks.clear();
}

// Swapping with an empty vector gives the memory back, where clear() would keep it; the cumulative
// volumes go too. surfaceAreas is left alone.
void xs_InitializeVolumes(Xsection &x) {
  for (auto &table : x.volumes)
    std::vector<VolumeEntry>().swap(table);
}

void xs_FreeXsection(Xsection &x) {
  // The Wendrels must be freed while the lists still hold them, before the swaps below throw the
  // lists away.
  xs_ClearXsection(x);
  for (auto *list : {&x.surfaces, &x.sitWendrels, &x.connectors, &x.layers, &x.materialShapes})
    std::vector<Wendrel>().swap(*list);
  std::vector<RoadwaySlot>().swap(x.roadways);
  std::vector<SitLink>().swap(x.sitLinks);
  xs_InitializeVolumes(x);
  std::vector<VolumeEntry>().swap(x.surfaceAreas);
  xs_InitXsection(x);
}

RoadwaySlot *xs_GetRoadwaySlot(Xsection &x, int slot) {
  return InRange(x.roadways, slot) ? &x.roadways[static_cast<std::size_t>(slot)] : nullptr;
}

// Slot -1 ignores the side. A pointer into a roadway slot holds only until x.roadways is resized.
TemplateSlot *xs_GetTemplateSlot(Xsection &x, int slot, int side) {
  if (slot == -1)
    return &x.roadTemplate;
  RoadwaySlot *r = xs_GetRoadwaySlot(x, slot);
  return r && side >= 0 && side < 2 ? &r->sides[side] : nullptr;
}

int xs_GetTemplateIndex(const Xsection &x, int slot, int side) {
  if (slot == -1)
    return x.templateIndex;
  if (!InRange(x.roadways, slot) || side < 0 || side > 1)
    return -1;
  return x.roadways[static_cast<std::size_t>(slot)].templateIndex[side];
}

std::vector<Sit> *xs_GetSitList(Xsection &x, int slot, int side, int list) {
  TemplateSlot *t = xs_GetTemplateSlot(x, slot, side);
  return t && list >= 0 && list < 2 ? &t->sits[list] : nullptr;
}

int xs_GetNumberSits(Xsection &x, int slot, int side, int list) {
  const auto *sits = xs_GetSitList(x, slot, side, list);
  return sits ? static_cast<int>(sits->size()) : 0;
}

Wendrel *xs_GetSitWendrel(Xsection &x, int n) {
  return InRange(x.sitWendrels, n) ? &x.sitWendrels[static_cast<std::size_t>(n)] : nullptr;
}

Wendrel *xs_GetSurfaceWendrel(Xsection &x, int n) {
  return InRange(x.surfaces, n) ? &x.surfaces[static_cast<std::size_t>(n)] : nullptr;
}

int xs_AddSitLink(int key, int roadway, int side, int templateIndex, int list, int position,
                  Xsection &x, int32_t *error) {
  SitLink link;
  link.key = key;
  link.roadway = roadway;
  link.templateIndex = templateIndex;
  link.side = static_cast<int16_t>(side);
  link.list = static_cast<int16_t>(list);
  link.position = position;
  try {
    x.sitLinks.push_back(link);
  } catch (const std::bad_alloc &) {
    if (error)
      *error = 1;
    return -1;
  }
  // The number is the position in the list, so it holds because links are appended at the end and
  // cleared all at once.
  return static_cast<int>(x.sitLinks.size()) - 1;
}

int xs_LinkSitWendrel(int key, int slot, int side, int list, int position, Xsection &x,
                      Wendrel &w, int32_t *error) {
  const auto *sits = xs_GetSitList(x, slot, side, list);
  if (!sits || !InRange(*sits, position))
    return 0;
  // The SIT list found above proves that the slot is in range. The link stores the roadway number,
  // not the slot, and xs_GetSitIndexXdesign looks the slot up again.
  const int roadway = slot == -1 ? -1 : x.roadways[static_cast<std::size_t>(slot)].roadway;
  const int n = xs_AddSitLink(key, roadway, side, xs_GetTemplateIndex(x, slot, side), list,
                              position, x, error);
  if (n < 0)
    return 0;
  for (WendrelNode *node = w.first; node; node = node->next)
    xs_SetNodeSitLink(node, n);
  return 1;
}

// The node's link word holds the number plus one, so that a node never linked reads -1.
int xs_NodeSitLink(const WendrelNode *node) {
  return node ? static_cast<int>(reinterpret_cast<std::intptr_t>(node->link)) - 1 : -1;
}

void xs_SetNodeSitLink(WendrelNode *node, int link) {
  // Link 4 is stored as 5, and -1 is stored as null, which unlinks the node.
  if (node)
    node->link = reinterpret_cast<void *>(static_cast<std::intptr_t>(link) + 1);
}

int xs_GetSitIndexXdesign(const Xsection &x, const Wendrel *w, const WendrelNode *node,
                          int *slot, int *side, int *list, int *position, int *key,
                          int *templateIndex) {
  *slot = *side = *position = *templateIndex = -1;
  *list = *key = 0;
  const int link = w ? xs_NodeSitLink(node) : -1;
  if (!InRange(x.sitLinks, link))
    return 0;
  const SitLink &l = x.sitLinks[static_cast<std::size_t>(link)];
  // A road-level link leaves the slot at -1, and so does a roadway that is not among the slots;
  // the result is 1 in both cases.
  if (l.roadway >= 0)
    for (std::size_t k = 0; k < x.roadways.size(); ++k)
      if (x.roadways[k].roadway == l.roadway)
        *slot = static_cast<int>(k);
  *side = l.side;
  *list = l.list;
  *position = l.position;
  *key = l.key;
  *templateIndex = l.templateIndex;
  return 1;
}

// ---- The cross-section road view

void xs_SetCurrXsection(Xsection *x, int show, int content) {
  RoadViewState *v = corvex::CurrentBlock<RoadViewState>(corvex::kRoadViewBlock);
  if (!v)
    return;
  v->showSection = show > 0 ? 1 : 0;
  v->section = x;
  // Cleared before the null test, so passing no record also empties the display.
  dn_roads_ClearView(corvex::kRoadViewXsect);
  if (!x)
    return;
  auto add = [](std::vector<Wendrel> &list) {
    for (Wendrel &w : list)
      dn_roads_AddToView(&w, corvex::kRoadViewXsect);
  };
  // The bits add up: content 5 shows the material shapes and then the connectors.
  if (content & 1)
    add(x->materialShapes);
  // Surfaces go in from last to first, so surface 0 is added after the others.
  if (content & 2)
    for (auto it = x->surfaces.rbegin(); it != x->surfaces.rend(); ++it)
      dn_roads_AddToView(&*it, corvex::kRoadViewXsect);
  if (content & 4)
    add(x->connectors);
  if (content & 8)
    add(x->sitWendrels);
}

void xs_ForgetViewSection(const Xsection *x) {
  RoadViewState *v = corvex::CurrentBlock<RoadViewState>(corvex::kRoadViewBlock);
  // A view that holds another record is left as it is.
  if (!v || !x || v->section != x)
    return;
  v->section = nullptr;
  v->showSection = 0;
  dn_roads_ClearView(corvex::kRoadViewXsect);
}
