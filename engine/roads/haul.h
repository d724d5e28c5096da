// Significant points of a road (its earthwork stations): finding and deleting them.
#pragma once

namespace corvex {
// Kinds of a significant point (bits 0-2 of its kind word) and what its references name.
constexpr int kSigptSkip = 0;    // first: a skip of the road
constexpr int kSigptRoadway = 1; // first: a road, second: its roadway
constexpr int kSigptHal = 2;     // first: a HAL
constexpr int kSigptNamed = 3;   // no reference; a description
} // namespace corvex

// The point of a road that matches by kind, searched from the last entry: 1 both references
// equal; 2 a HAL point on the HAL or a roadway point whose roadway stands on it; 3 the same
// zone within 0.0001 of the station; 0 as 3, else a skip beginning there (index -1). 1 found.
int haul_FindSigpt(int road, double station, int zone, int kind, int first, int second,
                   int *index);
// Frees the point's description and removes it; 1 removed.
int haul_DeleteSigpt(int road, int index);
