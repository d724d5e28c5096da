// SEAM (search and selection): decoding a record-kind search mask, until the selection
// module is built. Delete this file with that module.
#include "core/rec_callees.h"
#include "core/settings.h"

int sel_DecodeSearchMask(int mask, int *point, int *breakline, int *set, int *pline, int *text,
                         int *table, int *dynaview, int *block) {
  if (mask == 0) {
    const ProjectSettings *s = settings_Get();
    const SearchSettings none{};
    const SearchSettings &q = s ? s->search : none;
    *point = q.searchPoints != 0;
    *breakline = q.searchBreaklines != 0;
    *set = q.searchSets != 0;
    *pline = q.searchPlines != 0;
    *text = q.searchTexts != 0;
    *table = q.searchTables != 0;
    *dynaview = q.searchDynaviews != 0;
    *block = q.searchBlocks != 0;
    return 0;
  }
  *point = (mask & 2) != 0;
  *breakline = (mask & 4) != 0;
  *pline = (mask & 8) != 0;
  *text = (mask & 16) != 0;
  *set = (mask & 32) != 0;
  *table = (mask & 128) != 0;
  *dynaview = (mask & 512) != 0;
  *block = mask == 1024 ? 2 : (mask & 1024) != 0;
  return 1;
}
