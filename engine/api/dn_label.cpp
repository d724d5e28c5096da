// Label exports: abbreviation records, vertical, horizontal and grid label settings, the
// drafting settings and the drafting-label commands.
#include <algorithm>
#include <cstring>

#include "core/runtime/shell.h"
#include "core/file/dn_db.h"
#include "core/records/dntype_text.h"
#include "core/records/layer.h"
#include "core/file/mainblock.h"
#include "core/records/rec.h"
#include "core/records/rec_body.h"
#include "core/runtime/settings.h"
#include "corvex.h"
#include "drafting/label_draft.h"
#include "drafting/label_settings.h"
#include "core/records/views.h"

using namespace corvex;
using namespace corvex::lbl;

namespace {

// Fetches the main block anew on every call and dereferences it unchecked, so the helpers built on
// it may run only while dn_db_Main() returns a block.
ProjectMainBlock &Main() { return *dn_db_Main(); }
SubsystemSettings &Groups() { return Main().groups; }
// Index into the arrays that keep one value per unit setting. Getters and setters both go through
// it, so a value is stored and read back under whichever unit is current at the time of the call.
int Unit() { return settings_CurrentIndex(); }

// Null output pointers are skipped, so a caller can ask for just the values it wants. T is deduced
// from both arguments and must come out the same, which is why float fields are cast to double
// before they are passed.
template <class T> void Put(T *out, T value) {
  if (out)
    *out = value;
}

// Fixed fields of exchange records: exactly `size` bytes each way.
void CopyOut(char *to, const char *from, std::size_t size) { std::memcpy(to, from, size); }
// No terminator is added in either direction: a word that fills its whole field has no closing
// zero, so these fields must not be read as plain C strings.
void CopyIn(char *to, const char *from, std::size_t size) { std::memcpy(to, from, size); }

// Maps one running index onto two arrays: 0 and 1 are the line label names, and 2 upward are the
// label names counted from zero, so k = 9 gives labelNames[7].
char *TableTitle(LabelTableSettings &t, int k) {
  return k < 2 ? t.lineLabelNames[k] : t.labelNames[k - 2];
}

// The size is that of the stored field, not of the caller's buffer, which has to be big enough for
// the text. Two overloads exist because the project keeps some fields as uint8_t and others as
// char.
void TextOut(char *out, const uint8_t *field, std::size_t size) {
  if (out)
    GetText(field, size, out);
}
void TextOut(char *out, const char *field, std::size_t size) {
  if (out)
    GetText(field, size, out);
}

// Letters of the justification settings and back.
uint8_t CrLetter(int32_t code) { return code == 1 ? 'C' : code == 2 ? 'R' : 'L'; }
// Any letter other than C or R reads as 0. A code outside 0 to 2 therefore does not survive a
// round trip: 5 is stored as 'L' and comes back as 0.
int32_t CrCode(uint8_t letter) { return letter == 'C' ? 1 : letter == 'R' ? 2 : 0; }
// The codes do not follow the alphabet: 0 is A, 1 is C and 2 is B. CbCode has to mirror this
// exactly.
uint8_t CbLetter(int32_t code) { return code == 1 ? 'C' : code == 2 ? 'B' : 'A'; }
int32_t CbCode(uint8_t letter) { return letter == 'B' ? 2 : letter == 'C' ? 1 : 0; }

} // namespace

// ---- Abbreviations

CORVEX_API int DN_GetAbbrevCurveSettings(DnAbbrevCurve *record) {
  return Export([&] {
    if (!record)
      return kRefused;
    // Copies twelve words of 8 bytes, 96 bytes in all. The count and width must match both the
    // record layout and the setter.
    for (int k = 0; k < 12; ++k)
      CopyOut(record->text[k], Groups().abbrev.curve[k], 8);
    return 0;
  });
}

CORVEX_API int DN_SetAbbrevCurveSettings(const DnAbbrevCurve *record) {
  // The null test stands before ExportNotifyDirty, so a call without a record returns without
  // entering the wrapper and changes nothing.
  if (!record)
    return -1;
  return ExportNotifyDirty(0, [&] {
    for (int k = 0; k < 12; ++k)
      CopyIn(Groups().abbrev.curve[k], record->text[k], 8);
    return 0;
  });
}

CORVEX_API int DN_GetAbbrevSpiralSettings(DnAbbrevSpiral *record) {
  return Export([&] {
    if (!record)
      return kRefused;
    // Spirals have eleven words, one fewer than curves and profiles.
    for (int k = 0; k < 11; ++k)
      CopyOut(record->text[k], Groups().abbrev.spiral[k], 8);
    return 0;
  });
}

CORVEX_API int DN_SetAbbrevSpiralSettings(const DnAbbrevSpiral *record) {
  if (!record)
    return -1;
  return ExportNotifyDirty(0, [&] {
    for (int k = 0; k < 11; ++k)
      CopyIn(Groups().abbrev.spiral[k], record->text[k], 8);
    return 0;
  });
}

// Works like the curve pair, on the profile words of the same abbreviation group.
CORVEX_API int DN_GetAbbrevProfileSettings(DnAbbrevProfile *record) {
  return Export([&] {
    if (!record)
      return kRefused;
    for (int k = 0; k < 12; ++k)
      CopyOut(record->text[k], Groups().abbrev.profile[k], 8);
    return 0;
  });
}

CORVEX_API int DN_SetAbbrevProfileSettings(const DnAbbrevProfile *record) {
  if (!record)
    return -1;
  return ExportNotifyDirty(0, [&] {
    for (int k = 0; k < 12; ++k)
      CopyIn(Groups().abbrev.profile[k], record->text[k], 8);
    return 0;
  });
}

CORVEX_API int DN_GetAbbrevTableSettings(DnAbbrevTable *record) {
  return Export([&] {
    if (!record)
      return kRefused;
    // The ten titles are 24 bytes wide and live in the label tables, not in the abbreviation
    // group. TableTitle makes the two arrays look like one list, the first two entries being line
    // label names.
    for (int k = 0; k < 10; ++k)
      CopyOut(record->text[k], TableTitle(Main().labelTables, k), 24);
    return 0;
  });
}

CORVEX_API int DN_SetAbbrevTableSettings(const DnAbbrevTable *record) {
  if (!record)
    return -1;
  return ExportNotifyDirty(0, [&] {
    // Uses the same index mapping as the getter, so title k of the record always returns to the
    // field it was read from.
    for (int k = 0; k < 10; ++k)
      CopyIn(TableTitle(Main().labelTables, k), record->text[k], 24);
    return 0;
  });
}

// The project keeps point-label words in 9-byte fields; eight characters cross.
CORVEX_API int DN_GetAbbrevPointLabelSettings(DnAbbrevPointLabel *record) {
  return Export([&] {
    if (!record)
      return kRefused;
    // The ninth byte of the project field stays behind, so an eight-character word arrives in the
    // record without a closing zero.
    for (int k = 0; k < 12; ++k)
      CopyOut(record->text[k], Groups().abbrev.pointLabel[k], 8);
    return 0;
  });
}

CORVEX_API int DN_SetAbbrevPointLabelSettings(const DnAbbrevPointLabel *record) {
  if (!record)
    return -1;
  return ExportNotifyDirty(0, [&] {
    for (int k = 0; k < 12; ++k) {
      CopyIn(Groups().abbrev.pointLabel[k], record->text[k], 8);
      // The record brings only eight bytes, so the ninth is cleared here. Without this a full
      // eight-character word would run on into whatever that byte held before.
      Groups().abbrev.pointLabel[k][8] = '\0';
    }
    return 0;
  });
}

// ---- Vertical, horizontal and grid labels

CORVEX_API int DN_SetVertLabelSettings(double tangentInterval, double blockOffset,
                                       double designSpeed, double curveInterval,
                                       double dimensionOffset, int32_t curveBlock,
                                       int32_t blockFrame, int32_t abbreviations,
                                       int32_t secondProfile, int32_t switch5, int32_t boxJust,
                                       int32_t side, const char *text, const char *items,
                                       const char *text1, const char *text2,
                                       const char *text3) {
  // None of these values is kept per unit, so unlike the horizontal and grid settings they stay
  // the same when the current unit changes.
  return ExportNotifyDirty(0, [&] {
    LabelGroup &g = Groups().labels;
    g.vert1 = tangentInterval;
    g.vert2 = blockOffset;
    g.vert3 = designSpeed;
    g.vert4 = curveInterval;
    g.vert5 = dimensionOffset;
    g.vert6 = curveBlock;
    g.vert7 = blockFrame;
    g.vert8 = abbreviations;
    g.vert9 = secondProfile;
    g.vert10 = switch5;
    g.block63[kVertBoxJust] = CrLetter(boxJust);
    // Only 2 means right; every other code is stored as 'L'. The getter returns 2 or 0, so a side
    // passed as 1 reads back as 0.
    g.block63[kVertSide] = side == 2 ? 'R' : 'L';
    PutText(g.vert13, sizeof g.vert13, text);
    PutText(g.vert14, sizeof g.vert14, items);
    // The three short texts share one block with other label texts, each at its own offset and
    // limited to kShortText. Offsets and lengths here must agree with the getter, or one text
    // would overwrite or read its neighbour.
    PutText(g.block78 + kVertText15, kShortText, text1);
    PutText(g.block78 + kVertText16, kShortText, text2);
    PutText(g.block78 + kVertText17, kShortText, text3);
    return 0;
  });
}

CORVEX_API int DN_GetVertLabelSettings(double *tangentInterval, double *blockOffset,
                                       double *designSpeed, double *curveInterval,
                                       double *dimensionOffset, int32_t *curveBlock,
                                       int32_t *blockFrame, int32_t *abbreviations,
                                       int32_t *secondProfile, int32_t *switch5,
                                       int32_t *boxJust, int32_t *side, char *text, char *items,
                                       char *text1, char *text2, char *text3) {
  // Reads the fields in the same order as the setter writes them. Each output is optional, the
  // texts included, since TextOut also skips null pointers.
  return Export([&] {
    const LabelGroup &g = Groups().labels;
    Put(tangentInterval, g.vert1);
    Put(blockOffset, g.vert2);
    Put(designSpeed, g.vert3);
    Put(curveInterval, g.vert4);
    Put(dimensionOffset, g.vert5);
    Put(curveBlock, g.vert6);
    Put(blockFrame, g.vert7);
    Put(abbreviations, g.vert8);
    Put(secondProfile, g.vert9);
    Put(switch5, g.vert10);
    // Justification is stored as a letter and handed out as a number: 'C' gives 1, 'R' gives 2 and
    // anything else 0.
    Put(boxJust, CrCode(g.block63[kVertBoxJust]));
    Put(side, g.block63[kVertSide] == 'R' ? 2 : 0);
    TextOut(text, g.vert13, sizeof g.vert13);
    TextOut(items, g.vert14, sizeof g.vert14);
    TextOut(text1, g.block78 + kVertText15, kShortText);
    TextOut(text2, g.block78 + kVertText16, kShortText);
    TextOut(text3, g.block78 + kVertText17, kShortText);
    return 0;
  });
}

CORVEX_API int DN_SetHorzLabelSettings(double textInterval, double tickLength,
                                       double minorInterval, double minorLength,
                                       double labelOffset, double textOffset, int32_t switch1,
                                       int32_t switch2, int32_t switch3, int32_t switch4,
                                       int32_t switch5, int32_t tickSide, const char *text,
                                       const char *curveItems, const char *spiralItems,
                                       const char *text2) {
  return ExportNotifyDirty(0, [&] {
    HorzLabelGroup &h = Groups().horzLabel;
    const int u = Unit();
    // The position in this array chooses the row of h.v, and the current unit chooses the column.
    // The getter lists its pointers in the same order, so the two lists must be changed together.
    const double v[6] = {textInterval, tickLength, minorInterval,
                         minorLength,  labelOffset, textOffset};
    for (int k = 0; k < 6; ++k)
      h.v[k][u] = v[k];
    // The switches have a single value for all units, unlike the six distances above.
    h.v7 = switch1;
    h.v8 = switch2;
    h.v9 = switch3;
    h.v10 = switch4;
    h.v11 = switch5;
    // The tick side is a single letter inside the same buffer as the two item lists, so the lists
    // must keep to their offsets and length.
    h.texts[kHorzTickSide] = CrLetter(tickSide);
    // This text is kept in the shared block of the general label group, not with the other
    // horizontal settings, so both groups change in one call.
    PutText(Groups().labels.block63 + kHorzText13, kLabelText, text);
    PutText(h.texts + kHorzCurveItems, kItemListLen, curveItems);
    PutText(h.texts + kHorzSpiralItems, kItemListLen, spiralItems);
    PutText(h.v16, sizeof h.v16, text2);
    return 0;
  });
}

CORVEX_API int DN_GetHorzLabelSettings(double *textInterval, double *tickLength,
                                       double *minorInterval, double *minorLength,
                                       double *labelOffset, double *textOffset,
                                       int32_t *switch1, int32_t *switch2, int32_t *switch3,
                                       int32_t *switch4, int32_t *switch5, int32_t *tickSide,
                                       char *text, char *curveItems, char *spiralItems,
                                       char *text2) {
  return Export([&] {
    const HorzLabelGroup &h = Groups().horzLabel;
    const int u = Unit();
    // Same order as the value list in the setter. An entry may be null, in which case Put leaves
    // that distance out.
    double *out[6] = {textInterval, tickLength, minorInterval,
                      minorLength,  labelOffset, textOffset};
    for (int k = 0; k < 6; ++k)
      Put(out[k], h.v[k][u]);
    Put(switch1, h.v7);
    Put(switch2, h.v8);
    Put(switch3, h.v9);
    Put(switch4, h.v10);
    Put(switch5, h.v11);
    Put(tickSide, CrCode(h.texts[kHorzTickSide]));
    TextOut(text, Groups().labels.block63 + kHorzText13, kLabelText);
    TextOut(curveItems, h.texts + kHorzCurveItems, kItemListLen);
    TextOut(spiralItems, h.texts + kHorzSpiralItems, kItemListLen);
    TextOut(text2, h.v16, sizeof h.v16);
    return 0;
  });
}

CORVEX_API int DN_SetHorzGridLabelSettings(double interval, int32_t placement, const char *text1,
                                           const char *text2) {
  return ExportNotifyDirty(0, [&] {
    LabelGroup &g = Groups().labels;
    // The interval is stored for the current unit only, while the placement letter and the texts
    // below apply to every unit.
    g.horzGrid1[Unit()] = interval;
    // Placement uses the A, C, B coding: 0 gives 'A', 1 gives 'C', 2 gives 'B', and any other code
    // falls back to 'A'.
    g.block63[kHorzGridPlace] = CbLetter(placement);
    PutText(g.block63 + kHorzGridText3, kLabelText, text1);
    PutText(g.block78 + kHorzGridText4, kShortText, text2);
    return 0;
  });
}

CORVEX_API int DN_GetHorzGridLabelSettings(double *interval, int32_t *placement, char *text1,
                                           char *text2) {
  return Export([&] {
    const LabelGroup &g = Groups().labels;
    // Reads the slot of the unit current now. After a change of unit this is a different number
    // from the one last set, not a converted one.
    Put(interval, g.horzGrid1[Unit()]);
    Put(placement, CbCode(g.block63[kHorzGridPlace]));
    TextOut(text1, g.block63 + kHorzGridText3, kLabelText);
    TextOut(text2, g.block78 + kHorzGridText4, kShortText);
    return 0;
  });
}

CORVEX_API int DN_SetVertGridLabelSettings(double stationInterval, double elevationInterval,
                                           int32_t placement, const char *text1,
                                           const char *text2, const char *text3,
                                           const char *text4) {
  return ExportNotifyDirty(0, [&] {
    LabelGroup &g = Groups().labels;
    // Both intervals go into the slot of the current unit; the other units keep their own.
    g.vertGrid1[Unit()] = stationInterval;
    g.vertGrid2[Unit()] = elevationInterval;
    g.block63[kVertGridPlace] = CbLetter(placement);
    // The four texts have three homes: the first has a field of its own, the second sits in
    // block63 and the last two in block78, each with its own length limit.
    PutText(g.vertGrid4, sizeof g.vertGrid4, text1);
    PutText(g.block63 + kVertGridText5, kLabelText, text2);
    PutText(g.block78 + kVertGridText6, kShortText, text3);
    PutText(g.block78 + kVertGridText7, kShortText, text4);
    return 0;
  });
}

CORVEX_API int DN_GetVertGridLabelSettings(double *stationInterval, double *elevationInterval,
                                           int32_t *placement, char *text1, char *text2,
                                           char *text3, char *text4) {
  // Counterpart of the setter, with the same unit slot, offsets and lengths. Placement is turned
  // back from its letter by CbCode.
  return Export([&] {
    const LabelGroup &g = Groups().labels;
    Put(stationInterval, g.vertGrid1[Unit()]);
    Put(elevationInterval, g.vertGrid2[Unit()]);
    Put(placement, CbCode(g.block63[kVertGridPlace]));
    TextOut(text1, g.vertGrid4, sizeof g.vertGrid4);
    TextOut(text2, g.block63 + kVertGridText5, kLabelText);
    TextOut(text3, g.block78 + kVertGridText6, kShortText);
    TextOut(text4, g.block78 + kVertGridText7, kShortText);
    return 0;
  });
}

// ---- Drafting settings

CORVEX_API int DN_GetDraftSettings(double *gapFactor, double *tolerance, double *textGap,
                                   double *lineSpacing, double *detailHeight,
                                   int32_t *bearingArrow, int32_t *trav2, int32_t *trav3,
                                   int32_t *trav4, int32_t *pen1, int32_t *pen2, int32_t *pen3,
                                   int32_t *pen4, int32_t *headingPercent) {
  return Export([&] {
    const DraftGroup &d = Groups().draft;
    // The three traverse values come from the general settings rather than from the project's main
    // block, so this call draws on two stores.
    const TraverseSettings &t = settings_Get()->trav;
    const int u = Unit();
    Put(gapFactor, d.gapFactor);
    // The angle is stored in degrees but crosses the interface in radians: a stored 90 is returned
    // as about 1.5708.
    Put(tolerance, DegreesToRadians(Main().labelTables.draftAngle));
    // These three sizes are floats kept per unit, widened to double for the caller.
    Put(textGap, static_cast<double>(d.textGap[u]));
    Put(lineSpacing, static_cast<double>(d.lineSpacing[u]));
    Put(detailHeight, static_cast<double>(d.detailHeight[u]));
    Put(bearingArrow, d.bearingArrow);
    Put(trav2, t.travInt2);
    Put(trav3, t.travInt3);
    Put(trav4, t.travInt4);
    Put(pen1, d.pens[0]);
    Put(pen2, d.pens[1]);
    Put(pen3, d.pens[2]);
    Put(pen4, d.pens[3]);
    Put(headingPercent, d.headingPercent);
    return 0;
  });
}

CORVEX_API int DN_SetDraftSettings(double gapFactor, double tolerance, double textGap,
                                   double lineSpacing, double detailHeight, int32_t bearingArrow,
                                   int32_t trav2, int32_t trav3, int32_t trav4, int32_t pen1,
                                   int32_t pen2, int32_t pen3, int32_t pen4,
                                   int32_t headingPercent) {
  return ExportNotifyDirty(0, [&] {
    DraftGroup &d = Groups().draft;
    TraverseSettings &t = settings_Get()->trav;
    const int u = Unit();
    d.gapFactor = gapFactor;
    // Converts back to degrees and narrows to float, so a value read after setting can differ from
    // the one passed in the last digits.
    Main().labelTables.draftAngle = static_cast<float>(RadiansToDegrees(tolerance));
    d.textGap[u] = static_cast<float>(textGap);
    d.detailHeight[u] = static_cast<float>(detailHeight);
    d.bearingArrow = bearingArrow;
    t.travInt2 = trav2;
    t.travInt3 = trav3;
    t.travInt4 = trav4;
    d.pens[0] = pen1;
    d.pens[1] = pen2;
    d.pens[2] = pen3;
    d.pens[3] = pen4;
    d.headingPercent = headingPercent;
    // Narrowed before the comparison so that float is compared with float. A double such as 0.1
    // differs from its stored float, and comparing it directly would update every text on each
    // call.
    const float spacing = static_cast<float>(lineSpacing);
    if (spacing != d.lineSpacing[u]) {
      // Stored ahead of the loop, so that extents worked out there can already use the new
      // spacing.
      d.lineSpacing[u] = spacing;
      // Text boxes depend on the line pitch.
      const int32_t last = rec_HighWater();
      // Record numbers start at 1 and the high-water mark is itself a usable number, hence the
      // inclusive end.
      for (int32_t r = 1; r <= last; ++r) {
        RecordBody *b = rec_GetBody(r);
        // Numbers without a body are passed over, and the type is tested before the cast because
        // only TEXT records are TextBody objects.
        if (b && b->Type() == TEXT)
          dntype_UpdateTextExtents(static_cast<TextBody *>(b));
      }
    }
    return 0;
  });
}

// ---- Drafting-label commands

namespace {

// The range is tested first so that the body and flags are looked up only for numbers within it.
// Zero, negative numbers, empty slots and deleted records are all refused.
bool ValidRecord(int32_t r) {
  return r > 0 && r <= rec_HighWater() && rec_GetBody(r) && !(rec_GetFlags(r) & flag::kDeleted);
}

// Layers a label is made on or read from must be neither locked nor frozen (message 160).
bool LayersFree(int a, int b = -1) {
  if (layer_CheckLocked(a))
    return false;
  // A negative second layer means there is none, which is what the default stands for. When both
  // layers are the same, the second test is skipped.
  return b < 0 || b == a || !layer_CheckLocked(b);
}

// The view number is packed into the record flags, so the mask strips the other bits before the
// shift. The record is not checked here; callers run ValidRecord first.
void ViewFromRecord(int32_t r) {
  view_SetCurrent(static_cast<int>((rec_GetFlags(r) & flag::kViewMask) >> flag::kViewShift));
}

// One report with the family's tag; -1 when the code is not 0 or nothing could be made.
int Finish(int result, int32_t code, int line) {
  // The code is reported even when the result looks good, and either a reported code or a negative
  // result gives -1. A result of 57 with code 0 becomes 0, so callers do not learn the record
  // number.
  const int reported = ReportCode(code, "dn_label", line);
  return reported != 0 || result < 0 ? -1 : 0;
}

// Lets callers leave out prefixes, suffixes and words: null becomes an empty string before it
// reaches the label functions.
const char *Str(const char *s) { return s ? s : ""; }

} // namespace

CORVEX_API int DN_LabelValPoint(double station, double elevation, int32_t textStyle,
                                int32_t pointLayer, int32_t labelLayer, int32_t sideLetter,
                                int32_t direction, int32_t stationSwitch, int32_t sideSwitch,
                                int32_t elevationSwitch, int32_t val, int32_t hal,
                                const char *stationPrefix, const char *stationSuffix,
                                const char *elevationPrefix, const char *elevationSuffix,
                                double *leaderLength) {
  // No existing record is involved, so there is nothing to validate and the current view is left
  // as it is. The leader length pointer is handed on unchanged.
  return Export([&] {
    if (!LayersFree(pointLayer, labelLayer))
      return kRefused;
    int32_t error = 0;
    const int32_t r = label_ValueLabel(textStyle, pointLayer, station, elevation,
                                       Str(stationPrefix), Str(stationSuffix), stationSwitch,
                                       sideSwitch, Str(elevationPrefix), Str(elevationSuffix),
                                       elevationSwitch, labelLayer, sideLetter, direction,
                                       leaderLength, val, hal, &error);
    return Finish(r, error, __LINE__);
  });
}

CORVEX_API int DN_LabelValSingle(double station, int32_t textStyle, int32_t profile,
                                 int32_t labelLayer, int32_t pointLayer, int32_t sideSwitch,
                                 int32_t direction, int32_t val, int32_t hal,
                                 int32_t *profileError) {
  return Export([&] {
    // The checks run from left to right and stop at the first failure, so the layers are not
    // tested for an invalid profile. On refusal the view stays unchanged.
    if (!ValidRecord(profile) || !LayersFree(labelLayer, pointLayer))
      return kRefused;
    // Switches to the profile's own view before the label is made. The view is not restored
    // afterwards.
    ViewFromRecord(profile);
    int32_t error = 0, status = 0;
    const int r = label_ValueLabelOnProfile(textStyle, profile, station, labelLayer, pointLayer,
                                            sideSwitch, direction, &status, val, hal, &error);
    // Written even when labelling failed, so the caller can see the profile's status. After an
    // early refusal the variable is untouched.
    if (profileError)
      *profileError = status;
    return Finish(r, error, __LINE__);
  });
}

CORVEX_API int DN_LabelVal(double from, double to, int32_t stationStyle, int32_t gradeStyle,
                           int32_t profile, int32_t labelLayer, int32_t pointLayer,
                           int32_t sideSwitch, int32_t val, int32_t hal) {
  return Export([&] {
    if (!ValidRecord(profile) || !LayersFree(labelLayer, pointLayer))
      return kRefused;
    // Follows the same sequence as the single label: check, switch the view, label, then report
    // through Finish.
    ViewFromRecord(profile);
    int32_t error = 0;
    const int r = label_VerticalAlignment(stationStyle, gradeStyle, profile, labelLayer,
                                          pointLayer, from, to, sideSwitch, val, hal, &error);
    return Finish(r, error, __LINE__);
  });
}

CORVEX_API int DN_LabelPlanGrid(double interval, int32_t textStyle, int32_t frame, int32_t layer,
                                int32_t position) {
  return Export([&] {
    // One layer is enough here, so the second argument of LayersFree keeps its default of -1.
    if (!ValidRecord(frame) || !LayersFree(layer))
      return kRefused;
    ViewFromRecord(frame);
    int32_t error = 0;
    const int r = label_PlanGrid(interval, textStyle, frame, layer, position, &error);
    return Finish(r, error, __LINE__);
  });
}

CORVEX_API int DN_LabelProfileGrid(double stationInterval, double elevationInterval,
                                   int32_t stationStyle, int32_t elevationStyle, int32_t frame,
                                   int32_t stationLayer, int32_t elevationLayer,
                                   int32_t position) {
  return Export([&] {
    if (!ValidRecord(frame) || !LayersFree(stationLayer, elevationLayer))
      return kRefused;
    ViewFromRecord(frame);
    int32_t error = 0;
    // The label function takes both styles, then the frame and layers, then the intervals, which
    // differs from the order of this export's parameters.
    const int r = label_ProfileGrid(stationStyle, elevationStyle, frame, stationLayer,
                                    elevationLayer, stationInterval, elevationInterval, position,
                                    &error);
    return Finish(r, error, __LINE__);
  });
}

CORVEX_API int DN_LabelValBox(int32_t textStyle, int32_t profile, int32_t second, int32_t box,
                              int32_t layer, int32_t unused1, int32_t unused2) {
  return Export([&] {
    // Only the box is validated here and only its view is made current; the two profile numbers go
    // to the label function as given.
    if (!ValidRecord(box) || !LayersFree(layer))
      return kRefused;
    ViewFromRecord(box);
    int32_t error = 0;
    const int r = label_ProfileElevations(textStyle, profile, second, box, layer, unused1,
                                          unused2, &error);
    return Finish(r, error, __LINE__);
  });
}

CORVEX_API int DN_LabelHal(double from, double to, int32_t textStyle, int32_t alignment,
                           int32_t layer, int32_t hal) {
  return Export([&] {
    // The alignment must exist and not be deleted, because its flags supply the view in the next
    // step.
    if (!ValidRecord(alignment) || !LayersFree(layer))
      return kRefused;
    ViewFromRecord(alignment);
    int32_t error = 0;
    const int r = label_HorizontalAlignment(textStyle, alignment, layer, from, to, hal, &error);
    return Finish(r, error, __LINE__);
  });
}

CORVEX_API int DN_LabelHalSingle(double pickX, double pickY, double labelX, double labelY,
                                 double rotation, double givenAngle, int32_t textStyle,
                                 int32_t alignment, int32_t layer, int32_t leader,
                                 int32_t leftJust, int32_t rightJust, int32_t fullStation,
                                 int32_t oneLine, int32_t angleMode, int32_t hal,
                                 const char *prefix, const char *leftWord, const char *rightWord,
                                 int32_t *zone) {
  return Export([&] {
    if (!ValidRecord(alignment) || !LayersFree(layer))
      return kRefused;
    ViewFromRecord(alignment);
    // The zone starts at 1, so the caller receives 1 if the label function does not set it.
    int32_t error = 0, z = 1;
    // The two angles are converted differently: the rotation goes from radians to degrees, while
    // the given angle is turned from a direction into an azimuth.
    const int r = label_StationOffset(textStyle, alignment, pickX, pickY, labelX, labelY, layer,
                                      Str(prefix), leftJust, rightJust, Str(leftWord),
                                      Str(rightWord), leader, fullStation, oneLine, angleMode,
                                      hal, RadiansToDegrees(rotation),
                                      DirectionToAzimuth(givenAngle), &z, &error);
    if (zone)
      *zone = z;
    return Finish(r, error, __LINE__);
  });
}

// ---- Segment-label style setup of label tables

namespace {

// Indexes count from zero, and anything outside the table gives null, which callers turn into a
// refusal. The pointer leads into the project's own table, so writing through it changes the
// project.
SegmentLabelStyle *StyleAt(int32_t index) {
  LabelTableSettings &t = Main().labelTables;
  if (index < 0 || index >= static_cast<int32_t>(t.segStyles.size()))
    return nullptr;
  return &t.segStyles[static_cast<std::size_t>(index)];
}

} // namespace

CORVEX_API int DN_GetLabelTableSetup(int32_t codeStyle, int32_t sizeStyle, double *size,
                                     int32_t *layer, int32_t *textStyle, int32_t codes[8],
                                     char *name) {
  return Export([&] {
    // The result is put together from two styles: the codes and name come from the first, the
    // size, layer and text style from the second. Both indexes may name the same style.
    const SegmentLabelStyle *a = StyleAt(codeStyle), *b = StyleAt(sizeStyle);
    if (!a || !b)
      return kRefused;
    Put(size, static_cast<double>(b->value));
    Put(layer, b->values[0]);
    Put(textStyle, b->values[1]);
    if (codes)
      for (int k = 0; k < 8; ++k)
        codes[k] = a->codes[k];
    TextOut(name, a->name, sizeof a->name);
    return 0;
  });
}

CORVEX_API int DN_SetLabelTableSetup(double size, int32_t codeStyle, int32_t sizeStyle,
                                     int32_t layer, int32_t textStyle, const int32_t codes[8],
                                     const char *name) {
  return Export([&] {
    SegmentLabelStyle *a = StyleAt(codeStyle), *b = StyleAt(sizeStyle);
    // Both styles are checked before the first write, so a bad index leaves the table as it was.
    if (!a || !b)
      return kRefused;
    b->value = static_cast<float>(size);
    b->values[0] = layer;
    b->values[1] = textStyle;
    // A null array keeps the old codes. Otherwise each code is cut to its low eight bits, so 300
    // is stored as 44 and -1 as 255.
    if (codes)
      for (int k = 0; k < 8; ++k)
        a->codes[k] = static_cast<uint8_t>(codes[k] & 0xff);
    PutText(a->name, sizeof a->name, name);
    return 0;
  });
}

CORVEX_API int DN_GetSegDefaultName(int32_t style, int32_t ignored, char *name) {
  (void)ignored;
  return Export([&] {
    // The index is checked first, so a name is fetched only for a style that exists in the table.
    if (!StyleAt(style))
      return kRefused;
    char buffer[17];
    table_GetSegStyleName(buffer, style, 1);
    // Copies the name with its closing zero and no padding, so the caller needs room for up to the
    // 17 bytes of the local buffer.
    if (name)
      std::memcpy(name, buffer, std::strlen(buffer) + 1);
    return 0;
  });
}
