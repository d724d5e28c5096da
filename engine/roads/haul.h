// The earthwork data store: the project's earthwork phases and, per road, the haul materials
// with their haul factors, the significant points and the mass hauls with their items,
// material ordinates, haul volumes, haul ranges and haul balances with their balance
// volumes. Indices are 0-based; operations return 1 on success and 0 on refusal, which
// changes nothing. Where one adds an entry, exhausted memory gives error 1 and index -1.
#pragma once

#include <cstdint>

struct Wendrel;
struct Road;
struct MassHaul;

namespace corvex {
// Kinds of a significant point (bits 0-2 of its kind word) and what its references name.
constexpr int kSigptSkip = 0;    // first: a skip of the road
constexpr int kSigptRoadway = 1; // first: a road, second: its roadway
constexpr int kSigptHal = 2;     // first: a HAL
constexpr int kSigptNamed = 3;   // no reference; a description
// Kinds of a mass haul's items: haul volumes of list 0 and 1, haul balances.
constexpr int kItemVolume0 = 0;
constexpr int kItemVolume1 = 1;
constexpr int kItemBalance = 2;
} // namespace corvex

// The road and its mass haul, or null when out of range.
Road *haul_Road(int road);
MassHaul *haul_MassHaul(int road, int massHaul);

// ---- Phases (names keep 16 characters and match case-insensitively)
int haul_GetNumberPhases();
int haul_GetCurrentPhase();
int haul_SetCurrentPhase(int index);
// Searched from the last entry; the count when not found.
int haul_FindPhase(const char *name, int *index);
int haul_SavePhase(const char *name, int flag, int pen, int linetype, int *index,
                   int32_t *error);
int haul_EditPhase(int index, const char *name, int flag, int pen, int linetype);
// name: 18 bytes.
int haul_GetPhase(int index, char *name, int *flag, int *pen, int *linetype);
// SITs and mass hauls of the phase go, higher phases drop by one.
void haul_ShiftPhaseIndices(int index);
int haul_DeletePhase(int index);

// ---- Haul materials and their factors
int haul_NumberHaulMaterials(int road);
int haul_FindHaulMaterial(int road, int material, int *index);
int haul_SaveHaulMaterial(int road, int material, int flag, int *index, int32_t *error);
int haul_EditHaulMaterial(int road, int index, int flag, int material);
int haul_GetHaulMaterial(int road, int index, int *flag, int *material, int *factors,
                         int *spare);
int haul_DeleteHaulMaterial(int road, int index);
int haul_NumberHaulFactors(int road, int haulMaterial);
int haul_FindHaulFactor(int road, int haulMaterial, double station, int zone, int *index);
int haul_SaveHaulFactor(int road, int haulMaterial, double station, double shrink,
                        double swell, int zone, int *index, int32_t *error);
int haul_GetHaulFactor(int road, int haulMaterial, int index, double *station, int *zone,
                       double *shrink, double *swell);
int haul_DeleteHaulFactor(int road, int haulMaterial, int index);
// The last factor of the zone lying before the station (one at the station does not count).
int haul_FindFactorBefore(int road, int haulMaterial, double station, int zone, int *index);
// Mode 0 shrinks, mode 1 swells, by the road's factor before the station or else by the
// project material's factor (below 1 shrinks, above 1 swells).
double haul_ApplyHaulFactor(int road, int material, double station, int zone, int mode,
                            double volume);

// ---- Significant points
int haul_NumberSigpts(int road);
int haul_CheckSigptIndex(int road, int index); // non-zero when out of range
// The point of a road that matches by kind, searched from the last entry: 1 both references
// equal; 2 a HAL point on the HAL or a roadway point whose roadway stands on it; 3 the same
// zone within 0.0001 of the station; 0 as 3, else a skip beginning there (index -1). 1 found.
int haul_FindSigpt(int road, double station, int zone, int kind, int first, int second,
                   int *index);
int haul_SaveSigpt(int road, double station, int zone, int first, int second, int kind,
                   int subKind, const char *description, int *index, int32_t *error);
int haul_InsertSigpt(int road, double station, int zone, int first, int second, int kind,
                     int subKind, const char *description, int *index, int32_t *error);
int haul_EditSigpt(int road, int index, double station, int zone, int first, int second,
                   int kind, int subKind, const char *description);
// description: the text, at most `size` bytes with its terminator.
int haul_GetSigpt(int road, int index, double *station, int *zone, int *first, int *second,
                  int *kind, int *subKind, char *description, int size);
// Frees the point's description and removes it; 1 removed.
int haul_DeleteSigpt(int road, int index);

// ---- Mass hauls (one per phase, -1 all phases)
int haul_NumberMassHauls(int road);
int haul_CheckMassHaulIndex(int road, int index); // non-zero when out of range
int haul_FindMassHaul(int road, int phase, int *index);
int haul_SaveMassHaul(int road, int phase, double percentage, int *index, int32_t *error);
int haul_EditMassHaul(int road, int index, int phase, double percentage);
int haul_GetMassHaul(int road, int index, int *phase, double *percentage, int *ordinates,
                     int *volumes0, int *volumes1, int *ranges, int *balances);
int haul_DeleteMassHaul(int road, int index);
// Frees the computed data and keeps the user data.
int haul_CloseMassHaul(int road, int index);
void haul_CloseMassHauls(int road);

// ---- Items of a mass haul
int haul_FindItem(int road, int massHaul, int kind, int index, int *position);
int haul_GetItem(int road, int massHaul, int position, int *kind, int *index);
int haul_RemoveItem(int road, int massHaul, int position);
int haul_AddItem(int road, int massHaul, int position, int kind, int index, int *at,
                 int32_t *error);
void haul_ShiftItemsUp(int road, int massHaul, int from, int kind);
void haul_DropItem(int road, int massHaul, int index, int kind);

// ---- Haul ranges (positive distances, ascending)
int haul_NumberHaulRanges(int road, int massHaul);
int haul_GetHaulRange(int road, int massHaul, int index, double *distance);
int haul_DeleteHaulRange(int road, int massHaul, int index);
int haul_FindHaulRange(int road, int massHaul, double distance, int *index);
int haul_SaveHaulRange(int road, int massHaul, double distance, int *index, int32_t *error);

// ---- Haul balances and their balance volumes
int haul_NumberHaulBalances(int road, int massHaul);
int haul_NumberBalanceVolumes(int road, int massHaul, int balance);
int haul_CheckBalanceVolumeIndex(int road, int massHaul, int balance, int index);
int haul_FindHaulBalance(int road, int massHaul, int material, double station, int *index);
int haul_SaveHaulBalance(int road, int massHaul, double station, double limit, int material,
                         int kind, int *index, int32_t *error);
int haul_GetHaulBalance(int road, int massHaul, int index, double *station, double *low,
                        double *high, double *limit, int *material, int *kind, int *volumes);
int haul_ClearBalanceVolumes(int road, int massHaul, int index);
int haul_DeleteHaulBalance(int road, int massHaul, int index);
void haul_PruneHaulBalances(int road);
int haul_FindBalanceVolumeByEnd(int road, int massHaul, int balance, double value, int *index);
int haul_FindBalanceVolumeByStart(int road, int massHaul, int balance, double value,
                                  int *index);
int haul_SaveBalanceVolume(int road, int massHaul, int balance, double first,
                           double classDistance, int *index, int32_t *error);
// out: class distance, haul distance, first value, hauled, cross-haul, cut, fill volumes,
// cut lower and upper, fill lower and upper ends.
int haul_GetBalanceVolume(int road, int massHaul, int balance, int index, double out[11]);
int haul_DeleteBalanceVolume(int road, int massHaul, int balance, int index);

// ---- Haul volumes (lists 0 and 1)
int haul_NumberHaulVolumes(int road, int massHaul, int list);
int haul_CheckHaulVolumeIndex(int road, int massHaul, int list, int index);
int haul_FindHaulVolume(int road, int massHaul, int material, int list, double station,
                        int zone, int *index);
// volumes: the three values; refs: the two references.
int haul_SaveHaulVolume(int road, int massHaul, int list, int material, double station,
                        int zone, const double volumes[3], double destination,
                        const int32_t refs[2], int flag, int *index, int32_t *error);
int haul_EditHaulVolume(int road, int massHaul, int list, int index, int material,
                        double station, int zone, const double volumes[3], double destination,
                        const int32_t refs[2], int flag);
int haul_GetHaulVolume(int road, int massHaul, int list, int index, int *material,
                       double *station, int *zone, double volumes[3], double *destination,
                       int32_t refs[2], int *flag);
int haul_DeleteHaulVolume(int road, int massHaul, int list, int index);

// ---- Material ordinates
int haul_CheckOrdinateIndex(int road, int massHaul, int index); // non-zero when out of range
int haul_FindOrdinate(int road, int massHaul, int material, int *index);
// lines: the ordinate's four Wendrels, null before its first point.
int haul_GetOrdinate(int road, int massHaul, int index, int *material, int *flag,
                     Wendrel **lines);
int haul_AddOrdinate(int road, int massHaul, int material, int flag, int *index,
                     int32_t *error);
int haul_DeleteOrdinate(int road, int massHaul, int index);
// One point (length, volume) on Wendrel `which` (0..3) of the material's ordinate.
int haul_AddOrdinatePoint(int road, int massHaul, int material, int flag, int which,
                          double length, double previousLength, double volume);
