// The macro heap: segments handed out linearly and given back to a mark at every return.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/runtime/host.h"
#include "macro/dnl.h"

namespace {

// Serves the objects of the macro runtime from a list of zeroed segments, cutting each block from
// the newest one. A position is a segment number with the units left up to the segment's end, so
// fewer units in the same segment means a later point. dnl_HeapMark takes such a position, and
// dnl_HeapRelease goes back to it, dropping newer segments and clearing what was handed out since.
// The reserve is a second position that moves only forward until dnl_HeapReset, and a release to a
// mark before it does nothing. dnl_HeapReserve and dnl_HeapKeep advance it for values that must
// outlive a return.
constexpr int32_t kSegmentUnits = 10000;

// Blocks stay at their address while the vector of segments grows, because only the owning pointer
// moves. A Segment pointer itself is good only until the next segment is added.
struct Segment {
  std::unique_ptr<std::byte[]> data;
  std::byte *free = nullptr; // next free byte
  std::byte *end = nullptr;
  std::byte *used = nullptr; // highest byte handed out since the segment was last cleared
  int32_t number = 0;
};

// Oldest first; the newest is the current segment.
std::vector<Segment> g_segments;
// Not lowered when segments are released, so a stale mark cannot match a newer segment. Numbers
// start at 1, which leaves 0 for the mark of an empty heap.
int32_t g_lastNumber = 0;
// With -1 the reserve lies before any mark, also before the (0, 0) of an empty heap.
int32_t g_reserveSegment = -1;
int32_t g_reserveUnits = 0;

int32_t FreeUnits(const Segment &s) { return static_cast<int32_t>((s.end - s.free) / 4); }
// Measured to the segment's end like FreeUnits, so the start of a block can be compared directly
// with a mark.
int32_t Units(const Segment &s, const std::byte *p) { return static_cast<int32_t>((s.end - p) / 4); }

// dnl_heapPoint follows the newest segment.
void Touch() {
  if (g_segments.empty()) {
    dnl_heapPoint = {0, 0};
    return;
  }
  const Segment &s = g_segments.back();
  dnl_heapPoint = {s.number, FreeUnits(s)};
}

void Trace(const char *text) {
  if (dnl_GetDebugLevel() == 5)
    host_ShowText(text);
}

Segment *NewSegment(int32_t units) {
  // A request above 10000 units gets a segment of just its own size.
  units = std::max(units, kSegmentUnits);
  Segment s;
  try {
    s.data = std::make_unique<std::byte[]>(static_cast<size_t>(units) * 4);
    // Growing the list inside the try means that a failure here leaves the heap as it was, and the
    // push_back below needs no memory.
    g_segments.reserve(g_segments.size() + 1);
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
  s.free = s.data.get();
  s.used = s.free;
  s.end = s.free + static_cast<size_t>(units) * 4;
  s.number = ++g_lastNumber;
  g_segments.push_back(std::move(s));
  Touch();
  if (dnl_GetDebugLevel() == 5) {
    char line[100];
    std::snprintf(line, sizeof line, "NewVseg %d %d\n", units, g_lastNumber);
    host_ShowText(line);
  }
  return &g_segments.back();
}

// The segment holding p, or null.
const Segment *SegmentOf(const void *p) {
  auto *b = static_cast<const std::byte *>(p);
  for (auto it = g_segments.rbegin(); it != g_segments.rend(); ++it)
    if (b >= it->data.get() && b < it->end)
      return &*it;
  return nullptr;
}

// Position of an allocation as (segment, free units before it): later means a higher
// segment, or fewer units in the same one.
bool Later(int32_t s1, int32_t u1, int32_t s2, int32_t u2) {
  return s1 > s2 || (s1 == s2 && u1 < u2);
}

} // namespace

DnlHeapPoint dnl_heapPoint = {0, 0};

// Cuts a block from the newest segment or starts a new one; the rest of the old segment then stays
// unused until a release makes it the newest again. The block is zeroed except for the type in its
// header. The code relies on dnl_Error not returning.
void *dnl_HeapAlloc(int type, size_t bytes) {
  // Blocks are counted in 4-byte units but kept on 8-byte boundaries.
  if (bytes > static_cast<size_t>(INT32_MAX) - 8)
    dnl_Error("Insufficient memory. Required %d %d", INT32_MAX / 4, 0);
  auto asked = static_cast<int32_t>((bytes + 3) / 4);
  // Rounds up to an even number of units: 17 bytes ask for 5 units and take 6, which is 24 bytes.
  int32_t units = (asked + 1) / 2 * 2;
  Segment *s = g_segments.empty() ? nullptr : &g_segments.back();
  if (!s || s->end - s->free < static_cast<std::ptrdiff_t>(units) * 4) {
    s = NewSegment(units);
    if (!s)
      dnl_Error("Insufficient memory. Required %d %d", asked, 0);
  }
  std::byte *block = s->free;
  s->free += static_cast<size_t>(units) * 4;
  s->used = std::max(s->used, s->free);
  // Only the units need an update, since NewSegment has already set the segment number if it
  // changed.
  dnl_heapPoint.units = FreeUnits(*s);
  auto *header = reinterpret_cast<DnlHeader *>(block);
  header->type = static_cast<uint8_t>(type);
  header->zero = 0;
  header->word = 0;
  return block;
}

// A negative length is taken as 0.
DnlString *dnl_NewString(int32_t length) {
  if (length < 0)
    length = 0;
  auto *s = static_cast<DnlString *>(dnl_HeapAlloc(kDnlString, sizeof(DnlString) + length));
  s->length = length;
  // The arena hands out zeroed blocks: the text is already all zeros.
  return s;
}

// The text may itself lie in the macro heap, since allocating does not move blocks. Its length is
// capped so that it fits an int32_t.
DnlString *dnl_NewStringOf(std::string_view text) {
  DnlString *s = dnl_NewString(static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX - 64)));
  // The data pointer of an empty view may be null, which memcpy must not get.
  if (s->length)
    std::memcpy(dnl_StringText(s), text.data(), static_cast<size_t>(s->length));
  return s;
}

DnlString *dnl_NewStringFrom(const char *text) { return dnl_NewStringOf(text ? text : ""); }

// A nonzero reserve keeps the vector, and with it all blocks allocated before it, until the heap
// is reset.
DnlVector *dnl_NewVector(int32_t n, int reserve) {
  if (n < 0)
    n = 0;
  auto *v = static_cast<DnlVector *>(
      dnl_HeapAlloc(kDnlVector, sizeof(DnlVector) + static_cast<size_t>(n) * sizeof(DnlCell)));
  v->count = n;
  DnlCell *cells = dnl_VectorCells(v);
  for (int32_t k = 0; k < n; ++k)
    cells[k].tag = kDnlNil;
  if (reserve)
    dnl_HeapReserve();
  if (dnl_GetDebugLevel() == 5) {
    const Segment &s = g_segments.back();
    char line[120];
    std::snprintf(line, sizeof line, "Newvseg: %d %d %d %d Reserve: %d %d\n",
                  static_cast<int>((s.free - s.data.get()) / 4),
                  static_cast<int>((s.end - s.data.get()) / 4), s.number, g_lastNumber,
                  g_reserveSegment, g_reserveUnits);
    host_ShowText(line);
  }
  return v;
}

// The number of member slots is taken from the class at this moment and fixed by the size of the
// block. A cell that is not a class gives an instance without members.
DnlInstance *dnl_NewObject(const DnlCell &classCell) {
  int32_t count = 0;
  if (classCell.tag == kDnlClass)
    count = static_cast<DnlClass *>(classCell.v.p)->memberCount;
  auto *o = static_cast<DnlInstance *>(dnl_HeapAlloc(
      kDnlObject, sizeof(DnlInstance) + static_cast<size_t>(count) * sizeof(DnlCell)));
  o->classCell = classCell;
  DnlCell *members = dnl_Members(o);
  for (int32_t k = 0; k < count; ++k)
    members[k].tag = kDnlNil;
  return o;
}

// The name and the two dictionaries are allocated after the class block, which stays in place
// meanwhile. Both dictionaries get the class as their owner, and a base that is not a class
// becomes nil.
DnlClass *dnl_NewClass(const char *name, const DnlCell &baseCell) {
  auto *c = static_cast<DnlClass *>(dnl_HeapAlloc(kDnlClass, sizeof(DnlClass)));
  c->name = dnl_Ref(kDnlString, dnl_NewStringFrom(name));
  c->base = baseCell.tag == kDnlClass ? baseCell : dnl_Nil();
  DnlCell self = dnl_Ref(kDnlClass, c);
  c->members = dnl_Ref(kDnlDictionary, dnl_NewDictionary(self));
  c->functions = dnl_Ref(kDnlDictionary, dnl_NewDictionary(self));
  c->memberCount = 0;
  return c;
}

DnlDictionary *dnl_NewDictionary(const DnlCell &ownerCell) {
  auto *d = static_cast<DnlDictionary *>(dnl_HeapAlloc(kDnlDictionary, sizeof(DnlDictionary)));
  d->owner = ownerCell;
  d->first = dnl_Nil();
  return d;
}

// The block merely holds the handle: a release clears the memory and runs no close.
DnlStream *dnl_NewStream(const DnlStreamOps *ops, void *handle) {
  auto *s = static_cast<DnlStream *>(dnl_HeapAlloc(kDnlFile, sizeof(DnlStream)));
  s->ops = ops;
  s->handle = handle;
  return s;
}

// Copies at most size - 1 bytes and always ends them with a zero, unless size is 0, when the
// buffer is left untouched. The type is checked first, even for size 0.
char *dnl_GetStringArg(char *buffer, size_t size, const DnlCell &cell) {
  if (cell.tag != kDnlString)
    dnl_Error("Data was not a string variable.", 0, 0);
  if (size == 0)
    return buffer;
  auto *s = static_cast<DnlString *>(cell.v.p);
  size_t n = std::min(static_cast<size_t>(s->length), size - 1);
  std::memcpy(buffer, dnl_StringText(s), n);
  buffer[n] = '\0';
  return buffer;
}

// On an empty heap the mark is (0, 0) and the result 0. Releasing to that mark later frees
// nothing, as no segment has number 0.
int dnl_HeapMark(int32_t *segment, int32_t *units) {
  if (g_segments.empty()) {
    *segment = 0;
    *units = 0;
    return 0;
  }
  const Segment &s = g_segments.back();
  *segment = s.number;
  *units = FreeUnits(s);
  return 1;
}

// Gives back what was allocated after the mark, provided the reserve is not later than the mark.
// For example, with a mark at 9990 units and 20 units allocated since, the free pointer goes back
// to 9990 and 80 bytes are cleared. Pointers to the released blocks must not be used afterwards.
void dnl_HeapRelease(int32_t segment, int32_t units) {
  // Nothing handed out since the mark (most returns): nothing to give back or clear.
  if (!g_segments.empty()) {
    const Segment &last = g_segments.back();
    if (last.number == segment && last.used == last.free &&
        last.end - last.free == static_cast<std::ptrdiff_t>(units) * 4 && dnl_GetDebugLevel() != 5)
      return;
  }
  if (dnl_GetDebugLevel() == 5) {
    char line[120];
    std::snprintf(line, sizeof line, "Free_vseg: %d %d Reserve: %d %d\n", segment, units,
                  g_reserveSegment, g_reserveUnits);
    host_ShowText(line);
  }
  // All or nothing: once the reserve has passed the mark, blocks allocated after the reserve stay
  // too.
  if (Later(g_reserveSegment, g_reserveUnits, segment, units))
    return;
  auto target = std::find_if(g_segments.begin(), g_segments.end(),
                             [&](const Segment &s) { return s.number == segment; });
  if (target == g_segments.end())
    return;
  g_segments.erase(target + 1, g_segments.end());
  Touch();
  Segment &s = g_segments.back();
  if (units < 0 || units > static_cast<int32_t>((s.end - s.data.get()) / 4))
    return;
  s.free = s.end - static_cast<size_t>(units) * 4;
  Touch();
  // Only what was handed out since the mark needs clearing: the rest is still zero.
  if (s.used > s.free)
    std::memset(s.free, 0, static_cast<size_t>(s.used - s.free));
  // The cleared range must end here, because dnl_NewString counts on zeroed blocks.
  s.used = s.free;
  if (dnl_GetDebugLevel() == 5) {
    char line[120];
    std::snprintf(line, sizeof line, "_vseg: %d %d %d %d\n", units,
                  static_cast<int>((s.free - s.data.get()) / 4),
                  static_cast<int>((s.end - s.data.get()) / 4), s.number);
    host_ShowText(line);
  }
}

// Moves the reserve to the current position, never backwards. It thereby protects everything
// allocated so far, not one object.
void dnl_HeapReserve() {
  int32_t s = 0;
  int32_t u = 0;
  if (!dnl_HeapMark(&s, &u))
    return;
  if (g_reserveSegment < s) {
    g_reserveSegment = s;
    g_reserveUnits = u;
  } else if (g_reserveSegment == s && u < g_reserveUnits) {
    g_reserveUnits = u;
  }
  if (dnl_GetDebugLevel() == 5) {
    char line[120];
    std::snprintf(line, sizeof line, "Setvseg: %d %d Reserve: %d %d\n", s, u, g_reserveSegment,
                  g_reserveUnits);
    Trace(line);
  }
}

bool dnl_HeapIsAfter(const void *object, int32_t segment, int32_t units) {
  const Segment *s = SegmentOf(object);
  if (!s)
    return false;
  // An object that starts at the mark was allocated after it.
  int32_t before = Units(*s, static_cast<const std::byte *>(object));
  return s->number > segment || (s->number == segment && before <= units);
}

// To be called when value is stored at place. If the value could be released while the place lives
// on, the reserve is moved: with the reserve at 9000 units, a value at 8900 and a place at 9500 in
// the same segment, the place is older and the value is kept. A null place, or one outside the
// heap, counts as outliving the value.
void dnl_HeapKeep(const void *place, const DnlCell &value) {
  if (!dnl_IsHeapRef(value))
    return;
  const Segment *vs = SegmentOf(value.v.p);
  if (!vs)
    return;
  int32_t vu = Units(*vs, static_cast<const std::byte *>(value.v.p));
  // Already kept: allocated before the reserve.
  if (!(vs->number > g_reserveSegment ||
        (vs->number == g_reserveSegment && vu <= g_reserveUnits)))
    return;
  if (place) {
    const Segment *ps = SegmentOf(place);
    // A place made after the value is given back no later than the value.
    if (ps && !Later(vs->number, vu, ps->number, Units(*ps, static_cast<const std::byte *>(place))))
      return;
  }
  dnl_HeapReserve();
}

int dnl_HeapSegmentCount() { return static_cast<int>(g_segments.size()); }

// Makes all heap pointers and earlier marks invalid; the segment numbers start again at 1, so an
// old mark could match a new segment.
void dnl_HeapReset() {
  g_segments.clear();
  g_segments.shrink_to_fit();
  g_lastNumber = 0;
  g_reserveSegment = -1;
  g_reserveUnits = 0;
  Touch();
}
