// Profiles of terrain models: the models of several layers cut along a line and drawn in the
// profile view (view 1) as (station, elevation) plines.
#pragma once

#include <cstdint>
#include <vector>

// The layers a profile cuts: those matching the filter (upper-cased); off layers dropped
// when more than one matched; only the isolated layer while one is isolated; each with at
// least 3 points with an elevation in `view`.
std::vector<int> profile_Layers(const char *filter, int view);

// The quick profile of the line (x1, y1) - (x2, y2) over the layers of `filter`: the number
// of layers cut, of profiles drawn and the aspect of the profile extents; the error code
// (0, 1, 148, 157), already reported with the module "profile".
int32_t dtm_QuickProfile(int view, const char *filter, double x1, double y1, double x2,
                         double y2, int32_t *layers, int32_t *profiles, double *aspect);

// Profiles of the layers of `filter` along the alignment `record` from `startStation` to
// `endStation` on `profileLayer`: mode 'B' drapes the alignment, any other mode makes
// control points at the start, every interval (none for 0 or less), the alignment's nodes
// with `nodeFlag` and the end. The profiles drawn, the layers cut and the not-located flag;
// the error code (0, 1, 148, 157, link errors), already reported with "profile".
int32_t dtm_CutProfiles(int32_t record, const char *filter, int profileLayer, int mode,
                        int nodeFlag, double interval, double startStation, double endStation,
                        int32_t *profiles, int32_t *layers, int32_t *notLocated);
