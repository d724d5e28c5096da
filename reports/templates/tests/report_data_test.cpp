/*
 * Checks the fonts, cells and records that make up a report in memory, with no file involved. The
 * font tests build a font, then read it back through its getters, as a logical font, as a
 * character format and as a point size. The later tests check that copying a cell copies its font
 * too, and that a record takes over the cells added to it. The display measure is set on the font
 * class and not on one font, so the test that installs one also takes it out again.
 */
#include <harlowe/report_data.h>

#include <gtest/gtest.h>

#include <cstring>

TEST(FormFont, DefaultsAndFieldOrder) {
  CFormFont f;
  EXPECT_EQ(f.GetHeight(), 16);
  EXPECT_EQ(f.GetCharSet(), 1);
  EXPECT_EQ(f.GetWeight(), 0);
  EXPECT_STREQ(f.GetFaceName(), "");
  EXPECT_EQ(f.GetColor(), 0u);

  CFormFont g(-13, 2, 700, 3, 4, 1, 1, 1, 0, 5, 6, 7, 49, "Courier New", 0x00FF8040);
  EXPECT_EQ(g.GetHeight(), -13);
  EXPECT_EQ(g.GetWidth(), 2);
  EXPECT_EQ(g.GetWeight(), 700);
  EXPECT_EQ(g.GetEscapement(), 3);
  EXPECT_EQ(g.GetOrientation(), 4);
  EXPECT_EQ(g.GetOutPrecision(), 5);
  EXPECT_EQ(g.GetClipPrecision(), 6);
  EXPECT_EQ(g.GetQuality(), 7);
  EXPECT_EQ(g.GetPitchAndFamily(), 49);
  EXPECT_STREQ(g.GetFaceName(), "Courier New");

  QBLogFont lf;
  // Filling the structure with 0x55 first makes a field that GetLogFont leaves unwritten show up
  // as a wrong value instead of a lucky zero.
  std::memset(&lf, 0x55, sizeof lf);
  g.GetLogFont(&lf);
  EXPECT_EQ(lf.lfHeight, -13);
  EXPECT_EQ(lf.lfWeight, 700);
  EXPECT_EQ(lf.lfEscapement, 3);
  EXPECT_EQ(lf.lfOrientation, 4);
  EXPECT_EQ(lf.lfItalic, 1);
  EXPECT_EQ(lf.lfCharSet, 0);
  EXPECT_EQ(lf.lfPitchAndFamily, 49);
  EXPECT_STREQ(lf.lfFaceName, "Courier New");
  EXPECT_EQ(lf.lfFaceName[31], 0);  // cleared first

  CFormFont h;
  h = g;
  const CFormFont& same = h;
  h = same;  // assigning a font to itself keeps it
  EXPECT_EQ(h.GetColor(), 0x00FF8040u);
  EXPECT_STREQ(h.GetFaceName(), "Courier New");
}

TEST(FormFont, CharFormatBoldLimitsAndMasks) {
  struct Case {
    int weight;
    bool bold;
  };
  // Bold covers the weights 600 to 900 with both ends included, so 599 and 901 on either side must
  // come out as not bold.
  for (const Case c : {Case{0, false}, Case{599, false}, Case{600, true}, Case{700, true}, Case{900, true},
                       Case{901, false}}) {
    CFormFont f;
    f.SetWeigth(c.weight);
    QBCharFormat cf{};
    // Bold and automatic colour start out set, so the checks show that GetCharFormat clears them
    // as well as setting them.
    cf.dwEffects = QB_CFE_BOLD | QB_CFE_AUTOCOLOR | 0x100;  // 0x100 is not ours and stays
    f.GetCharFormat(&cf, 96);
    EXPECT_EQ((cf.dwEffects & QB_CFE_BOLD) != 0, c.bold) << c.weight;
    EXPECT_EQ(cf.dwEffects & QB_CFE_AUTOCOLOR, 0u);
    EXPECT_EQ(cf.dwEffects & 0x100, 0x100u);
  }
  CFormFont f(-16, 0, 400, 0, 0, 1, 0, 1, 2, 0, 0, 0, 0, "Arial", 0x00010203);
  QBCharFormat cf{};
  // This bit is set before the call and must still be in the mask afterwards: 0xE800001F contains
  // 0x10.
  cf.dwMask = 0x10;
  f.GetCharFormat(&cf, 96);
  EXPECT_EQ(cf.dwMask, 0xE800001Fu);
  EXPECT_EQ(cf.dwEffects, QB_CFE_ITALIC | QB_CFE_STRIKEOUT);
  EXPECT_EQ(cf.yHeight, 240);  // 16 pixels at 96 per inch is 12 points
  EXPECT_EQ(cf.yOffset, 0);
  EXPECT_EQ(cf.crTextColor, 0x00010203u);
  EXPECT_EQ(cf.bCharSet, 2);
  EXPECT_STREQ(cf.szFaceName, "Arial");
  // Integer arithmetic truncates: 1440 * 10 / 72 = 200 exactly; 1440 * 7 / 96 = 105.
  f.SetHeight(10);
  f.GetCharFormat(&cf, 72);
  EXPECT_EQ(cf.yHeight, 200);
  f.SetHeight(7);
  f.GetCharFormat(&cf, 96);
  EXPECT_EQ(cf.yHeight, 105);
}

// Reports 120 pixels per inch, so a size worked out with this function differs from the usual one:
// height 20 gives 12 points here, but 20 * 72 / 96 = 15 without it.
QBFontMetrics TestMeasure(const QBLogFont& lf) { return QBFontMetrics{lf.lfHeight + 4, 4, 120}; }

TEST(FormFont, FontSizeFromDisplayMetrics) {
  CFormFont f;
  f.SetHeight(-16);
  EXPECT_EQ(f.GetFontSize(), 12);
  f.SetHeight(-15);
  EXPECT_EQ(f.GetFontSize(), 11);  // 15 * 72 / 96 = 11.25
  CFormFont::SetFontMeasure(&TestMeasure);
  f.SetHeight(20);
  EXPECT_EQ(f.GetFontSize(), 12);  // (24 - 4) * 72 / 120
  // The measure is shared by all fonts, so leaving it installed would change the sizes seen by
  // later tests.
  CFormFont::SetFontMeasure(nullptr);
  EXPECT_EQ(f.GetFontSize(), 15);
}

TEST(ReportData, DefaultsAndDeepCopy) {
  CQBReportData d;
  EXPECT_EQ(d.GetID(), -1);
  EXPECT_EQ(d.GetCol(), 0);
  EXPECT_EQ(d.GetLine(), 0);
  EXPECT_STREQ(d.GetData(), "");
  EXPECT_EQ(d.GetMaxDecimal(), 3);
  EXPECT_EQ(d.GetColumnWidth(), 100);
  EXPECT_EQ(d.GetFont()->GetHeight(), 16);

  CFormFont font;
  font.SetFaceName("Lucida");
  CQBReportData e(5, 2, 7, "abc", font);
  e.SetJustify(3);
  CQBReportData copy(e);
  // Changing the source after the copy shows whether the two share a font; the copy must still say
  // Lucida.
  e.GetFont()->SetFaceName("Other");
  EXPECT_STREQ(copy.GetFont()->GetFaceName(), "Lucida");
  EXPECT_EQ(copy.GetJustify(), 3);
  EXPECT_EQ(copy.GetMaxDecimal(), 3);
  d = copy;
  EXPECT_EQ(d.GetID(), 5);
  EXPECT_STREQ(d.GetData(), "abc");
}

TEST(RptDataRecord, OwnsItsCells) {
  CQBRptDataRecord r;
  EXPECT_EQ(r.GetLine(), -1);
  EXPECT_EQ(r.GetBlockNumber(), -1);
  EXPECT_TRUE(r.IsEmpty());
  EXPECT_EQ(r.GetLastData(), nullptr);
  // The record takes ownership of the cell, so the test never deletes it. A null pointer is
  // ignored and takes no slot, which is why the count below is 2 after three calls.
  r.AddData(new CQBReportData(61, 0, 0, "", CFormFont()));
  r.AddData(nullptr);
  r.AddData(new CQBReportData(5, 1, 0, "", CFormFont()));
  EXPECT_EQ(r.GetNumData(), 2);
  EXPECT_FALSE(r.IsEmpty());
  EXPECT_EQ(r.GetLastData()->GetID(), 5);
  EXPECT_EQ(r.GetData(0)->GetID(), 61);
  EXPECT_EQ(r.GetData(2), nullptr);
  EXPECT_EQ(r.GetData(-1), nullptr);
  r.ClearList();
  EXPECT_TRUE(r.IsEmpty());

  CQBRptDataRecord s(QB_SECTION_INSTRUMENT, 12);
  EXPECT_EQ(s.GetSectionType(), QB_SECTION_INSTRUMENT);
  EXPECT_EQ(s.GetLine(), 12);
  EXPECT_EQ(s.GetBlockNumber(), -1);
}
