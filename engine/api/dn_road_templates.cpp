// Exports of shape groups, shapes, templates and their SITs, the template buffer and the
// cross-section work record.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>

#include "core/runtime/shell.h"
#include "core/file/dn_db.h"
#include "core/runtime/settings.h"
#include "core/runtime/slot.h"
#include "corvex.h"
#include "roads/module_blocks.h"
#include "roads/road_templates.h"
#include "roads/super.h"
#include "roads/xsection.h"

using namespace corvex;

namespace {

// Module tag that Report hands to ReportCode along with the error number.
constexpr char kModule[] = "dn_rdjob";

// Translates a core result into an export result: 1 or more becomes 0, while 0 and negative values
// become -1. The two conventions are opposite, so this has to run before Dirty, which takes 0 as
// success.
int Ok(int coreResult) { return coreResult >= 1 ? 0 : -1; }

// Expects an export result, not a core result. A raw core 1 passed here would skip the mark, and a
// raw core 0 would set it. The value comes back unchanged, so the call can be nested as
// Dirty(Ok(...)).
int Dirty(int result) {
  if (result == 0)
    dn_db_MarkDirty();
  return result;
}

// A nonzero error outranks the result, even a result of 0. In calls such as Report(error,
// Dirty(Ok(saved))) the arguments are evaluated first, so by the time the error is looked at the
// database may already be marked.
int Report(int32_t error, int result) {
  if (error)
    return ReportCode(static_cast<int>(error), kModule, __LINE__);
  return result;
}

// Slope in percent and the angle from the vertical the host takes.
double PercentToAngle(double percent) { return kHalfPi - std::atan(percent / 100.0); }
// Inverse of PercentToAngle. A slope of 100 percent gives atan(1), 45 degrees, and so an angle of
// 45 degrees from the vertical; feeding that back gives 100 * tan(45 degrees) = 100. A level slope
// of 0 percent is 90 degrees, and angles close to 0 give very large percentages.
double AngleToPercent(double angle) { return 100.0 * std::tan(kHalfPi - angle); }

// The ten shape values that DN_SaveShape and DN_EditShape take, as a header.
Shape ShapeHeader(double value, int32_t firstAttach, int32_t lastAttach, int32_t shapeCode,
                  int32_t material1, int32_t material2, int32_t material3, int32_t value1,
                  int32_t value2, int32_t value3, int32_t mirror, const char *name) {
  // Fields not assigned below, such as colour, linetype and points, keep whatever Shape's own
  // definition gives them. The outline travels separately, next to this header.
  Shape h;
  // A null name is stored as an empty one. A long name is cut to sizeof h.name - 2 characters, a
  // shorter one is padded with zeros, and the last two bytes of the field are not written here.
  std::strncpy(h.name, name ? name : "", sizeof h.name - 2);
  h.shapeReal = value;
  // The header stores 16-bit fields while the exports take 32-bit ones, so from here down a value
  // outside -32768 to 32767 does not survive the cast.
  h.firstAttachNode = static_cast<int16_t>(firstAttach);
  h.lastAttachNode = static_cast<int16_t>(lastAttach);
  // Two bits of the code are kept: 6 (binary 110) is stored as 2. The getters apply the same mask
  // when they read the field back.
  h.shapeKind = static_cast<int16_t>(shapeCode & 3);
  h.shapeMaterial1 = static_cast<int16_t>(material1);
  h.shapeMaterial2 = static_cast<int16_t>(material2);
  h.shapeMaterial3 = static_cast<int16_t>(material3);
  // These three words are more than shape data: DN_SaveShapeinTemplate copies them into sitWord4
  // to sitWord6 of a new SIT, where the transition exports show them as t3, t4 and t5.
  h.shapeWord7 = static_cast<int16_t>(value1);
  h.shapeWord8 = static_cast<int16_t>(value2);
  h.shapeWord9 = static_cast<int16_t>(value3);
  h.shapeWord10 = static_cast<int16_t>(mirror);
  return h;
}

// The placement and SIT fields the 20-value SIT exports move, in their argument order.
struct SitFields {
  // Filled by position from braced lists in the save and edit exports. All members have the same
  // type, so a swapped pair would still compile; note that flagD stands before flagC although it
  // occupies the higher bit.
  int32_t group, shape, fieldA, fieldF, halLink, valLink, material, sequence, fieldB, fieldG,
      flagD, flagC, flagE, attachNode, phase, kind;
};

// Takes the given fields into `s`: bits 0-1, 3-13 of the placement word from the fields, the
// chained bit and bits 14-15 kept.
void PutSitFields(Sit &s, double value1, double value2, double rotation, const SitFields &f) {
  s.sitReal1 = static_cast<float>(value1);
  s.sitReal2 = static_cast<float>(value2);
  // The host works in radians and the record in degrees: a rotation of pi/2 is stored as 90. The
  // getters convert back with DegreesToRadians.
  s.sitReal3 = static_cast<float>(RadiansToDegrees(rotation));
  s.shapeGroup = static_cast<int16_t>(f.group);
  s.shape = static_cast<int16_t>(f.shape);
  s.halLink1 = static_cast<int16_t>(f.halLink);
  s.valLink1 = static_cast<int16_t>(f.valLink);
  s.sitMaterial = static_cast<int16_t>(f.material);
  // The caller's sequence argument lands in sitWord3. The member s.sequence is a different value,
  // the one the getters hand out as designSlot, and it is left alone here so that an edit keeps
  // it.
  s.sitWord3 = static_cast<int16_t>(f.sequence);
  s.sitWord2 = static_cast<int16_t>(f.attachNode);
  s.sitPhase = static_cast<int16_t>(f.phase);
  s.sitWord1 = static_cast<int16_t>(f.kind);
  // The mask 0xC004 holds bits 2, 14 and 15, the ones carried over. The rest is laid out as fieldA
  // in bits 0-1, fieldB 3-5, flagC 6, flagD 7, flagE 8, fieldF 9-10 and fieldG 11-13. With fieldA
  // 2, fieldB 5, flagC 1 and the others 0, the new part is 2 + 40 + 64 = 106. A flag counts as set
  // when it is above 0, so -1 clears it.
  const uint32_t a = (s.sitFlagsA & 0xC004u) | (f.fieldA & 3u) | (f.fieldB & 7u) << 3 |
                     (f.flagC > 0 ? 1u : 0u) << 6 | (f.flagD > 0 ? 1u : 0u) << 7 |
                     (f.flagE > 0 ? 1u : 0u) << 8 | (f.fieldF & 3u) << 9 | (f.fieldG & 7u) << 11;
  s.sitFlagsA = static_cast<uint16_t>(a);
}

// Every out-pointer given.
template <class T, std::size_t N> bool AllGiven(const std::array<T *, N> &outs) {
  // A single null makes this false. The exports test it before the lookup, so a refused call has
  // written none of its outputs.
  return std::none_of(outs.begin(), outs.end(), [](const T *p) { return p == nullptr; });
}

// Writes values[i] through outs[i] with no null check, so AllGiven must have passed first. The
// length is deduced from outs; a braced list of values that is too short would compile and fill
// the tail with zeros, so both lists have to be kept in step by hand.
template <class T, std::size_t N>
void Assign(const std::array<T *, N> &outs, const std::array<T, N> &values) {
  for (std::size_t i = 0; i < N; ++i)
    *outs[i] = values[i];
}

// The SIT integers and placement fields in the order DN_GetShapeinTemplate gives them.
std::array<int32_t, 17> SitIntegers(const Sit &s) {
  // Undoes the packing of PutSitFields. For a word of 106, a & 3 gives 2, (a >> 3) & 7 gives 5 and
  // (a >> 6) & 1 gives 1. Bits 2, 14 and 15 are not handed out.
  const uint16_t a = s.sitFlagsA;
  // The third entry is s.sequence, given to the host as designSlot, and the ninth is sitWord3,
  // given as sequence. Bit 7 comes before bit 6 because flagD precedes flagC in the argument
  // lists.
  return {s.shapeGroup, s.shape,       s.sequence, a & 3,        (a >> 9) & 3,  s.halLink1,
          s.valLink1,   s.sitMaterial, s.sitWord3, (a >> 3) & 7, (a >> 11) & 7, (a >> 7) & 1,
          (a >> 6) & 1, (a >> 8) & 1,  s.sitWord2, s.sitPhase,   s.sitWord1};
}

// The transition fields in the order DN_GetSITTrans gives them, before the point
// references: kind, slope kind, the flags of bits 7-10, the field of bits 11-13, t1 to t5.
using TransitionFields = std::array<int32_t, 12>;

// Reads the fields in the order in which PutTransition takes them, so a host can pass the values
// of a get back to an edit. Bit 14 is left to Slide, and bit 15 is not reported.
TransitionFields TransitionIntegers(const Sit &s) {
  const uint16_t b = s.sitFlagsB;
  return {b & 0xF,       (b >> 4) & 7, (b >> 7) & 1, (b >> 8) & 1, (b >> 9) & 1, (b >> 10) & 1,
          (b >> 11) & 7, s.halLink2,   s.valLink2,   s.sitWord4,   s.sitWord5,   s.sitWord6};
}

// Bit 14 sits apart from the twelve transition fields because the exports pass it as an argument
// of its own.
int Slide(const Sit &s) { return (s.sitFlagsB >> 14) & 1; }
// The value 2 decides how the attach storage of a SIT is read: as two 16-bit point references for
// 2, as one real slope in percent for any other kind. Reading it the wrong way gives meaningless
// numbers, so test this before touching the attach accessors.
int SlopeKind(const Sit &s) { return (s.sitFlagsB >> 4) & 7; }

// Packs the transition word (bit 15 kept) and the t values.
void PutTransition(Sit &s, const TransitionFields &f, int32_t slide) {
  // Kind goes to bits 0-3, slope kind to 4-6, the control field to 11-13 and slide to 14. For
  // example kind 3, slope kind 2, control 1 and slide 1 give 3 + 32 + 2048 + 16384 = 18467. Larger
  // inputs are cut to their field width so that they cannot spill into a neighbour.
  uint32_t b = (s.sitFlagsB & 0x8000u) | (f[0] & 0xFu) | (f[1] & 7u) << 4 | (f[6] & 7u) << 11 |
               (slide ? 1u : 0u) << 14;
  // Entries 2 to 5 become bits 7 to 10. Any nonzero value sets the bit, negative ones included,
  // unlike the placement flags in PutSitFields, which need a value above 0.
  for (int i = 0; i < 4; ++i)
    b |= (f[2 + i] ? 1u : 0u) << (7 + i);
  s.sitFlagsB = static_cast<uint16_t>(b);
  // The last five entries are t1 to t5. The first two are the second pair of links, which
  // DN_SaveShapeinTemplate starts at -1.
  s.halLink2 = static_cast<int16_t>(f[7]);
  s.valLink2 = static_cast<int16_t>(f[8]);
  s.sitWord4 = static_cast<int16_t>(f[9]);
  s.sitWord5 = static_cast<int16_t>(f[10]);
  s.sitWord6 = static_cast<int16_t>(f[11]);
}

} // namespace

extern "C" {

// ---- Shape groups

CORVEX_API int DN_GetNumberShapeGroups(int32_t *count) {
  return ExportValue(count, [] { return road_GetNumberShapeGroups(); });
}

CORVEX_API int DN_GetCurrentShapeGroup(int32_t *group) {
  return ExportValue(group, [] { return road_GetCurrentShapeGroup(); });
}

// Choosing another current group marks the database as changed. The current shape is treated
// differently: it lives in the road view state, and DN_SetCurrentShape sets no mark.
CORVEX_API int DN_SetCurrentShapeGroup(int32_t group) {
  return Export([&] { return Dirty(Ok(road_SetCurrentShapeGroup(group))); });
}

// For an unknown name the result is -1 and *group receives the number of groups, one past the last
// valid index. With 4 groups that is 4. DN_GetShapeIndex differs here and gives -1 for an unknown
// shape.
CORVEX_API int DN_GetShapeGroupIndex(const char *name, int32_t *group) {
  return Export([&] {
    if (!group)
      return kRefused;
    int i = -1;
    const int found = road_GetShapeGroupIndex(name, &i);
    *group = found ? i : road_GetNumberShapeGroups();
    return found ? 0 : -1;
  });
}

// There are two kinds of failure, both returning -1, and *error tells them apart. If the name is
// already taken, *error stays 0 and *group is the existing group; if the creation fails, *error is
// 1 and *group is not written.
CORVEX_API int DN_NewShapeGroup(int32_t kind, const char *name, int32_t *group, int32_t *error) {
  return Export([&] {
    if (!group || !error)
      return kRefused;
    *error = 0;
    int i = -1;
    // The lookup comes first so that a second group of the same name is not created and the caller
    // learns the index of the one in use.
    if (road_GetShapeGroupIndex(name, &i)) {
      *group = i;
      return -1;
    }
    // Success is judged by this flag, not by the return value of the call. It stays apart from
    // *error, which becomes 1 whatever nonzero value the core set.
    int failed = 0;
    road_NewShapeGroup(name, kind, &i, &failed);
    if (failed) {
      *error = 1;
      return -1;
    }
    *group = i;
    dn_db_MarkDirty();
    return 0;
  });
}

CORVEX_API int DN_EditShapeGroup(int32_t group, int32_t kind, const char *name) {
  return Export([&] {
    road_EditShapeGroup(group, kind, name);
    dn_db_MarkDirty();
    return 0;
  });
}

CORVEX_API int DN_GetShapeGroup(int32_t group, int32_t *shapeCount, int32_t *kind, char *name) {
  return Export([&] {
    if (!shapeCount || !kind || !name)
      return kRefused;
    // These defaults reach the caller when the lookup leaves them alone, because both outputs are
    // written before the result is decided. The name goes straight into the caller's buffer.
    int n = 0, k = -1;
    const int found = road_GetShapeGroup(group, &n, &k, name);
    *shapeCount = n;
    *kind = k;
    return found ? 0 : -1;
  });
}

CORVEX_API int DN_CopyShapeGroup(const char *from, const char *to, int32_t *error) {
  return Export([&] {
    if (!error)
      return kRefused;
    *error = 0;
    // The copy is judged by the number of groups before and after: 4 then 5 is a success, 4 then 4
    // returns -1 without marking the database. The error code of the core goes to the caller
    // through *error and is not passed to Report.
    const int before = road_GetNumberShapeGroups();
    road_CopyShapeGroup(from, to, error);
    if (road_GetNumberShapeGroups() == before)
      return -1;
    dn_db_MarkDirty();
    return 0;
  });
}

CORVEX_API int DN_DeleteShapeGroup(int32_t group) {
  return Export([&] { return Dirty(Ok(road_DeleteShapeGroup(group))); });
}

// ---- Shapes

CORVEX_API int DN_GetNumberShapes(int32_t group, int32_t *count) {
  return ExportValue(count, [&] { return road_GetNumberShapes(group); });
}

CORVEX_API int DN_GetShapeIndex(int32_t group, const char *name, int32_t *shape) {
  return Export([&] {
    if (!shape)
      return kRefused;
    int i = -1;
    const int found = road_GetShapeIndex(group, name, &i);
    *shape = found ? i : -1;
    return found ? 0 : -1;
  });
}

CORVEX_API int DN_SaveShape(double value, int32_t group, Wendrel *outline, int32_t firstAttach,
                            int32_t lastAttach, int32_t shapeCode, int32_t material1,
                            int32_t material2, int32_t material3, int32_t value1, int32_t value2,
                            int32_t value3, int32_t mirror, const char *name, int32_t *shape,
                            int32_t *error) {
  return Export([&] {
    if (!outline || !shape || !error)
      return kRefused;
    *error = 0;
    // Works on the caller's own outline, not on a copy, and has to come before the save so that
    // the trimmed outline is what gets stored.
    WDRL_TrimWendrel(outline);
    const Shape h = ShapeHeader(value, firstAttach, lastAttach, shapeCode, material1, material2,
                                material3, value1, value2, value3, mirror, name);
    int i = -1;
    const int saved = road_SaveShape(group, h, *outline, &i, error);
    *shape = i;
    // Returns the reported code if the core set an error, otherwise 0 or -1 from the save. *shape
    // has been written by then, and it is -1 if the core assigned no index.
    return Report(*error, Dirty(Ok(saved)));
  });
}

CORVEX_API int DN_EditShape(double value, int32_t group, int32_t shape, Wendrel *outline,
                            int32_t firstAttach, int32_t lastAttach, int32_t shapeCode,
                            int32_t material1, int32_t material2, int32_t material3,
                            int32_t value1, int32_t value2, int32_t value3, int32_t mirror,
                            const char *name, int32_t *error) {
  return Export([&] {
    if (!outline || !error)
      return kRefused;
    *error = 0;
    WDRL_TrimWendrel(outline);
    // The header is built from the arguments alone, and the stored shape is not read first. A
    // caller that wants to change one value has to pass the current ones for the rest, for example
    // as obtained from DN_GetShapeHeader.
    const Shape h = ShapeHeader(value, firstAttach, lastAttach, shapeCode, material1, material2,
                                material3, value1, value2, value3, mirror, name);
    const int edited = road_EditShape(group, shape, h, *outline, error);
    return Report(*error, Dirty(Ok(edited)));
  });
}

CORVEX_API int DN_GetShapeHeader(int32_t group, int32_t shape, double *value,
                                 int32_t *firstAttach, int32_t *lastAttach, int32_t *shapeCode,
                                 int32_t *material1, int32_t *material2, int32_t *material3,
                                 int32_t *value1, int32_t *value2, int32_t *value3,
                                 int32_t *attribute1, int32_t *attribute2, int32_t *pointCount,
                                 int32_t *mirror, char *name) {
  return Export([&] {
    if (!value || !firstAttach || !lastAttach || !shapeCode || !material1 || !material2 ||
        !material3 || !value1 || !value2 || !value3 || !attribute1 || !attribute2 ||
        !pointCount || !mirror || !name)
      return kRefused;
    // Reads the stored record through a pointer, so the points are counted and not copied.
    // DN_GetShape is the export that also delivers the outline.
    const Shape *h = road_GetShapePtr(group, shape);
    if (!h)
      return -1;
    *value = h->shapeReal;
    *firstAttach = h->firstAttachNode;
    *lastAttach = h->lastAttachNode;
    *shapeCode = h->shapeKind & 3;
    *material1 = h->shapeMaterial1;
    *material2 = h->shapeMaterial2;
    *material3 = h->shapeMaterial3;
    *value1 = h->shapeWord7;
    *value2 = h->shapeWord8;
    *value3 = h->shapeWord9;
    *attribute1 = h->colour;
    *attribute2 = h->linetype;
    *pointCount = static_cast<int32_t>(h->points.size());
    *mirror = h->shapeWord10;
    // Copies the whole fixed-size field, not just the text, so the caller's buffer must have room
    // for sizeof Shape::name bytes even when the name is short.
    std::memcpy(name, h->name, sizeof h->name);
    return 0;
  });
}

// A result of 0 with *shape at -1 means that no shape is current; a result of -1 means that there
// is no road view state or no valid current group.
CORVEX_API int DN_GetCurrentShape(int32_t *shape) {
  return Export([&] {
    if (!shape)
      return kRefused;
    *shape = -1;
    RoadViewState *v = CurrentBlock<RoadViewState>(kRoadViewBlock);
    const int group = road_GetCurrentShapeGroup();
    if (!v || group < 0 || group >= road_GetNumberShapeGroups())
      return -1;
    // The stored index can outlive its shape, for instance after deletions or a change of group.
    // With 3 shapes in the group and 5 stored, the view state itself is reset to -1, so this
    // getter also repairs the state.
    if (v->currentShape >= road_GetNumberShapes(group))
      v->currentShape = -1;
    *shape = v->currentShape;
    return 0;
  });
}

CORVEX_API int DN_SetCurrentShape(int32_t group, int32_t shape) {
  return Export([&] {
    RoadViewState *v = CurrentBlock<RoadViewState>(kRoadViewBlock);
    // The group argument is checked for range and used for nothing else. It is not stored and does
    // not become the current group; that takes DN_SetCurrentShapeGroup.
    if (!v || group < 0 || group >= road_GetNumberShapeGroups())
      return -1;
    // The shape is checked in the current group, as the road views keep one current pair.
    if (road_CheckShapeIndex(road_GetCurrentShapeGroup(), shape) != 0)
      return -1;
    // Stored in the view state and meaningful together with the current group, which is why the
    // check above used that group. Here 0 from the check means valid, the reverse of the core
    // calls that go through Ok.
    v->currentShape = shape;
    return 0;
  });
}

CORVEX_API int DN_GetShape(int32_t group, int32_t shape, Wendrel *outline, double *value,
                           int32_t *firstAttach, int32_t *lastAttach, int32_t *shapeCode,
                           int32_t *material1, int32_t *material2, int32_t *material3,
                           int32_t *value1, int32_t *value2, int32_t *value3, int32_t *mirror,
                           char *name) {
  return Export([&] {
    if (!outline || !value || !firstAttach || !lastAttach || !shapeCode || !material1 ||
        !material2 || !material3 || !value1 || !value2 || !value3 || !mirror || !name)
      return kRefused;
    // A local copy of the header, held until the outline has been read. If the outline fails, the
    // caller's value, attach, material and name outputs are still untouched.
    Shape h;
    if (!road_GetShape(group, shape, &h))
      return -1;
    int32_t error = 0;
    road_GetShapeWendrel(group, shape, outline, &error);
    if (error)
      return Report(error, -1);
    // A last point marked 25 closes the outline with its mirror through the origin.
    if (WendrelNode *last = outline->last) {
      // Starts at the origin with all marks 0. The call fills in the position and the attributes
      // of the last point; the three null pointers decline the remaining outputs.
      GEO_Point3d p{};
      int visible = 0, a1 = 0, a2 = 0, a3 = 0;
      WDRL_GetPointWendrel(outline, last, &p, &visible, &a1, &a2, &a3, nullptr, nullptr,
                           nullptr);
      // Either attribute being 25 is enough. A last point at (4, 1.5) gives a new one at (-4,
      // -1.5) with the same z, marked 27 in both attributes. It goes into the outline being
      // returned, and an empty outline never gets here because its last pointer is null.
      if (a2 == 25 || a3 == 25) {
        const GEO_Point3d m{-p.x, -p.y, p.z};
        int e = 0;
        WDRL_InsertPointWendrel(outline, last, &m, 1, 0, 27, 27, -1, nullptr, &e);
      }
    }
    // The design may be null, so it is tested before its materials are used.
    const RoadDesign *d = road_Get();
    const int m3 = h.shapeMaterial3;
    // The material's colour wins if the index is valid and the colour is at least 1; otherwise the
    // shape's own colour is used. The order of the tests matters: m3 >= 0 has to come before the
    // cast, since a negative index would turn into a huge unsigned one. With 3 materials, index 3
    // fails the size test and falls back to h.colour.
    outline->fillColor = d && m3 >= 0 && static_cast<std::size_t>(m3) < d->materials.size() &&
                                 d->materials[static_cast<std::size_t>(m3)].colour >= 1
                             ? d->materials[static_cast<std::size_t>(m3)].colour
                             : h.colour;
    *value = h.shapeReal;
    *firstAttach = h.firstAttachNode;
    *lastAttach = h.lastAttachNode;
    *shapeCode = h.shapeKind & 3;
    *material1 = h.shapeMaterial1;
    *material2 = h.shapeMaterial2;
    *material3 = h.shapeMaterial3;
    *value1 = h.shapeWord7;
    *value2 = h.shapeWord8;
    *value3 = h.shapeWord9;
    *mirror = h.shapeWord10;
    // As in DN_GetShapeHeader, the full field is copied, so the caller's buffer must hold sizeof
    // Shape::name bytes.
    std::memcpy(name, h.name, sizeof h.name);
    return 0;
  });
}

CORVEX_API int DN_CopyShape(int32_t fromGroup, int32_t toGroup, const char *name,
                            const char *newName, int32_t *error) {
  return Export([&] {
    if (!error)
      return kRefused;
    *error = 0;
    return Dirty(Ok(road_CopyShape(fromGroup, toGroup, name, newName, error)));
  });
}

CORVEX_API int DN_DeleteShape(int32_t group, int32_t shape) {
  return Export([&] { return Dirty(Ok(road_DeleteShape(group, shape))); });
}

// ---- Templates

CORVEX_API int DN_GetNumberTemplates(int32_t road, int32_t roadway, int32_t side,
                                     int32_t *count) {
  return ExportValue(count, [&] { return road_GetNumberTemplates(road, roadway, side); });
}

CORVEX_API int DN_GetHeaderTemplate(int32_t road, int32_t roadway, int32_t side, int32_t index,
                                    double *station, int32_t *zone, int32_t *count0,
                                    int32_t *count1, char *name) {
  return Export([&] {
    if (!station || !zone || !count0 || !count1 || !name)
      return kRefused;
    // Zone 1 and counts of 0 are what the caller sees if the lookup writes nothing, since these
    // outputs are assigned on failure too. The station is handed to the core directly and has no
    // such default.
    int z = 1, n0 = 0, n1 = 0;
    const int found =
        road_GetHeaderTemplate(road, roadway, side, index, station, &z, name, &n0, &n1);
    *zone = z;
    *count0 = n0;
    *count1 = n1;
    return Ok(found);
  });
}

CORVEX_API int DN_PutTemplateName(int32_t road, int32_t roadway, int32_t side, int32_t index,
                                  const char *name) {
  return Export([&] { return Dirty(Ok(road_PutTemplateName(road, roadway, side, index, name))); });
}

// Finding nothing is not a failure of the call: the return is 0 whenever both pointers are given.
// The answer is in *result, and *index means something only together with it.
CORVEX_API int DN_FindStationTemplate(double station, int32_t road, int32_t roadway,
                                      int32_t side, int32_t zone, int32_t *index,
                                      int32_t *result) {
  return Export([&] {
    if (!index || !result)
      return kRefused;
    int i = 0;
    *result = road_FindStationTemplate(road, roadway, side, station, zone, &i);
    *index = i;
    return 0;
  });
}

CORVEX_API int DN_FindTemplate(double station, int32_t road, int32_t roadway, int32_t side,
                               int32_t mode, int32_t zone, int32_t *index, int32_t *result) {
  return Export([&] {
    if (!index || !result)
      return kRefused;
    // For a side without templates *index is forced to -1, whatever the search left in i. As in
    // DN_FindStationTemplate, the outcome of the search is in *result and the return stays 0.
    int i = -1;
    *result = road_FindTemplate(road, roadway, side, mode, station, zone, &i);
    *index = road_GetNumberTemplates(road, roadway, side) == 0 ? -1 : i;
    return 0;
  });
}

CORVEX_API int DN_SaveTemplate(double station, int32_t road, int32_t roadway, int32_t side,
                               int32_t zone, const char *name, int32_t *index,
                               int32_t *error) {
  return Export([&] {
    if (!index || !error)
      return kRefused;
    *error = 0;
    int i = -1;
    // The index is passed on even if the save fails, and is then -1 unless the core wrote one.
    const int saved = road_SaveTemplate(road, roadway, side, station, zone, name, &i, error);
    *index = i;
    return Report(*error, Dirty(Ok(saved)));
  });
}

CORVEX_API int DN_DeleteTemplate(int32_t road, int32_t roadway, int32_t side, int32_t index,
                                 int32_t *result) {
  return Export([&] {
    if (!result)
      return kRefused;
    *result = road_DeleteTemplate(road, roadway, side, index);
    // The return is 0 whether or not a template was deleted, so the caller has to look at *result.
    // The database is marked here directly because that result does not pass through Ok and Dirty.
    if (*result)
      dn_db_MarkDirty();
    return 0;
  });
}

CORVEX_API int DN_CopyTemplate(double fromStation, int32_t fromRoad, int32_t fromRoadway,
                               int32_t fromZone, double toStation, int32_t toRoad,
                               int32_t toRoadway, int32_t toZone, int32_t side,
                               const char *name) {
  return Export([&] {
    int32_t error = 0;
    // The core call takes the side first and then the two places, each as road, roadway, station
    // and zone, while the export puts the side after both.
    const int copied = road_CopyTemplate(side, fromRoad, fromRoadway, fromStation, fromZone,
                                         toRoad, toRoadway, toStation, toZone, &error);
    if (copied) {
      // The copy call returns no index, so the new template is looked up by its target station and
      // zone before it can be named. If the lookup finds nothing the name is not set, and the copy
      // still counts as successful.
      int at = -1;
      if (road_FindStationTemplate(toRoad, toRoadway, side, toStation, toZone, &at))
        road_PutTemplateName(toRoad, toRoadway, side, at, name);
    }
    return Report(error, Dirty(Ok(copied)));
  });
}

CORVEX_API int DN_NumberShapesinTemplate(int32_t road, int32_t roadway, int32_t side,
                                         int32_t index, int32_t list, int32_t *count) {
  return ExportValue(
      count, [&] { return road_NumberShapesinTemplate(road, roadway, side, index, list); });
}

CORVEX_API int DN_GetShapeinTemplate(int32_t road, int32_t roadway, int32_t side,
                                     int32_t index, int32_t list, int32_t position,
                                     double *value1, double *value2, double *rotation,
                                     int32_t *group, int32_t *shape, int32_t *designSlot,
                                     int32_t *fieldA, int32_t *fieldF, int32_t *halLink,
                                     int32_t *valLink, int32_t *material, int32_t *sequence,
                                     int32_t *fieldB, int32_t *fieldG, int32_t *flagD,
                                     int32_t *flagC, int32_t *flagE, int32_t *attachNode,
                                     int32_t *phase, int32_t *kind) {
  // The order has to match SitIntegers entry by entry. There are 17 outputs against the 16 fields
  // that a save takes, because designSlot can be read but not set.
  const std::array<int32_t *, 17> outs = {group,   shape,    designSlot, fieldA, fieldF, halLink,
                                          valLink, material, sequence,   fieldB, fieldG, flagD,
                                          flagC,   flagE,    attachNode, phase,  kind};
  return Export([&] {
    if (!value1 || !value2 || !rotation || !AllGiven(outs))
      return kRefused;
    Sit s;
    // On failure none of the caller's outputs has been written.
    if (!road_GetShapeinTemplate(road, roadway, side, index, list, position, &s))
      return -1;
    *value1 = s.sitReal1;
    *value2 = s.sitReal2;
    *rotation = DegreesToRadians(s.sitReal3);
    Assign(outs, SitIntegers(s));
    return 0;
  });
}

CORVEX_API int DN_SaveShapeinTemplate(double value1, double value2, double rotation,
                                      int32_t road, int32_t roadway, int32_t side,
                                      int32_t index, int32_t list, int32_t position,
                                      int32_t group, int32_t shape, int32_t fieldA,
                                      int32_t fieldF, int32_t halLink, int32_t valLink,
                                      int32_t material, int32_t sequence, int32_t fieldB,
                                      int32_t fieldG, int32_t flagD, int32_t flagC,
                                      int32_t flagE, int32_t attachNode, int32_t phase,
                                      int32_t kind, int32_t *sitIndex) {
  return Export([&] {
    if (!sitIndex)
      return kRefused;
    *sitIndex = -1;
    // A missing shape is refused except for side -1, where the SIT is stored without a shape. From
    // here on sh may therefore be null.
    const Shape *sh = road_GetShapePtr(group, shape);
    if (!sh && side != -1)
      return -1;
    Sit s;
    PutSitFields(s, value1, value2, rotation,
                 {group, shape, fieldA, fieldF, halLink, valLink, material, sequence, fieldB,
                  fieldG, flagD, flagC, flagE, attachNode, phase, kind});
    // PutSitFields keeps bits 2, 14 and 15 for the sake of edits. A new SIT has nothing to carry
    // over, so they are cleared here.
    s.sitFlagsA &= static_cast<uint16_t>(~0xC004u);
    // A new SIT has no design slot yet, and DN_GetShapeinTemplate will show this as designSlot -1.
    s.sequence = -1;
    s.sitFlagsB = 0;
    s.halLink2 = s.valLink2 = -1;
    // The t3 to t5 values of the new SIT start from the three words stored with the shape. Side -1
    // gets zeros even if the group and shape numbers happen to name an existing shape.
    s.sitWord4 = sh && side != -1 ? sh->shapeWord7 : 0;
    s.sitWord5 = sh && side != -1 ? sh->shapeWord8 : 0;
    s.sitWord6 = sh && side != -1 ? sh->shapeWord9 : 0;
    s.attach = 0;
    s.sitReal4 = 0;
    // A position beyond the list appends.
    const int at =
        std::clamp(position, 0, road_NumberShapesinTemplate(road, roadway, side, index, list));
    int32_t error = 0;
    // The clamped position is what is used and reported: in a list of 4, position 9 becomes 4 and
    // is appended, and -2 becomes 0. The caller should go by *sitIndex, not by the position it
    // asked for; -1 there means that nothing was saved.
    const int saved = road_SaveShapeinTemplate(road, roadway, side, index, list, at, s, &error);
    *sitIndex = saved ? at : -1;
    return Report(error, Dirty(Ok(saved)));
  });
}

CORVEX_API int DN_EditShapeinTemplate(double value1, double value2, double rotation,
                                      int32_t road, int32_t roadway, int32_t side,
                                      int32_t index, int32_t list, int32_t position,
                                      int32_t group, int32_t shape, int32_t fieldA,
                                      int32_t fieldF, int32_t halLink, int32_t valLink,
                                      int32_t material, int32_t sequence, int32_t fieldB,
                                      int32_t fieldG, int32_t flagD, int32_t flagC,
                                      int32_t flagE, int32_t attachNode, int32_t phase,
                                      int32_t kind) {
  return Export([&] {
    Sit s;
    // The stored SIT is read first because PutSitFields replaces only part of it. The design slot,
    // the transition word with its t values, the attach storage and sitReal4 come through the edit
    // unchanged.
    if (!road_GetShapeinTemplate(road, roadway, side, index, list, position, &s))
      return -1;
    PutSitFields(s, value1, value2, rotation,
                 {group, shape, fieldA, fieldF, halLink, valLink, material, sequence, fieldB,
                  fieldG, flagD, flagC, flagE, attachNode, phase, kind});
    road_EditShapeinTemplate(road, roadway, side, index, list, position, s);
    dn_db_MarkDirty();
    return 0;
  });
}

CORVEX_API int DN_DeleteShapeinTemplate(int32_t road, int32_t roadway, int32_t side,
                                        int32_t index, int32_t list, int32_t position) {
  return Export([&] {
    return Dirty(Ok(road_DeleteShapeinTemplate(road, roadway, side, index, list, position)));
  });
}

CORVEX_API int DN_GetSITTrans(int32_t road, int32_t roadway, int32_t side, int32_t index,
                              int32_t list, int32_t position, double *slopeAngle, double *value,
                              int32_t *kind, int32_t *slopeKind, int32_t *flag7, int32_t *flag8,
                              int32_t *flag9, int32_t *flag10, int32_t *control, int32_t *t1,
                              int32_t *t2, int32_t *t3, int32_t *t4, int32_t *t5, int32_t *point1,
                              int32_t *point2, int32_t *slide) {
  // Must follow the order of TransitionIntegers.
  const std::array<int32_t *, 12> fields = {kind,    slopeKind, flag7, flag8, flag9, flag10,
                                            control, t1,        t2,    t3,    t4,    t5};
  return Export([&] {
    if (!slopeAngle || !value || !AllGiven(fields) || !point1 || !point2 || !slide)
      return kRefused;
    Sit s;
    if (!road_GetShapeinTemplate(road, roadway, side, index, list, position, &s))
      return -1;
    Assign(fields, TransitionIntegers(s));
    *slide = Slide(s);
    // With slope kind 2 the attach storage holds two point references and the angle is given as 0.
    // With any other kind it holds a slope in percent, the angle is derived from it and both
    // points are 0. DN_GetBufferSIT marks the part that does not apply in another way, with
    // kUnsetValue and -1.
    if (SlopeKind(s) == 2) {
      *point1 = s.AttachWord(0);
      *point2 = s.AttachWord(1);
      *slopeAngle = 0;
    } else {
      *point1 = *point2 = 0;
      *slopeAngle = PercentToAngle(s.AttachReal());
    }
    *value = s.sitReal4;
    return 0;
  });
}

CORVEX_API int DN_EditSITTrans(double slopeAngle, double value, int32_t road, int32_t roadway,
                               int32_t side, int32_t index, int32_t list, int32_t position,
                               int32_t kind, int32_t slopeKind, int32_t flag7, int32_t flag8,
                               int32_t flag9, int32_t flag10, int32_t control, int32_t t1,
                               int32_t t2, int32_t t3, int32_t t4, int32_t t5, int32_t point1,
                               int32_t point2, int32_t slide) {
  return Export([&] {
    Sit s;
    // Reads before writing, the counterpart of DN_EditShapeinTemplate: here the placement fields,
    // the first pair of links and the rotation are the parts kept.
    if (!road_GetShapeinTemplate(road, roadway, side, index, list, position, &s))
      return -1;
    PutTransition(s, {kind, slopeKind, flag7, flag8, flag9, flag10, control, t1, t2, t3, t4, t5},
                  slide);
    // The points and the slope share the same storage, so just one of the two is written. The
    // arguments of the other form are ignored: for kind 2 the angle has no effect, for other kinds
    // the points have none.
    if (slopeKind == 2) {
      s.SetAttachWord(0, static_cast<int16_t>(point1));
      s.SetAttachWord(1, static_cast<int16_t>(point2));
    } else {
      // The record holds percent, so an angle of 45 degrees from the vertical is stored as 100.
      s.SetAttachReal(static_cast<float>(AngleToPercent(ApiAngle(slopeAngle))));
    }
    s.sitReal4 = static_cast<float>(value);
    road_EditShapeinTemplate(road, roadway, side, index, list, position, s);
    dn_db_MarkDirty();
    return 0;
  });
}

// Copies into the buffer and leaves the database unmarked, unlike DN_RetrieveTemplateBuffer. A
// result of 0 from the core without an error still returns 0, so the caller reads *result.
CORVEX_API int DN_SaveTemplateBuffer(int32_t road, int32_t roadway, int32_t side,
                                     int32_t index, int32_t *result) {
  return Export([&] {
    if (!result)
      return kRefused;
    int32_t error = 0;
    *result = road_SaveTemplateBuffer(road, roadway, side, index, &error);
    return Report(error, 0);
  });
}

CORVEX_API int DN_FreeTemplateBuffer() {
  return Export([] {
    road_FreeTemplateBuffer();
    return 0;
  });
}

CORVEX_API int DN_RetrieveTemplateBuffer(int32_t road, int32_t roadway, int32_t side,
                                         int32_t index, int32_t *result) {
  return Export([&] {
    if (!result)
      return kRefused;
    int32_t error = 0;
    *result = road_RetrieveTemplateBuffer(road, roadway, side, index, &error);
    // Retrieving writes to a template, so a nonzero result marks the database. This is done before
    // the error is reported, as an error code would otherwise hide that something was stored.
    if (*result)
      dn_db_MarkDirty();
    return Report(error, 0);
  });
}

// ---- The SIT buffer

CORVEX_API int DN_NumberBufferSIT(int32_t *count) {
  return ExportValue(count, [] { return road_NumberBufferSit(); });
}

// None of the SIT buffer exports marks the database as changed. A buffered SIT gets into a
// template through the template exports, and those set the mark.
CORVEX_API int DN_FreeBufferSIT() {
  return Export([] {
    road_FreeBufferSit();
    return 0;
  });
}

CORVEX_API int DN_GetBufferSIT(int32_t bufferIndex, double *value1, double *slopeAngle,
                               double *value2, double *transitionValue, double *rotation,
                               int32_t *group, int32_t *shape, int32_t *designSlot, int32_t *fieldA,
                               int32_t *fieldF, int32_t *halLink, int32_t *valLink,
                               int32_t *material, int32_t *sequence, int32_t *fieldB,
                               int32_t *fieldG, int32_t *flagD, int32_t *flagC, int32_t *flagE,
                               int32_t *attachNode, int32_t *phase, int32_t *constructionKind,
                               int32_t *transitionKind, int32_t *slopeKind, int32_t *flag7,
                               int32_t *flag8, int32_t *flag9, int32_t *flag10, int32_t *control,
                               int32_t *t1, int32_t *t2, int32_t *t3, int32_t *t4, int32_t *t5,
                               int32_t *slide, int32_t *point1, int32_t *point2) {
  const std::array<double *, 5> reals = {value1, slopeAngle, value2, transitionValue, rotation};
  const std::array<int32_t *, 17> sit = {
      group,  shape,  designSlot, fieldA, fieldF, halLink,    valLink, material,        sequence,
      fieldB, fieldG, flagD,      flagC,  flagE,  attachNode, phase,   constructionKind};
  const std::array<int32_t *, 12> transition = {
      transitionKind, slopeKind, flag7, flag8, flag9, flag10, control, t1, t2, t3, t4, t5};
  return Export([&] {
    if (!AllGiven(reals) || !AllGiven(sit) || !AllGiven(transition) || !slide || !point1 || !point2)
      return kRefused;
    Sit s;
    if (!road_GetBufferSit(bufferIndex, &s))
      return -1;
    // Decides what the attach storage contains. For point references the slope angle is returned
    // as kUnsetValue; for a slope both points are returned as -1, so a caller can tell the two
    // forms apart without testing slopeKind.
    const bool points = SlopeKind(s) == 2;
    // The order is that of reals: value1, slopeAngle, value2, transitionValue, rotation. The slope
    // angle thus stands between sitReal1 and sitReal2.
    Assign(reals, {s.sitReal1, points ? kUnsetValue : PercentToAngle(s.AttachReal()), s.sitReal2,
                   s.sitReal4, DegreesToRadians(s.sitReal3)});
    Assign(sit, SitIntegers(s));
    Assign(transition, TransitionIntegers(s));
    *slide = Slide(s);
    *point1 = points ? s.AttachWord(0) : -1;
    *point2 = points ? s.AttachWord(1) : -1;
    return 0;
  });
}

CORVEX_API int DN_SaveBufferSIT(int32_t road, int32_t roadway, int32_t side, int32_t index,
                                int32_t list, int32_t position, int32_t *bufferIndex) {
  return Export([&] {
    if (!bufferIndex)
      return kRefused;
    *bufferIndex = -1;
    Sit s;
    int32_t error = 0;
    // The order of the two calls matters: s is filled by the first, and the second runs only if
    // the first succeeded. The index returned afterwards is the count minus 1, so it relies on the
    // new entry being the last one; with 3 entries after the save it is 2.
    if (!road_GetShapeinTemplate(road, roadway, side, index, list, position, &s) ||
        !road_SaveBufferSit(s, &error))
      return -1;
    *bufferIndex = road_NumberBufferSit() - 1;
    return 0;
  });
}

CORVEX_API int DN_DeleteBufferSIT(int32_t bufferIndex) {
  return Export([&] {
    road_DeleteBufferSit(bufferIndex);
    return 0;
  });
}

// ---- The cross-section work record

CORVEX_API int DN_InitXsection(Xsection **record) {
  return Export([&] {
    if (!record)
      return kRefused;
    *record = new (std::nothrow) Xsection;
    // The nothrow form of new gives null instead of throwing, and the caller then finds null in
    // *record. On success the caller owns the record and returns it through DN_FreeXsection.
    if (!*record)
      return -1;
    xs_InitXsection(**record);
    return 0;
  });
}

CORVEX_API int DN_FreeXsection(Xsection *record) {
  return Export([&] {
    // Null is accepted and gives 0, whereas DN_FreeSuper answers a null session with -1.
    if (record) {
      xs_ForgetViewSection(record); // the view never draws a freed record
      // Has to run while the object still exists, so it stands before the delete.
      xs_FreeXsection(*record);
      delete record;
    }
    return 0;
  });
}

CORVEX_API int DN_GetTemplate(int32_t road, int32_t roadway, int32_t side, int32_t index,
                              Xsection *record) {
  return Export([&] {
    if (!record)
      return kRefused;
    int32_t error = 0;
    // Fills the record that the caller passes in; ownership does not change. An error is reported
    // even if the call also returned a positive result.
    const int got = road_GetTemplate(road, roadway, side, index, *record, &error);
    if (error)
      return Report(error, -1);
    return Ok(got);
  });
}

// ---- Superelevation records and sessions

CORVEX_API int DN_NumberSupers(int32_t road, int32_t roadway, int32_t *count) {
  return ExportValue(count, [&] { return super_NumberSupers(road, roadway); });
}

CORVEX_API int DN_DeleteSuper(int32_t road, int32_t roadway, int32_t index) {
  return Export([&] { return Dirty(Ok(super_DeleteSuper(road, roadway, index))); });
}

CORVEX_API int DN_SaveSuper(double v1, double v2, double v3, double v4, double v5, double v6,
                            double v7, double v8, double v9, double v10, double v11, double v12,
                            double v13, double v14, double v15, double v16, double v17,
                            int32_t road, int32_t roadway, int32_t direction, int32_t element,
                            int32_t kind, int32_t bit3, int32_t bit4, int32_t *index) {
  // Gathers the arguments in their order, v1 at index 0 and v17 at index 16. DN_GetSuper spreads
  // its array the same way, so the two lists have to change together.
  const double values[17] = {v1,  v2,  v3,  v4,  v5,  v6,  v7,  v8, v9,
                             v10, v11, v12, v13, v14, v15, v16, v17};
  return Export([&] {
    if (!index)
      return kRefused;
    int32_t error = 0;
    int at = -1;
    const int saved =
        super_SaveSuper(road, roadway, direction, element, kind, bit3, bit4, values, &at, &error);
    *index = at;
    // *index has been set by now, to -1 if the core assigned none. As in the other saves, an error
    // code takes the place of the 0 or -1.
    return Report(error, Dirty(Ok(saved)));
  });
}

CORVEX_API int DN_GetSuper(int32_t road, int32_t roadway, int32_t index, double *v1, double *v2,
                           double *v3, double *v4, double *v5, double *v6, double *v7, double *v8,
                           double *v9, double *v10, double *v11, double *v12, double *v13,
                           double *v14, double *v15, double *v16, double *v17, int32_t *direction,
                           int32_t *element, int32_t *kind, int32_t *bit3, int32_t *bit4) {
  const std::array<double *, 17> values = {v1,  v2,  v3,  v4,  v5,  v6,  v7,  v8, v9,
                                           v10, v11, v12, v13, v14, v15, v16, v17};
  const std::array<int32_t *, 5> flags = {direction, element, kind, bit3, bit4};
  return Export([&] {
    if (!AllGiven(values) || !AllGiven(flags))
      return kRefused;
    // The core writes into locals, and the 22 caller outputs are assigned after the lookup has
    // succeeded, so a failed call leaves them as they were.
    int d = 0, e = 0, k = 0, b3 = 0, b4 = 0;
    std::array<double, 17> got{};
    if (!super_GetSuper(road, roadway, index, &d, &e, &k, &b3, &b4, got.data()))
      return -1;
    Assign(values, got);
    Assign(flags, {d, e, k, b3, b4});
    return 0;
  });
}

CORVEX_API int DN_GetSuperIndex(double station, int32_t road, int32_t roadway, int32_t element,
                                int32_t *found, int32_t *index) {
  return Export([&] {
    if (!found || !index)
      return kRefused;
    // The default index is 0, which is also what a first record would have. *found therefore has
    // to be checked before *index is used, and the return of 0 says nothing about a hit.
    int at = 0;
    *found = super_GetSuperIndex(station, road, roadway, element, &at);
    *index = at;
    return 0;
  });
}

CORVEX_API int DN_GetSuperRange(int32_t road, int32_t roadway, int32_t index,
                                double *crownBegin, double *crownEnd, double *fullBegin,
                                double *fullEnd, double *slopeIn, double *slopeOut,
                                int32_t *side) {
  return Export([&] {
    if (!crownBegin || !crownEnd || !fullBegin || !fullEnd || !slopeIn || !slopeOut || !side)
      return kRefused;
    SuperRange r;
    if (!super_GetSuperRangeOnHal(road, roadway, index, &r))
      return -1;
    *crownBegin = r.crownBegin;
    *crownEnd = r.crownEnd;
    *fullBegin = r.fullBegin;
    *fullEnd = r.fullEnd;
    *slopeIn = r.slopeIn;
    *slopeOut = r.slopeOut;
    *side = r.side;
    return 0;
  });
}

// Allocates the session and does no more; DN_OpenSuper then attaches a road. The usual sequence is
// init, open, the slope calls, close and free, with the caller owning the session throughout.
CORVEX_API int DN_InitSuper(SuperSession **session) {
  return Export([&] {
    if (!session)
      return kRefused;
    *session = new (std::nothrow) SuperSession;
    return *session ? 0 : -1;
  });
}

CORVEX_API int DN_OpenSuper(SuperSession *session, int32_t road) {
  return Export([&] {
    if (!session)
      return -1;
    // The export has no error argument, so a core error reaches the caller as the reported return
    // code.
    int32_t error = 0;
    const int opened = super_OpenSuper(*session, road, &error);
    return Report(error, Ok(opened));
  });
}

CORVEX_API int DN_GetNumberSuperSlopes(SuperSession *session, int32_t roadway, int32_t *left,
                                       int32_t *right) {
  return Export([&] {
    if (!session || !left || !right)
      return -1;
    // Both counts are assigned even when the call fails, and are 0 then unless the core changed
    // them.
    int l = 0, r = 0;
    const int got = super_GetNumberSuperSlopes(*session, roadway, &l, &r);
    *left = l;
    *right = r;
    return Ok(got);
  });
}

CORVEX_API int DN_GetSuperSlope(SuperSession *session, int32_t roadway, int32_t index,
                                int32_t side, int32_t *slope) {
  return Export([&] {
    if (!session || !slope)
      return -1;
    int v = 0;
    // The core takes side before index, while the export takes index before side. Both are plain
    // integers, so the compiler would not notice a swap.
    const int got = super_GetSuperSlope(*session, roadway, side, index, &v);
    *slope = v;
    return Ok(got);
  });
}

// The last parameter has no name and is not read; any value may be passed.
CORVEX_API int DN_SuperSlopeToRec(SuperSession *session, int32_t road, int32_t roadway,
                                  int32_t mode, int32_t slope, int32_t layer, int32_t) {
  return Export([&] {
    if (!session)
      return -1;
    int32_t error = 0;
    // Success is judged differently here: only a negative result fails, so 0 counts as success. Ok
    // would turn that 0 into -1.
    return super_SuperSlopeToRec(*session, road, roadway, mode, slope, layer, &error) < 0 ? -1
                                                                                           : 0;
  });
}

// Ends the work on the road but leaves the session object allocated, so DN_FreeSuper is still
// needed.
CORVEX_API int DN_CloseSuper(SuperSession *session) {
  return Export([&] {
    if (!session)
      return -1;
    super_CloseSuper(*session);
    return 0;
  });
}

CORVEX_API int DN_FreeSuper(SuperSession *session) {
  return Export([&] {
    if (!session)
      return -1;
    // The delete is not preceded by super_CloseSuper, so an open session should go through
    // DN_CloseSuper first. The pointer must not be used afterwards.
    delete session;
    return 0;
  });
}

} // extern "C"
