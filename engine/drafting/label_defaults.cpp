// New-project values of the label groups: abbreviations, drafting settings, horizontal,
// vertical and grid labels, the label-set group and the segment-label styles.
#include <algorithm>
#include <cstring>

#include "core/file/dn_db.h"
#include "core/file/mainblock.h"
#include "drafting/lab_seg.h"
#include "drafting/label_settings.h"
#include "core/records/views.h"

namespace corvex::lbl {

void PutText(uint8_t *field, std::size_t size, const char *text) {
  PutText(reinterpret_cast<char *>(field), size, text);
}
// Clears the whole field first, so no bytes of a longer earlier text stay behind. At most size - 1
// characters are copied, which keeps a terminator: with size 2, "P" is stored as 'P' and a zero. A
// null text leaves the field empty, and the size test stops size - 1 from wrapping at 0.
void PutText(char *field, std::size_t size, const char *text) {
  std::memset(field, 0, size);
  if (text && size > 0)
    std::memcpy(field, text, std::min(size - 1, std::strlen(text)));
}
void GetText(const uint8_t *field, std::size_t size, char *out) {
  GetText(reinterpret_cast<const char *>(field), size, out);
}
// The field may be full and have no terminator, so the scan stops at `size`. `out` must hold size
// + 1 bytes for the closing zero.
void GetText(const char *field, std::size_t size, char *out) {
  const std::size_t n = strnlen(field, size);
  std::memcpy(out, field, n);
  out[n] = '\0';
}

} // namespace corvex::lbl

using namespace corvex;
using namespace corvex::lbl;

namespace {

// Unlike PutText, this may use all N bytes: a text of N or more characters is stored without a
// terminator, so these fields must be read with a length limit.
template <std::size_t N> void Field(char (&field)[N], const char *text) {
  std::memset(field, 0, N);
  std::memcpy(field, text, std::min(N, std::strlen(text)));
}

void DefaultAbbreviations(AbbrevSettings &a) {
  // The ten slots of the segment labels are set with the label-table names below.
  Field(a.curve[10], "Ext=");
  Field(a.curve[11], "Ang=");
  static const char *const kSpiral[11] = {"Ls=", "Ang=", "LC=", "LT=", "ST=", "Xs=",
                                          "Ys=", " k=",  " p=", "Ts=", "Es="};
  for (int k = 0; k < 11; ++k)
    Field(a.spiral[k], kSpiral[k]);
  // The order is fixed by the slot enum in label_draft.cpp, which reads these by index: slot 3 is
  // PVRC, slot 4 PVCC, slot 8 LC.
  static const char *const kProfile[12] = {"PVC",    "PVI",   "PVT", "PVRC", "PVCC", "ELEV",
                                           "LOW PT", "HI PT", "LC",  "MO",   "FGL",  "EGL"};
  for (int k = 0; k < 12; ++k)
    Field(a.profile[k], kProfile[k]);
  static const char *const kPoint[12] = {"POT", "PI", "PC", "PT", "RP", "TS",
                                         "SC",  "SS", "CS", "ST", "CC", "PRC"};
  for (int k = 0; k < 12; ++k)
    PutText(a.pointLabel[k], sizeof a.pointLabel[k], kPoint[k]);
}

void DefaultDraft(DraftGroup &d) {
  d = DraftGroup{};
  d.head = 90.0;
  d.gapFactor = 0.4;
  d.oldDrawingScale = 50.0f;
  // Each unit system gets the same values, and label_draft.cpp picks its slot with Unit(). A line
  // spacing of 0.5 gives a pitch of 1.6 text heights there, because 1.1 is added.
  for (int u = 0; u < kUs; ++u) {
    d.textGap[u] = 0.01f;
    d.lineSpacing[u] = 0.5f;
    d.detailHeight[u] = 0.35f;
  }
  for (int32_t &pen : d.pens)
    pen = 8;
  d.headingPercent = 20;
}

void DefaultHorizontal(HorzLabelGroup &h) {
  h = HorzLabelGroup{};
  for (int u = 0; u < kUs; ++u)
    h.v[0][u] = 100.0;
  h.v7 = 0;
  h.v8 = 1;
  h.v9 = 0;
  h.v10 = 0;
  h.v11 = 1;
  h.texts[kHorzTickSide] = 'L';
  PutText(h.texts + kHorzCurveItems, kItemListLen, "DE,T,R,A,S");
  PutText(h.texts + kHorzSpiralItems, kItemListLen, "L,A");
  PutText(h.v16, sizeof h.v16, "vaderod");
}

void DefaultLabels(LabelGroup &g) {
  g = LabelGroup{};
  // vert1 is the station step on tangents and vert4 the one on curves in label_ProfileElevations.
  // A step of 0 counts as none, so a new project gets elevations on vertical curves alone, every
  // 25.
  g.vert1 = 0;
  g.vert2 = 0;
  g.vert3 = 50.0;
  g.vert4 = 25.0;
  // With vert5, vert6 and vert7 at 0, label_VerticalAlignment draws no curve length line and no
  // curve data block, and a data block drawn on its own has no frame.
  g.vert5 = 0;
  g.vert6 = 0;
  g.vert7 = 0;
  g.vert8 = 1;
  g.vert9 = 1;
  g.vert10 = 2;
  for (int u = 0; u < kUs; ++u) {
    g.horzGrid1[u] = 100.0;
    g.vertGrid1[u] = 100.0;
    g.vertGrid2[u] = 10.0;
  }
  PutText(g.block127 + kLabelP, 2, "P");
  PutText(g.block127 + kLabelsName, kLabelText, "LABELS");
  PutText(g.vertGrid4, sizeof g.vertGrid4, "DN_TEXT GRID");
  PutText(g.vert13, sizeof g.vert13, "DN_TEXT PROFILE");
  // Read item by item by label_CurveItemCode: the high or low point, K and the curve length, in
  // that order.
  PutText(g.vert14, sizeof g.vert14, "S,K,LC");
  PutText(g.block63 + kVertGridText5, kLabelText, "DN_TEXT GRID");
  PutText(g.block63 + kHorzText13, kLabelText, "DN_TEXT HAL");
  PutText(g.block63 + kHorzGridText3, kLabelText, "PLAN GRID");
  PutText(g.block63 + kLetterD1, 2, "D");
  PutText(g.block63 + kLetterD2, 2, "D");
  g.block63[kVertBoxJust] = 'L';
  g.block63[kVertSide] = 'R';
  g.block63[kHorzGridPlace] = 'A';
  g.block63[kVertGridPlace] = 'C';
  for (std::size_t at : {kVertText15, kVertText16, kVertText17, kVertGridText6, kVertGridText7,
                         kHorzGridText4})
    PutText(g.block78 + at, kShortText, "vaderod");
}

// Writes to two separate groups. The switch lives in the label tables, so this must run after
// those are reset.
void DefaultLabelSets(SubsystemSettings &s, LabelTableSettings &t) {
  s.labelSet.value = -0.2f;
  t.labelSetSwitch = 1;
  LabelSetStyle &l = s.labelSetStyle;
  l = LabelSetStyle{};
  const float sizes[6] = {0.09f, 0.08f, 0.06f, 0.07f, 0.16f, 90.0f};
  std::copy(sizes, sizes + 6, l.f);
  l.b1 = 15;
  l.b2 = 40;
  l.hjust = 1;
}

} // namespace

void drafting_DefaultLabelSettings() {
  ProjectMainBlock *m = dn_db_Main();
  if (!m)
    return;
  // Label names, switches, draft angles (10 and 0 degrees) and the drawing switches start from
  // their defaults (a reused main block may still hold those of a project read before).
  m->labelTables = LabelTableSettings{};
  // The styles go into labelTables, so they must follow its reset, which would wipe them.
  seglabel_DefaultStyles(m->labelTables.segStyles);
  lab_seg_DefaultAbbrevSlots(*m);
  DefaultAbbreviations(m->groups.abbrev);
  DefaultDraft(m->groups.draft);
  DefaultHorizontal(m->groups.horzLabel);
  DefaultLabels(m->groups.labels);
  DefaultLabelSets(m->groups, m->labelTables);
  m->textDraw = TextDrawSettings{};
}
