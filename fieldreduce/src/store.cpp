// The record store: Init, Clear, Insert, Edit, GetRec and Delete.
#include <cmath>
#include <cstring>
#include <new>

#include "ashgrove.h"
#include "means.h"
#include "state.h"

namespace ashgrove {
namespace {

// The argument block shared by Insert and Edit, angles already in degrees.
struct Block {
  // `ih` also carries the value of a VE record, which has no member of its own here.
  double wt1, wt2, distance, horizontal, vertical, scale, ih, thfs, thbs;
  // `foresight` also carries the number of an NM record.
  int32_t index, type, angleCode, verticalCode, distanceCode, occupied, backsight, foresight,
      traverseType, option1, option2;
  // Borrowed from the caller and may be null; storing copies it, so it has to live only as long as
  // the call.
  const char *text;
};

// Magnitudes above 1000 radians become 0, which keeps an unset marker such as kUnset from turning
// into an angle. Half pi gives 90.
double ToDegrees(double radians) {
  if (std::fabs(radians) > 1000)
    radians = 0;
  return radians * kRadToDeg;
}

// Reads at most `length` bytes, so a long or unterminated text within that span is cut, and null
// gives an empty string.
std::string Cut(const char *text, size_t length) {
  if (!text)
    return std::string();
  return std::string(text, strnlen(text, length));
}

void StoreObservation(FieldTRecord &r, const Block &b) {
  r.horizontal = b.horizontal;
  r.angleCode = b.angleCode;
  r.vertical = b.vertical;
  r.verticalCode = b.verticalCode;
  r.distance = b.distance;
  r.distanceCode = b.distanceCode;
}

// Stores the block's values that the record's type carries.
void StoreValues(FieldTRecord &r, const Block &b) {
  // Fields that the type does not carry are left alone: they keep their defaults in a new record
  // and their old values in an edited one.
  switch (r.type) {
  case kBB:
  case kCB:
    r.horizontal = b.horizontal;
    r.angleCode = b.angleCode;
    break;
  case kTR:
  case kSS:
  case kEL:
    r.occupied = b.occupied;
    r.backsight = b.backsight;
    StoreObservation(r, b);
    r.ih = b.ih;
    r.thfs = b.thfs;
    r.thbs = b.thbs;
    // An EL record has neither foresight nor note, so the block's values for them are dropped.
    if (r.type != kEL) {
      r.foresight = b.foresight;
      r.text = Cut(b.text, kNoteLength);
    }
    break;
  case kBS:
  case kFS:
    StoreObservation(r, b);
    break;
  case kRE:
    r.text = Cut(b.text, kTextLength);
    break;
  case kVE:
    r.ve = b.ih;
    break;
  case kNM:
    r.number = b.foresight;
    r.text = Cut(b.text, kTextLength);
    break;
  case kTY:
    r.traverseType = b.traverseType;
    break;
  case kSC:
    r.scale = b.scale;
    break;
  case kWT:
    r.wt1 = b.wt1;
    r.wt2 = b.wt2;
    break;
  case kOP:
    r.option1 = b.option1;
    r.option2 = b.option2;
    break;
  default:
    break;
  }
}

// The module state that a TY or OP record sets when stored.
void NoteSettings(FieldTState &s, const FieldTRecord &r) {
  // The last TY or OP stored decides the setting, wherever it stands in the list.
  if (r.type == kTY)
    s.traverseType = r.traverseType;
  if (r.type == kOP) {
    s.option1 = r.option1;
    s.option2 = r.option2;
  }
  // VE is left out here because Insert sets its flag itself.
  if (r.type == kBB || r.type == kCB || r.type == kTY || r.type == kOP)
    s.present[r.type] = true;
}

// Works out the position `at` from the index, builds the record, then places it and moves the
// append point if needed. Returns -1 with the list unchanged when the index or type is refused.
int Insert(const Block &b) {
  FieldTState &s = State();
  if (b.type < 0 || b.type >= kTypeCount)
    return -1;
  int32_t at = -1;
  if (b.index == 0) {
    at = 0;
  } else if (b.index == -1) {
    // After DN_FieldTInit or DN_FieldTClear there is no append point, so the first insert must use
    // index 0.
    if (s.appendKind == FieldTState::Append::kNone)
      return -1;
    at = s.appendKind == FieldTState::Append::kHead ? 0 : s.append->pos + 1;
  } else if (b.index >= 1) {
    // Index n inserts after record n, or at the end when n equals the count. With three records,
    // index 1 gives position 2, indexes 2 and 3 both give 3, and index 4 is refused.
    if (s.At(b.index))
      at = b.index + 1;
    else if (s.At(b.index - 1))
      at = b.index;
    else
      return -1;
  } else {
    // An index below -1 means the head, but only when the list already has records.
    if (s.list.empty())
      return -1;
    at = 0;
  }
  // The record is filled before the list is touched, so a failed allocation here leaves the list
  // as it was.
  auto record = std::make_unique<FieldTRecord>();
  record->type = b.type;
  StoreValues(*record, b);
  FieldTRecord *placed = record.get();
  // True when the new record lands directly at the append point, or when there is none yet.
  const bool afterAppend =
      s.appendKind == FieldTState::Append::kNone ||
      (s.appendKind == FieldTState::Append::kHead && at == 0) ||
      (s.appendKind == FieldTState::Append::kRecord && at == s.append->pos + 1);
  s.list.insert(s.list.begin() + at, std::move(record));
  s.Renumber(at);
  // Moving the append point to the new record keeps repeated -1 inserts in call order: index 0,
  // then -1, then -1 gives first, second, third. An insert elsewhere leaves it on its record,
  // whose position Renumber keeps current.
  if (b.index == 0 || afterAppend) {
    s.appendKind = FieldTState::Append::kRecord;
    s.append = placed;
  }
  NoteSettings(s, *placed);
  if (placed->type == kVE)
    s.present[kVE] = true;
  s.changed = true;
  return 0;
}

// The TR or SS whose observation group holds the record: the nearest before it, else the
// first from it on.
FieldTRecord *OwningLeg(const FieldTState &s, const FieldTRecord &r) {
  for (int32_t i = r.pos - 1; i >= 0; --i)
    if (s.At(i)->IsLeg())
      return s.At(i);
  for (int32_t i = r.pos; i < s.Count(); ++i)
    if (s.At(i)->IsLeg())
      return s.At(i);
  return nullptr;
}

// Replaces values in place; the type must match that of the stored record. VE and UN records keep
// their values, yet the call succeeds and counts as a change.
int Edit(const Block &b) {
  FieldTState &s = State();
  FieldTRecord *r = s.At(b.index);
  if (!r || r->type != b.type)
    return -1;
  if (r->type != kVE && r->type != kUN) {
    StoreValues(*r, b);
    NoteSettings(s, *r);
  }
  ++s.version;
  s.changed = true;
  // The means depend on the leg and its BS and FS records, so they are redone after the new values
  // are stored. With no leg in the list there is nothing to average.
  if (r->IsLeg() || r->type == kBS || r->type == kFS)
    if (FieldTRecord *owner = OwningLeg(s, *r))
      ft_mean_observations(owner->pos);
  return 0;
}

// Insert or Edit with the block of an export, its angles turned into degrees.
int Apply(int (*op)(const Block &), double wt1, double wt2, double distance, double horizontal,
          double vertical, double scale, double ih, double thfs, double thbs, int32_t index,
          int32_t type, int32_t angleCode, int32_t verticalCode, int32_t distanceCode,
          int32_t occupied, int32_t backsight, int32_t foresight, int32_t traverseType,
          int32_t option1, int32_t option2, const char *text) {
  Block b;
  b.wt1 = wt1;
  b.wt2 = wt2;
  b.distance = distance;
  b.horizontal = ToDegrees(horizontal);
  b.vertical = ToDegrees(vertical);
  b.scale = scale;
  b.ih = ih;
  b.thfs = thfs;
  b.thbs = thbs;
  b.index = index;
  b.type = type;
  b.angleCode = angleCode;
  b.verticalCode = verticalCode;
  b.distanceCode = distanceCode;
  b.occupied = occupied;
  b.backsight = backsight;
  b.foresight = foresight;
  b.traverseType = traverseType;
  b.option1 = option1;
  b.option2 = option2;
  b.text = text;
  // An exception must not cross the C interface, so it becomes the same -1 as a refused call.
  try {
    return op(b);
  } catch (...) {
    return -1;
  }
}

// Lets callers pass null for outputs they do not want.
template <class T> void Put(T *out, T value) {
  if (out)
    *out = value;
}

} // namespace
} // namespace ashgrove

using namespace ashgrove;

extern "C" {

// Empties the list but, unlike DN_FieldTClear, keeps the traverse type, start and closing points,
// scale and results.
ASHGROVE_API int DN_FieldTInit(void) {
  FieldTState &s = State();
  s.list.clear();
  // The append pointer refers to a record that clear() has just destroyed.
  s.appendKind = FieldTState::Append::kNone;
  s.append = nullptr;
  // The present flags describe the records, which are gone.
  for (bool &p : s.present)
    p = false;
  ++s.version;
  return 0;
}

// Deletes from the head until the list is empty, then resets the remaining state. Reset alone
// would leave the records in place.
ASHGROVE_API int DN_FieldTClear(void) {
  FieldTState &s = State();
  while (!s.list.empty())
    DN_FieldTDelete(0);
  s.Reset();
  return 0;
}

// Angles come in radians. Returns 0, or -1 when nothing was inserted.
ASHGROVE_API int DN_FieldTInsert(double wt1, double wt2, double distance, double horizontal,
                                 double vertical, double scale, double ih, double thfs, double thbs,
                                 int32_t index, int32_t type, int32_t angleCode,
                                 int32_t verticalCode, int32_t distanceCode, int32_t occupied,
                                 int32_t backsight, int32_t foresight, int32_t traverseType,
                                 int32_t option1, int32_t option2, const char *text) {
  return Apply(Insert, wt1, wt2, distance, horizontal, vertical, scale, ih, thfs, thbs, index, type,
               angleCode, verticalCode, distanceCode, occupied, backsight, foresight, traverseType,
               option1, option2, text);
}

// Every field that the type carries is overwritten, so a caller changing one value must pass the
// others again.
ASHGROVE_API int DN_FieldTEdit(double wt1, double wt2, double distance, double horizontal,
                               double vertical, double scale, double ih, double thfs, double thbs,
                               int32_t index, int32_t type, int32_t angleCode, int32_t verticalCode,
                               int32_t distanceCode, int32_t occupied, int32_t backsight,
                               int32_t foresight, int32_t traverseType, int32_t option1,
                               int32_t option2, const char *text) {
  return Apply(Edit, wt1, wt2, distance, horizontal, vertical, scale, ih, thfs, thbs, index, type,
               angleCode, verticalCode, distanceCode, occupied, backsight, foresight, traverseType,
               option1, option2, text);
}

// Fills the outputs with "absent" values first, then overwrites those that the record's type
// carries. A bad index returns -1 before any output is touched.
ASHGROVE_API int DN_FieldTGetRec(int32_t index, double *wt1, double *wt2, double *distance,
                                 double *horizontal, double *vertical, double *scale, double *ih,
                                 double *thfs, double *thbs, int32_t *type, int32_t *angleCode,
                                 int32_t *verticalCode, int32_t *distanceCode, int32_t *occupied,
                                 int32_t *backsight, int32_t *foresight, int32_t *traverseType,
                                 int32_t *option1, int32_t *option2, char *text) {
  const FieldTRecord *r = State().At(index);
  if (!r)
    return -1;
  for (double *out : {wt1, wt2, distance, horizontal, vertical, scale, ih, thfs, thbs})
    Put(out, kUnset);
  // Codes and the traverse type use -1 for absent, since 0 can be a stored value; points and
  // options use 0.
  for (int32_t *out : {angleCode, verticalCode, distanceCode, traverseType})
    Put(out, int32_t{-1});
  for (int32_t *out : {occupied, backsight, foresight, option1, option2})
    Put(out, int32_t{0});
  if (text)
    text[0] = '\0';
  Put(type, r->type);

  const bool leg = r->IsLeg() || r->type == kEL;
  if (r->type == kBB || r->type == kCB || leg || r->type == kBS || r->type == kFS) {
    // Records hold degrees, while the interface uses radians both ways.
    Put(horizontal, r->horizontal * kDegToRad);
    Put(angleCode, r->angleCode);
  }
  if (leg || r->type == kBS || r->type == kFS) {
    Put(vertical, r->vertical * kDegToRad);
    Put(verticalCode, r->verticalCode);
    Put(distance, r->distance);
    Put(distanceCode, r->distanceCode);
  }
  if (leg) {
    Put(occupied, r->occupied);
    Put(backsight, r->backsight);
    Put(ih, r->ih);
    Put(thfs, r->thfs);
    Put(thbs, r->thbs);
  }
  if (r->IsLeg())
    Put(foresight, r->foresight);
  // The number comes back through `foresight`, the same parameter that Insert reads it from.
  if (r->type == kNM)
    Put(foresight, r->number);
  if (r->type == kTY)
    Put(traverseType, r->traverseType);
  if (r->type == kOP) {
    Put(option1, r->option1);
    Put(option2, r->option2);
  }
  if (r->type == kSC)
    Put(scale, r->scale);
  if (r->type == kWT) {
    Put(wt1, r->wt1);
    Put(wt2, r->wt2);
  }
  // The buffer's size is not passed in: it must hold 88 bytes for a TR or SS note and 81 for an RE
  // or NM text, terminator included.
  if (text && (r->IsLeg() || r->type == kRE || r->type == kNM)) {
    std::memcpy(text, r->text.data(), r->text.size());
    text[r->text.size()] = '\0';
  }
  return 0;
}

// An index without a record is not an error: nothing changes and 0 is returned.
ASHGROVE_API int DN_FieldTDelete(int32_t index) {
  FieldTState &s = State();
  FieldTRecord *r = s.At(index);
  if (!r)
    return 0;
  // The append point must leave the record before erase destroys it. It steps back to the
  // preceding record, or to the head when the first record goes, so the next -1 insert fills the
  // gap.
  if (s.appendKind == FieldTState::Append::kRecord && s.append == r) {
    if (r->pos == 0) {
      s.appendKind = FieldTState::Append::kHead;
      s.append = nullptr;
    } else {
      s.append = s.At(r->pos - 1);
    }
  }
  s.present[r->type] = false;
  s.changed = true;
  // This destroys the record behind `r`, so its type and position have to be read beforehand.
  s.list.erase(s.list.begin() + index);
  s.Renumber(index);
  return 0;
}

} // extern "C"
