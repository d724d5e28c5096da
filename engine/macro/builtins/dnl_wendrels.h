// Wendrels held by macro handles. A Wendrel array is one block of the Wendrel library; the
// handle of its first element names the array, and each element has a handle of its own.
// A Wendrel list hands a whole array to a macro under a handle of another kind. Node handles
// name a node of a live Wendrel and are retired whenever a builtin may free that Wendrel's
// nodes. Every lookup checks the handle table, so 0, a freed handle, one of another kind or
// an element past the array's count finds nothing.
#pragma once

#include <cstdint>
#include <memory>

#include "macro/builtins/dnl_table.h"
#include "wendrel.h"

// The Wendrel a handle names, or null.
Wendrel *dnl_WendrelOf(int32_t handle);
// A new one-element array holding an empty Wendrel: its handle, 0 when out of memory.
int32_t dnl_NewWendrel();
// Frees the array the handle names (the handle of its first element) with its Wendrels and
// every handle naming them; nothing for any other handle.
void dnl_FreeWendrelArray(int32_t handle);
// Takes over an array of the Wendrel library (freed with WDRL_FreeWendrels) and hands back
// the handle of its first element; 0 when the array is null or empty or no handle is left
// (the array is freed then: the caller never frees it).
int32_t dnl_AdoptWendrels(Wendrel *array, int count);
// The same under a list handle.
int32_t dnl_AdoptWendrelList(Wendrel *array, int count);
// The list's array and count; null when the handle names no list.
Wendrel *dnl_WendrelListOf(int32_t handle, int *count);
// The block and count of the array the handle names (the handle of its first element), for
// a call that reads the Wendrels or changes them without freeing nodes; null (count 0) when
// the handle names no array.
Wendrel *dnl_WendrelArrayOf(int32_t handle, int *count);

// Lends `count` Wendrels at `data`, which their owner keeps: the handle of element `element`
// (that of the first names the block; 0 when out of range or memory fails). The same block
// under the same lease keeps its handles. The macro cannot free or resize a lent block. Its handles, and those of its elements
// and nodes, find nothing once the lease expires, and are freed by dnl_RevokeLent, which the
// owner calls before it frees or moves the Wendrels.
int32_t dnl_LendWendrels(Wendrel *data, int count, const std::shared_ptr<void> &lease,
                         int element = 0);
// Frees the handles of every block lent under the lease `owner` (and of every expired one).
void dnl_RevokeLent(const void *owner);

// The handle of a node of the Wendrel `wendrel` names (the same handle while it lives);
// 0 for a null node.
int32_t dnl_NodeHandle(int32_t wendrel, const WendrelNode *node);
// The node a node handle names, when it belongs to the Wendrel `wendrel` names; else null.
WendrelNode *dnl_NodeOf(int32_t handle, int32_t wendrel);
// Retires every node handle of the Wendrel (before a call that may free its nodes).
void dnl_RetireNodes(int32_t wendrel);
// The block and count of the array the handle names (the handle of its first element), for
// a library call that may replace both; every node handle of the array is retired first.
// Null when the handle names no array. dnl_EndWendrelArrayEdit follows the call.
Wendrel **dnl_BeginWendrelArrayEdit(int32_t handle, int **count);
void dnl_EndWendrelArrayEdit(int32_t handle);

// Registers of the geometry family: point k's x and y, or x, y and z.
inline void dnl_SetPointRegister(int k, double x, double y) {
  DnlHostRegisters &r = dnl_Registers();
  r.x[k] = x;
  r.y[k] = y;
}
inline void dnl_SetPointRegister(int k, double x, double y, double z) {
  dnl_SetPointRegister(k, x, y);
  dnl_Registers().z[k] = z;
}

// Rows of the geometry table: the Wendrel handles, construction, headers, nodes and records;
// locating, editing, intersections, networks and the terrain model.
DnlBuiltinTable dnl_WendrelRecordRows();
DnlBuiltinTable dnl_WendrelEditRows();
