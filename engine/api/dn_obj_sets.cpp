// Set, set-label, segment-label and pline exports: set elements with their label flags,
// smoothing and side slopes, the label settings of sets, the project's segment-label
// settings and styles, and pline control points.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/runtime/shell.h"
#include "core/runtime/chk.h"
#include "core/file/dn_db.h"
#include "core/records/layer.h"
#include "core/file/mainblock.h"
#include "core/records/plbuild.h"
#include "core/records/plines.h"
#include "core/records/points.h"
#include "core/records/rec.h"
#include "core/records/sets.h"
#include "core/records/table.h"
#include "core/runtime/undo.h"
#include "corvex.h"
#include "drafting/lab_seg.h"
#include "drafting/label.h"
#include "core/records/views.h"
#include "edit/edit.h"
#include "edit/sel.h"

using namespace corvex;

namespace {

constexpr char kTag[] = "dn_obj";
constexpr double kUnset = -9.99e29;
constexpr uint32_t kLabelBit27 = 1u << 27, kLabelBit29 = 1u << 29, kLabelBit30 = 1u << 30,
                   kLabelBit31 = 1u << 31;

int ViewOf(int32_t r) { return (rec_GetFlags(r) & flag::kViewMask) >> flag::kViewShift; }

SetBody *SetOf(int32_t r) {
  RecordBody *b = chk_IsRecordIndex(r) ? rec_GetBody(r) : nullptr;
  return b && b->Type() == SET ? static_cast<SetBody *>(b) : nullptr;
}

PlineBody *PlineOf(int32_t r) {
  RecordBody *b = chk_IsRecordIndex(r) ? rec_GetBody(r) : nullptr;
  return b && b->Type() == PLINE ? static_cast<PlineBody *>(b) : nullptr;
}

bool Locked(int32_t r) { return layer_IsLocked(rec_GetBody(r)->h.layer, 1) != 0; }

// A set element 1..count, or none.
uint32_t *Element(int32_t set, int position) {
  SetBody *s = SetOf(set);
  if (!s || position < 1 || position > s->h.count)
    return nullptr;
  return &s->Elements()[position - 1];
}

bool ValidCp(int32_t pline, int cp) { return PlineOf(pline) && chk_NodeIndex(pline, cp) == 0; }

// Walks one pline, or every selected pline (locked ones skipped with one message); stops at
// the first error.
template <class Op> int EachPline(int32_t pline, Op &&op) {
  int32_t error = 0;
  if (pline != 0) {
    if (!PlineOf(pline) || Locked(pline))
      return kRefused;
    op(pline, &error);
  } else {
    bool told = false;
    for (int32_t r = 1; r <= rec_HighWater() && error == 0; ++r) {
      if (!(rec_GetFlags(r) & flag::kSelect1) || !PlineOf(r))
        continue;
      if (layer_IsLocked(rec_GetBody(r)->h.layer, !told)) {
        told = true;
        continue;
      }
      op(r, &error);
    }
  }
  return ReportCode(error, kTag, __LINE__) == 0 ? 0 : -1;
}

} // namespace

extern "C" {

// ---- Sets

CORVEX_API int DN_NewSetRec(int32_t layer, int32_t view, int32_t count, const int32_t *points,
                            int32_t *record) {
  return Shell(kNeedsProject, 0, [&]() -> int {
    if (!record || !points || count < 1 || !chk_IsLayerIndex(layer) || layer_IsLocked(layer, 1))
      return kRefused;
    *record = 0;
    view_SetCurrent(view);
    std::vector<int32_t> list(points, points + count);
    int32_t error = 0;
    int32_t r = dntype_NewSetRec(layer, count, list.data(), &error);
    if (r && !error) {
      RecordFlagWord f = rec_GetFlags(r);
      rec_SetFlags(r, static_cast<RecordFlagWord>((f & ~flag::kViewMask) |
                                                  ((view & 7) << flag::kViewShift)));
    }
    if (error || !r) {
      ReportCode(error ? error : 37, kTag, __LINE__);
      return -1;
    }
    *record = r;
    return 0;
  });
}

CORVEX_API int DN_PutSetPoint(int32_t set, int32_t position, int32_t point) {
  return Shell(kNeedsProject | kMarkDirty, 0, [&]() -> int {
    const int32_t number = point < 0 ? -point : point;
    if (!Element(set, position) || point == 0 || !rec_PointExists(number) || Locked(set))
      return kRefused;
    undo_SaveBefore(set);
    // The set may be a breakline of its layer's model, which is due to be linked again.
    const int layer = SetOf(set)->h.layer;
    const int32_t before = static_cast<int32_t>(*Element(set, position) & kPointNumberMask);
    for (int32_t p : {before, number})
      if (rec_PointExists(p) && dntype_PtGetLayer(p) == layer)
        dntype_PtStaleDtm(p);
    uint32_t &w = *Element(set, position);
    w = (w & ~(static_cast<uint32_t>(kPointNumberMask) | kElemCurveBit)) |
        static_cast<uint32_t>(number) | (point < 0 ? kElemCurveBit : 0u);
    return 0;
  });
}

CORVEX_API int DN_GetSetPoint(int32_t set, int32_t position, int32_t *point) {
  return Export([&]() -> int {
    uint32_t *w = Element(set, position);
    if (!w || !point)
      return kRefused;
    *point = dntype_SetElemValue(*w);
    return 0;
  });
}

CORVEX_API int DN_SetAddPt(int32_t /*spare*/, int32_t set, int32_t position, int32_t point) {
  return Export([&]() -> int {
    if (!SetOf(set) || Locked(set))
      return kRefused;
    int32_t error = 0;
    int r = dntype_SetInsertPts(1, set, position, 1, &point, &error);
    return ReportCode(error, kTag, __LINE__) == 0 && r >= 0 ? 0 : -1;
  });
}

CORVEX_API int DN_SetDelPt(int32_t /*spare*/, int32_t set, int32_t first, int32_t last) {
  return Export([&]() -> int {
    if (!SetOf(set) || Locked(set))
      return kRefused;
    int32_t error = 0;
    int r = dntype_SetDeletePts(set, first, last, &error);
    return ReportCode(error, kTag, __LINE__) == 0 && r >= 0 ? 0 : -1;
  });
}

CORVEX_API int DN_SetReverseElems(int32_t /*spare*/, int32_t set, int32_t first, int32_t last) {
  return Export([&]() -> int {
    if (!SetOf(set) || Locked(set))
      return kRefused;
    undo_SaveBefore(set);
    return dntype_SetReverseElems(set, first, last) >= 0 ? 0 : -1;
  });
}

CORVEX_API int DN_PutSetLabel(int32_t set, int32_t position, int32_t flag30, int32_t flag27,
                              int32_t flag29, int32_t flag31, int32_t style) {
  return Shell(kNeedsProject | kMarkDirty, 0, [&]() -> int {
    if (!Element(set, position) || Locked(set))
      return kRefused;
    undo_SaveBefore(set);
    SetBody *s = SetOf(set);
    uint32_t &w = s->Elements()[position - 1];
    w &= ~(kLabelBit27 | kLabelBit29 | kLabelBit30 | kLabelBit31);
    w |= (flag30 & 1 ? kLabelBit30 : 0u) | (flag27 & 1 ? kLabelBit27 : 0u) |
         (flag29 & 1 ? kLabelBit29 : 0u) | (flag31 & 1 ? kLabelBit31 : 0u);
    if (static_cast<std::size_t>(position) <= s->styles.size() && style >= 0 &&
        style < lab_seg_StyleCount())
      s->styles[static_cast<std::size_t>(position - 1)] = static_cast<uint8_t>(style);
    return 0;
  });
}

CORVEX_API int DN_GetSetLabel(int32_t set, int32_t position, int32_t *flag30, int32_t *flag27,
                              int32_t *flag29, int32_t *flag31, int32_t *style) {
  return Export([&]() -> int {
    uint32_t *w = Element(set, position);
    if (!w || !flag30 || !flag27 || !flag29 || !flag31 || !style)
      return kRefused;
    *flag30 = (*w & kLabelBit30) ? 1 : 0;
    *flag27 = (*w & kLabelBit27) ? 1 : 0;
    *flag29 = (*w & kLabelBit29) ? 1 : 0;
    *flag31 = (*w & kLabelBit31) ? 1 : 0;
    const SetBody *s = SetOf(set);
    *style = static_cast<std::size_t>(position) <= s->styles.size()
                 ? s->styles[static_cast<std::size_t>(position - 1)]
                 : 0;
    return 0;
  });
}

CORVEX_API int DN_PutSetSmoothFlag(int32_t set, int32_t kind) {
  return Shell(kNeedsProject | kMarkDirty, 0, [&]() -> int {
    auto smooth = [kind](int32_t r) {
      undo_SaveBefore(r);
      SetBody *s = SetOf(r);
      const uint32_t old = field::kSetDesign.Get(s->h.presence);
      field::kSetDesign.Set(s->h.presence, static_cast<uint32_t>(kind) & 3u);
      const bool boundary = kind == 3 || old == 3; // the model is due to be linked again
      const int layer = s->h.layer;
      for (int i = 1; i < s->h.count; ++i) {
        s = SetOf(r);
        int32_t a = static_cast<int32_t>(s->Elements()[i - 1]) & kPointNumberMask;
        int32_t b = static_cast<int32_t>(s->Elements()[i]) & kPointNumberMask;
        if (!rec_PointExists(a) || !rec_PointExists(b))
          continue;
        int32_t ra = *rec_PointEntry(a), rb = *rec_PointEntry(b);
        if (rec_GetBody(ra)->h.layer != layer || rec_GetBody(rb)->h.layer != layer)
          continue;
        if (boundary) {
          dntype_PtStaleDtm(b);
          continue;
        }
        if (int ia = dntype_PtFindLink(a, b))
          dntype_PtSetLinkKind(a, ia, kind);
        if (int ib = dntype_PtFindLink(b, a))
          dntype_PtSetLinkKind(b, ib, kind);
      }
    };
    if (set != 0) {
      if (!SetOf(set) || Locked(set))
        return kRefused;
      smooth(set);
      return 0;
    }
    bool told = false;
    for (int32_t r = 1; r <= rec_HighWater(); ++r) {
      if (!(rec_GetFlags(r) & flag::kSelect1) || !SetOf(r))
        continue;
      if (layer_IsLocked(rec_GetBody(r)->h.layer, !told)) {
        told = true;
        continue;
      }
      smooth(r);
    }
    return 0;
  });
}

CORVEX_API int DN_GetSetSmoothFlag(int32_t set, int32_t *kind) {
  return Export([&]() -> int {
    SetBody *s = SetOf(set);
    if (!s || !kind)
      return kRefused;
    *kind = static_cast<int32_t>(field::kSetDesign.Get(s->h.presence));
    return 0;
  });
}

CORVEX_API int DN_PutSetSlopes(int32_t set, double slope1, double slope2, int32_t byte1,
                               int32_t byte2, int32_t /*spare*/) {
  return Shell(kNeedsProject | kMarkDirty, 0, [&]() -> int {
    if (!SetOf(set) || Locked(set))
      return kRefused;
    int32_t error = 0;
    if (!field::kSetPlace.Get(SetOf(set)->h.presence) && !rec_Modify(set, 1 | 16, 0, &error)) {
      ReportCode(error ? error : 1, kTag, __LINE__);
      return -1;
    }
    undo_SaveBefore(set);
    SetBody *s = SetOf(set);
    unsigned char *bytes = s->SlotBytes(field::kSetPlace.Get(s->h.presence));
    const float f[2] = {static_cast<float>(RadiansToDegrees(slope1)),
                        static_cast<float>(RadiansToDegrees(slope2))};
    std::memcpy(bytes, f, sizeof f);
    bytes[8] = static_cast<uint8_t>(byte1);
    bytes[9] = static_cast<uint8_t>(byte2);
    return 0;
  });
}

CORVEX_API int DN_GetSetSlopes(int32_t set, double *slope1, double *slope2, int32_t *byte1,
                               int32_t *byte2, int32_t *isDefault) {
  return Export([&]() -> int {
    SetBody *s = SetOf(set);
    if (!s || !slope1 || !slope2 || !byte1 || !byte2 || !isDefault)
      return kRefused;
    if (uint32_t k = field::kSetPlace.Get(s->h.presence)) {
      const unsigned char *bytes = s->SlotBytes(k);
      float f[2];
      std::memcpy(f, bytes, sizeof f);
      *slope1 = DegreesToRadians(f[0]);
      *slope2 = DegreesToRadians(f[1]);
      *byte1 = bytes[8];
      *byte2 = bytes[9];
      *isDefault = 0;
      return 0;
    }
    const DesignSlopeGroup &d = dn_db_Main()->groups.designSlope;
    *slope1 = DegreesToRadians(d.reals[0]);
    *slope2 = DegreesToRadians(d.reals[1]);
    *byte1 = d.bytes[0];
    *byte2 = d.bytes[1];
    *isDefault = 1;
    return 0;
  });
}

// ---- Set labels

CORVEX_API int DN_SetLabelSetSettings(double angle, double spacing, double symbolSize,
                                      double height3, double height4, double height1,
                                      double height2, int32_t set, int32_t pen, int32_t symbol,
                                      int32_t textStyle, int32_t freeze, int32_t justify,
                                      const char *text1, const char *text2) {
  return Shell(kNeedsProject | kMarkDirty, 0, [&]() -> int {
    if (!text1 || !text2 || (set != 0 && (!SetOf(set) || Locked(set))))
      return kRefused;
    LabelSetValues v;
    v.angle = DirectionToAzimuth(angle);
    v.spacing = spacing;
    v.symbolSize = symbolSize;
    v.height1 = height1;
    v.height2 = height2;
    v.height3 = height3;
    v.height4 = height4;
    v.pen = pen;
    v.symbol = symbol;
    v.textStyle = textStyle;
    v.justify = justify;
    std::memcpy(v.text1, text1, strnlen(text1, sizeof v.text1 - 1));
    std::memcpy(v.text2, text2, strnlen(text2, sizeof v.text2 - 1));
    if (label_SetLabelSetSettings(set, v) != 0)
      return -1;
    label_SetLabelSetFreeze(freeze);
    return 0;
  });
}

CORVEX_API int DN_GetLabelSetSettings(int32_t set, double *angle, double *spacing,
                                      double *symbolSize, double *height3, double *height4,
                                      double *height1, double *height2, int32_t *pen,
                                      int32_t *symbol, int32_t *textStyle, int32_t *freeze,
                                      int32_t *justify, char *text1, char *text2) {
  return Export([&]() -> int {
    if (!angle || !spacing || !symbolSize || !height3 || !height4 || !height1 || !height2 || !pen ||
        !symbol || !textStyle || !freeze || !justify || !text1 || !text2)
      return kRefused;
    LabelSetValues v;
    if (label_GetLabelSetSettings(set, &v) != 0)
      return -1;
    *angle = AzimuthToDirection(v.angle);
    *spacing = v.spacing;
    *symbolSize = v.symbolSize;
    *height3 = v.height3;
    *height4 = v.height4;
    *height1 = v.height1;
    *height2 = v.height2;
    *pen = v.pen;
    *symbol = v.symbol;
    *textStyle = v.textStyle;
    *freeze = label_GetLabelSetFreeze();
    *justify = v.justify;
    std::memcpy(text1, v.text1, sizeof v.text1); // 16 characters and the terminator
    std::memcpy(text2, v.text2, sizeof v.text2);
    return 0;
  });
}

CORVEX_API int DN_SetLabelSetFreeze(int32_t freeze) {
  return Shell(kNeedsProject | kMarkDirty, 0, [&]() -> int {
    label_SetLabelSetFreeze(freeze);
    return 0;
  });
}

CORVEX_API int DN_GetLabelSetFreeze(int32_t *freeze) {
  return Export([&]() -> int {
    if (!freeze)
      return kRefused;
    *freeze = label_GetLabelSetFreeze();
    return 0;
  });
}

CORVEX_API int DN_LabelSetLabel() {
  return Export([]() -> int { return label_LabelSetLabel() == 0 ? 0 : -1; });
}

// The mode is taken for the callers' sake: the labels always become text records.
CORVEX_API int DN_LabelSetMaketext(int32_t /*mode*/) {
  return Export([]() -> int {
    int32_t error = 0;
    const int r = label_LabelSetMaketext(&error);
    return ReportCode(error, kTag, __LINE__) == 0 && r == 0 ? 0 : -1;
  });
}

CORVEX_API int DN_LabelSetNumber(int32_t number, int32_t set, const char *prefix) {
  return Export([&]() -> int {
    if (!SetOf(set) || Locked(set))
      return kRefused;
    undo_SaveBefore(set);
    return label_LabelSetNumber(prefix, number, set) == 0 ? 0 : -1;
  });
}

CORVEX_API int DN_LabelSetOn(int32_t on) {
  return Export([&]() -> int { return label_LabelSetOn(on) == 0 ? 0 : -1; });
}

// ---- Segment-label settings and styles

CORVEX_API int DN_GetSegmentLabelInfo(double *offset, int32_t *currentStyle, int32_t *styleCount,
                                      int32_t *s1, int32_t *s2, int32_t *s3, int32_t *s4,
                                      int32_t *s5, int32_t *s6) {
  return Export([&]() -> int {
    LabelTableSettings *t = table_Settings();
    if (!t || !offset || !currentStyle || !styleCount || !s1 || !s2 || !s3 || !s4 || !s5 || !s6)
      return kRefused;
    const SegmentLabelInfo &i = t->segInfo;
    *offset = i.offset[settings_CurrentIndex()];
    *currentStyle = i.currentStyle;
    *styleCount = static_cast<int32_t>(t->segStyles.size());
    int32_t *outs[6] = {s1, s2, s3, s4, s5, s6};
    for (int k = 0; k < 6; ++k)
      *outs[k] = i.values[k];
    return 0;
  });
}

CORVEX_API int DN_SetSegmentLabelInfo(double offset, int32_t currentStyle, int32_t styleCount,
                                      int32_t s1, int32_t s2, int32_t s3, int32_t s4, int32_t s5,
                                      int32_t s6) {
  return Shell(kNeedsProject | kMarkDirty, 0, [&]() -> int {
    LabelTableSettings *t = table_Settings();
    if (!t || styleCount < 0 || styleCount > 255)
      return kRefused;
    try {
      t->segStyles.resize(static_cast<std::size_t>(styleCount));
    } catch (const std::bad_alloc &) {
      return -1;
    }
    SegmentLabelInfo &i = t->segInfo;
    i.offset[settings_CurrentIndex()] = offset;
    i.currentStyle = currentStyle;
    const int32_t in[6] = {s1, s2, s3, s4, s5, s6};
    std::copy(in, in + 6, i.values);
    return 0;
  });
}

CORVEX_API int DN_SetSegmentLabelSettings(int32_t style, int32_t textStyle, const int32_t *codes,
                                          int32_t arcPlace, int32_t brgPlace, int32_t distPlace,
                                          int32_t distSuffix, int32_t brgFormat, int32_t dualUnits,
                                          int32_t markEnds, const char *name) {
  return Shell(kNeedsProject | kMarkDirty, 0, [&]() -> int {
    if (!codes || !name || style < 0 || style >= lab_seg_StyleCount())
      return kRefused;
    int c[10];
    std::copy(codes, codes + 10, c);
    return table_SetSegmentLabelSettings(style, textStyle, c, arcPlace, brgPlace, distPlace,
                                         distSuffix, brgFormat, dualUnits, markEnds, name) == 0
               ? 0
               : -1;
  });
}

CORVEX_API int DN_GetSegmentLabelSettings(int32_t style, int32_t *textStyle, int32_t *codes,
                                          int32_t *arcPlace, int32_t *brgPlace, int32_t *distPlace,
                                          int32_t *distSuffix, int32_t *brgFormat,
                                          int32_t *dualUnits, int32_t *markEnds, char *name) {
  return Export([&]() -> int {
    const SegmentLabelStyle *s = lab_seg_Style(style);
    if (!s || !textStyle || !codes || !arcPlace || !brgPlace || !distPlace || !distSuffix ||
        !brgFormat || !dualUnits || !markEnds || !name)
      return kRefused;
    using namespace seglab;
    *textStyle = TextStyleOf(*s);
    const int order[8] = {kArcLen, kChordBrg, kMidOrd, kDoc, kTangent, kChordLen, kDelta, kRadius};
    for (int k = 0; k < 8; ++k)
      codes[k] = Code(*s, order[k]);
    codes[8] = DistPos(*s);
    codes[9] = BrgPos(*s);
    *arcPlace = ArcPlace(*s);
    *brgPlace = BrgPlace(*s);
    *distPlace = DistPlace(*s);
    *distSuffix = DistSufix(*s);
    *brgFormat = BrgFmt(*s);
    *dualUnits = DualUnits(*s);
    *markEnds = MarkEnds(*s);
    std::size_t n = strnlen(s->name, sizeof s->name);
    std::memcpy(name, s->name, n);
    name[n] = '\0';
    return 0;
  });
}

CORVEX_API int DN_GetSegmentTextRec(int32_t first, int32_t pointA, int32_t pointB, int32_t third,
                                    int32_t *record) {
  return Export([&]() -> int {
    if (!record)
      return kRefused;
    *record = 0;
    table_GetSegmentTextRec(first, pointA, pointB, third, record);
    return 0;
  });
}

CORVEX_API int DN_LabelSelectSegments(int32_t layer) {
  return Shell(kNeedsProject | kMarkDirty, 0, [&]() -> int {
    lab_seg_LabelSelectSegments(layer);
    return 0;
  });
}

CORVEX_API int DN_RemoveOldLabSegStyle(int32_t set, int32_t position) {
  return Export([&]() -> int {
    if (SetOf(set)) {
      undo_SaveBefore(set);
      dntype_ClearSegLabel(set, position);
    }
    return 0;
  });
}

CORVEX_API int DN_RemoveLabelSegmentStyle(int32_t style, int32_t remove, int32_t makeText,
                                          int32_t layer) {
  return Shell(kNeedsProject | kMarkDirty, 0, [&]() -> int {
    LabelTableSettings *t = table_Settings();
    if (!t || style < 6 || style >= static_cast<int32_t>(t->segStyles.size()))
      return kRefused;
    int32_t error = 0;
    const SegmentLabelStyle s = t->segStyles[static_cast<std::size_t>(style)];
    bool plain = false;
    for (int k = 0; k < 8; ++k)
      plain = plain || std::abs(seglab::Code(s, k)) < 10;
    if (!plain) {
      std::string tag = "\\SEG=";
      tag.append(s.name, strnlen(s.name, sizeof s.name));
      for (int32_t r = 1; r <= rec_HighWater(); ++r) {
        RecordBody *b = rec_GetBody(r);
        if (!b || b->Type() != TEXT || (rec_GetFlags(r) & flag::kDeleted))
          continue;
        auto *tx = static_cast<TextBody *>(b);
        std::string text(tx->Chars(), std::min<std::size_t>(tx->h.count, 255));
        if (text.find(tag) != std::string::npos)
          rec_MarkDeleted(r, &error);
      }
    } else {
      if (makeText)
        edit_RemoveLabelSegStyle(style, layer); // the count of texts made, no error
      if (!remove)
        return ReportCode(error, kTag, __LINE__);
      edit_RemoveLabelStyleRefs(style);
    }
    if (remove && error == 0) {
      t = table_Settings();
      t->segStyles.erase(t->segStyles.begin() + style);
      if (t->segInfo.currentStyle == static_cast<int32_t>(t->segStyles.size()))
        --t->segInfo.currentStyle;
    }
    return ReportCode(error, kTag, __LINE__);
  });
}

// ---- Plines

CORVEX_API int DN_NewPlineRec(int32_t layer, int32_t view, int32_t count, double *points,
                              int32_t *record) {
  return Export([&]() -> int {
    if (!record || !points || count < 2 || !chk_IsLayerIndex(layer) || layer_IsLocked(layer, 1))
      return kRefused;
    *record = 0;
    view_SetCurrent(view);
    for (int i = 0; i < count; ++i)
      layer_Xy2World(layer, view, &points[2 * i], &points[2 * i + 1]);
    int32_t error = 0;
    int32_t r = dntype_NewPlineRec(layer, points[0], points[1], points[2], points[3], &error);
    if (ReportCode(error, kTag, __LINE__) != 0 || !r)
      return -1;
    RecordFlagWord f = rec_GetFlags(r);
    rec_SetFlags(
        r, static_cast<RecordFlagWord>((f & ~flag::kViewMask) | ((view & 7) << flag::kViewShift)));
    *record = r;
    for (int i = 2; i < count; ++i) {
      dntype_PlineAddCp(r, i + 1, points[2 * i], points[2 * i + 1], &error);
      if (error)
        return ReportCode(error, kTag, __LINE__) ? -1 : 0;
    }
    return 0;
  });
}

CORVEX_API int DN_PlineAddCp(double x, double y, int32_t pline, int32_t position) {
  return Export([&]() -> int {
    if (!PlineOf(pline) || Locked(pline))
      return kRefused;
    layer_Xy2World(rec_GetBody(pline)->h.layer, ViewOf(pline), &x, &y);
    int32_t error = 0;
    if (dntype_PlineCpCount(pline) >= kMaxControlPoints)
      error = 28;
    else
      dntype_PlineAddCp(pline, position, x, y, &error);
    return ReportCode(error, kTag, __LINE__) == 0 ? 0 : -1;
  });
}

CORVEX_API int DN_PlineMoveCp(double x, double y, int32_t pline, int32_t cp) {
  return Export([&]() -> int {
    if (!ValidCp(pline, cp) || Locked(pline))
      return kRefused;
    layer_Xy2World(rec_GetBody(pline)->h.layer, ViewOf(pline), &x, &y);
    int32_t error = 0;
    dntype_PlineMoveCp(pline, cp, x, y, &error);
    return ReportCode(error, kTag, __LINE__) == 0 ? 0 : -1;
  });
}

CORVEX_API int DN_PlineDeleteCp(int32_t pline, int32_t cp) {
  return Export([&]() -> int {
    if (!ValidCp(pline, cp) || Locked(pline))
      return kRefused;
    int32_t error = 0;
    dntype_PlineDeleteCp(pline, cp, &error);
    return ReportCode(error, kTag, __LINE__) == 0 ? 0 : -1;
  });
}

CORVEX_API int DN_PlineAddCurveCp(int32_t pline, int32_t cp, int32_t type, const double *curve) {
  return Export([&]() -> int {
    if (!ValidCp(pline, cp) || !curve || Locked(pline))
      return kRefused;
    int32_t error = 0;
    dntype_PlineAddCurveCp(pline, cp, type, curve, &error);
    return ReportCode(error, kTag, __LINE__) == 0 ? 0 : -1;
  });
}

CORVEX_API int DN_PlineGetCurveCp(int32_t pline, int32_t cp, int32_t *type, double *curve) {
  return Export([&]() -> int {
    const PlineBody *pl = PlineOf(pline);
    if (!pl || cp < 1 || cp > pl->h.count || !type || !curve)
      return kRefused;
    int kind = 0;
    dntype_PlineBodyCurveCp(*pl, cp, &kind, curve);
    *type = kind;
    return 0;
  });
}

CORVEX_API int DN_PlineGetCp(int32_t pline, int32_t cp, double *x, double *y) {
  return Export([&]() -> int {
    if (!ValidCp(pline, cp) || !x || !y)
      return kRefused;
    dntype_PlineGetCp(pline, cp, x, y);
    layer_World2Xy(rec_GetBody(pline)->h.layer, ViewOf(pline), x, y);
    return 0;
  });
}

CORVEX_API int DN_PlineGetCpXY(int32_t all, int32_t pline, int32_t cp, int32_t *type, int32_t *last,
                               double *x, double *y) {
  return Export([&]() -> int {
    if (!ValidCp(pline, cp) || !type || !last || !x || !y)
      return kRefused;
    std::vector<double> xs(256), ys(256);
    int kind = 0, n = 0;
    dntype_PlineGetCpXY(all, pline, cp, &kind, xs.data(), ys.data(), &n);
    const int layer = rec_GetBody(pline)->h.layer, view = ViewOf(pline);
    for (int k = 0; k <= n; ++k) {
      x[k] = xs[static_cast<std::size_t>(k)];
      y[k] = ys[static_cast<std::size_t>(k)];
      layer_World2Xy(layer, view, &x[k], &y[k]);
    }
    *type = kind;
    *last = n;
    return 0;
  });
}

CORVEX_API int DN_PlineCpCount(int32_t pline, int32_t *count) {
  return Export([&]() -> int {
    if (!PlineOf(pline) || !count)
      return kRefused;
    *count = dntype_PlineCpCount(pline);
    return 0;
  });
}

CORVEX_API int DN_PlineRecurve(int32_t pline) {
  return Export([&]() -> int {
    int32_t error = 0;
    if (pline != 0) {
      if (!PlineOf(pline) || Locked(pline))
        return kRefused;
      dntype_PlineRecurve(pline, &error);
    } else {
      for (int32_t r = 1; r <= rec_HighWater() && !error; ++r)
        if (PlineOf(r) && !layer_IsLocked(rec_GetBody(r)->h.layer, 0))
          dntype_PlineRecurve(r, &error);
    }
    return ReportCode(error, kTag, __LINE__) == 0 ? 0 : -1;
  });
}

CORVEX_API int DN_PlineRecurveCp(int32_t pline, int32_t cp) {
  return Export([&]() -> int {
    if (!ValidCp(pline, cp) || Locked(pline))
      return kRefused;
    int32_t error = 0;
    dntype_PlineRecurveCp(pline, cp, &error);
    return ReportCode(error, kTag, __LINE__) == 0 ? 0 : -1;
  });
}

CORVEX_API int DN_PlineGetHeader(int32_t pline, int32_t *kind, double *elevation1,
                                 double *elevation2) {
  return Export([&]() -> int {
    if (!PlineOf(pline) || !kind || !elevation1 || !elevation2)
      return kRefused;
    int k = 0;
    dntype_PlineGetHeader(pline, nullptr, &k, elevation1, elevation2);
    *kind = k;
    return 0;
  });
}

CORVEX_API int DN_PlineSetHeader(int32_t pline, int32_t kind, double elevation1,
                                 double elevation2) {
  return Export([&]() -> int {
    if (!PlineOf(pline) || Locked(pline))
      return kRefused;
    undo_SaveBefore(pline);
    int32_t error = 0;
    dntype_PlineSetHeader(pline, nullptr, kind, elevation1, elevation2, &error);
    return ReportCode(error, kTag, __LINE__) == 0 ? 0 : -1;
  });
}

CORVEX_API int DN_PlineReverse(int32_t pline, int32_t first, int32_t last) {
  return Export([&]() -> int {
    if (!PlineOf(pline) || Locked(pline))
      return kRefused;
    int32_t error = 0;
    dntype_PlineReverse(pline, first, last, &error);
    return ReportCode(error, kTag, __LINE__) == 0 ? 0 : -1;
  });
}

CORVEX_API int DN_PlineSplineFlag(int32_t pline, int32_t on) {
  return Export([&]() -> int {
    return EachPline(pline,
                     [on](int32_t r, int32_t *error) { dntype_PlineSplineFlag(on, r, error); });
  });
}

CORVEX_API int DN_PlineFilter(double tolerance1, double tolerance2, int32_t pline, int32_t mode) {
  return Export([&]() -> int {
    return EachPline(pline, [&](int32_t r, int32_t *error) {
      dntype_PlineFilter(r, tolerance1, tolerance2, error, mode);
    });
  });
}

CORVEX_API int DN_CreatePlineCircle(double x, double y, double radius, int32_t view, int32_t layer,
                                    int32_t *record) {
  return Export([&]() -> int {
    if (!record)
      return kRefused;
    *record = 0;
    view_SetCurrent(view);
    if (x == kUnset || y == kUnset || !(radius > 0.0001) || !chk_IsLayerIndex(layer) ||
        layer_IsLocked(layer, 1))
      return kRefused;
    int32_t error = 0;
    int32_t r = dntype_CreatePlineCircle(x, y, radius, layer, &error);
    ReportCode(error, kTag, __LINE__);
    if (!r)
      return -1;
    *record = r;
    return error ? -1 : 0;
  });
}

CORVEX_API int DN_CreatePlineEllipse(double x, double y, double semiAxis, double ratio,
                                     double rotation, double start, double end, int32_t view,
                                     int32_t layer, int32_t *record) {
  return Export([&]() -> int {
    if (!record || !chk_IsLayerIndex(layer) || layer_IsLocked(layer, 1))
      return kRefused;
    *record = 0;
    view_SetCurrent(view);
    int32_t r =
        dntype_CreatePlineEllipse(x, y, semiAxis, ratio, rotation * kDegreesPerRadian,
                                  start * kDegreesPerRadian, end * kDegreesPerRadian, view, layer);
    if (!r)
      return -1;
    *record = r;
    return 0;
  });
}

CORVEX_API int DN_CreatePlineEllipseMetric(double x, double y, double semiAxis, double ratio,
                                           double rotation, double start, double end, int32_t view,
                                           int32_t layer, int32_t *record) {
  dn_obj_MetricToProject(&x, &y, &semiAxis);
  return DN_CreatePlineEllipse(x, y, semiAxis, ratio, rotation, start, end, view, layer, record);
}

CORVEX_API int DN_PlineBkAhGrades(int32_t pline, int32_t cp, double *back, double *ahead) {
  return Export([&]() -> int {
    if (!back || !ahead)
      return kRefused;
    *back = kUnset;
    *ahead = kUnset;
    if (!ValidCp(pline, cp))
      return kRefused;
    const int n = dntype_PlineCpCount(pline);
    if (cp <= 1 || cp >= n)
      return 0;
    double x0, y0, x1, y1, x2, y2;
    dntype_PlineGetCp(pline, cp - 1, &x0, &y0);
    dntype_PlineGetCp(pline, cp, &x1, &y1);
    dntype_PlineGetCp(pline, cp + 1, &x2, &y2);
    if (x0 < x1)
      *back = (y1 - y0) / (x1 - x0) * 100.0;
    if (x1 < x2)
      *ahead = (y2 - y1) / (x2 - x1) * 100.0;
    return 0;
  });
}

} // extern "C"
