// Validity checks used by the exports: 1 valid, 0 not.
#pragma once

#include <cstdint>

int chk_IsColorIndex(int index);
int chk_IsShortName(const char *text);
int chk_IsPathName(const char *text);
int chk_IsUInt16(long value);
// 1 when the record number lies in 1..N and its slot holds a record.
int chk_IsRecordIndex(int32_t number);
// 0 when the node lies in 1..the record's node count (1 for a point), else -1.
int chk_NodeIndex(int32_t record, int node);
// 0..layer count-1 of the current project.
int chk_IsLayerIndex(int index);
// 0..linetype count-1 of the current project, or 255 (by layer).
int chk_IsLinetypeIndex(int index);
