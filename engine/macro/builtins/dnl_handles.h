// Macro handles: the objects that builtins hand to a macro (symbol maps; later Wendrels,
// their arrays and lists, row buffers, work records and volume tables) are entries of one
// table. A handle names its slot and the slot's generation, so a handle of another kind, a
// freed one or an integer a macro made up finds nothing. 0 is no handle.
#pragma once

#include <cstdint>
#include <memory>

enum class DnlHandleKind : uint8_t {
  kPointMap = 1,
  kWendrel = 2,     // one element of a Wendrel array (element 0 names the array)
  kWendrelList = 3, // a Wendrel list: an array handed over whole
  kWendrelNode = 4, // a node of a live Wendrel
  kRowBuffer = 8,
  kXsection = 9,     // a cross-section work record
  kVolumeTable = 10, // a volume table of a work record
};

// A new handle of the object (positive), or 0 when the table is full or the object is none.
int32_t dnl_HandleAdd(DnlHandleKind kind, std::shared_ptr<void> object);
// The object, or null for 0, an unknown or freed handle or one of another kind.
void *dnl_HandleGet(int32_t handle, DnlHandleKind kind);
template <typename T> T *dnl_HandleGetAs(int32_t handle, DnlHandleKind kind) {
  return static_cast<T *>(dnl_HandleGet(handle, kind));
}
// Frees the object: true when the handle named one of that kind.
bool dnl_HandleFree(int32_t handle, DnlHandleKind kind);
// Number of objects held.
int dnl_HandleCount();
// Frees every object and forgets every slot and generation.
void dnl_HandleReset();
