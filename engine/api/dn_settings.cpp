// Exports of the settings groups of terrain models, drainage, design surfaces, profiles,
// cross sections, vertical-alignment design, streams and point-code mapping, and of the
// project's drawing switches.
#include <cmath>
#include <cstring>

#include "core/runtime/shell.h"
#include "core/runtime/engine.h"
#include "core/records/layer.h"
#include "core/runtime/settings.h"
#include "core/runtime/settings_groups.h"
#include "core/runtime/str.h"
#include "corvex.h"
#include "core/records/text_settings.h"
#include "edit/mappts.h"

namespace {

// Copies groups of settings between export arguments and the shared records behind
// settings_Groups() and text_DrawSettings(); point codes travel as a whole MapSettings through the
// mappts calls. Getters run in corvex::Export, setters in a notifying wrapper. Most setters
// replace a whole set, so a caller changing one value first reads the others and passes them back.
// Argument order often differs from storage order, so a getter and its setter must use the same
// indices. Texts sit in fixed-size fields at fixed offsets. Groups() dereferences its pointer
// untested, so the record must exist before any call that uses it.
SubsystemSettings &Groups() { return *settings_Groups(); }

// A null pointer is skipped, so a caller can leave out values it does not want; others are cast to
// the type pointed to.
template <class T, class V> void Put(T *out, V value) {
  if (out)
    *out = static_cast<T>(value);
}

// A text of at most `max` characters out of a field, with its terminator.
void GetText(char *out, const void *field, std::size_t max) {
  // A null buffer means the text is not wanted; otherwise it needs max + 1 bytes.
  if (!out)
    return;
  // The search for the end stops at max, so a field without a terminator is not overrun: 16 filled
  // bytes with max 16 give 16 characters and a zero in out[16].
  std::size_t n = strnlen(static_cast<const char *>(field), max);
  std::memcpy(out, field, n);
  out[n] = '\0';
}

// A text cut to `max` characters into a field of `size` bytes (the rest zeroed).
void SetText(void *field, std::size_t size, std::size_t max, const char *text) {
  // Clearing comes first, so a shorter text leaves no remains of the old one and a null text
  // empties the field. For the same reason text must not point into the field. The field stays
  // terminated only if max is below size, as with 17 and 16.
  std::memset(field, 0, size);
  if (text)
    std::memcpy(field, text, strnlen(text, max));
}

// Places of the reported texts: the terrain layer and the volume layer among the link
// group's texts, the drainage layer first among the drainage texts.
constexpr int kDtmLayerAt = 88;
// With its 17 bytes, the volume name takes bytes 156 to 172 of the link group's texts.
constexpr int kVolumeNameAt = 156;
// The two bytes lie in reverse of the argument order: the eleventh argument is at 53, the twelfth
// at 52.
constexpr int kVolumeByte11 = 53, kVolumeByte12 = 52;
// Contour texts: #17, #18 (16 characters), #19 (12 characters); #14 is the first byte.
constexpr int kContourNameAt[3] = {1, 18, 39};
// Each field is one byte longer than its limit, so the names take bytes 1 to 17, 18 to 34 and 39
// to 51. Raising a limit would run into the next name or into bytes 35 to 38, which these exports
// leave alone.
constexpr int kContourNameMax[3] = {16, 16, 12};
// Profile texts: #7 and #8; #5 is a byte ahead of them.
constexpr int kProfileName7At = 21, kProfileName8At = 4, kProfileByte5 = 2;
constexpr int kDesignKindAt = DesignSlopeGroup::kKindAt,
              kDesignKindSize = DesignSlopeGroup::kKindSize;

} // namespace

extern "C" {

// ---- Contours

CORVEX_API int DN_GetContourSettings(double *r1, double *r2, double *r3, int32_t *i4,
                                     int32_t *i5, int32_t *i6, int32_t *i7, int32_t *i8,
                                     int32_t *i9, int32_t *i10, int32_t *i11, int32_t *i12,
                                     int32_t *i13, int32_t *i14, int32_t *i15, int32_t *i16,
                                     char *name17, char *name18, char *name19) {
  return corvex::Export([&] {
    // The first ten outputs are required and are tested together, so a refusal leaves everything
    // unwritten. The later numbers and the names are optional.
    if (!r1 || !r2 || !r3 || !i4 || !i5 || !i6 || !i7 || !i8 || !i9 || !i10)
      return corvex::kRefused;
    const ContourGroup &g = Groups().contour;
    *r1 = g.reals[0];
    *r2 = g.reals[2];
    *r3 = g.reals[3];
    *i4 = g.ints[0];
    *i5 = g.ints[1];
    *i6 = g.ints[2];
    *i7 = g.ints[4];
    *i8 = g.ints[5];
    *i9 = g.ints[6];
    *i10 = g.ints[7];
    // From here the storage order departs from the argument order: 11, 12 and 13 come from
    // ints[10], ints[9] and ints[3]. DN_SetContourSettings uses the same places; ints[8] and
    // reals[1] are not exposed by either.
    Put(i11, g.ints[10]);
    Put(i12, g.ints[9]);
    Put(i13, g.ints[3]);
    Put(i14, g.texts[0]);
    Put(i15, g.c15);
    Put(i16, g.c16);
    char *names[3] = {name17, name18, name19};
    for (int k = 0; k < 3; ++k)
      GetText(names[k], g.texts + kContourNameAt[k], kContourNameMax[k]);
    return 0;
  });
}

CORVEX_API int DN_SetContourSettings(double r1, double r2, double r3, int32_t i4, int32_t i5,
                                     int32_t i6, int32_t i7, int32_t i8, int32_t i9,
                                     int32_t i10, int32_t i11, int32_t i12, int32_t i13,
                                     int32_t i14, int32_t i15, int32_t i16,
                                     const char *name17, const char *name18,
                                     const char *name19) {
  // This setter and DN_SetDtmLayer run in ExportNotify; the other setters here use
  // ExportNotifyDirty.
  return corvex::ExportNotify(0, [&] {
    ContourGroup &g = Groups().contour;
    g.reals[0] = r1;
    g.reals[2] = r2;
    g.reals[3] = r3;
    g.ints[0] = i4;
    g.ints[1] = i5;
    g.ints[2] = i6;
    g.ints[4] = i7;
    g.ints[5] = i8;
    g.ints[6] = i9;
    g.ints[7] = i10;
    g.ints[10] = i11;
    g.ints[9] = i12;
    g.ints[3] = i13;
    // Only the low byte is kept, so 300 would be stored as 44.
    g.texts[0] = static_cast<uint8_t>(i14);
    g.c15 = i15;
    g.c16 = i16;
    const char *names[3] = {name17, name18, name19};
    // Each field is cleared to its full size, 17, 17 and 13 bytes, so a null name erases the
    // stored one.
    for (int k = 0; k < 3; ++k)
      SetText(g.texts + kContourNameAt[k], kContourNameMax[k] + 1, kContourNameMax[k],
              names[k]);
    return 0;
  });
}

// ---- Volumes

CORVEX_API int DN_GetVolumeSettings(double *r1, double *r2, double *r3, double *r4, double *r5,
                                    double *r6, double *r7, double *r8, int32_t *i9,
                                    int32_t *i10, int32_t *i11, int32_t *i12, int32_t *i13,
                                    int32_t *i14, char *name) {
  return corvex::Export([&] {
    const SubsystemSettings &all = Groups();
    const VolumeGroup &g = all.volume;
    // The reals are stored in another order than they are passed: arguments 1 to 6 map to elements
    // 5, 4, 2, 3, 0 and 1. DN_SetVolumeSettings must keep the same mapping, or values would come
    // back swapped.
    Put(r1, g.reals[5]);
    Put(r2, g.reals[4]);
    Put(r3, g.reals[2]);
    Put(r4, g.reals[3]);
    Put(r5, g.reals[0]);
    Put(r6, g.reals[1]);
    Put(r7, g.v7);
    Put(r8, g.v8);
    Put(i9, g.ints[3]);
    // Part of this set lives in the link group, not the volume group: this number, the two bytes
    // below and the layer name.
    Put(i10, all.link.ints5[4]);
    Put(i11, all.link.texts[kVolumeByte11]);
    Put(i12, all.link.texts[kVolumeByte12]);
    Put(i13, g.ints[4]);
    Put(i14, g.ints[2]);
    GetText(name, all.link.texts + kVolumeNameAt, 16);
    return 0;
  });
}

CORVEX_API int DN_SetVolumeSettings(double r1, double r2, double r3, double r4, double r5,
                                    double r6, double r7, double r8, int32_t i9, int32_t i10,
                                    int32_t i11, int32_t i12, int32_t i13, int32_t i14,
                                    const char *name) {
  return corvex::ExportNotifyDirty(0, [&] {
    SubsystemSettings &all = Groups();
    VolumeGroup &g = all.volume;
    g.reals[5] = r1;
    g.reals[4] = r2;
    g.reals[2] = r3;
    g.reals[3] = r4;
    g.reals[0] = r5;
    g.reals[1] = r6;
    g.v7 = r7;
    g.v8 = r8;
    g.ints[3] = i9;
    // Written to the link group, where DN_GetVolumeSettings reads it, so a call to this setter
    // changes two groups.
    all.link.ints5[4] = i10;
    // Both bytes keep only the low eight bits, so values outside 0 to 255 do not come back as
    // given.
    all.link.texts[kVolumeByte11] = static_cast<uint8_t>(i11);
    all.link.texts[kVolumeByte12] = static_cast<uint8_t>(i12);
    g.ints[4] = i13;
    g.ints[2] = i14;
    SetText(all.link.texts + kVolumeNameAt, 17, 16, name);
    return 0;
  });
}

// ---- Streams

CORVEX_API int DN_GetStreamSettings(double *r1, double *r2, double *r3, double *r4, double *r5,
                                    double *r6, double *r7, double *r8, double *r9,
                                    int32_t *i10, int32_t *i11, int32_t *i12, int32_t *i13,
                                    int32_t *i14, int32_t *i15, int32_t *i16, char *name1,
                                    char *name2) {
  return corvex::Export([&] {
    const StreamGroup &g = Groups().stream;
    // Collecting the pointers in argument order lets the loops pair argument k with element k;
    // here storage order and argument order agree. Null entries are skipped by Put.
    double *reals[9] = {r1, r2, r3, r4, r5, r6, r7, r8, r9};
    int32_t *ints[7] = {i10, i11, i12, i13, i14, i15, i16};
    for (int k = 0; k < 9; ++k)
      Put(reals[k], g.reals[k]);
    for (int k = 0; k < 7; ++k)
      Put(ints[k], g.ints[k]);
    // A full 15-byte field has no terminator: at most 14 characters come out.
    GetText(name1, g.name1, 14);
    GetText(name2, g.name2, 14);
    return 0;
  });
}

CORVEX_API int DN_SetStreamSettings(double r1, double r2, double r3, double r4, double r5,
                                    double r6, double r7, double r8, double r9, int32_t i10,
                                    int32_t i11, int32_t i12, int32_t i13, int32_t i14,
                                    int32_t i15, int32_t i16, const char *name1,
                                    const char *name2) {
  return corvex::ExportNotifyDirty(0, [&] {
    StreamGroup &g = Groups().stream;
    const double reals[9] = {r1, r2, r3, r4, r5, r6, r7, r8, r9};
    const int32_t ints[7] = {i10, i11, i12, i13, i14, i15, i16};
    // Copies 72 bytes of reals and 28 of integers in one go, so the local arrays must match the
    // group's arrays in element type and order. A value added to one side alone would shift or cut
    // the data.
    std::memcpy(g.reals, reals, sizeof reals);
    std::memcpy(g.ints, ints, sizeof ints);
    // The limit equals the field size, so a name of 15 characters fills the field without a
    // terminator. Code that reads it must bound the length, as DN_GetStreamSettings does; that
    // name comes back as its first 14 characters.
    SetText(g.name1, 15, 15, name1);
    SetText(g.name2, 15, 15, name2);
    return 0;
  });
}

// ---- Vertical-alignment design

CORVEX_API int DN_GetRdsValDesignSettings(double *v1, double *v2, double *v3, double *v4,
                                          double *v5, double *v6, int32_t *v7, int32_t *v8,
                                          int32_t *v9, int32_t *v10, char *file) {
  return corvex::Export([&] {
    const ValDesignGroup &g = Groups().valDesign;
    // The second, third and sixth values and the file name have one entry per index; the others
    // are shared by all indices. The same call can therefore report different values after the
    // current index changes.
    const int u = settings_CurrentIndex();
    Put(v1, g.v1);
    Put(v2, g.v2[u]);
    Put(v3, g.v3[u]);
    Put(v4, g.v4);
    Put(v5, g.v5);
    Put(v6, g.v6[u]);
    Put(v7, g.v7);
    Put(v8, g.v8);
    Put(v9, g.v9);
    Put(v10, g.v10);
    // The caller's buffer needs 256 bytes: up to 255 characters and the terminator.
    GetText(file, g.file[u], 255);
    return 0;
  });
}

CORVEX_API int DN_SetRdsValDesignSettings(double v1, double v2, double v3, double v4, double v5,
                                          double v6, int32_t v7, int32_t v8, int32_t v9,
                                          int32_t v10, const char *file) {
  return corvex::ExportNotifyDirty(0, [&] {
    ValDesignGroup &g = Groups().valDesign;
    // Only the entries of the current index are replaced, while the unindexed values change for
    // every index.
    const int u = settings_CurrentIndex();
    g.v1 = v1;
    g.v2[u] = v2;
    g.v3[u] = v3;
    g.v4 = v4;
    g.v5 = v5;
    g.v6[u] = v6;
    g.v7 = v7;
    g.v8 = v8;
    g.v9 = v9;
    g.v10 = v10;
    // A longer file name is cut at 255 characters without an error, and null clears the entry.
    SetText(g.file[u], 256, 255, file);
    return 0;
  });
}

// ---- Point-code mapping

CORVEX_API int DN_GetMapSettings(char *begin, char *end, char *join, char *pt, char *poc,
                                 char *pc, char *ignore) {
  return corvex::Export([&] {
    // All the texts are taken from one local MapSettings, so the caller gets a single set from one
    // call.
    const MapSettings s = mappts_GetSettings();
    GetText(begin, s.begin, 8);
    GetText(end, s.end, 8);
    GetText(join, s.join, 8);
    GetText(pt, s.pt, 8);
    GetText(poc, s.poc, 8);
    GetText(pc, s.pc, 8);
    // The sixteen codes go into one flat buffer of 144 bytes, with a step of 9 for eight
    // characters and a terminator. Entry 3, for example, starts at byte 27.
    if (ignore)
      for (int k = 0; k < 16; ++k)
        GetText(ignore + 9 * k, s.ignore[k], 8);
    return 0;
  });
}

CORVEX_API int DN_PutMapSettings(const char *begin, const char *end, const char *join,
                                 const char *pt, const char *poc, const char *pc,
                                 const char *ignore) {
  return corvex::ExportNotifyDirty(0, [&] {
    MapSettings s;
    // Codes are cut to eight characters, so each 9-byte field stays terminated; a null argument
    // stores an empty code.
    SetText(s.begin, 9, 8, begin);
    SetText(s.end, 9, 8, end);
    SetText(s.join, 9, 8, join);
    SetText(s.pt, 9, 8, pt);
    SetText(s.poc, 9, 8, poc);
    SetText(s.pc, 9, 8, pc);
    // Reads the layout DN_GetMapSettings writes, one code every 9 bytes, so the last starts at
    // byte 135. Codes must not be packed more closely, even when they are short.
    if (ignore)
      for (int k = 0; k < 16; ++k)
        SetText(s.ignore[k], 9, 8, ignore + 9 * k);
    // The set is handed over in one call once the texts are in place, instead of field by field.
    mappts_PutSettings(s);
    return 0;
  });
}

// ---- Terrain layer and drainage

CORVEX_API int DN_GetDtmLayer(char *name) {
  return corvex::Export([&] {
    if (!name)
      return corvex::kRefused;
    GetText(name, Groups().link.texts + kDtmLayerAt, 16);
    return 0;
  });
}

CORVEX_API int DN_SetDtmLayer(const char *name) {
  return corvex::ExportNotify(0, [&] {
    // Null is tested first because strlen needs a real text. A name over 16 characters is refused,
    // not cut, since the cut name could be that of another layer. The layer must already exist,
    // and a refusal leaves the stored name unchanged.
    if (!name || std::strlen(name) > 16 || layer_Find(name) < 0)
      return corvex::kRefused;
    SetText(Groups().link.texts + kDtmLayerAt, 17, 16, name);
    return 0;
  });
}

CORVEX_API int DN_GetDrainageSettings(double *depth, char *layer) {
  return corvex::Export([&] {
    const DrainageGroup &g = Groups().drainage;
    // depth may be null, as Put skips it; layer is passed to str_GetField as given.
    Put(depth, g.depth);
    str_GetField(layer, g.layer);
    return 0;
  });
}

// ---- Design surfaces

CORVEX_API int DN_GetDesignSettings(double *angle1, double *angle2, double *length1,
                                    double *length2, double *length3, double *length4,
                                    double *angle3, int32_t *flag1, int32_t *flag2,
                                    int32_t *kind) {
  return corvex::Export([&] {
    const SubsystemSettings &all = Groups();
    const DesignSlopeGroup &g = all.designSlope;
    // The four lengths belong to the current index; the angles and flags below are shared by all
    // indices.
    const double *lengths = all.general.design[settings_CurrentIndex()];
    // Angles are stored in degrees and exchanged in radians, so a stored 90 is reported as about
    // 1.5708. DN_SetDesignSettings converts the other way.
    Put(angle1, corvex::DegreesToRadians(g.reals[0]));
    Put(angle2, corvex::DegreesToRadians(g.reals[1]));
    Put(length1, lengths[0]);
    Put(length2, lengths[1]);
    Put(length3, lengths[2]);
    Put(length4, lengths[3]);
    Put(angle3, corvex::DegreesToRadians(all.general.designValue));
    // The cast to char decides the sign: where char is signed, a stored byte of 255 is reported as
    // -1, which matches a flag set as -1.
    Put(flag1, static_cast<char>(g.bytes[0]));
    Put(flag2, static_cast<char>(g.bytes[1]));
    // The number comes from settings_GetDesignType, while the setter stores a word, so the two
    // must agree on the meaning of each word.
    Put(kind, settings_GetDesignType());
    return 0;
  });
}

CORVEX_API int DN_SetDesignSettings(double angle1, double angle2, double length1,
                                    double length2, double length3, double length4,
                                    double angle3, int32_t flag1, int32_t flag2, int32_t kind) {
  return corvex::ExportNotifyDirty(0, [&] {
    SubsystemSettings &all = Groups();
    DesignSlopeGroup &g = all.designSlope;
    double *lengths = all.general.design[settings_CurrentIndex()];
    // Converted back to degrees, the stored unit; pi/4 is kept as 45. The lengths are stored
    // without conversion.
    g.reals[0] = corvex::RadiansToDegrees(angle1);
    g.reals[1] = corvex::RadiansToDegrees(angle2);
    lengths[0] = length1;
    lengths[1] = length2;
    lengths[2] = length3;
    lengths[3] = length4;
    all.general.designValue = corvex::RadiansToDegrees(angle3);
    g.bytes[0] = static_cast<uint8_t>(flag1);
    g.bytes[1] = static_cast<uint8_t>(flag2);
    // The kind is stored as a word. Every number other than 1, 2 and 3, including 0 and negatives,
    // becomes SOFT, so an unknown kind is accepted and not refused.
    const char *text = kind == 1 ? "HARD" : kind == 2 ? "SHARP" : kind == 3 ? "DEAD" : "SOFT";
    // The limit of one less than the field size keeps a terminator, and the clearing removes the
    // tail of a longer word, such as when DEAD replaces SHARP.
    SetText(g.bytes + kDesignKindAt, kDesignKindSize, kDesignKindSize - 1, text);
    return 0;
  });
}

// ---- Profiles

CORVEX_API int DN_GetProfileSettings(double *p1, double *p2, double *p3, int32_t *p4,
                                     int32_t *p5, int32_t *p6, char *name7, char *name8) {
  return corvex::Export([&] {
    const ProfileGroup &g = Groups().profile;
    Put(p1, g.p1);
    Put(p2, g.p2);
    Put(p3, g.p3);
    Put(p4, g.p4);
    // Read as char, so a byte stored from -1 comes back as -1 where char is signed.
    Put(p5, static_cast<char>(g.block[kProfileByte5]));
    Put(p6, g.p6);
    // The names lie in reverse order in the block: the eighth argument takes bytes 4 to 20 and the
    // seventh bytes 21 to 37, so they touch without overlapping.
    GetText(name7, g.block + kProfileName7At, 16);
    GetText(name8, g.block + kProfileName8At, 16);
    return 0;
  });
}

// The two names are cut to 16 characters so that each 17-byte field keeps its terminator.
CORVEX_API int DN_SetProfileSettings(double p1, double p2, double p3, int32_t p4, int32_t p5,
                                     int32_t p6, const char *name7, const char *name8) {
  return corvex::ExportNotifyDirty(0, [&] {
    ProfileGroup &g = Groups().profile;
    g.p1 = p1;
    g.p2 = p2;
    g.p3 = p3;
    g.p4 = p4;
    // Narrowed to one byte of the block, unlike the other numbers, which have members of their
    // own.
    g.block[kProfileByte5] = static_cast<uint8_t>(p5);
    g.p6 = p6;
    SetText(g.block + kProfileName7At, 17, 16, name7);
    SetText(g.block + kProfileName8At, 17, 16, name8);
    return 0;
  });
}

// ---- Drawing switches

CORVEX_API int DN_GetDrawingSwitches(int32_t *textsAsBoxes, int32_t *codesUnexpanded,
                                     int32_t *linetypesSolid, int32_t *dynaviewBoundaries,
                                     int32_t *sheetOption) {
  return corvex::Export([&] {
    // These switches live in the text drawing settings, not in the groups record, so they do not
    // depend on Groups().
    const TextDrawSettings &d = *text_DrawSettings();
    Put(textsAsBoxes, d.asBoxes);
    Put(codesUnexpanded, d.showCodes);
    Put(linetypesSolid, d.linetypesSolid);
    Put(dynaviewBoundaries, d.dynaviewBoundaries);
    Put(sheetOption, d.dynaviewSheet);
    return 0;
  });
}

CORVEX_API int DN_SetDrawingSwitches(int32_t textsAsBoxes, int32_t codesUnexpanded,
                                     int32_t linetypesSolid, int32_t dynaviewBoundaries,
                                     int32_t sheetOption) {
  return corvex::ExportNotifyDirty(0, [&] {
    TextDrawSettings &d = *text_DrawSettings();
    // All five switches are overwritten with the numbers as given, without a range test; a caller
    // changing one must pass the current values of the rest.
    d.asBoxes = textsAsBoxes;
    d.showCodes = codesUnexpanded;
    d.linetypesSolid = linetypesSolid;
    d.dynaviewBoundaries = dynaviewBoundaries;
    d.dynaviewSheet = sheetOption;
    return 0;
  });
}

// ---- Cross sections

CORVEX_API int DN_GetXSettings(double *x1, double *x2, double *x3, double *x4, double *x5,
                               int32_t *x6) {
  return corvex::Export([&] {
    const XsGroup &g = Groups().xs;
    // Arguments 1 to 5 come from elements 4, 3, 5, 0 and 1. Element 2 is not reported here, nor is
    // it changed by DN_SetXSettings.
    Put(x1, g.reals[4]);
    Put(x2, g.reals[3]);
    Put(x3, g.reals[5]);
    Put(x4, g.reals[0]);
    Put(x5, g.reals[1]);
    Put(x6, g.x6);
    return 0;
  });
}

CORVEX_API int DN_SetXSettings(double x1, double x2, double x3, double x4, double x5,
                               int32_t x6) {
  return corvex::ExportNotifyDirty(0, [&] {
    XsGroup &g = Groups().xs;
    // Uses the same order as DN_GetXSettings, so a set that is read and written back lands in the
    // same elements.
    g.reals[4] = x1;
    g.reals[3] = x2;
    g.reals[5] = x3;
    g.reals[0] = x4;
    g.reals[1] = x5;
    g.x6 = x6;
    return 0;
  });
}

} // extern "C"
