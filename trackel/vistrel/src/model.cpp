// The element list of an alignment: allocation, insertion and deletion.
// Elements, the pointer array and the model live in C allocations, since
// hosts make and free elements themselves.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "vistrel.h"

namespace {

// Capacities are made and grown in this step, which keeps them multiples of 16.
constexpr int32_t kSlotStep = 16;

// The struct is open to hosts, so its fields are checked before any slot is indexed. Capacity 0
// with a null array passes, and the first insertion then grows it to 16.
bool WellFormed(const AlnModel* model) {
  return model && model->capacity >= 0 && model->count >= 0 && model->count <= model->capacity &&
         (model->elements || model->capacity == 0);
}

// Zeroed memory matters here: it terminates a copied name and leaves unused numbers at 0.
AlnElement* NewElement(int32_t type) {
  auto* element = static_cast<AlnElement*>(std::calloc(1, sizeof(AlnElement)));
  if (element) element->type = type;
  return element;
}

// Inserts a new element, freeing it when the insertion fails.
int Adopt(AlnModel* model, int32_t index, AlnElement* element) {
  if (!element) return 0;
  if (Aln_InsertElement(model, element, index)) return 1;
  // A failed insertion leaves the element with its caller, which is this function, so it would
  // leak if not freed here.
  std::free(element);
  return 0;
}

// Serves the numeric types only, since the four numbers overlay the bytes of a name.
int InsertNumbers(AlnModel* model, int32_t index, int32_t type, double value, double northing, double easting,
                  double curveValue) {
  AlnElement* element = NewElement(type);
  if (!element) return 0;
  element->value = value;
  element->northing = northing;
  element->easting = easting;
  element->curveValue = curveValue;
  return Adopt(model, index, element);
}

}  // namespace

extern "C" {

AlnModel* AlnAlloc(int32_t n) {
  if (n < 0) return nullptr;
  // Strictly above n: 0 and 15 give 16, while 16 gives 32. The 64-bit arithmetic lets an n near
  // INT32_MAX exceed the limit without overflowing, to be refused below.
  const int64_t capacity = (static_cast<int64_t>(n) / kSlotStep + 1) * kSlotStep;
  if (capacity > INT32_MAX) return nullptr;
  auto* model = static_cast<AlnModel*>(std::calloc(1, sizeof(AlnModel)));
  if (!model) return nullptr;
  model->elements = static_cast<AlnElement**>(std::calloc(static_cast<std::size_t>(capacity), sizeof(AlnElement*)));
  if (!model->elements) {
    std::free(model);
    return nullptr;
  }
  model->capacity = static_cast<int32_t>(capacity);
  return model;
}

void AlnFree(AlnModel* model) {
  if (!model) return;
  if (model->elements) {
    // Clamped so that a count beyond the capacity cannot lead past the end of the array.
    int32_t last = model->count < model->capacity ? model->count : model->capacity;
    while (last > 0) std::free(model->elements[--last]);
    std::free(model->elements);
  }
  std::free(model);
}

int Aln_InsertElement(AlnModel* model, AlnElement* element, int32_t index) {
  // An index equal to count is allowed and appends.
  if (!WellFormed(model) || !element || index < 0 || index > model->count) return 0;
  if (model->count == model->capacity) {
    if (model->capacity > INT32_MAX - kSlotStep) return 0;
    const int32_t capacity = model->capacity + kSlotStep;
    // A new zeroed array keeps the unused slots null, and the old array stays untouched if the
    // allocation fails.
    auto* grown = static_cast<AlnElement**>(std::calloc(static_cast<std::size_t>(capacity), sizeof(AlnElement*)));
    if (!grown) return 0;
    // Skipped for an empty list, whose array may be null.
    if (model->count > 0) std::memcpy(grown, model->elements, static_cast<std::size_t>(model->count) * sizeof *grown);
    std::free(model->elements);
    model->elements = grown;
    model->capacity = capacity;
  }
  AlnElement** slots = model->elements;
  // With count 3 and index 1, the two pointers in slots 1 and 2 move to 2 and 3. The growth above
  // guarantees that slot count exists.
  std::memmove(slots + index + 1, slots + index, static_cast<std::size_t>(model->count - index) * sizeof *slots);
  slots[index] = element;
  ++model->count;
  return 1;
}

int Aln_InsertName(AlnModel* model, int32_t index, const char* name) {
  if (!name) return 0;
  AlnElement* element = NewElement(ALN_NAME);
  if (!element) return 0;
  // Copies at most 16 characters, so the seventeenth byte stays zero. Longer names are cut; one of
  // exactly 16 is stored whole, though AlnWrite refuses it.
  std::memcpy(element->name, name, ::strnlen(name, ALN_TEXT_SIZE - 1));
  return Adopt(model, index, element);
}

int Aln_InsertClOfs(AlnModel* model, int32_t index, double offset) {
  return InsertNumbers(model, index, ALN_CL_OFFSET, offset, 0.0, 0.0, 0.0);
}

int Aln_InsertStaInt(AlnModel* model, int32_t index, double interval) {
  return InsertNumbers(model, index, ALN_STA_INTERVAL, interval, 0.0, 0.0, 0.0);
}

int Aln_InsertLine(AlnModel* model, int32_t index, double station, double northing, double easting) {
  return InsertNumbers(model, index, ALN_LINE, station, northing, easting, 0.0);
}

int Aln_InsertArc(AlnModel* model, int32_t index, double station, double northing, double easting, double radius) {
  return InsertNumbers(model, index, ALN_ARC, station, northing, easting, radius);
}

int Aln_InsertSpiral(AlnModel* model, int32_t index, double station, double northing, double easting,
                     double parameter) {
  return InsertNumbers(model, index, ALN_SPIRAL, station, northing, easting, parameter);
}

int Aln_DeleteElement(AlnModel* model, int32_t index, AlnElement* element) {
  if (!WellFormed(model) || index < 0 || index >= model->count) return 0;
  AlnElement** slots = model->elements;
  AlnElement* removed = slots[index];
  // The copy must come before the free. A null slot is handed back as an all-zero element, type 0.
  if (element) {
    if (removed) std::memcpy(element, removed, sizeof *element);
    else std::memset(element, 0, sizeof *element);
  }
  std::free(removed);
  // With count 3 and index 0, slots 1 and 2 move to 0 and 1; slot 2 then still holds a duplicate
  // pointer, which the next line clears.
  std::memmove(slots + index, slots + index + 1, static_cast<std::size_t>(model->count - index - 1) * sizeof *slots);
  slots[--model->count] = nullptr;
  return 1;
}

}  // extern "C"
