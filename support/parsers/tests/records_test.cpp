#include <harlowe/report_data.h>
#include <qbparsers/qbparsers.h>

#include "test_util.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A query record as the report generator builds it: 61 first, then label cells.
std::unique_ptr<CQBRptDataRecord> Query(const std::vector<int>& labels) {
  auto q = std::make_unique<CQBRptDataRecord>(QB_SECTION_DATA, -1);
  q->AddData(new CQBReportData(61, 0, 0, "", CFormFont()));
  int col = 1;
  for (int label : labels) q->AddData(new CQBReportData(label, col++, 7, "stale", CFormFont()));
  return q;
}

std::vector<std::string> Texts(const CQBRptDataRecord& q) {
  std::vector<std::string> t;
  for (int i = 0; i < q.GetNumData(); ++i) t.push_back(q.GetData(i)->GetData());
  return t;
}

using V = std::vector<std::string>;

template <class P>
std::vector<V> AllRecords(P& p, CQBRptDataRecord& q) {
  std::vector<V> all;
  for (int found = p.FindFirstRecord(&q); found; found = p.FindNextRecord(&q)) all.push_back(Texts(q));
  return all;
}

}  // namespace

TEST(Activities, RunsCoverTheFileInOrder) {
  CQBRawParser p;
  ASSERT_TRUE(p.ParseFile(DataFile("survey.raw").c_str())) << p.GetErrorText();
  std::vector<int> counts;
  std::vector<int> firstLabels;
  int count = -1;
  const CRawElement* base = nullptr;
  int covered = 0;
  for (CRawElement* run = p.FindFirstActivity(&count); run; run = p.FindNextActivity(&count)) {
    if (!base) base = run;
    EXPECT_EQ(run - base, covered);  // consecutive, no overlap, no gap
    covered += count;
    counts.push_back(count);
    firstLabels.push_back(run->label);
  }
  EXPECT_EQ(count, 0);
  EXPECT_EQ(covered, p.NumElements());
  // comments and 50, then 61=10, 61=0 set-up, backsight, FS, SS with trailing comment
  EXPECT_EQ(counts, (std::vector<int>{3, 1, 7, 4, 7, 10}));
  EXPECT_EQ(firstLabels, (std::vector<int>{-1, 61, 61, 61, 61, 61}));

  CQBRawParser empty;
  EXPECT_EQ(empty.FindFirstActivity(&count), nullptr);
  EXPECT_EQ(count, 0);

  // A file that starts with its activity line gives no leading run.
  CQBXyzParser xyz;
  CXyzElement e;
  e.label = 61;
  QBCopyText(e.text, "0");
  xyz.AddElement(e);
  e.label = 5;
  xyz.AddElement(e);
  EXPECT_NE(xyz.FindFirstActivity(&count), nullptr);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(xyz.FindNextActivity(&count), nullptr);
}

TEST(Records, RawActivitiesFillTheQuery) {
  CQBRawParser p;
  ASSERT_TRUE(p.ParseFile(DataFile("survey.raw").c_str()));
  auto q = Query({50, 5, 4, 6, 37, 0});
  const std::vector<V> all = AllRecords(p, *q);
  ASSERT_EQ(all.size(), 5u);
  // The lines before the first activity join it, so the job name reaches the header.
  EXPECT_EQ(all[0], (V{"10", "ROAD1", "", "", "", "", ""}));
  EXPECT_EQ(all[1], (V{"0", "", "ST1", "", "", "1000.000", ""}));
  EXPECT_EQ(all[2], (V{"1", "", "BS1", "", "", "", ""}));
  EXPECT_EQ(all[3], (V{"FS", "", "101", "TREE", "1.600", "", ""}));
  // A label given twice keeps the later value; an empty value stays empty.
  EXPECT_EQ(all[4], (V{"3", "", "102", "Stra\xdf" "e M\xfchle", "1.700", "", ""}));
  // Ids, columns and lines of the cells stay as they were.
  EXPECT_EQ(q->GetData(2)->GetID(), 5);
  EXPECT_EQ(q->GetData(2)->GetCol(), 2);
  EXPECT_EQ(q->GetData(2)->GetLine(), 7);
  EXPECT_FALSE(p.FindNextRecord(q.get()));
  EXPECT_FALSE(p.FindFirstRecord(nullptr));
}

TEST(Records, XyzActivitiesFillTheQuery) {
  CQBXyzParser p;
  ASSERT_TRUE(p.ParseFile(DataFile("results.xyz").c_str()));
  auto q = Query({5, 337, 39});
  const std::vector<V> all = AllRecords(p, *q);
  ASSERT_EQ(all.size(), 5u);
  EXPECT_EQ(all[2], (V{"FS", "101", "1013.722", ""}));
  EXPECT_EQ(all[4], (V{"SS", "103", "", ""}));
}

TEST(Records, FileWithoutActivitiesGivesNone) {
  TempDir dir;
  CQBRawParser p;
  ASSERT_TRUE(p.ParseFile(dir.Write("plain.raw", "5=1\r\n37=10\r\n").c_str()));
  auto q = Query({5});
  EXPECT_FALSE(p.FindFirstRecord(q.get()));
}

TEST(Records, AreaPointsOpenAtNamesAndActivities) {
  CQBAreParser p;
  ASSERT_TRUE(p.ParseFile(DataFile("design.are").c_str())) << p.GetErrorText();
  auto q = Query({15, 5, 4, 37, 38, 39});
  const std::vector<V> all = AllRecords(p, *q);
  ASSERT_EQ(all.size(), 3u);
  // Points without label 61 count as side shots.
  EXPECT_EQ(all[0], (V{"3", "SITE", "A1", "TREE", "5000.000", "6000.000", "250.000"}));
  EXPECT_EQ(all[1], (V{"3", "", "A2", "HYDRANT", "5010.000", "6010.000", ""}));
  EXPECT_EQ(all[2], (V{"1", "", "A3", "", "5020.000", "6020.000", "251.5"}));

  // Label 61 followed by the point name is one point; the next name opens another.
  TempDir dir;
  ASSERT_TRUE(p.ParseFile(dir.Write("a.are", "61=5\r\n5=P1\r\n2=P1b\r\n61=7\r\n62=R\r\n").c_str()));
  auto q2 = Query({5, 2, 62});
  const std::vector<V> points = AllRecords(p, *q2);
  ASSERT_EQ(points.size(), 3u);
  EXPECT_EQ(points[0], (V{"5", "P1", "", ""}));
  EXPECT_EQ(points[1], (V{"3", "", "P1b", ""}));
  EXPECT_EQ(points[2], (V{"7", "", "", "R"}));
}
