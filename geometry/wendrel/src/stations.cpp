// Finding the segment that holds a station, starting from the polyline's cursor.
#include "wendrel_internal.h"

namespace {

// A node before the last whose segment has station length.
bool hasStationLength(const Wendrel *w, const WendrelNode *n) {
  return n != w->last && n->next && n->next->station - n->station > WDRL_TOLERANCE;
}

} // namespace

extern "C" {

int WDRL_StationOnWendrel(const Wendrel *w, const double *station) {
  if (!w || !station || !w->first || w->first == w->last)
    return 0;
  double s = *station;
  return s >= w->first->station - WDRL_TOLERANCE && s <= w->last->station + WDRL_TOLERANCE ? 1 : 0;
}

int WDRL_FindStationWendrel(Wendrel *w, const double *station, WendrelNode **found) {
  if (found)
    *found = nullptr;
  if (!w || w->count < 2 || !WDRL_StationOnWendrel(w, station))
    return 0;
  double s = *station;
  // The walk starts from the cursor, so its cost depends on how far the station is from the last
  // hit. The last node starts no segment and is swapped for the one before it.
  WendrelNode *n = w->cursor;
  if (!n)
    n = w->first;
  else if (n == w->last)
    n = w->last->prev;

  if (s < n->station) {
    while (n != w->first && !(n->station - WDRL_TOLERANCE < s))
      n = n->prev;
  } else {
    while (n != w->last->prev) {
      WendrelNode *next = n->next;
      if (s >= next->station) {
        n = next;
        continue;
      }
      // A station short of the next node by less than the tolerance counts as being on that node.
      if (s > next->station - WDRL_TOLERANCE)
        n = next;
      break;
    }
  }
  w->cursor = n;

  // The node reached may share its station with the next one. The first later segment with station
  // length is taken, and an earlier one only when none follows, as at the end.
  for (WendrelNode *m = n; m && m != w->last; m = m->next) {
    if (hasStationLength(w, m)) {
      w->cursor = m;
      if (found)
        *found = m;
      return 1;
    }
  }
  for (WendrelNode *m = n; m; m = m->prev) {
    if (hasStationLength(w, m)) {
      w->cursor = m;
      if (found)
        *found = m;
      return 1;
    }
  }
  return 0;
}

} // extern "C"
