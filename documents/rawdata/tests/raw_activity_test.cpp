/*
 * Checks how a run of raw elements becomes an activity, how its label 61 is turned into a code and
 * a role, and how a station is emptied. Label and Comment build single elements, and Activity
 * fills a RawActivity from a list of them. An activity keeps a pointer to the run it was filled
 * from, so the tests that compare this pointer hold the run in a variable of their own. The code
 * and role checks pass temporary lists, since they work after the list is gone.
 */
#include <gtest/gtest.h>
#include <obrin/raw_activity.h>

#include <string>
#include <vector>

namespace {

CRawElement Label(int label, const std::string& text) {
  CRawElement e;
  e.kind = QB_KIND_LABEL;
  e.label = label;
  QBCopyText(e.text, text);
  return e;
}
CRawElement Comment(const std::string& text) {
  CRawElement e;
  e.kind = QB_KIND_COMMENT;
  // A comment has no label number; with -1 it lands in the label map ahead of the real labels.
  e.label = -1;
  QBCopyText(e.text, text);
  return e;
}

RawActivity Activity(const std::vector<CRawElement>& run) {
  RawActivity a;
  FillActivity(a, run.data(), static_cast<int>(run.size()));
  return a;
}

TEST(RawActivity, FilledFromARunInElementOrder) {
  const std::vector<CRawElement> run = {Label(61, "2"),    Label(5, ""),
                                        Label(6, "1.500"), Comment("rod changed"),
                                        Label(6, "1.600"), Label(3, "1.45")};
  RawActivity a = Activity(run);
  // The activity refers to the caller's elements and does not copy them, so the run must live as
  // long as this pointer is used.
  EXPECT_EQ(a.firstElement, run.data());
  EXPECT_EQ(a.elementCount, 6);
  EXPECT_FALSE(a.IsEmpty());
  // Label 6 occurs twice, with 1.500 and 1.600; the later one wins.
  EXPECT_EQ(a.Text(6), "1.600");
  // An empty value counts as absent.
  EXPECT_FALSE(a.HasLabel(5));
  EXPECT_TRUE(a.HasLabel(3));

  // Reading an absent label leaves an empty entry that is still absent.
  EXPECT_EQ(a.labels.count(37), 0u);
  EXPECT_EQ(a.Text(37), "");
  EXPECT_EQ(a.labels.count(37), 1u);
  EXPECT_FALSE(a.HasLabel(37));

  std::vector<int> order;
  for (const auto& [label, text] : a.labels) order.push_back(label);
  // The keys come out sorted, not in run order. The -1 is from the comment, and 37 is there only
  // because Text(37) was called above.
  EXPECT_EQ(order, (std::vector<int>{-1, 3, 5, 6, 37, 61}));
}

TEST(RawActivity, LoadEmptiesTheLabelsAndCopiesAreIndependent) {
  const std::vector<CRawElement> run = {Label(61, "0"), Label(5, "100")};
  RawActivity a = Activity(run);
  RawActivity copy = a;
  // Text gives a reference into the copy's own map, so writing through it must not reach the
  // activity it was copied from.
  copy.Text(5) = "200";
  copy.Text(38) = "1000.0";
  EXPECT_EQ(a.Text(5), "100");
  EXPECT_FALSE(a.HasLabel(38));
  EXPECT_EQ(copy.firstElement, run.data());

  a.Load(nullptr, 0);
  EXPECT_TRUE(a.IsEmpty());
  EXPECT_EQ(a.firstElement, nullptr);
  EXPECT_EQ(a.elementCount, 0);
  EXPECT_EQ(copy.Text(5), "200");
}

TEST(RawActivity, CodeFromLabel61) {
  struct Case {
    const char* text;
    std::optional<int> code;
    ActivityRole role;
  } cases[] = {
      {"02", 2, ActivityRole::Observation},
      {"FS", 2, ActivityRole::Observation},
      {" +3", 3, ActivityRole::Observation},
      {"0", 0, ActivityRole::Station},
      {"fs", std::nullopt, ActivityRole::Ignored},
      {"2 ", std::nullopt, ActivityRole::Ignored},
      {"F", std::nullopt, ActivityRole::Ignored},
      {"-", std::nullopt, ActivityRole::Ignored},
      {"99999999999", std::nullopt, ActivityRole::Ignored},
      {"-1", -1, ActivityRole::Ignored},
      {"10", 10, ActivityRole::Ignored},
      {"PR", 10, ActivityRole::Ignored},
      {"9", 9, ActivityRole::Refused},
      {"4", 4, ActivityRole::Refused},
  };
  // Codes are two capital letters or a whole number, where leading blanks and a sign are accepted
  // but a trailing blank is not. 99999999999 does not fit an int and gives no code. -1 and 10 are
  // read as codes, yet their role is Ignored.
  for (const Case& c : cases) {
    RawActivity a = Activity({Label(61, c.text), Label(5, "7")});
    EXPECT_EQ(ActivityCode(a), c.code) << c.text;
    EXPECT_EQ(RoleOf(a), c.role) << c.text;
  }
}

TEST(RawActivity, TheThirteenTwoLetterCodes) {
  const std::pair<const char*, int> table[] = {
      {"OS", 0}, {"BS", 1}, {"RO", 1}, {"FS", 2}, {"SS", 3}, {"SR", 4}, {"SI", 5},
      {"UE", 6}, {"EC", 7}, {"BM", 7}, {"ST", 8}, {"CC", 9}, {"PR", 10}};
  // RO shares 1 with BS and BM shares 7 with EC, so the thirteen texts give the eleven codes 0 to
  // 10.
  for (const auto& [text, code] : table) {
    EXPECT_EQ(ActivityCode(Activity({Label(61, text)})), code) << text;
  }
  EXPECT_EQ(RoleOf(Activity({Label(61, "RO")})), ActivityRole::Backsight);
  EXPECT_EQ(RoleOf(Activity({Label(61, "BM")})), ActivityRole::Refused);
}

TEST(RawActivity, WithoutACodeTheActivityIsIgnored) {
  EXPECT_EQ(RoleOf(Activity({})), ActivityRole::Ignored);
  // The text "61=2" inside a comment is not a label 61.
  EXPECT_EQ(RoleOf(Activity({Comment("61=2"), Comment("note")})), ActivityRole::Ignored);
  EXPECT_EQ(RoleOf(Activity({Label(5, "12"), Label(7, "90.0000")})), ActivityRole::Ignored);
  EXPECT_EQ(RoleOf(Activity({Label(61, ""), Label(5, "12")})), ActivityRole::Ignored);
}

TEST(RawStation, ResetEmptiesEverything) {
  RawStation s;
  // The resting value is 1, so Reset has to put 1 back and not clear the field to 0. The test sets
  // 0 below to make that visible.
  EXPECT_EQ(s.backsightKind, 1);
  s.useAreaFileForStation = 1;
  s.useAreaFileForBacksight = 1;
  s.backsightKind = 0;
  const std::vector<CRawElement> run = {Label(61, "0"), Label(5, "1")};
  FillActivity(s.station, run.data(), 2);
  FillActivity(s.backsight, run.data(), 2);
  s.backsights.push_back(s.backsight);
  s.observations.push_back(s.station);
  s.observations.push_back(s.station);
  s.backsightBearing = "45.0000";
  EXPECT_EQ(s.ObservationCount(), 2);

  s.Reset();
  EXPECT_EQ(s.useAreaFileForStation, 0);
  EXPECT_EQ(s.useAreaFileForBacksight, 0);
  EXPECT_EQ(s.backsightKind, 1);
  EXPECT_TRUE(s.station.IsEmpty());
  EXPECT_EQ(s.station.firstElement, nullptr);
  EXPECT_TRUE(s.backsight.IsEmpty());
  EXPECT_EQ(s.backsight.elementCount, 0);
  EXPECT_TRUE(s.backsights.empty());
  EXPECT_TRUE(s.observations.empty());
  EXPECT_EQ(s.ObservationCount(), 0);
  EXPECT_TRUE(s.backsightBearing.empty());
}

}  // namespace
