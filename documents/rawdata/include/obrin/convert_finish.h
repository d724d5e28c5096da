#pragma once
// The end of the conversion wizard after the Stations page: the raw elements merged with the
// confirmed station values and the computed coordinates, and the chosen outputs written
// from that list.

#include <obrin/raw_activity.h>

#include <string>
#include <vector>

class CQBRawParser;
class CQBXyzParser;
class CRawConvertFiles;
class CRawConvertStations;

// Every element of the raw sequence in file order, with a set-up's station 37-39 after its
// run, a point-kind backsight's 37-39 after its run, and 337-339 after each observation
// (mode 0 always, mode 1 only when the observation lacks 37 or 38).
void MergeStations(CQBRawParser &raw, const std::vector<RawStation> &stations, int calcMode,
                   CQBXyzParser &merged);

// Writes the outputs chosen on the Files page from the merged list, in the order XYZ, points,
// fieldbook, DXF, project. Answers the summary, one line each.
std::string WriteConvertOutputs(CQBXyzParser &merged, const CRawConvertFiles &files,
                                int calcMode);

// The Stations page's output writer: merge, write and show the summary.
void FinishStations(CRawConvertStations &page);
