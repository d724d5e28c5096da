// Set records: ordered point numbers with arcs given by centre elements, their editing with
// the point-link bookkeeping, the arc and segment queries and the conversions.
#pragma once

#include <cstdint>

#include "wendrel.h"

namespace corvex {
constexpr int kMaxSetElements = 4000;
constexpr uint32_t kElemCurveBit = 1u << 26;
constexpr uint32_t kElemInsertedBit = 1u << 27;
} // namespace corvex

// The signed value of an element word: its point number, negated for a curve element.
int32_t dntype_SetElemValue(uint32_t word);

int32_t dntype_NewSetRec(int layer, int count, int32_t *points, int32_t *error);
int dntype_SetCount(int32_t record);
int dntype_IsSetClosed(int32_t record);
int dntype_SetInsertPts(int draw, int32_t record, int position, int count, const int32_t *values,
                        int32_t *error);
int dntype_SetAppendPt(int32_t record, int32_t value, int32_t *error);
int dntype_SetDeletePts(int32_t record, int first, int last, int32_t *error);
int dntype_SetReverseElems(int32_t record, int first, int last);
int dntype_GetSetSegment(int32_t record, int i, int32_t *point, int32_t *next, int32_t *centre);
int dntype_GetSetArcSpan(int32_t record, int i, int *curvePos, int *endPos);
// start, centre, end: x, y, z each.
int dntype_GetSetArcPoints(int32_t record, int i, int *side, double start[3], double centre[3],
                           double end[3]);
int dntype_PointInSet(int32_t record, double x, double y);
// buffer[0]: the remembered first point; buffer[1]: unused.
int32_t dntype_BuildSetAddPt(int layer, int32_t set, int32_t point, int *count, int32_t buffer[2],
                             int32_t *error);
int32_t dntype_WendrelToSet(const Wendrel *w, int layer, int32_t *pointNumber, int32_t *error);
int32_t dntype_SetToPlines(int32_t record, int32_t *error);
int dntype_IsSetSegmentInDtm(int32_t record, int i, int j);
int dntype_IsBlSegmentInDtm(int32_t record, int i, int j);
