// Display lists of the road views: per view id the Wendrels it shows (33 the mass-haul
// diagram). The lists hold pointers only; an owner removes its Wendrels before freeing them.
#pragma once

struct Wendrel;

namespace corvex {
constexpr int kAllRoadViews = 99; // refused when adding; clears every list
} // namespace corvex

// Appends (or inserts at `position`; out of range appends) a Wendrel to a view's list, making
// the list when there is none. 0 for view 99, a null Wendrel, one already listed or memory.
int dn_roads_AddToView(Wendrel *w, int viewId);
int dn_roads_InsertInView(Wendrel *w, int viewId, int position);
// Takes the pointer out; an emptied list keeps its entry. 0 when it was not listed.
int dn_roads_RemoveFromView(Wendrel *w, int viewId);
// Drops a view's list and its entry; view 99 drops them all.
void dn_roads_ClearView(int viewId);
// 1 and the list's position when the view has a list.
int dn_roads_FindViewList(int viewId, int *index);
// The host's current Wendrels; a null array or count 0 clears them.
void dn_roads_SetViewWendrels(Wendrel *array, int count);
// Removes a Wendrel (null ignored) from the mass-haul view.
void dn_roads_RemoveFromMassHaulView(Wendrel *w);
