// Display lists of the road views.
#include "roads/view_lists.h"

#include <algorithm>
#include <new>

#include "roads/module_blocks.h"

namespace {

// Keeps an ordered list of Wendrel pointers per view id in one RoadViewState block, which the
// functions look up afresh on each call. Adding and inserting share one path that creates a view's
// entry on demand; removal leaves the entry in place and clearing drops it. Without a current
// block nothing changes, and calls with a result return 0.
RoadViewState *State() { return corvex::CurrentBlock<RoadViewState>(corvex::kRoadViewBlock); }

RoadViewList *ListOf(RoadViewState &v, int viewId) {
  for (RoadViewList &l : v.lists)
    if (l.viewId == viewId)
      return &l;
  return nullptr;
}

int Insert(Wendrel *w, int viewId, int position) {
  RoadViewState *v = State();
  if (!v || !w || viewId == corvex::kAllRoadViews)
    return 0;
  RoadViewList *l = ListOf(*v, viewId);
  const bool made = !l;
  try {
    if (made) {
      v->lists.push_back(RoadViewList{viewId, {}});
      l = &v->lists.back();
    }
    auto &ws = l->wendrels;
    if (std::find(ws.begin(), ws.end(), w) != ws.end())
      return 0;
    // With three Wendrels listed, position 1 goes before the second, while -1, 3 and 4 all put w
    // at the end.
    if (position < 0 || static_cast<std::size_t>(position) > ws.size())
      ws.push_back(w);
    else
      ws.insert(ws.begin() + position, w);
  } catch (const std::bad_alloc &) {
    // Takes back the entry this call added, so running out of memory leaves no new empty list
    // behind.
    if (made && !v->lists.empty() && &v->lists.back() == l)
      v->lists.pop_back();
    return 0;
  }
  return 1;
}

} // namespace

int dn_roads_AddToView(Wendrel *w, int viewId) { return Insert(w, viewId, -1); }

int dn_roads_InsertInView(Wendrel *w, int viewId, int position) {
  return Insert(w, viewId, position);
}

int dn_roads_RemoveFromView(Wendrel *w, int viewId) {
  RoadViewState *v = State();
  RoadViewList *l = v ? ListOf(*v, viewId) : nullptr;
  if (!l)
    return 0;
  auto it = std::find(l->wendrels.begin(), l->wendrels.end(), w);
  if (it == l->wendrels.end())
    return 0;
  l->wendrels.erase(it);
  // The swap also gives up the vector's storage, which erase keeps as capacity.
  if (l->wendrels.empty())
    std::vector<Wendrel *>().swap(l->wendrels);
  return 1;
}

void dn_roads_ClearView(int viewId) {
  RoadViewState *v = State();
  if (!v)
    return;
  if (viewId == corvex::kAllRoadViews) {
    std::vector<RoadViewList>().swap(v->lists);
    return;
  }
  std::erase_if(v->lists, [viewId](const RoadViewList &l) { return l.viewId == viewId; });
}

// A position holds only until an earlier list is cleared; index is untouched on 0.
int dn_roads_FindViewList(int viewId, int *index) {
  RoadViewState *v = State();
  if (!v)
    return 0;
  for (std::size_t i = 0; i < v->lists.size(); ++i)
    if (v->lists[i].viewId == viewId) {
      *index = static_cast<int>(i);
      return 1;
    }
  return 0;
}

void dn_roads_SetViewWendrels(Wendrel *array, int count) {
  if (RoadViewState *v = State()) {
    const bool keep = array && count;
    v->polys = keep ? array : nullptr;
    v->polyCount = keep ? count : 0;
  }
}

void dn_roads_RemoveFromMassHaulView(Wendrel *w) {
  if (w)
    dn_roads_RemoveFromView(w, corvex::kRoadViewMassHaul);
}
