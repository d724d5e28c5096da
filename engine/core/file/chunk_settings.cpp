// Settings chunk codecs: the body of every settings group, its fields by file version and
// the fills for older files. Per-unit-system values travel as their English value in the old
// place and, from version 880, as all three values in an extension at the end of the chunk.
#include "core/runtime/str.h"
#include "core/file/chunk_settings.h"

#include <array>
#include <cstring>
#include <new>
#include <span>
#include <type_traits>

#include "core/file/chunk_elements.h"
#include "core/file/dn_db.h"
#include "core/records/rec.h"

using namespace corvex::io;
using corvex::kUnitSystems;
using corvex::kViewCount;
using corvex::chunk::CountFits;
using corvex::chunk::MarkDamaged;

namespace {

// Moves each settings chunk between the project's main block and the stream, with one W function
// and one R function per id. settingschunk_Write and settingschunk_Read look the id up in kCodecs,
// and WithContext bundles the main block, the stream and the file version into the Ctx handed to
// the codec. Writers emit the complete current layout, while readers test the version and take
// just the fields that such a file holds, in the same order. A pair must therefore change
// together, with new fields appended behind a version test. Some state is spread over chunks: the
// abbreviations travel in 1045, 1046, 1039 and 1027.
constexpr int32_t kExtension = 880;

// Lives for one codec call. st and g refer to the settings and groups of m, so a codec edits the
// open project directly and there is no commit step. v is 0 while writing, and no writer looks at
// it.
struct Ctx {
  ProjectMainBlock &m;
  ProjectSettings &st;
  SubsystemSettings &g;
  BinStream *s;
  int32_t v; // file version (reading)
};

// ---- Field helpers

template <class T> void P(BinStream *s, const T &value) { Put<T>(s, value); }
// P and G take the stored width from the declared type of the field, so changing the type of a
// settings member also changes the layout of its chunk.
template <class T> void G(BinStream *s, T &value) { Get<T>(s, value); }
void PB(BinStream *s, const void *p, std::size_t n) { PutBytes(s, p, n); }
void GB(BinStream *s, void *p, std::size_t n) { GetBytes(s, p, n); }

// English value in the old place; on reading, the copy rule.
template <class T> void PE(BinStream *s, const T (&v)[kUnitSystems]) { P(s, v[0]); }
// Gives all three unit systems the one stored value, so an older file leaves no system unset. A
// stored 0.1 yields 0.1, 0.1, 0.1 until an extension replaces them.
template <class T> void GE(BinStream *s, T (&v)[kUnitSystems]) {
  G(s, v[0]);
  v[1] = v[2] = v[0];
}
// The extension of one field: English, metric, third.
template <class T> void PX(BinStream *s, const T (&v)[kUnitSystems]) {
  // The English value is written again here although it already stands in the old place, so that
  // GX can fill the array without a special case.
  for (const T &x : v)
    P(s, x);
}
// Must run after GE for the same field: GE copies one value over all three, which would wipe out
// the separate values if it came second.
template <class T> void GX(BinStream *s, T (&v)[kUnitSystems]) {
  for (T &x : v)
    G(s, x);
}

// Table heading k (entries 1 to 10 of DN_GetAbbrevTableSettings, from 0): the two line-table
// label names, then the eight label names.
char *TableHeading(LabelTableSettings &t, int k) {
  // With k = 0 or 1 this is a line-table name; k = 2 gives labelNames[0] and k = 9 gives
  // labelNames[7].
  return k < 2 ? t.lineLabelNames[k] : t.labelNames[k - 2];
}

// One row takes 32 bytes, 8 for the abbreviation and 24 for the table heading. The two halves live
// in different structures but share the index k.
void PutCurveRow(Ctx &c, int k) {
  PB(c.s, c.g.abbrev.curve[k], 8);
  PB(c.s, TableHeading(c.m.labelTables, k), 24);
}

// ---- 1045, 1046: abbreviations
// Rows 0-7 are entries 3-10, rows 8 and 9 entries 1 and 2.
int AbbrevRowEntry(int row) { return row < 8 ? row + 2 : row - 8; }
// Index into abbrev.profile for each position in the file: the fourth record, for example, is
// entry 6. The list names 0 to 11 once each, so no entry is lost or stored twice.
constexpr int kProfileRows[12] = {0, 1, 2, 6, 7, 3, 4, 8, 9, 5, 11, 10};

void W1045(Ctx &c) {
  // Rows 0 to 7 address indexes 2 to 9, then rows 8 and 9 address indexes 0 and 1. Reader and
  // writer share this mapping, which keeps a round trip exact.
  for (int r = 0; r < 10; ++r)
    PutCurveRow(c, AbbrevRowEntry(r));
}
void R1045(Ctx &c) {
  for (int r = 0; r < 10; ++r) {
    int k = AbbrevRowEntry(r);
    // The same 8 and 24 bytes as PutCurveRow writes; a change of either length must be made in
    // both.
    GB(c.s, c.g.abbrev.curve[k], 8);
    GB(c.s, TableHeading(c.m.labelTables, k), 24);
  }
}
void W1046(Ctx &c) {
  for (int k : kProfileRows)
    PB(c.s, c.g.abbrev.profile[k], 8);
}
void R1046(Ctx &c) {
  for (int k : kProfileRows)
    GB(c.s, c.g.abbrev.profile[k], 8);
}

// ---- 1047: project information
void W1047(Ctx &c) {
  P(c.s, c.g.info.value);
  for (int32_t x : c.g.info.ints)
    P(c.s, x);
  PB(c.s, c.g.info.userName, 33);
}
void R1047(Ctx &c) {
  G(c.s, c.g.info.value);
  for (int32_t &x : c.g.info.ints)
    G(c.s, x);
  GB(c.s, c.g.info.userName, 33);
}

// ---- 1023: general settings
constexpr int kLotFirst[9] = {0, 1, 3, 4, 5, 8, 9, 6, 7}; // lot #1, #2, #4, #5, #6, #9, #10, #7, #8
// Together with kLotFirst this covers indexes 0 to 12 of gg.lot once each. These four sit further
// back in the chunk, and files before version 813 do not hold them.
constexpr int kLotLater[4] = {2, 10, 11, 12};             // lot #3, #11, #12, #13

// The integers and bytes of 1023 that live in the unit and traverse settings.
void GatherGeneral(Ctx &c, int32_t (&ints)[20], char (&chars)[91]) {
  const GeneralGroup &gg = c.g.general;
  const OldUnitFields &o = c.st.oldUnits;
  const TraverseSettings &t = c.st.trav;
  // Starts from the integers kept in the group, so positions without another home, such as
  // ints[14], are written back as they were read. The assignments below then replace the positions
  // owned by the unit and traverse settings.
  std::memcpy(ints, gg.ints, sizeof ints);
  ints[0] = o.oldAngleNotation;
  ints[1] = o.oldVerticalNotation;
  // The traverse integers are not in numeric order in the file: positions 10 to 13 hold travInt1,
  // travInt3, travInt4 and travInt2. ScatterGeneral repeats the same order.
  ints[10] = t.travInt1;
  ints[11] = t.travInt3;
  ints[12] = t.travInt4;
  ints[13] = t.travInt2;
  ints[15] = t.travInt5;
  // As with the integers, bytes with no other owner pass through unchanged, and six fixed
  // positions are overlaid from the old unit fields.
  std::memcpy(chars, gg.chars, sizeof chars);
  chars[0] = o.oldAngleDigit[0];
  chars[1] = o.oldAngleDigit[1];
  chars[83] = o.oldNorthLetter;
  chars[85] = o.oldSlopeLetter;
  chars[87] = o.oldVerticalLetter;
  chars[89] = o.oldAzimuthLetter;
}

// Inverse of GatherGeneral, run once ints and chars have been read. Each index here must match the
// one used there; a mismatch would swap settings on every save and load.
void ScatterGeneral(Ctx &c) {
  GeneralGroup &gg = c.g.general;
  OldUnitFields &o = c.st.oldUnits;
  TraverseSettings &t = c.st.trav;
  o.oldAngleNotation = gg.ints[0];
  o.oldVerticalNotation = gg.ints[1];
  t.travInt1 = gg.ints[10];
  t.travInt3 = gg.ints[11];
  t.travInt4 = gg.ints[12];
  t.travInt2 = gg.ints[13];
  t.travInt5 = gg.ints[15];
  o.oldAngleDigit[0] = gg.chars[0];
  o.oldAngleDigit[1] = gg.chars[1];
  o.oldNorthLetter = gg.chars[83];
  o.oldSlopeLetter = gg.chars[85];
  o.oldVerticalLetter = gg.chars[87];
  o.oldAzimuthLetter = gg.chars[89];
}

void W1023(Ctx &c) {
  const GeneralGroup &gg = c.g.general;
  BinStream *s = c.s;
  for (double x : gg.reals)
    P(s, x);
  for (int k : kLotFirst)
    P(s, gg.lot[k]);
  P(s, gg.real11);
  // Of the four design values only the first two have their old place here. The third and fourth
  // follow near the end, where later versions added them.
  P(s, gg.design[0][0]);
  P(s, gg.design[0][1]);
  int32_t ints[20];
  char chars[91];
  // Works on local copies so that writing leaves the group unchanged, even where its kept integers
  // differ from the live unit and traverse settings.
  GatherGeneral(c, ints, chars);
  for (int32_t x : ints)
    P(s, x);
  PB(s, chars, sizeof chars);
  P(s, gg.int811);
  PB(s, gg.lotBytes, 4);
  for (int k : kLotLater)
    P(s, gg.lot[k]);
  P(s, gg.lot16);
  P(s, gg.int815);
  P(s, gg.design[0][2]);
  P(s, gg.design[0][3]);
  P(s, gg.designValue);
  // The extension runs value by value with the unit systems inside, so the index order is
  // design[u][k] with k as the outer loop. R1023 uses the same nesting.
  for (int k = 0; k < 4; ++k)
    for (int u = 0; u < kUnitSystems; ++u)
      P(s, gg.design[u][k]);
}

void R1023(Ctx &c) {
  GeneralGroup &gg = c.g.general;
  BinStream *s = c.s;
  const int32_t v = c.v;
  // Reads the English design value and copies it to the other two systems, the same rule as GE. It
  // is spelled out because the unit system is the first index of design, so the three values do
  // not form an array GE could take.
  auto getDesign = [&](int k) {
    G(s, gg.design[0][k]);
    gg.design[1][k] = gg.design[2][k] = gg.design[0][k];
  };
  for (double &x : gg.reals)
    G(s, x);
  for (int k : kLotFirst)
    G(s, gg.lot[k]);
  G(s, gg.real11);
  getDesign(0);
  getDesign(1);
  for (int32_t &x : gg.ints)
    G(s, x);
  GB(s, gg.chars, sizeof gg.chars);
  // Needs both gg.ints and gg.chars complete, so it stands after the two reads that fill them.
  ScatterGeneral(c);
  if (v >= 811)
    G(s, gg.int811);
  // Versions 811 and 812 hold two lot bytes and no further lots; from 813 there are four bytes and
  // the four later lots. Reading the wrong number would shift every field behind them.
  if (v >= 813) {
    GB(s, gg.lotBytes, 4);
    for (int k : kLotLater)
      G(s, gg.lot[k]);
  } else if (v >= 811) {
    GB(s, gg.lotBytes, 2);
  }
  if (v >= 813)
    G(s, gg.lot16);
  if (v >= 815)
    G(s, gg.int815);
  if (v >= 848)
    getDesign(2);
  // From version 870 the fourth design value and designValue come from the file. Files of 848 to
  // 869 get fixed fills instead, and below 848 both keep what the project already had.
  if (v >= 870) {
    getDesign(3);
    G(s, gg.designValue);
  } else if (v >= 848) {
    // The fill touches one unit system, chosen by the old unit letter: 2.0 in the English slot for
    // 'E', otherwise 0.6 in the metric slot. The other slots keep their values.
    if (c.st.oldUnits.unitLetter[0] == 'E')
      gg.design[0][3] = 2.0;
    else
      gg.design[1][3] = 0.6;
    gg.designValue = 1.0;
  }
  // Overwrites the copies made by getDesign with the separate value of each unit system, which is
  // why it has to come last.
  if (v >= kExtension)
    for (int k = 0; k < 4; ++k)
      for (int u = 0; u < kUnitSystems; ++u)
        G(s, gg.design[u][k]);
}

// ---- 1018: contours
void W1018(Ctx &c) {
  const ContourGroup &g = c.g.contour;
  for (double x : g.reals)
    P(c.s, x);
  for (int32_t x : g.ints)
    P(c.s, x);
  PB(c.s, g.texts, sizeof g.texts);
  P(c.s, g.c15);
  P(c.s, g.c16);
}
void R1018(Ctx &c) {
  ContourGroup &g = c.g.contour;
  for (double &x : g.reals)
    G(c.s, x);
  for (int32_t &x : g.ints)
    G(c.s, x);
  // The text block grew with the versions: a file of version 816 holds 35 bytes, 817 to 839 hold
  // 39, and from 840 there are 52. Bytes beyond the stored length keep their present content.
  GB(c.s, g.texts, c.v >= 840 ? 52 : c.v >= 817 ? 39 : 35);
  if (c.v >= 859) {
    G(c.s, g.c15);
    G(c.s, g.c16);
  }
}

// ---- 1019: older decimals
void W1019(Ctx &c) {
  for (int32_t x : c.st.oldUnits.oldPrecision.decimals)
    P(c.s, x);
}
void R1019(Ctx &c) {
  // Before version 877 there are 13 decimals in the file; the entries from index 13 on keep the
  // values they had before the read.
  int n = c.v >= 877 ? corvex::kPrecisionCount : 13;
  for (int k = 0; k < n; ++k)
    G(c.s, c.st.oldUnits.oldPrecision.decimals[k]);
}

// ---- 1013: display settings
void W1013(Ctx &c) {
  const DisplaySettings &d = c.st.display;
  const DisplayAutoSettings &a = c.st.displayAuto;
  BinStream *s = c.s;
  // This order is the file order and has nothing to do with the option numbers. R1013 repeats it
  // in three parts, because the members arrived with different versions.
  for (int32_t x : {d.dispOpt10, d.dispOpt2, d.dispOpt5, d.dispOpt1, d.parabolaChords,
                    d.splineChords, d.arcChords, d.spiralChords, d.dispOpt4, d.dispOpt3,
                    a.autoOpt3, a.autoOpt4, a.autoOpt5, a.autoOpt1, a.autoOpt2})
    P(s, x);
  // Only the first four of the six English ranges stand here. Ranges 4 and 5 were added later and
  // follow after the two names.
  for (int p = 0; p < 4; ++p) {
    P(s, a.autoLow[0][p]);
    P(s, a.autoHigh[0][p]);
  }
  for (int k = 0; k < 4; ++k)
    P(s, a.autoInt[k]);
  P(s, a.autoOpt6);
  PB(s, a.autoName1, 17);
  PB(s, a.autoName2, 17);
  for (int p = 4; p < 6; ++p) {
    P(s, a.autoLow[0][p]);
    P(s, a.autoHigh[0][p]);
  }
  P(s, a.autoInt[4]);
  P(s, a.autoInt[5]);
  P(s, d.dispOpt9);
  P(s, d.dispOpt8);
  // The extension holds all six ranges for all three systems, including the English ones already
  // written above.
  for (int u = 0; u < kUnitSystems; ++u)
    for (int p = 0; p < 6; ++p) {
      P(s, a.autoLow[u][p]);
      P(s, a.autoHigh[u][p]);
    }
}
void R1013(Ctx &c) {
  DisplaySettings &d = c.st.display;
  DisplayAutoSettings &a = c.st.displayAuto;
  BinStream *s = c.s;
  const int32_t v = c.v;
  for (int32_t *x : {&d.dispOpt10, &d.dispOpt2, &d.dispOpt5, &d.dispOpt1, &d.parabolaChords,
                     &d.splineChords, &d.arcChords, &d.spiralChords})
    G(s, *x);
  // Each version test guards the fields which that version appended. A file of version 850 holds
  // the options and the first four ranges, but not ranges 4 and 5, dispOpt9 or dispOpt8.
  if (v >= 830) {
    G(s, d.dispOpt4);
    G(s, d.dispOpt3);
  }
  if (v >= 849) {
    for (int32_t *x : {&a.autoOpt3, &a.autoOpt4, &a.autoOpt5, &a.autoOpt1, &a.autoOpt2})
      G(s, *x);
    for (int p = 0; p < 4; ++p) {
      G(s, a.autoLow[0][p]);
      G(s, a.autoHigh[0][p]);
    }
    for (int k = 0; k < 4; ++k)
      G(s, a.autoInt[k]);
    G(s, a.autoOpt6);
    GB(s, a.autoName1, 17);
    GB(s, a.autoName2, 17);
  }
  if (v >= 854) {
    for (int p = 4; p < 6; ++p) {
      G(s, a.autoLow[0][p]);
      G(s, a.autoHigh[0][p]);
    }
    G(s, a.autoInt[4]);
    G(s, a.autoInt[5]);
  }
  if (v >= 864)
    G(s, d.dispOpt9);
  if (v >= 869)
    G(s, d.dispOpt8);
  // Copies the English ranges to the other systems after both range reads, so that ranges 4 and 5
  // of newer files are included. Files before 849 hold no ranges, and the present ones stay
  // untouched.
  if (v >= 849)
    for (int u = 1; u < kUnitSystems; ++u)
      for (int p = 0; p < 6; ++p) {
        a.autoLow[u][p] = a.autoLow[0][p];
        a.autoHigh[u][p] = a.autoHigh[0][p];
      }
  // Has to follow the copy above, otherwise the separate metric and third values would be replaced
  // by the English ones.
  if (v >= kExtension)
    for (int u = 0; u < kUnitSystems; ++u)
      for (int p = 0; p < 6; ++p) {
        G(s, a.autoLow[u][p]);
        G(s, a.autoHigh[u][p]);
      }
}

// ---- 1002: drafting
void W1002(Ctx &c) {
  const DraftGroup &g = c.g.draft;
  BinStream *s = c.s;
  P(s, g.head);
  P(s, g.gapFactor);
  P(s, g.oldDrawingScale);
  // The two angles belong to the label tables of the main block, not to the drafting group, yet
  // travel inside this chunk.
  P(s, c.m.labelTables.draftAngle);
  P(s, c.m.labelTables.draftAngle2);
  PE(s, g.textGap);
  PE(s, g.lineSpacing);
  P(s, g.bearingArrow);
  for (int32_t x : g.pens)
    P(s, x);
  PE(s, g.detailHeight);
  P(s, g.headingPercent);
  // The three extensions stand together at the end and not beside their English values, so readers
  // of older layouts still find every field at its old offset.
  PX(s, g.textGap);
  PX(s, g.lineSpacing);
  PX(s, g.detailHeight);
}
void R1002(Ctx &c) {
  DraftGroup &g = c.g.draft;
  BinStream *s = c.s;
  G(s, g.head);
  G(s, g.gapFactor);
  G(s, g.oldDrawingScale);
  G(s, c.m.labelTables.draftAngle);
  G(s, c.m.labelTables.draftAngle2);
  GE(s, g.textGap);
  GE(s, g.lineSpacing);
  G(s, g.bearingArrow);
  // The pens come with version 851 and the detail height and heading percentage with 855, so a
  // file of version 852 ends after the pens.
  if (c.v >= 851)
    for (int32_t &x : g.pens)
      G(s, x);
  if (c.v >= 855) {
    GE(s, g.detailHeight);
    G(s, g.headingPercent);
  }
  // GX must list the fields in the order of the PX calls in W1002, because nothing in the file
  // names them.
  if (c.v >= kExtension) {
    GX(s, g.textGap);
    GX(s, g.lineSpacing);
    GX(s, g.detailHeight);
  }
}

// ---- 1020: links
void W1020(Ctx &c) {
  const LinkGroup &g = c.g.link;
  BinStream *s = c.s;
  P(s, g.real1);
  P(s, g.link2);
  P(s, g.int1);
  P(s, g.link5);
  for (int32_t x : g.ints5)
    P(s, x);
  PB(s, g.texts, sizeof g.texts);
  // The fields from here on were appended over several versions. Their order is the order of
  // arrival and must stay as it is; a new link field goes after link13.
  P(s, g.link4);
  P(s, g.link3);
  P(s, g.link6);
  P(s, g.link10);
  P(s, g.link11);
  P(s, g.link12);
  P(s, g.int850);
  P(s, g.link13);
}
void R1020(Ctx &c) {
  LinkGroup &g = c.g.link;
  BinStream *s = c.s;
  G(s, g.real1);
  G(s, g.link2);
  G(s, g.int1);
  G(s, g.link5);
  for (int32_t &x : g.ints5)
    G(s, x);
  GB(s, g.texts, sizeof g.texts);
  // The tests are cumulative: version 845 passes 819, 830 and 840 and so reads up to link11, while
  // link12, int850 and link13 keep their present values.
  if (c.v >= 819) {
    G(s, g.link4);
    G(s, g.link3);
  }
  if (c.v >= 830)
    G(s, g.link6);
  if (c.v >= 840) {
    G(s, g.link10);
    G(s, g.link11);
  }
  if (c.v >= 850) {
    G(s, g.link12);
    G(s, g.int850);
  }
  if (c.v >= 873)
    G(s, g.link13);
}

// ---- 1034
void W1034(Ctx &c) {
  P(c.s, c.g.group1034.value);
  for (int32_t x : c.g.group1034.ints)
    P(c.s, x);
  PB(c.s, c.g.group1034.text, 17);
}
void R1034(Ctx &c) {
  G(c.s, c.g.group1034.value);
  for (int32_t &x : c.g.group1034.ints)
    G(c.s, x);
  GB(c.s, c.g.group1034.text, 17);
}

// ---- 1099: field traverse
void W1099(Ctx &c) {
  const FieldTraverseSettings &f = c.st.fieldTrav;
  for (double x : {f.ftReal1, f.ftReal2, f.earthRadius, f.refractionCoeff, f.ftScaleFactor, f.ftReal6})
    P(c.s, x);
  // Keeps just the lowest bit of each flag, so a flag holding 2 would be stored as 0 and read back
  // as 0.
  auto bit = [](int32_t flag, int n) { return static_cast<uint16_t>((flag & 1) << n); };
  // The bits run against the flag numbers, with ftFlag5 in bit 0 and ftFlag1 in bit 4. For
  // example, ftFlag5 and ftFlag3 set give 1 + 4 = 5.
  uint16_t flags = static_cast<uint16_t>(bit(f.ftFlag5, 0) | bit(f.ftFlag4, 1) | bit(f.ftFlag3, 2) |
                                         bit(f.ftFlag2, 3) | bit(f.ftFlag1, 4));
  P(c.s, flags);
  for (int32_t x : {f.ftInt1, f.ftInt2, f.ftInt3, f.ftInt4, f.ftInt5})
    P(c.s, x);
}
void R1099(Ctx &c) {
  FieldTraverseSettings &f = c.st.fieldTrav;
  for (double *x : {&f.ftReal1, &f.ftReal2, &f.earthRadius, &f.refractionCoeff, &f.ftScaleFactor,
                    &f.ftReal6})
    G(c.s, *x);
  uint16_t flags = Get<uint16_t>(c.s);
  f.ftFlag5 = flags & 1;
  f.ftFlag4 = (flags >> 1) & 1;
  f.ftFlag3 = (flags >> 2) & 1;
  f.ftFlag2 = (flags >> 3) & 1;
  f.ftFlag1 = (flags >> 4) & 1;
  // Files before version 857 have no integers after the flags, 857 to 864 have two, and later ones
  // five. Those not read keep their values.
  int n = c.v >= 865 ? 5 : c.v >= 857 ? 2 : 0;
  int32_t *ints[] = {&f.ftInt1, &f.ftInt2, &f.ftInt3, &f.ftInt4, &f.ftInt5};
  for (int k = 0; k < n; ++k)
    G(c.s, *ints[k]);
}

// ---- 1015: project texts
void W1015(Ctx &c) {
  // An 82-byte field without a live setting opens the chunk. The zeros hold its place, and R1015
  // steps over them whatever they contain.
  PutZeros(c.s, 82);
  PB(c.s, c.g.texts.text82, 82);
  PB(c.s, c.g.texts.text2, 2);
  PB(c.s, c.m.projectTitle, 42);
}
void R1015(Ctx &c) {
  SkipBytes(c.s, 82);
  GB(c.s, c.g.texts.text82, 82);
  GB(c.s, c.g.texts.text2, 2);
  GB(c.s, c.m.projectTitle, 42);
}

// ---- 1044: grids; 1043: snaps
void W1044(Ctx &c) {
  // The old layout stores the views one after another with English grid values, and the per-system
  // values of all views follow as a second run. Merging the two loops would change the file.
  for (const ViewGrid &g : c.st.grid) {
    for (int k = 0; k < 4; ++k)
      P(c.s, g.gridValue[0][k]);
    P(c.s, g.gridInt);
    P(c.s, g.gridByte1);
    P(c.s, g.gridByte2);
    P(c.s, g.gridSpare);
  }
  for (const ViewGrid &g : c.st.grid)
    for (int k = 0; k < 4; ++k)
      for (int u = 0; u < kUnitSystems; ++u)
        P(c.s, g.gridValue[u][k]);
}
void R1044(Ctx &c) {
  for (ViewGrid &g : c.st.grid) {
    for (int k = 0; k < 4; ++k) {
      G(c.s, g.gridValue[0][k]);
      // Each English value is copied at once, so files before version 880 leave the three systems
      // equal.
      g.gridValue[1][k] = g.gridValue[2][k] = g.gridValue[0][k];
    }
    G(c.s, g.gridInt);
    G(c.s, g.gridByte1);
    G(c.s, g.gridByte2);
    G(c.s, g.gridSpare);
  }
  if (c.v >= kExtension)
    for (ViewGrid &g : c.st.grid)
      for (int k = 0; k < 4; ++k)
        for (int u = 0; u < kUnitSystems; ++u)
          G(c.s, g.gridValue[u][k]);
}
void W1043(Ctx &c) {
  for (const ViewSnap &n : c.st.snap) {
    for (int k = 0; k < 4; ++k)
      P(c.s, n.snapValue[0][k]);
    // The sines and cosines are stored next to the angle and neither side recomputes them. Code
    // that changes snapAngle has to keep the four values in step.
    for (double x : {n.snapAngle, n.snapSin, n.snapCos, n.snapSinNeg, n.snapCosNeg})
      P(c.s, x);
    P(c.s, n.snapInt);
  }
  for (const ViewSnap &n : c.st.snap)
    for (int k = 0; k < 4; ++k)
      for (int u = 0; u < kUnitSystems; ++u)
        P(c.s, n.snapValue[u][k]);
}
void R1043(Ctx &c) {
  for (ViewSnap &n : c.st.snap) {
    for (int k = 0; k < 4; ++k) {
      G(c.s, n.snapValue[0][k]);
      n.snapValue[1][k] = n.snapValue[2][k] = n.snapValue[0][k];
    }
    for (double *x : {&n.snapAngle, &n.snapSin, &n.snapCos, &n.snapSinNeg, &n.snapCosNeg})
      G(c.s, *x);
    G(c.s, n.snapInt);
  }
  // Replaces the copies made in the loop above, value by value with the unit systems innermost as
  // in W1043.
  if (c.v >= kExtension)
    for (ViewSnap &n : c.st.snap)
      for (int k = 0; k < 4; ++k)
        for (int u = 0; u < kUnitSystems; ++u)
          G(c.s, n.snapValue[u][k]);
}

// ---- 1048: drainage; 1096: streams
// The hydrology definitions' integers and texts in file order.
template <class G> auto HydroInts(G &d) {
  // Returns pointers to the members, so a single list serves both directions: W1048 passes a const
  // group and gets read-only pointers, R1048 a mutable one. Changing the order changes the file
  // format.
  return std::array{&d.unread, &d.interval, &d.stormDuration, &d.rateFactor};
}
template <class G> auto HydroTexts(G &d) {
  using Text = std::span<std::remove_reference_t<decltype(d.layer[0])>>;
  // Each span takes its length from the declared array, so resizing one of these members changes
  // the chunk's layout. The single flag is wrapped as a span of length 1 to travel with the texts.
  return std::array{Text(d.layer), Text(d.rainfallTable), Text(d.distribution),
                    Text(&d.flag, 1)};
}
void W1048(Ctx &c) {
  const DrainageGroup &d = c.g.drainage;
  P(c.s, d.depth);
  for (int32_t x : d.returnPeriods)
    P(c.s, x);
  for (const int32_t *x : HydroInts(d))
    P(c.s, *x);
  for (auto text : HydroTexts(d))
    PB(c.s, text.data(), text.size());
}
void R1048(Ctx &c) {
  DrainageGroup &d = c.g.drainage;
  G(c.s, d.depth);
  for (int32_t &x : d.returnPeriods)
    G(c.s, x);
  for (int32_t *x : HydroInts(d))
    G(c.s, *x);
  for (auto text : HydroTexts(d))
    GB(c.s, text.data(), text.size());
}
void W1096(Ctx &c) {
  for (double x : c.g.stream.reals)
    P(c.s, x);
  for (int32_t x : c.g.stream.ints)
    P(c.s, x);
  PB(c.s, c.g.stream.name1, 15);
  PB(c.s, c.g.stream.name2, 15);
}
void R1096(Ctx &c) {
  for (double &x : c.g.stream.reals)
    G(c.s, x);
  for (int32_t &x : c.g.stream.ints)
    G(c.s, x);
  GB(c.s, c.g.stream.name1, 15);
  GB(c.s, c.g.stream.name2, 15);
}

// ---- 1097: vertical-alignment design
void W1097(Ctx &c) {
  const ValDesignGroup &g = c.g.valDesign;
  BinStream *s = c.s;
  P(s, g.v1);
  P(s, g.v4);
  P(s, g.v5);
  // In the old place v6 stands ahead of v2 and v3, because those two were appended with version
  // 852. The extension below uses the order v2, v3, v6.
  PE(s, g.v6);
  P(s, g.v7);
  P(s, g.v8);
  P(s, g.v9);
  PB(s, g.file[0], 256);
  PE(s, g.v2);
  PE(s, g.v3);
  P(s, g.v10);
  PX(s, g.v2);
  PX(s, g.v3);
  PX(s, g.v6);
  // The file names behave like PE and PX fields: the first has its old place above, and here all
  // of them follow, the first one again.
  for (const auto &f : g.file)
    PB(s, f, 256);
}
void R1097(Ctx &c) {
  ValDesignGroup &g = c.g.valDesign;
  BinStream *s = c.s;
  G(s, g.v1);
  G(s, g.v4);
  G(s, g.v5);
  GE(s, g.v6);
  G(s, g.v7);
  G(s, g.v8);
  G(s, g.v9);
  GB(s, g.file[0], 256);
  // The copy rule for the names: all three systems start with the one stored name, and the
  // extension replaces them from version 880.
  std::memcpy(g.file[1], g.file[0], 256);
  std::memcpy(g.file[2], g.file[0], 256);
  if (c.v >= 852) {
    GE(s, g.v2);
    GE(s, g.v3);
    G(s, g.v10);
  }
  if (c.v >= kExtension) {
    GX(s, g.v2);
    GX(s, g.v3);
    GX(s, g.v6);
    for (auto &f : g.file)
      GB(s, f, 256);
  }
}

// ---- 1039: horizontal labels
// Abbreviations placed in the 186 text bytes: spiral 8-11 at 2, spiral 1 at 74, curve 12 at
// 122, spiral 2-7 at 130, curve 11 at 178.
void AbbrevSlots1039(AbbrevSettings &a, char *(&slots)[13], int (&offsets)[13]) {
  // Fills 13 pairs of a pointer to an abbreviation and its byte offset in the text block. W1039
  // and R1039 both use these pairs, so the positions are defined once. Every slot is 8 bytes long.
  int n = 0;
  for (int k = 7; k <= 10; ++k, ++n) {
    slots[n] = a.spiral[k];
    // Gives the offsets 2, 10, 18 and 26 for k = 7 to 10.
    offsets[n] = 2 + 8 * (k - 7);
  }
  slots[n] = a.spiral[0];
  offsets[n++] = 74;
  slots[n] = a.curve[11];
  offsets[n++] = 122;
  for (int k = 1; k <= 6; ++k, ++n) {
    slots[n] = a.spiral[k];
    // Gives 130 to 170 in steps of 8 for k = 1 to 6, so the slot at 178 follows directly and ends
    // at byte 186, the end of the block.
    offsets[n] = 130 + 8 * (k - 1);
  }
  slots[n] = a.curve[10];
  offsets[n] = 178;
}

void W1039(Ctx &c) {
  HorzLabelGroup &g = c.g.horzLabel;
  BinStream *s = c.s;
  P(s, g.head);
  // The sixth value, v[5], is left out here because files before version 816 did not have it; it
  // follows after the text block.
  for (int k = 0; k < 5; ++k)
    P(s, g.v[k][0]);
  P(s, g.v7);
  P(s, g.v8);
  P(s, g.v9);
  uint8_t texts[186];
  // The overlay is done on a copy. The abbreviation settings win over whatever the kept text block
  // holds in those 13 slots, so an edited abbreviation reaches the file even though g.texts is out
  // of date.
  std::memcpy(texts, g.texts, sizeof texts);
  char *slots[13];
  int offsets[13];
  AbbrevSlots1039(c.g.abbrev, slots, offsets);
  for (int k = 0; k < 13; ++k)
    std::memcpy(texts + offsets[k], slots[k], 8);
  PB(s, texts, sizeof texts);
  P(s, g.v[5][0]);
  P(s, g.v10);
  P(s, g.int816);
  P(s, g.v11);
  PB(s, g.v16, 13);
  for (auto &x : g.v)
    PX(s, x);
}
void R1039(Ctx &c) {
  HorzLabelGroup &g = c.g.horzLabel;
  BinStream *s = c.s;
  G(s, g.head);
  for (int k = 0; k < 5; ++k)
    GE(s, g.v[k]);
  G(s, g.v7);
  G(s, g.v8);
  G(s, g.v9);
  // The block is kept whole, slots included, and then the slots are copied out. The bytes between
  // them belong to other labels and are written back from g.texts.
  GB(s, g.texts, sizeof g.texts);
  char *slots[13];
  int offsets[13];
  AbbrevSlots1039(c.g.abbrev, slots, offsets);
  for (int k = 0; k < 13; ++k)
    std::memcpy(slots[k], g.texts + offsets[k], 8);
  if (c.v >= 816) {
    GE(s, g.v[5]);
    G(s, g.v10);
    G(s, g.int816);
  }
  if (c.v >= 820)
    G(s, g.v11);
  // The 13 bytes of v16 come with version 840; a file of version 830 ends after v11.
  if (c.v >= 840)
    GB(s, g.v16, 13);
  // Covers the sixth value as well, and must come after the GE calls that would otherwise
  // overwrite it.
  if (c.v >= kExtension)
    for (auto &x : g.v)
      GX(s, x);
}

// ---- 1010: point-label settings; 1011: point-label style (both the main block's point labels)
// The twelve integers of 1010 in file order.
void PtLabelInts(PointLabelSettings &p, int32_t *(&ints)[12]) {
  // The order is fixed by the file. The last three pointers, useSymbolMap, highLowOnly and
  // labelsOn, are the ones missing from older files, so they have to stay at the end.
  int32_t *order[12] = {&p.spare,       &p.lastValue, &p.angleHigh, &p.angleLow,
                        &p.offsetSteps, &p.direction, &p.secondAngle, &p.flag21,
                        &p.flag22,      &p.useSymbolMap, &p.highLowOnly, &p.labelsOn};
  std::memcpy(ints, order, sizeof order);
}
void W1010(Ctx &c) {
  int32_t *ints[12];
  PtLabelInts(c.m.pointLabels, ints);
  for (int32_t *x : ints)
    P(c.s, *x);
  PE(c.s, c.m.pointLabels.offsetUnit);
  PX(c.s, c.m.pointLabels.offsetUnit);
}
void R1010(Ctx &c) {
  int32_t *ints[12];
  PtLabelInts(c.m.pointLabels, ints);
  // Before version 840 nine integers are stored, and the last three settings keep their present
  // values, as does the offset unit.
  int n = c.v >= 840 ? 12 : 9;
  for (int k = 0; k < n; ++k)
    G(c.s, *ints[k]);
  if (c.v >= 840)
    GE(c.s, c.m.pointLabels.offsetUnit);
  if (c.v >= kExtension)
    GX(c.s, c.m.pointLabels.offsetUnit);
}
void W1011(Ctx &c) {
  const PointLabelSettings &p = c.m.pointLabels;
  P(c.s, p.blockSize);
  P(c.s, p.blockAngle);
  PE(c.s, p.symbolSize);
  for (int32_t x : p.blockWords)
    P(c.s, x);
  P(c.s, p.value);
  P(c.s, p.defaultSymbol);
  PX(c.s, p.symbolSize);
}
void R1011(Ctx &c) {
  PointLabelSettings &p = c.m.pointLabels;
  G(c.s, p.blockSize);
  G(c.s, p.blockAngle);
  GE(c.s, p.symbolSize);
  for (int32_t &x : p.blockWords)
    G(c.s, x);
  G(c.s, p.value);
  G(c.s, p.defaultSymbol);
  if (c.v >= kExtension)
    GX(c.s, p.symbolSize);
}

// ---- 1036: label-set switches; 1064: label-set style
void W1036(Ctx &c) {
  // Three values with three different homes share this chunk: the label-set group, the old unit
  // fields and the label tables.
  P(c.s, c.g.labelSet.value);
  P(c.s, c.st.oldUnits.oldLargeAreaFactor);
  P(c.s, c.m.labelTables.labelSetSwitch);
}
void R1036(Ctx &c) {
  G(c.s, c.g.labelSet.value);
  G(c.s, c.st.oldUnits.oldLargeAreaFactor);
  G(c.s, c.m.labelTables.labelSetSwitch);
}
void W1064(Ctx &c) {
  const LabelSetStyle &l = c.g.labelSetStyle;
  for (float f : l.f)
    P(c.s, f);
  P(c.s, l.value);
  PB(c.s, l.text1, 16);
  PB(c.s, l.text2, 16);
  P(c.s, l.b1);
  P(c.s, l.b2);
  // Stored as a letter, with anything but 1 or 2 becoming 'L'. Reading maps unknown letters back
  // to 0, so a round trip turns an out-of-range value into left.
  P<char>(c.s, l.hjust == 1 ? 'C' : l.hjust == 2 ? 'R' : 'L');
}
void R1064(Ctx &c) {
  LabelSetStyle &l = c.g.labelSetStyle;
  for (float &f : l.f)
    G(c.s, f);
  G(c.s, l.value);
  GB(c.s, l.text1, 16);
  GB(c.s, l.text2, 16);
  G(c.s, l.b1);
  G(c.s, l.b2);
  char letter = Get<char>(c.s);
  l.hjust = letter == 'C' ? 1 : letter == 'R' ? 2 : 0;
}

// ---- 1027: vertical, grid and point labels
void W1027(Ctx &c) {
  const LabelGroup &g = c.g.labels;
  const AbbrevSettings &a = c.g.abbrev;
  BinStream *s = c.s;
  P(s, g.vert1);
  P(s, g.real2);
  PE(s, g.horzGrid1);
  PE(s, g.vertGrid1);
  PE(s, g.vertGrid2);
  for (double x : g.reals5)
    P(s, x);
  uint8_t block[127];
  std::memcpy(block, g.block127, sizeof block);
  // Overlays the first 11 point-label abbreviations on a copy of the block at 19, 28 and so on up
  // to 109, each 9 bytes long. The last one ends at byte 118, leaving the remaining 9 bytes of the
  // block as they were.
  for (int k = 0; k < 11; ++k)
    std::memcpy(block + 19 + 9 * k, a.pointLabel[k], 9);
  PB(s, block, sizeof block);
  PB(s, g.vertGrid4, 17);
  PB(s, g.vert13, 17);
  PB(s, g.block63, 63);
  P(s, g.int1);
  P(s, g.vert2);
  P(s, g.vert3);
  P(s, g.vert6);
  P(s, g.vert7);
  PB(s, g.vert14, 40);
  // The twelfth abbreviation does not fit the scheme of the 127-byte block, as it was appended
  // with version 816, so it travels on its own.
  PB(s, a.pointLabel[11], 9);
  P(s, g.vert4);
  P(s, g.vert8);
  P(s, g.vert9);
  P(s, g.vert10);
  P(s, g.vert5);
  PB(s, g.block78, 78);
  P(s, g.int840);
  PX(s, g.horzGrid1);
  PX(s, g.vertGrid1);
  PX(s, g.vertGrid2);
}
void R1027(Ctx &c) {
  LabelGroup &g = c.g.labels;
  AbbrevSettings &a = c.g.abbrev;
  BinStream *s = c.s;
  G(s, g.vert1);
  G(s, g.real2);
  GE(s, g.horzGrid1);
  GE(s, g.vertGrid1);
  GE(s, g.vertGrid2);
  for (double &x : g.reals5)
    G(s, x);
  GB(s, g.block127, 127);
  // Takes the abbreviations out of the block again at the offsets used by W1027. For an older file
  // the twelfth keeps its present value.
  for (int k = 0; k < 11; ++k)
    std::memcpy(a.pointLabel[k], g.block127 + 19 + 9 * k, 9);
  GB(s, g.vertGrid4, 17);
  GB(s, g.vert13, 17);
  GB(s, g.block63, 63);
  G(s, g.int1);
  if (c.v >= 816) {
    G(s, g.vert2);
    G(s, g.vert3);
    G(s, g.vert6);
    G(s, g.vert7);
    GB(s, g.vert14, 40);
    GB(s, a.pointLabel[11], 9);
  }
  // Note the order vert4, vert8, vert9, vert10, vert5. It is the file's order and differs from the
  // numbering of the members.
  if (c.v >= 818) {
    G(s, g.vert4);
    G(s, g.vert8);
    G(s, g.vert9);
    G(s, g.vert10);
    G(s, g.vert5);
  }
  if (c.v >= 840) {
    GB(s, g.block78, 78);
    G(s, g.int840);
  }
  // The three grid values already hold the English copy from GE; this gives each system its own
  // value.
  if (c.v >= kExtension) {
    GX(s, g.horzGrid1);
    GX(s, g.vertGrid1);
    GX(s, g.vertGrid2);
  }
}

// ---- 1040, 1037: map settings; 1028: object snaps
void W1040(Ctx &c) { PB(c.s, c.g.mapTexts.block, 173); }
void R1040(Ctx &c) { GB(c.s, c.g.mapTexts.block, 173); }
void W1037(Ctx &c) {
  P(c.s, c.g.map.real);
  P(c.s, c.g.map.value);
  PB(c.s, c.g.map.block, 112);
}
void R1037(Ctx &c) {
  G(c.s, c.g.map.real);
  G(c.s, c.g.map.value);
  GB(c.s, c.g.map.block, 112);
}
void W1028(Ctx &c) {
  const ObjSnapSettings &o = c.st.objSnap;
  for (int32_t x : {o.osnapOpt1, o.osnapOpt2, o.osnapOpt3, o.osnapOpt4})
    P(c.s, x);
}
void R1028(Ctx &c) {
  ObjSnapSettings &o = c.st.objSnap;
  for (int32_t *x : {&o.osnapOpt1, &o.osnapOpt2, &o.osnapOpt3, &o.osnapOpt4})
    G(c.s, *x);
}

// ---- 1026: plot settings
void W1026(Ctx &c) {
  const PlotSettings &p = c.st.plot;
  BinStream *s = c.s;
  for (double x : p.plotHead)
    P(s, x);
  PE(s, p.plotReal3);
  PE(s, p.plotReal1);
  PE(s, p.plotReal2);
  P(s, p.plotInt);
  PB(s, p.plotText, 2);
  P(s, p.plotByte1);
  // The two plotBytes belong to the subsystem groups but sit between bytes of the plot settings in
  // the file, so the four single-byte writes must keep this alternation.
  P(s, c.g.plotBytes[0]);
  P(s, p.plotByte2);
  P(s, c.g.plotBytes[1]);
  PB(s, p.penMap, 256);
  P(s, p.plotTail);
  // Same order as the three PE calls above: plotReal3 first, then 1 and 2.
  PX(s, p.plotReal3);
  PX(s, p.plotReal1);
  PX(s, p.plotReal2);
}
void R1026(Ctx &c) {
  PlotSettings &p = c.st.plot;
  BinStream *s = c.s;
  for (double &x : p.plotHead)
    G(s, x);
  GE(s, p.plotReal3);
  GE(s, p.plotReal1);
  GE(s, p.plotReal2);
  G(s, p.plotInt);
  GB(s, p.plotText, 2);
  G(s, p.plotByte1);
  G(s, c.g.plotBytes[0]);
  G(s, p.plotByte2);
  G(s, c.g.plotBytes[1]);
  GB(s, p.penMap, 256);
  G(s, p.plotTail);
  if (c.v >= kExtension) {
    GX(s, p.plotReal3);
    GX(s, p.plotReal1);
    GX(s, p.plotReal2);
  }
}

// ---- 1021: profiles; 1025: points; 1035: design slopes; 1041: pipes
void W1021(Ctx &c) {
  const ProfileGroup &p = c.g.profile;
  P(c.s, p.p3);
  P(c.s, p.p1);
  P(c.s, p.p6);
  PB(c.s, p.block, 38);
  P(c.s, p.p4);
}
void R1021(Ctx &c) {
  ProfileGroup &p = c.g.profile;
  G(c.s, p.p3);
  G(c.s, p.p1);
  G(c.s, p.p6);
  GB(c.s, p.block, 38);
  // Appended with version 830; for older files p4 keeps its present value.
  if (c.v >= 830)
    G(c.s, p.p4);
}
void W1025(Ctx &c) {
  const PointSettings &p = c.st.points;
  P(c.s, p.pointReal);
  for (int32_t x : {p.nextPointNumber, p.pointOpt1, p.pointOpt2, p.pointOpt3, p.pointOpt4})
    P(c.s, x);
}
void R1025(Ctx &c) {
  PointSettings &p = c.st.points;
  G(c.s, p.pointReal);
  int32_t *ints[] = {&p.nextPointNumber, &p.pointOpt1, &p.pointOpt2, &p.pointOpt3, &p.pointOpt4};
  // The fifth integer, pointOpt4, exists from version 819. It stands last in the list so that a
  // shorter count leaves out just that one.
  int n = c.v >= 819 ? 5 : 4;
  for (int k = 0; k < n; ++k)
    G(c.s, *ints[k]);
}
void W1035(Ctx &c) {
  for (double x : c.g.designSlope.reals)
    P(c.s, x);
  PB(c.s, c.g.designSlope.bytes, 8);
  P(c.s, c.g.designSlope.int840);
}
void R1035(Ctx &c) {
  for (double &x : c.g.designSlope.reals)
    G(c.s, x);
  GB(c.s, c.g.designSlope.bytes, 8);
  if (c.v >= 840)
    G(c.s, c.g.designSlope.int840);
}
// The sewer definitions' reals and texts in file order.
template <class G> auto SewerReals(G &p) {
  // Like HydroInts, a single list of pointers for both directions, with the constness taken from
  // the group passed in.
  return std::array{&p.manholeDrop, &p.sumpDepth, &p.minCover,
                    &p.designSlope, &p.profileStep, &p.manningK};
}
template <class G> auto SewerTexts(G &p) {
  using Text = std::span<std::remove_reference_t<decltype(p.text32[0])>>;
  // The lengths come from the member arrays, so the five texts follow one another without a length
  // or separator in the file.
  return std::array{Text(p.text32), Text(p.pipeShape), Text(p.pipeSize), Text(p.manholeShape),
                    Text(p.manholeSize)};
}
void W1041(Ctx &c) {
  const PipeGroup &p = c.g.pipe;
  for (const double *x : SewerReals(p))
    P(c.s, *x);
  P(c.s, p.unused);
  for (auto text : SewerTexts(p))
    PB(c.s, text.data(), text.size());
  P(c.s, p.dischargeMethod);
  P(c.s, p.returnPeriod);
}
void R1041(Ctx &c) {
  PipeGroup &p = c.g.pipe;
  for (double *x : SewerReals(p))
    G(c.s, *x);
  G(c.s, p.unused);
  for (auto text : SewerTexts(p))
    GB(c.s, text.data(), text.size());
  // Files before version 812 end after the texts, and the method and return period are left alone.
  if (c.v >= 812) {
    G(c.s, p.dischargeMethod);
    G(c.s, p.returnPeriod);
  }
}

// ---- 1029: search; 1014: retired terrain; 1101: texts; 1032: traverse
void W1029(Ctx &c) {
  const SearchSettings &x = c.st.search;
  for (int32_t v : {x.searchHead, x.searchMode, x.searchPoints, x.searchBreaklines,
                    x.searchPlines, x.searchTexts, x.searchSets, x.searchTables, x.searchBlocks,
                    x.searchOpt, x.searchDynaviews})
    P(c.s, v);
}
void R1029(Ctx &c) {
  SearchSettings &x = c.st.search;
  int32_t *ints[] = {&x.searchHead,  &x.searchMode,   &x.searchPoints, &x.searchBreaklines,
                     &x.searchPlines, &x.searchTexts, &x.searchSets,   &x.searchTables,
                     &x.searchBlocks, &x.searchOpt,   &x.searchDynaviews};
  // searchDynaviews, last in the list, is present from version 830; ten integers are read for
  // anything older.
  int n = c.v >= 830 ? 11 : 10;
  for (int k = 0; k < n; ++k)
    G(c.s, *ints[k]);
}
void W1014(Ctx &c) {
  for (double x : c.g.retiredTerrain.reals)
    P(c.s, x);
  // These eight reals and the ten integers below have no setting behind them. They are written as
  // constants so that the chunk keeps its full layout, and R1014 never loads them.
  for (double x : {50.0, 0.0, 1000.0, 10.0, 0.0, 0.0, 10000.0, 50.0})
    P(c.s, x);
  for (int32_t x : {0, 1, 0, 1, 1, 1, 0, 0, 0, 1})
    P(c.s, x);
}
void R1014(Ctx &c) {
  // Stops after the group's own reals. The constants behind them are left unread, so nothing may
  // be read from the stream after this loop as if it followed directly.
  for (double &x : c.g.retiredTerrain.reals)
    G(c.s, x);
}
void W1101(Ctx &c) {
  const TextGroup &t = c.g.text;
  PE(c.s, t.v1);
  for (int32_t x : {t.v2, t.v3, t.v4, t.v5})
    P(c.s, x);
  PX(c.s, t.v1);
}
void R1101(Ctx &c) {
  TextGroup &t = c.g.text;
  GE(c.s, t.v1);
  for (int32_t *x : {&t.v2, &t.v3, &t.v4, &t.v5})
    G(c.s, *x);
  if (c.v >= kExtension)
    GX(c.s, t.v1);
}
void W1032(Ctx &c) {
  const TraverseSettings &t = c.st.trav;
  for (double x : {t.travReal1, t.travReal2, t.travReal3, t.travReal4, t.travReal5})
    P(c.s, x);
}
void R1032(Ctx &c) {
  TraverseSettings &t = c.st.trav;
  for (double *x : {&t.travReal1, &t.travReal2, &t.travReal3, &t.travReal4, &t.travReal5})
    G(c.s, *x);
}

// ---- 1129: unit and format settings
template <class E> void PutTable(BinStream *s, const std::vector<E> &t) {
  // The row count goes first because the tables have no fixed length; GetTable uses it to check
  // and size the vector.
  P(s, static_cast<int32_t>(t.size()));
  for (const E &e : t) {
    P(s, e.threshold);
    for (int32_t x : e.values)
      P(s, x);
  }
}
// false: stop reading the chunk (damaged count or no storage).
template <class E> bool GetTable(BinStream *s, std::vector<E> &t) {
  int32_t n = Get<int32_t>(s);
  // Smallest size of one row: 8 bytes for the threshold and 4 for each integer. A row with three
  // integers, for instance, counts as 20 bytes.
  constexpr int64_t entryBytes = 8 + 4 * static_cast<int64_t>(sizeof(E::values) / 4);
  // Checked before any allocation, so a corrupt count cannot ask for memory that the rest of the
  // file could never fill.
  if (n < 0 || !CountFits(s, n, entryBytes)) {
    MarkDamaged(s);
    return false;
  }
  try {
    std::vector<E> fresh;
    // Reserves at least one row, so an empty table still has storage of its own.
    fresh.reserve(static_cast<std::size_t>(n > 0 ? n : 1));
    fresh.resize(static_cast<std::size_t>(n));
    // The old table is replaced only after the new storage exists; when the allocation throws, t
    // still holds its former rows.
    t.swap(fresh);
  } catch (const std::bad_alloc &) {
    return false;
  }
  for (E &e : t) {
    G(s, e.threshold);
    for (int32_t &x : e.values)
      G(s, x);
  }
  return true;
}

void W1129(Ctx &c) {
  const UnitSettings &u = c.st.units;
  BinStream *s = c.s;
  P(s, u.unitSystem);
  // Stored field by field, each for every unit system in turn, rather than one system after
  // another. A new field therefore needs its own loop in both functions at the same position.
  for (const auto &x : u.system)
    P(s, x.sheetUnit);
  for (const auto &x : u.system)
    P(s, x.sheetIsWorld);
  for (const auto &x : u.system)
    PB(s, x.offsetFormat, 30);
  for (const auto &x : u.system)
    PB(s, x.offsetLeftText, 10);
  for (const auto &x : u.system)
    PB(s, x.offsetRightText, 10);
  for (const auto &x : u.system)
    PB(s, x.offsetZeroText, 30);
  P(s, u.metresPerFoot);
  for (const auto &x : u.system)
    P(s, x.largeAreaFactor);
  for (const auto &x : u.system)
    P(s, x.volumeFactor);
  for (const auto &x : u.system)
    P(s, x.curveBase);
  for (const auto &x : u.system)
    for (int32_t d : x.precision.decimals)
      P(s, d);
  for (const auto &x : u.system)
    PutTable(s, x.areaTable);
  for (const auto &x : u.system)
    PutTable(s, x.largeAreaTable);
  for (const auto &x : u.system)
    PutTable(s, x.distanceTable);
  for (const auto &x : u.system)
    PutTable(s, x.bearingTable);
  // Pointers to members let one loop handle eight integer fields. The outer loop is the field and
  // the inner one the unit system, and R1129 has to list the fields in the same order.
  for (auto field : {&UnitSystemSettings::directionMode, &UnitSystemSettings::distanceKind,
                     &UnitSystemSettings::angleInputKind, &UnitSystemSettings::verticalKind,
                     &UnitSystemSettings::angleNotation, &UnitSystemSettings::verticalNotation,
                     &UnitSystemSettings::temperatureUnit, &UnitSystemSettings::pressureUnit})
    for (const auto &x : u.system)
      P(s, x.*field);
  for (const auto &x : u.system)
    PB(s, x.areaLabel, 10);
  for (const auto &x : u.system)
    PB(s, x.largeAreaLabel, 10);
  for (const auto &x : u.system)
    PB(s, x.volumeLabel, 10);
  for (const auto &x : u.system)
    PB(s, x.distanceLabels, 50);
}
void R1129(Ctx &c) {
  UnitSettings &u = c.st.units;
  BinStream *s = c.s;
  G(s, u.unitSystem);
  for (auto &x : u.system)
    G(s, x.sheetUnit);
  for (auto &x : u.system)
    G(s, x.sheetIsWorld);
  for (auto &x : u.system)
    GB(s, x.offsetFormat, 30);
  for (auto &x : u.system)
    GB(s, x.offsetLeftText, 10);
  for (auto &x : u.system)
    GB(s, x.offsetRightText, 10);
  for (auto &x : u.system)
    GB(s, x.offsetZeroText, 30);
  G(s, u.metresPerFoot);
  for (auto &x : u.system)
    G(s, x.largeAreaFactor);
  for (auto &x : u.system)
    G(s, x.volumeFactor);
  for (auto &x : u.system)
    G(s, x.curveBase);
  // Applies to every unit system. With 13 stored decimals the later entries keep their values, and
  // the tables that follow start at the right place.
  int n = c.v >= 877 ? corvex::kPrecisionCount : 13;
  for (auto &x : u.system)
    for (int k = 0; k < n; ++k)
      G(s, x.precision.decimals[k]);
  // The tables vary in length, so once one cannot be read the position of everything behind it is
  // unknown. The function returns at once, and the fields not yet reached keep their values.
  for (auto &x : u.system)
    if (!GetTable(s, x.areaTable))
      return;
  for (auto &x : u.system)
    if (!GetTable(s, x.largeAreaTable))
      return;
  for (auto &x : u.system)
    if (!GetTable(s, x.distanceTable))
      return;
  for (auto &x : u.system)
    if (!GetTable(s, x.bearingTable))
      return;
  for (auto field : {&UnitSystemSettings::directionMode, &UnitSystemSettings::distanceKind,
                     &UnitSystemSettings::angleInputKind, &UnitSystemSettings::verticalKind,
                     &UnitSystemSettings::angleNotation, &UnitSystemSettings::verticalNotation,
                     &UnitSystemSettings::temperatureUnit, &UnitSystemSettings::pressureUnit})
    for (auto &x : u.system)
      G(s, x.*field);
  for (auto &x : u.system)
    GB(s, x.areaLabel, 10);
  for (auto &x : u.system)
    GB(s, x.largeAreaLabel, 10);
  for (auto &x : u.system)
    GB(s, x.volumeLabel, 10);
  for (auto &x : u.system)
    GB(s, x.distanceLabels, 50);
}

// ---- 1130: temperature and pressure words; 1067: older unit fields
void W1130(Ctx &c) {
  PB(c.s, c.st.units.temperatureLabels, 36);
  PB(c.s, c.st.units.pressureLabels, 108);
}
void R1130(Ctx &c) {
  GB(c.s, c.st.units.temperatureLabels, 36);
  GB(c.s, c.st.units.pressureLabels, 108);
}
void W1067(Ctx &c) {
  const OldUnitFields &o = c.st.oldUnits;
  BinStream *s = c.s;
  P(s, o.oldMetresPerFoot);
  P(s, o.oldVolumeFactor);
  PB(s, o.unitLetter, 2);
  PB(s, o.unitLetter2, 2);
  PB(s, o.oldVolumeLabel, 8);
  PB(s, o.oldAreaLabel, 10);
  PB(s, o.oldLargeAreaLabel, 10);
  P(s, o.oldZeroFlag);
  PB(s, o.oldOffsetFormat, 30);
  PB(s, o.oldLeftText, 10);
  PB(s, o.oldRightText, 10);
}
void R1067(Ctx &c) {
  OldUnitFields &o = c.st.oldUnits;
  BinStream *s = c.s;
  G(s, o.oldMetresPerFoot);
  G(s, o.oldVolumeFactor);
  GB(s, o.unitLetter, 2);
  GB(s, o.unitLetter2, 2);
  GB(s, o.oldVolumeLabel, 8);
  GB(s, o.oldAreaLabel, 10);
  GB(s, o.oldLargeAreaLabel, 10);
  // The zero flag, offset format and side texts belong to version 854 and later. An older file
  // leaves them as they are.
  if (c.v >= 854) {
    G(s, o.oldZeroFlag);
    GB(s, o.oldOffsetFormat, 30);
    GB(s, o.oldLeftText, 10);
    GB(s, o.oldRightText, 10);
  }
}

// ---- 1001: active record and user settings
void W1001(Ctx &c) {
  const ActiveGroup &a = c.g.active;
  for (int32_t x : a.ints)
    P(c.s, x);
  PB(c.s, a.fileName, 81);
  // The linear flag lives in the current active-record block, outside the main block. With no such
  // block 0 is written, so the field is present either way.
  auto *active = corvex::CurrentBlock<ActiveRecordBlock>(corvex::kActiveBlock);
  P<int32_t>(c.s, active ? active->linear : 0);
  P(c.s, c.m.activeRecValue);
  P<int32_t>(c.s, dn_db_GetUserSetting(1));
  P<int32_t>(c.s, dn_db_GetUserSetting(2));
}
void R1001(Ctx &c) {
  ActiveGroup &a = c.g.active;
  for (int32_t &x : a.ints)
    G(c.s, x);
  GB(c.s, a.fileName, 81);
  if (c.v >= 840) {
    // Read before the block is looked up, so the stream moves past the field even when there is no
    // block to receive it.
    int32_t linear = Get<int32_t>(c.s);
    if (auto *active = corvex::CurrentBlock<ActiveRecordBlock>(corvex::kActiveBlock))
      active->linear = linear;
  }
  if (c.v >= 859)
    G(c.s, c.m.activeRecValue);
  if (c.v >= 868) {
    // The two declarations are evaluated from left to right, so setting 1 is read before setting
    // 2, matching W1001.
    int32_t u1 = Get<int32_t>(c.s), u2 = Get<int32_t>(c.s);
    dn_db_SetUserSetting(1, u1);
    dn_db_SetUserSetting(2, u2);
  }
}

// ---- 1017: views
constexpr const char *kViewNames[kViewCount] = {"Plan",  "Profile", "Sheet", "Xsect",
                                                "Super", "View6",   "View7", "View8"};

// Saved window of the 48 slots: slot (g, i) is number 6g + i, view n div 6, window n mod 6 + 1.
double *SlotWindow(ViewTable &vt, int g, int i) {
  // For example, slot (2, 3) has number 15, which is view 2, window 4. The + 1 skips window 0,
  // which the chunk stores separately at its start.
  int n = 6 * g + i;
  return vt.views[n / 6].windows[n % 6 + 1];
}
// The four texts of a view in file order: the name and the three axis labels.
char *ViewText(ViewProps &p, int k) { return k == 0 ? p.name : p.axisLabels[k - 1]; }
// The view flags travel as bytes: #8 (true size), #7 (exaggeration), #6, later #9.
void PutFlag(BinStream *s, const ViewTable &vt, int flag) {
  // Each flag forms a run of one byte per view. The cast keeps the low 8 bits, so a flag value has
  // to lie between 0 and 255 to survive.
  for (const ViewProps &e : vt.views)
    P<uint8_t>(s, static_cast<uint8_t>(e.flags[flag]));
}
void GetFlag(BinStream *s, ViewTable &vt, int flag) {
  for (ViewProps &e : vt.views)
    e.flags[flag] = Get<uint8_t>(s);
}
// Positions in ViewProps::flags, numbered in ascending order of the flags; the file stores them as
// 8, 7, 6 and, later, 9.
constexpr int kFlag6 = 0, kFlag7 = 1, kFlag8 = 2, kFlag9 = 3;

void W1017(Ctx &c) {
  ViewTable &vt = c.m.views;
  BinStream *s = c.s;
  for (const ViewProps &e : vt.views)
    for (double x : e.windows[0])
      P(s, x);
  P(s, vt.head);
  P(s, vt.currentView);
  PutFlag(s, vt, kFlag8);
  PutFlag(s, vt, kFlag7);
  PutFlag(s, vt, kFlag6);
  // The outer loop is the kind of text: first all names, then the first axis label of every view,
  // and so on.
  for (int k = 0; k < 4; ++k)
    for (ViewProps &e : vt.views)
      PB(s, ViewText(e, k), corvex::kViewTextLen);
  PutFlag(s, vt, kFlag9);
  for (const ViewProps &e : vt.views)
    P(s, e.exaggeration);
  // Six groups of kViewCount slots with four reals each; R1017 must walk the slots in the same
  // order.
  for (int g = 0; g < 6; ++g)
    for (int i = 0; i < kViewCount; ++i)
      for (int k = 0; k < 4; ++k)
        P(s, SlotWindow(vt, g, i)[k]);
  for (const ViewProps &e : vt.views)
    P(s, e.scale);
  P(s, vt.planRotation);
  P(s, vt.planRotationFlag);
}

void SetText(char (&field)[corvex::kViewTextLen], const char *text) {
  str_SetField(field, text);
}

// Gives the fifth view its standard texts, scales and flags when a file is older than version 859.
// R1017 repeats part of this after its later reads.
void SetupSuperView(ViewProps &e) {
  SetText(e.name, "Super");
  SetText(e.axisLabels[0], "Station");
  SetText(e.axisLabels[1], "Slope(%)");
  SetText(e.axisLabels[2], "Offset");
  e.exaggeration = 10.0;
  e.scale = 50.0;
  e.flags[kFlag8] = 0;
  e.flags[kFlag7] = 1;
  e.flags[kFlag6] = 0;
  e.flags[kFlag9] = 1;
}

void R1017(Ctx &c) {
  ViewTable &vt = c.m.views;
  BinStream *s = c.s;
  const int32_t v = c.v;
  for (ViewProps &e : vt.views)
    for (double &x : e.windows[0])
      G(s, x);
  G(s, vt.head);
  G(s, vt.currentView);
  GetFlag(s, vt, kFlag8);
  GetFlag(s, vt, kFlag7);
  GetFlag(s, vt, kFlag6);
  for (int k = 0; k < 4; ++k)
    for (ViewProps &e : vt.views)
      GB(s, ViewText(e, k), corvex::kViewTextLen);
  // Runs directly after the texts are read, so a view stored without a name shows up under its
  // default one. A stored name is never replaced.
  for (int n = 0; n < kViewCount; ++n)
    if (vt.views[n].name[0] == '\0')
      SetText(vt.views[n].name, kViewNames[n]);
  // The second view takes its exaggeration from the head value first. From version 818 the file
  // has a value for every view, and the read below replaces this one.
  vt.views[1].exaggeration = vt.head;
  ViewProps &super = vt.views[4];
  // Discards what an older file stored for this view's name and labels, so it has to come after
  // the texts and their default names.
  if (v < 859)
    SetupSuperView(super);
  if (v >= 814)
    GetFlag(s, vt, kFlag9);
  if (v >= 818)
    for (ViewProps &e : vt.views)
      G(s, e.exaggeration);
  if (v >= 830) {
    for (int g = 0; g < 6; ++g)
      for (int i = 0; i < kViewCount; ++i)
        for (int k = 0; k < 4; ++k)
          G(s, SlotWindow(vt, g, i)[k]);
    for (ViewProps &e : vt.views)
      G(s, e.scale);
  }
  // The reads above may have overwritten the values from SetupSuperView: a file of version 840
  // stores flag 9, exaggeration and scale for all views. They are set again here; the texts and
  // other flags are not read a second time.
  if (v < 859) {
    super.exaggeration = 10.0;
    super.scale = 50.0;
    super.flags[kFlag9] = 1;
  }
  if (v >= 876) {
    G(s, vt.planRotation);
    G(s, vt.planRotationFlag);
  }
}

// ---- 1066: volumes; 1031: cross sections; 1053: block definitions
void W1066(Ctx &c) {
  const VolumeGroup &g = c.g.volume;
  for (double x : g.reals)
    P(c.s, x);
  for (int32_t x : g.ints)
    P(c.s, x);
  PB(c.s, g.bytes, 4);
  P(c.s, g.v7);
  P(c.s, g.v8);
}
void R1066(Ctx &c) {
  VolumeGroup &g = c.g.volume;
  for (double &x : g.reals)
    G(c.s, x);
  // Files before version 812 hold three integers and no bytes. The else branch reads just those,
  // and the remaining integers and the four bytes keep their values.
  if (c.v >= 812) {
    for (int32_t &x : g.ints)
      G(c.s, x);
    GB(c.s, g.bytes, 4);
  } else {
    for (int k = 0; k < 3; ++k)
      G(c.s, g.ints[k]);
  }
  // v7 and v8 arrived with version 878, the last fields of the chunk.
  if (c.v >= 878) {
    G(c.s, g.v7);
    G(c.s, g.v8);
  }
}
void W1031(Ctx &c) {
  const XsGroup &x = c.g.xs;
  BinStream *s = c.s;
  for (double d : x.reals)
    P(s, d);
  P(s, x.int1);
  P(s, x.x6);
  PB(s, x.bytes, 2);
  for (double d : x.r10)
    P(s, d);
  P(s, x.int812);
  P(s, x.real812);
  PB(s, x.text1, 12);
  for (double d : x.r3a)
    P(s, d);
  PB(s, x.text2, 12);
  for (double d : x.r3b)
    P(s, d);
  PB(s, x.text3, 20);
  for (int32_t i : x.ints821)
    P(s, i);
}
void R1031(Ctx &c) {
  XsGroup &x = c.g.xs;
  BinStream *s = c.s;
  for (double &d : x.reals)
    G(s, d);
  G(s, x.int1);
  G(s, x.x6);
  GB(s, x.bytes, 2);
  // A file before version 812 ends after the two bytes read above; everything from r10 to text3
  // was added in one step and is read as a unit.
  if (c.v >= 812) {
    for (double &d : x.r10)
      G(s, d);
    G(s, x.int812);
    G(s, x.real812);
    GB(s, x.text1, 12);
    for (double &d : x.r3a)
      G(s, d);
    GB(s, x.text2, 12);
    for (double &d : x.r3b)
      G(s, d);
    GB(s, x.text3, 20);
  }
  if (c.v >= 821)
    for (int32_t &i : x.ints821)
      G(s, i);
}
// A chunk with a single value. The registry writes it in a group of its own, apart from the other
// settings, so it does not appear in the ordered list there.
void W1053(Ctx &c) { P(c.s, c.g.blockDefSetting); }
void R1053(Ctx &c) { G(c.s, c.g.blockDefSetting); }

// ---- Settings that no group of the file has a place for. The body opens with its layout
// number; a later layout appends fields, and a reader takes the fields its layout knows.
// Layout 1: f64 profile value #2 (DN_GetProfileSettings); i32 texts as boxes, text codes
// unexpanded, linetypes solid, dynaview boundaries only, dynaview sheet option; i32 label-table
// freeze, set-label freeze.
// Layout 2 adds: i32 dispOpt6, dispOpt7 (DN_GetDisplaySettings #7 and #8), which chunk 1013
// has no place for.
constexpr int32_t kOwnLayout = 2;

// The i32 fields of layout 1 in file order.
void OwnSwitches(Ctx &c, int32_t *(&fields)[7]) {
  // Gathers the addresses of seven switches from two structures so that WOwn and ROwn share one
  // order. Appending here would shift the fields of layout 2, so later fields belong behind them
  // under a new layout number.
  TextDrawSettings &d = c.m.textDraw;
  LabelTableSettings &t = c.m.labelTables;
  int32_t *order[7] = {&d.asBoxes,       &d.showCodes, &d.linetypesSolid, &d.dynaviewBoundaries,
                       &d.dynaviewSheet, &t.freeze,    &t.setLabelFreeze};
  std::memcpy(fields, order, sizeof order);
}
void WOwn(Ctx &c) {
  // The layout number comes first because this chunk is versioned on its own and ROwn does not
  // look at the file version.
  P(c.s, kOwnLayout);
  P(c.s, c.g.profile.p2);
  int32_t *fields[7];
  OwnSwitches(c, fields);
  for (int32_t *x : fields)
    P(c.s, *x);
  P(c.s, c.st.display.dispOpt6);
  P(c.s, c.st.display.dispOpt7);
}
void ROwn(Ctx &c) {
  const int32_t layout = Get<int32_t>(c.s);
  // A layout below 1, such as the 0 of an empty body, changes no setting.
  if (layout < 1)
    return;
  G(c.s, c.g.profile.p2);
  int32_t *fields[7];
  OwnSwitches(c, fields);
  for (int32_t *x : fields)
    G(c.s, *x);
  // Fields are only ever added, so a layout above 2 still passes this test: its first fields are
  // read, and the rest of the body is left unread.
  if (layout >= 2) {
    G(c.s, c.st.display.dispOpt6);
    G(c.s, c.st.display.dispOpt7);
  }
}

// Ties a chunk id to its two functions, which both work on the same Ctx.
struct Codec {
  int id;
  void (*write)(Ctx &);
  void (*read)(Ctx &);
};

// The one place where an id becomes known. The registry asks settingschunk_Known before it writes
// a listed group, so a codec pair missing here would be skipped without an error. The order of the
// rows does not set the order in the file.
constexpr Codec kCodecs[] = {
    {1045, W1045, R1045}, {1046, W1046, R1046}, {1047, W1047, R1047}, {1023, W1023, R1023},
    {1018, W1018, R1018}, {1019, W1019, R1019}, {1013, W1013, R1013}, {1002, W1002, R1002},
    {1020, W1020, R1020}, {1034, W1034, R1034}, {1099, W1099, R1099}, {1015, W1015, R1015},
    {1044, W1044, R1044}, {1048, W1048, R1048}, {1096, W1096, R1096}, {1097, W1097, R1097},
    {1039, W1039, R1039}, {1010, W1010, R1010}, {1011, W1011, R1011}, {1036, W1036, R1036},
    {1064, W1064, R1064}, {1027, W1027, R1027}, {1040, W1040, R1040}, {1028, W1028, R1028},
    {1026, W1026, R1026}, {1021, W1021, R1021}, {1037, W1037, R1037}, {1025, W1025, R1025},
    {1035, W1035, R1035}, {1041, W1041, R1041}, {1043, W1043, R1043}, {1029, W1029, R1029},
    {1014, W1014, R1014}, {1101, W1101, R1101}, {1032, W1032, R1032}, {1129, W1129, R1129},
    {1130, W1130, R1130}, {1067, W1067, R1067}, {1001, W1001, R1001}, {1017, W1017, R1017},
    {1066, W1066, R1066}, {1031, W1031, R1031}, {1053, W1053, R1053},
    {kOwnSettingsChunk, WOwn, ROwn},
};

// Linear search that returns the first match, so an id must appear once in the table; a second row
// with the same id would never be reached.
const Codec *Find(int id) {
  for (const Codec &c : kCodecs)
    if (c.id == id)
      return &c;
  return nullptr;
}

// Does nothing when no project main block exists or the stream is null, so the codecs may use
// their references without testing them. The caller is not told that the call was skipped.
template <class F> void WithContext(BinStream *s, int32_t v, F &&f) {
  ProjectMainBlock *m = dn_db_Main();
  if (!m || !s)
    return;
  Ctx c{*m, m->settings, m->groups, s, v};
  f(c);
}

} // namespace

// Points into the main block, so the result is null without a project and must not be kept beyond
// the life of that block.
SubsystemSettings *settings_Groups() {
  ProjectMainBlock *m = dn_db_Main();
  return m ? &m->groups : nullptr;
}

// Views are counted from 0: view 4 gives "Super", and a number outside the range gives an empty
// text instead of a null pointer.
const char *settingschunk_DefaultViewName(int view) {
  return view >= 0 && view < kViewCount ? kViewNames[view] : "";
}

bool settingschunk_Known(int id) { return Find(id) != nullptr; }

// Writes the body alone; the caller has already made the index entry. An unknown id writes
// nothing, which is why the registry tests the id before it begins a chunk.
void settingschunk_Write(int id, BinStream *s) {
  if (const Codec *codec = Find(id))
    WithContext(s, 0, [&](Ctx &c) { codec->write(c); });
}

// Returns no result: a damaged count shows up just in the state of the stream, set by MarkDamaged,
// so the caller has to test the stream afterwards.
void settingschunk_Read(int id, BinStream *s, int32_t fileVersion) {
  if (const Codec *codec = Find(id))
    WithContext(s, fileVersion, [&](Ctx &c) { codec->read(c); });
}
