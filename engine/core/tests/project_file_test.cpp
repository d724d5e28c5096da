// The project file container: layout, temporary and backup files, round trips of records and
// tables, the header checks, the repairs after reading, and damaged files.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "core/file/body_codec.h"
#include "core/file/chunk_io.h"
#include "core/file/chunk_tables.h"
#include "core/file/dn_db.h"
#include "core/file/project_file.h"
#include "core/file/stream.h"
#include "core/records/fonts.h"
#include "core/records/layer.h"
#include "core/records/ltype.h"
#include "core/records/nka.h"
#include "core/records/plines.h"
#include "core/records/rec.h"
#include "core/runtime/engine.h"
#include "core/runtime/host.h"
#include "core/tests/chunk_test_util.h"
#include "core/tests/rec_test_util.h"
#include "suite_testing/failing_alloc.h"
#include "testing/engine_fixture.h"
#include "testing/fake_host.h"

namespace {

namespace fs = std::filesystem;
using namespace corvex;
using Bytes = std::vector<unsigned char>;
using corvex::testing::FakeHost;

int32_t FixedClock() { return 1700000000; }

Bytes Load(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Save(const std::string &path, const Bytes &b) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char *>(b.data()), static_cast<std::streamsize>(b.size()));
}

int32_t I32(const Bytes &b, std::size_t at) {
  int32_t v = 0;
  std::memcpy(&v, &b[at], 4);
  return v;
}

void SetI32(Bytes &b, std::size_t at, int32_t v) { std::memcpy(&b[at], &v, 4); }

class ProjectFile : public ::testing::Test {
protected:
  void SetUp() override {
    engine_EnterCriticalSection();
    FakeHost::Get().Install();
    FakeHost::Get().Reset();
    project_SetClock(FixedClock);
    NewProject();
  }
  void TearDown() override {
    project_.reset();
    project_SetClock(nullptr);
    FakeHost::Get().onErrorReport = nullptr;
    engine_LeaveCriticalSection();
  }
  void NewProject() {
    rectest::RenewProject(project_, maxRec_, maxPt_, 10);
    FakeHost::Get().Reset();
    FakeHost::Get().onErrorReport = [this](const corvex::testing::ErrorReport &r) {
      texts_.push_back(r.code == 5 && r.data ? static_cast<const char *>(r.data) : "");
    };
    texts_.clear();
  }
  int32_t Write(const std::string &path, int backup = 0) {
    int32_t error = -1;
    project_Write(backup, path.c_str(), &error);
    return error;
  }
  int32_t Read(const std::string &path, int settingsOnly = 0) {
    NewProject();
    int32_t error = -1;
    project_Read(path.c_str(), settingsOnly, 0, 101, &error);
    return error;
  }
  // A read with `poll` called at each abort poll.
  int32_t ReadPolled(const std::string &path, std::function<void()> poll) {
    NewProject();
    FakeHost::Get().onAbortPoll = std::move(poll);
    int32_t error = -1;
    project_Read(path.c_str(), 0, 0, 101, &error);
    FakeHost::Get().onAbortPoll = nullptr;
    return error;
  }
  // A read whose host runs an export at each abort poll: the reader looks at every body
  // again.
  int32_t ReadWithAnExport(const std::string &path) {
    return ReadPolled(path, [] {
      engine_EnterCriticalSection(); // as an export does
      engine_LeaveCriticalSection();
    });
  }
  int32_t AddPoint(int32_t record, int32_t number, double x, double y) {
    int32_t error = 0;
    int32_t r = rec_CreateAt(POINT, record, 0, 0, &error);
    EXPECT_EQ(r, record);
    rec_InitFlags(r, POINT, 1);
    auto *p = static_cast<PointBody *>(rec_GetBody(r));
    p->number = static_cast<uint32_t>(number);
    p->x = x;
    p->y = y;
    if (int32_t *entry = rec_PointEntry(number))
      *entry = r;
    return r;
  }
  int32_t AddBl(int32_t record, std::vector<int32_t> points) {
    int32_t error = 0;
    int32_t r = rec_CreateAt(BL, record, 4 | 8, static_cast<int>(points.size()), &error);
    EXPECT_EQ(r, record);
    rec_InitFlags(r, BL, 1);
    auto *b = static_cast<BlBody *>(rec_GetBody(r));
    for (std::size_t i = 0; i < points.size(); ++i)
      b->Points()[i] = static_cast<uint32_t>(points[i]);
    b->name = "KERB";
    return r;
  }
  // A project with records of several types, an emptied slot, a layer and a linetype.
  void Populate() {
    AddPoint(1, 10, 100, 200);
    AddPoint(2, 11, 110, 200);
    AddPoint(3, 12, 110, 210);
    AddPoint(5, kAlphaBit | 1, 50, 50);
    int32_t error = 0;
    int32_t t = rec_CreateAt(TEXT, 6, 8, 4, &error);
    rec_InitFlags(t, TEXT, 1);
    std::memcpy(static_cast<TextBody *>(rec_GetBody(t))->Chars(), "NOTE", 5);
    int32_t s = rec_CreateAt(SET, 7, 64, 3, &error);
    rec_InitFlags(s, SET, 1);
    auto *set = static_cast<SetBody *>(rec_GetBody(s));
    set->Elements()[0] = 10;
    set->Elements()[1] = 11;
    set->Elements()[2] = 12;
    ASSERT_EQ(error, 0);
    layer_Add("ROADS", 3, 4, 0, 1, 0, 1, 0, &error);
    LinetypeEntry dash;
    std::strcpy(dash.name, "DASH");
    dash.patternLength = 3;
    dash.elementCount = 2;
    LinetypeElement els[2] = {{2.0, 0, -1}, {-1.0, 0, -1}};
    ltype_Add(dash, els, &error);
    ASSERT_EQ(error, 0);
    ProjectMainBlock *main = dn_db_Main();
    main->externalData.clear();
    extdll_SetHandle(15000, 5, const_cast<char *>("hello"));
  }

  int32_t maxRec_ = 2000, maxPt_ = 1000; // the tables of each new project
  corvex::testing::TempDir dir_;
  std::unique_ptr<corvex::testing::CurrentProject> project_;
  std::vector<std::string> texts_;
};

TEST_F(ProjectFile, TheFileHasItsHeaderBlocksAndIndexWhereTheyBelong) {
  Populate();
  std::string path = dir_ / "site.pro";
  ASSERT_EQ(Write(path), 0);
  EXPECT_FALSE(fs::exists(dir_ / "site.pr~"));
  EXPECT_FALSE(fs::exists(dir_ / "site.idx"));
  Bytes b = Load(path);
  ASSERT_GT(b.size(), 1200u);
  std::string line(reinterpret_cast<const char *>(b.data()), 42);
  EXPECT_EQ(line, "DUNMERVALE Project File, DBVersion 8.81\r\n\x1a");
  for (std::size_t i = 42; i < 64; ++i)
    EXPECT_EQ(b[i], 0) << i;
  EXPECT_EQ(I32(b, 64), 881);
  EXPECT_EQ(I32(b, 68), 7);  // high-water mark
  EXPECT_EQ(I32(b, 72), 12); // highest point
  EXPECT_EQ(I32(b, 76), 0);
  EXPECT_EQ(I32(b, 80), 1); // highest alpha
  EXPECT_EQ(I32(b, 84), 1); // first save
  EXPECT_EQ(I32(b, 88), FixedClock());
  EXPECT_EQ(I32(b, 92), FixedClock());
  // Record counts: 4 points, 1 text, 1 set (the emptied slot 4 counts for no type).
  EXPECT_EQ(b[512], POINT);
  EXPECT_EQ(I32(b, 513), 4);
  EXPECT_EQ(b[517], TEXT);
  EXPECT_EQ(I32(b, 518), 1);
  EXPECT_EQ(b[522], SET);
  EXPECT_EQ(I32(b, 523), 1);
  EXPECT_EQ(b[527], 0);
  const std::string marker("PFD-PFD-PFD-PFD-PFD-PFD-PFD-PFD\0", 32);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(&b[1024]), 32), marker);
  EXPECT_EQ(I32(b, 1056), 0);
  int32_t p = I32(b, 1060);
  // Index block at P with N entries, then the N entries, then the closing block.
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(&b[static_cast<std::size_t>(p)]), 32), marker);
  int32_t n = I32(b, static_cast<std::size_t>(p) + 32);
  EXPECT_EQ(I32(b, static_cast<std::size_t>(p) + 36), 0);
  ASSERT_EQ(b.size(), static_cast<std::size_t>(p) + 40 + 8 * static_cast<std::size_t>(n) + 40);
  std::size_t closing = b.size() - 40;
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(&b[closing]), 32), marker);
  EXPECT_EQ(I32(b, closing + 32), 0);
  EXPECT_EQ(I32(b, closing + 36), p);
  // Entries: offsets rise from 1064; records 1..7 each as one chunk 2001 (slot 4 too).
  int records = 0;
  int32_t last = 0;
  std::vector<int> ids;
  for (int32_t i = 0; i < n; ++i) {
    std::size_t e = static_cast<std::size_t>(p) + 40 + 8 * static_cast<std::size_t>(i);
    int id = b[e] | b[e + 1] << 8;
    ids.push_back(id);
    int32_t offset = I32(b, e + 4);
    if (i == 0) {
      EXPECT_EQ(offset, 1064);
    }
    EXPECT_GE(offset, last);
    last = offset;
    if (id == kRecordChunk) {
      ++records;
      EXPECT_EQ(I32(b, static_cast<std::size_t>(offset)), records);
    }
  }
  EXPECT_EQ(records, 7);
  // The engine's own settings chunk comes after every chunk of the file layout, once.
  ASSERT_FALSE(ids.empty());
  EXPECT_EQ(ids.back(), kOwnSettingsChunk);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), kOwnSettingsChunk), 1);
  const auto coordSystem = std::find(ids.begin(), ids.end(), 1128);
  ASSERT_NE(coordSystem, ids.end());
  EXPECT_EQ(*(coordSystem + 1), kRecordChunk);
}

// The index of a large project: entries for more records than one block of the writer's
// offset steps holds, and chunks too long for a step (a set of 100 points) between them.
TEST_F(ProjectFile, TheIndexOfManyRecordsPointsAtEveryChunk) {
  constexpr int32_t kPoints = 70000;
  rectest::RenewProject(project_, kPoints + 10, kPoints + 10, 10);
  for (int32_t r = 1; r <= kPoints; ++r) {
    if (r % 9000 != 0) {
      AddPoint(r, r, r, 0);
      continue;
    }
    int32_t error = 0;
    ASSERT_EQ(rec_CreateAt(SET, r, 64, 100, &error), r);
    rec_InitFlags(r, SET, 1);
    for (uint32_t i = 0; i < 100; ++i)
      static_cast<SetBody *>(rec_GetBody(r))->Elements()[i] = i + 1; // points 1 to 100
  }
  std::string path = dir_ / "large.pro";
  ASSERT_EQ(Write(path), 0);
  Bytes b = Load(path);
  const auto p = static_cast<std::size_t>(I32(b, 1060));
  const int32_t n = I32(b, p + 32);
  int32_t records = 0, last = 0;
  for (int32_t i = 0; i < n; ++i) {
    std::size_t e = p + 40 + 8 * static_cast<std::size_t>(i);
    int32_t offset = I32(b, e + 4);
    ASSERT_GE(offset, last) << i;
    last = offset;
    if ((b[e] | b[e + 1] << 8) != kRecordChunk)
      continue;
    ASSERT_EQ(b[e + 2] | b[e + 3] << 8, 1) << i;
    ASSERT_EQ(I32(b, static_cast<std::size_t>(offset)), ++records) << i;
  }
  EXPECT_EQ(records, kPoints);
  rectest::RenewProject(project_, kPoints + 10, kPoints + 10, 10);
  int32_t error = -1;
  project_Read(path.c_str(), 0, 0, 101, &error);
  ASSERT_EQ(error, 0);
  EXPECT_EQ(rec_HighWater(), kPoints);
  ASSERT_EQ(rec_GetType(18000), SET);
  EXPECT_EQ(rec_GetBody(18000)->h.count, 100);
  ASSERT_EQ(rec_GetType(kPoints), POINT);
  EXPECT_EQ(static_cast<PointBody *>(rec_GetBody(kPoints))->x, kPoints);
}

// Memory that runs out at any point of a write (an error, or bad_alloc for the export's
// boundary to turn into one) never replaces the old file.
TEST_F(ProjectFile, MemoryRunningOutDuringAWriteKeepsTheOldFile) {
  for (int32_t r = 1; r <= 300; ++r)
    AddPoint(r, r, r, 0);
  std::string path = dir_ / "memory.pro";
  ASSERT_EQ(Write(path), 0);
  Bytes before = Load(path);
  suite::testing::ResetAllocationCount();
  ASSERT_EQ(Write(dir_ / "count.pro"), 0);
  const long allocations = suite::testing::AllocationCount();
  ASSERT_LT(allocations, 200);
  for (long k = 0; k < allocations; ++k) {
    int32_t error = 0;
    {
      suite::testing::AllocationFailure failure(k);
      try {
        error = Write(path);
      } catch (const std::bad_alloc &) {
        error = 1;
      }
    }
    EXPECT_EQ(stream_OpenCount(), 0) << k; // the failed write closed its file
    Bytes now = Load(path);
    if (now == before)
      continue;
    // Replaced: then only by a whole file, the old one but for its save counter.
    ASSERT_EQ(now.size(), before.size()) << k << " error " << error;
    EXPECT_GT(I32(now, 84), I32(before, 84)) << k;
    SetI32(now, 84, I32(before, 84));
    EXPECT_TRUE(now == before) << k;
    before = Load(path);
  }
}

TEST_F(ProjectFile, WrittenReadAndWrittenAgainGivesTheSameBytes) {
  Populate();
  // A project as it comes from a file (its road views and required fonts made by reading).
  std::string a = dir_ / "a.pro", b = dir_ / "b.pro", c = dir_ / "c.pro";
  ASSERT_EQ(Write(c), 0);
  ASSERT_EQ(Read(c), 0);
  ASSERT_EQ(Write(a), 0);
  ASSERT_EQ(Read(a), 0);
  EXPECT_EQ(rec_HighWater(), 7);
  EXPECT_EQ(rec_GetType(4), 0);
  EXPECT_EQ(rec_GetBody(4), nullptr);
  EXPECT_EQ(rec_GetType(6), TEXT);
  EXPECT_STREQ(static_cast<TextBody *>(rec_GetBody(6))->Chars(), "NOTE");
  EXPECT_EQ(layer_Find("ROADS"), 1);
  EXPECT_EQ(ltype_Find("DASH"), 1);
  ASSERT_NE(extdll_GetHandle(15000), nullptr);
  EXPECT_EQ(std::memcmp(extdll_GetHandle(15000), "hello", 5), 0);
  ASSERT_NE(rec_PointEntry(11), nullptr);
  EXPECT_EQ(*rec_PointEntry(11), 2);
  EXPECT_EQ(*rec_PointEntry(kAlphaBit | 1), 5);
  ASSERT_EQ(Write(b), 0);
  Bytes first = Load(a), second = Load(b);
  ASSERT_EQ(first.size(), second.size());
  EXPECT_EQ(I32(second, 84), I32(first, 84) + 1); // the save counter goes on
  SetI32(second, 84, I32(first, 84));
  EXPECT_TRUE(first == second);
}

// The bytes of a project with records, a layer, a linetype and host data stay as they were.
TEST_F(ProjectFile, RecordsWriteTheBytesOfTheGoldenFile) {
  Populate();
  corvex::testing::ExpectProjectBytes(fs::path(__FILE__).parent_path() / "data" / "records.pro");
}

TEST_F(ProjectFile, AnEmptyProjectWritesNoRecordChunk) {
  std::string path = dir_ / "empty.pro";
  ASSERT_EQ(Write(path), 0);
  Bytes b = Load(path);
  EXPECT_EQ(b[512], 0);
  ASSERT_EQ(Read(path), 0);
  EXPECT_EQ(rec_HighWater(), 0);
}

TEST_F(ProjectFile, AFileLeftInWritingOrOfAnotherKindIsRefusedWith12) {
  Populate();
  std::string path = dir_ / "p.pro";
  ASSERT_EQ(Write(path), 0);
  Bytes good = Load(path);
  Bytes b = good;
  SetI32(b, 76, 1);
  Save(path, b);
  EXPECT_EQ(Read(path), 12);
  // Other version digits pass; another text does not.
  b = good;
  std::memcpy(&b[35], "9.99", 4);
  Save(path, b);
  EXPECT_EQ(Read(path), 0);
  b = good;
  b[34] = 'X';
  Save(path, b);
  EXPECT_EQ(Read(path), 12);
  EXPECT_EQ(Read(dir_ / "missing.pro"), 101);
}

TEST_F(ProjectFile, CapacityOfTheRecordTableIsChecked) {
  std::string path = dir_ / "p.pro";
  ASSERT_EQ(Write(path), 0);
  Bytes good = Load(path);
  struct Case {
    std::size_t offset;
    int32_t value;
    int32_t error;
  } cases[] = {{68, 5000, 2}, {72, 1001, 4}, {68, -1, 12}, {72, -5, 12}, {80, 0x1000000, 12}, {80, 20, 0}};
  for (const Case &c : cases) {
    Bytes b = good;
    SetI32(b, c.offset, c.value);
    Save(path, b);
    EXPECT_EQ(Read(path), c.error) << c.offset << " " << c.value;
  }
}

TEST_F(ProjectFile, DuplicatePointNumbersLeaveTheLaterRecordAndOneError5) {
  AddPoint(7, 500, 1, 1);
  AddPoint(12, 500, 2, 2);
  std::string path = dir_ / "dup.pro";
  ASSERT_EQ(Write(path), 0);
  ASSERT_EQ(Read(path), 0);
  EXPECT_EQ(rec_GetBody(7), nullptr);
  ASSERT_NE(rec_GetBody(12), nullptr);
  EXPECT_EQ(*rec_PointEntry(500), 12);
  int fives = 0;
  for (const auto &e : FakeHost::Get().errors) {
    if (e.code == 5) {
      ++fives;
      EXPECT_EQ(e.module, "project");
    }
  }
  EXPECT_EQ(fives, 1);
  EXPECT_NE(std::find(texts_.begin(), texts_.end(), "Pt 500. Rec(s) 7 12."), texts_.end());
}

TEST_F(ProjectFile, PointsBeyondTheTablesAreDroppedWithoutAMessage) {
  AddPoint(1, 10, 0, 0);
  AddPoint(2, 20, 0, 0);
  std::string path = dir_ / "big.pro";
  ASSERT_EQ(Write(path), 0);
  // Patch the second point's number to 5000 (above maxPt 1000) and the header's highest.
  Bytes b = Load(path);
  SetI32(b, 72, 10);
  std::size_t at = 0;
  for (std::size_t i = 1064; i + 4 <= b.size(); ++i)
    if (I32(b, i) == 20 && I32(b, i - 4) == 0) { // number word after z = 0.0
      at = i;
      break;
    }
  ASSERT_NE(at, 0u);
  SetI32(b, at, 5000);
  Save(path, b);
  ASSERT_EQ(Read(path), 0);
  EXPECT_NE(rec_GetBody(1), nullptr);
  EXPECT_EQ(rec_GetBody(2), nullptr);
  EXPECT_TRUE(FakeHost::Get().errors.empty());
}

// The repairs after reading come out the same whether the file holds a set or not (a set
// makes the reader take its walks one after the other, without it they share one walk):
// a link beyond the last record is cut, deletion marks are cleared, of two points with one
// number the later stays, a point beyond the table goes and a reference to it with it.
struct Seen {
  int32_t type, deleted, number, attrLink;
  uint32_t link;
  bool operator==(const Seen &) const = default;
  friend void PrintTo(const Seen &s, std::ostream *os) {
    *os << "{type " << s.type << " deleted " << s.deleted << " number " << s.number
        << " attr " << s.attrLink << " link " << s.link << "}";
  }
};

Seen SeenOf(int32_t r) {
  RecordBody *b = rec_GetBody(r);
  if (!b)
    return Seen{rec_GetType(r), 0, -1, -1, 0};
  int32_t number =
      b->Type() == POINT ? static_cast<int32_t>(static_cast<PointBody *>(b)->number) : 0;
  return Seen{rec_GetType(r), (rec_GetFlags(r) & flag::kDeleted) != 0, number,
              dntype_GetAttrLink(b), b->h.link};
}

// Records 1 to `last` as seen after a read, the point index entries of `numbers` and the
// reports of the read.
struct Outcome {
  std::vector<Seen> records;
  std::vector<int32_t> index;
  std::vector<std::string> reports;
};

Outcome OutcomeOf(int32_t last, const std::vector<int32_t> &numbers,
                  const std::vector<std::string> &reports) {
  Outcome o;
  for (int32_t r = 1; r <= last; ++r)
    o.records.push_back(SeenOf(r));
  for (int32_t number : numbers)
    o.index.push_back(*rec_PointEntry(number));
  o.reports = reports;
  return o;
}

void ExpectTheSame(const Outcome &a, const Outcome &b) {
  EXPECT_EQ(a.records, b.records);
  EXPECT_EQ(a.index, b.index);
  EXPECT_EQ(a.reports, b.reports);
}

TEST_F(ProjectFile, RepairsAfterReadingAreTheSameWithAndWithoutASet) {
  auto readBack = [this](bool withSet, std::vector<std::string> *reports) {
    NewProject();
    int32_t error = 0;
    auto withAttrLink = [](int32_t r, int32_t link) {
      RecordBody *b = rec_Modify(r, 1 | 2, 0, nullptr); // the attribute-link part added
      ASSERT_NE(b, nullptr);
      dntype_SetAttrLink(b, link);
    };
    AddPoint(1, 10, 1, 1);
    withAttrLink(1, 999);
    AddPoint(2, 20, 2, 2);
    rec_SetFlags(2, static_cast<RecordFlagWord>(rec_GetFlags(2) | flag::kDeleted));
    AddPoint(3, 30, 3, 3);
    AddPoint(4, 5000, 4, 4); // beyond maxPt 1000
    ASSERT_EQ(rec_CreateAt(TEXT, 5, 8, 4, &error), 5);
    rec_InitFlags(5, TEXT, 1);
    rec_GetBody(5)->h.link = 4;
    AddPoint(6, 30, 6, 6);
    AddPoint(8, 40, 8, 8);
    withAttrLink(8, 6);
    if (withSet) {
      ASSERT_EQ(rec_CreateAt(SET, 9, 64, 2, &error), 9);
      rec_InitFlags(9, SET, 1);
      static_cast<SetBody *>(rec_GetBody(9))->Elements()[0] = 10;
      static_cast<SetBody *>(rec_GetBody(9))->Elements()[1] = 40;
    }
    std::string path = dir_ / (withSet ? "set.pro" : "points.pro");
    ASSERT_EQ(Write(path), 0);
    ASSERT_EQ(Read(path), 0);
    *reports = texts_;
  };
  std::vector<std::string> reports, setReports;
  ASSERT_NO_FATAL_FAILURE(readBack(false, &reports));
  std::vector<Seen> points;
  for (int32_t r = 1; r <= 8; ++r)
    points.push_back(SeenOf(r));
  const std::vector<Seen> expected = {
      {POINT, 0, 10, 0, 0}, {POINT, 0, 20, 0, 0}, {0, 0, -1, -1, 0}, {0, 0, -1, -1, 0},
      {TEXT, 0, 0, 0, 0},   {POINT, 0, 30, 0, 0}, {0, 0, -1, -1, 0}, {POINT, 0, 40, 6, 0}};
  EXPECT_EQ(points, expected);
  EXPECT_EQ(*rec_PointEntry(30), 6);
  ASSERT_NO_FATAL_FAILURE(readBack(true, &setReports));
  for (int32_t r = 1; r <= 8; ++r)
    EXPECT_EQ(SeenOf(r), points[static_cast<std::size_t>(r - 1)]) << r;
  EXPECT_EQ(*rec_PointEntry(30), 6);
  EXPECT_EQ(setReports, reports);
  EXPECT_NE(std::find(reports.begin(), reports.end(), "Pt 30. Rec(s) 3 6."), reports.end());
}

// The repairs after reading take what they need of each body from the read itself; the
// same file read with a host callback that runs an export (so that the read cannot rely on
// what it saw and looks at every body again) must come out the same, also where the file
// gives one record twice.
TEST_F(ProjectFile, RepairsAfterReadingAreTheSameWhenTheHostRunsAnExport) {
  auto build = [this] {
    for (int32_t r = 1; r <= 4; ++r)
      AddPoint(r, 10 + r, r, r);
    AddPoint(5, kAlphaBit | 3, 5, 5);
    AddPoint(6, 12, 6, 6);   // the number of record 2
    AddPoint(7, 5000, 7, 7); // beyond maxPt 1000
    int32_t error = 0;
    ASSERT_EQ(rec_CreateAt(TEXT, 8, 8, 4, &error), 8);
    rec_InitFlags(8, TEXT, 1);
    rec_GetBody(8)->h.link = 3;
    AddPoint(9, 19, 9, 9);
    RecordBody *b = rec_Modify(9, 1 | 2, 0, nullptr);
    ASSERT_NE(b, nullptr);
    dntype_SetAttrLink(b, 8);
    rec_SetFlags(3, static_cast<RecordFlagWord>(rec_GetFlags(3) | flag::kDeleted));
    AddPoint(10, kAlphaBit | 50, 10, 10); // beyond maxAlphaPt 10
  };
  ASSERT_NO_FATAL_FAILURE(build());
  std::string good = dir_ / "noted.pro";
  ASSERT_EQ(Write(good), 0);
  const Bytes base = Load(good);
  const std::size_t p = static_cast<std::size_t>(I32(base, 1060));
  std::vector<std::size_t> chunks(11); // the chunk of each record 1 to 10
  for (std::size_t e = p + 40; e + 8 <= base.size() - 40; e += 8)
    if ((base[e] | base[e + 1] << 8) == kRecordChunk) {
      const auto at = static_cast<std::size_t>(I32(base, e + 4));
      chunks.at(static_cast<std::size_t>(I32(base, at))) = at;
    }
  struct Case {
    const char *what;
    std::vector<std::pair<int32_t, int32_t>> renumbered; // chunk of a record, read as another
    std::vector<int32_t> expected; // the number of each record 1 to 10, -1 for none
  };
  const std::vector<Case> cases = {
      {"as written", {}, {11, -1, 13, 14, kAlphaBit | 3, 12, -1, 0, 19, -1}},
      // Record 4 again, as point 19 with its link to 8: 14 goes, 19 stays with record 4.
      {"a point given twice", {{9, 4}}, {11, -1, 13, 19, kAlphaBit | 3, 12, -1, 0, -1, -1}},
      // Record 2 again as the text: 12 belongs to record 6 alone, no report.
      {"a point given again as a text", {{8, 2}}, {11, 0, 13, 14, kAlphaBit | 3, 12, -1, -1, 19, -1}},
  };
  const std::vector<int32_t> numbers = {11, 12, 13, 14, 19, kAlphaBit | 3};
  std::string path = dir_ / "again.pro";
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Bytes b = base;
    for (auto [from, to] : c.renumbered)
      SetI32(b, chunks.at(static_cast<std::size_t>(from)), to);
    Save(path, b);
    ASSERT_EQ(Read(path), 0);
    const Outcome noted = OutcomeOf(10, numbers, texts_);
    for (int32_t r = 1; r <= 10; ++r)
      EXPECT_EQ(noted.records[static_cast<std::size_t>(r - 1)].number,
                c.expected[static_cast<std::size_t>(r - 1)])
          << r;
    EXPECT_EQ(noted.records[2].deleted, 0);
    ASSERT_EQ(ReadWithAnExport(path), 0);
    ExpectTheSame(noted, OutcomeOf(10, numbers, texts_));
  }
}

// Many points, numbered in runs (one after another, or one number again and again) and
// then in no order at all, past what the reader keeps as runs: the repairs come out the
// same with and without an abort poll of the host, and as those of a read that looks at
// every record again.
TEST_F(ProjectFile, RepairsOfManyPointsAreTheSameWhenTheHostRunsAnExport) {
  maxRec_ = 40000;
  maxPt_ = 70000;
  struct Case {
    const char *what;
    int32_t unordered; // points numbered in no order
  };
  for (const Case c : {Case{"in runs", 0}, Case{"in runs and then in no order", 20000}}) {
    SCOPED_TRACE(c.what);
    NewProject();
    int32_t r = 0;
    while (r < 10000)
      ++r, AddPoint(r, r, r, 0);
    for (int32_t k = 0; k < 10; ++k) // 500 to 509 again
      ++r, AddPoint(r, 500 + k, r, 1);
    for (int32_t k = 0; k < 10; ++k) // 777 ten times more
      ++r, AddPoint(r, 777, r, 2);
    int32_t error = 0;
    ++r;
    ASSERT_EQ(rec_CreateAt(TEXT, r, 8, 4, &error), r);
    rec_InitFlags(r, TEXT, 1);
    const int32_t text = r;
    for (int32_t k = 0; k < c.unordered; ++k) // 20001 to 60000, each once at most
      ++r, AddPoint(r, 20001 + static_cast<int32_t>((int64_t{k} * 7919) % 40000), r, 3);
    ++r, AddPoint(r, 90000, r, 4); // beyond the table
    ++r, AddPoint(r, kAlphaBit | 4, r, 5);
    ++r, AddPoint(r, 1, r, 6); // the number of the first record
    const int32_t last = r;
    std::string path = dir_ / "many.pro";
    ASSERT_EQ(Write(path), 0);

    std::vector<int32_t> numbers;
    for (int32_t number = 1; number <= 70000; ++number)
      numbers.push_back(number);
    numbers.push_back(kAlphaBit | 4);
    // A host without an abort poll lets the walk take a run of points at a time.
    FakeHost::Get().InstallWithoutAbortPoll();
    ASSERT_EQ(Read(path), 0);
    FakeHost::Get().Install();
    const Outcome unpolled = OutcomeOf(last, numbers, texts_);
    ASSERT_EQ(Read(path), 0);
    const Outcome noted = OutcomeOf(last, numbers, texts_);
    ExpectTheSame(noted, unpolled);
    EXPECT_EQ(*rec_PointEntry(500), 10001);
    EXPECT_EQ(*rec_PointEntry(777), 10020);
    EXPECT_EQ(*rec_PointEntry(1), last);
    EXPECT_EQ(rec_GetBody(1), nullptr);
    EXPECT_EQ(rec_GetBody(last - 2), nullptr);
    EXPECT_EQ(*rec_PointEntry(kAlphaBit | 4), last - 1);
    EXPECT_EQ(rec_GetType(text), TEXT);
    if (c.unordered) {
      EXPECT_EQ(*rec_PointEntry(20001), text + 1);
      EXPECT_EQ(*rec_PointEntry(20001 + 7919), text + 2);
    }
    EXPECT_NE(std::find(noted.reports.begin(), noted.reports.end(), "Pt 500. Rec(s) 500 10001."),
              noted.reports.end());
    ASSERT_EQ(ReadWithAnExport(path), 0);
    ExpectTheSame(noted, OutcomeOf(last, numbers, texts_));
  }
}

// Points that all share one flag word, which the repairs then take from the notes of the
// read rather than from each record: the same outcome as a read that looks at every record
// again, every deletion mark cleared, also where a number comes twice or lies beyond the
// table.
TEST_F(ProjectFile, RepairsOfPointsOfOneFlagWordAreThoseOfARecordByRecordWalk) {
  maxRec_ = 5000;
  maxPt_ = 7000;
  struct Case {
    const char *what;
    bool marked;    // every point with the deletion mark
    int32_t twice;  // a record with the number of record 10, 0 none
    int32_t beyond; // a record with a number beyond the table, 0 none
  };
  const int32_t last = 3000;
  for (const Case c : {Case{"as written", false, 0, 0}, Case{"all marked", true, 0, 0},
                       Case{"marked, a number twice, one beyond", true, 1500, 2500}}) {
    SCOPED_TRACE(c.what);
    NewProject();
    for (int32_t r = 1; r <= last; ++r) {
      AddPoint(r, r == c.twice ? 10 : r == c.beyond ? 9000 : r, r, 0);
      if (c.marked)
        rec_SetFlags(r, static_cast<RecordFlagWord>(rec_GetFlags(r) | flag::kDeleted));
    }
    std::string path = dir_ / "same.pro";
    ASSERT_EQ(Write(path), 0);
    std::vector<int32_t> numbers;
    for (int32_t number = 1; number <= last; ++number)
      numbers.push_back(number);
    FakeHost::Get().InstallWithoutAbortPoll(); // the walk takes a run of points at a time
    ASSERT_EQ(Read(path), 0);
    FakeHost::Get().Install();
    const Outcome noted = OutcomeOf(last, numbers, texts_);
    int32_t points = 0;
    for (const Seen &seen : noted.records) {
      EXPECT_EQ(seen.deleted, 0);
      points += seen.type == POINT;
    }
    EXPECT_EQ(points, last - (c.twice ? 1 : 0) - (c.beyond ? 1 : 0));
    EXPECT_EQ(*rec_PointEntry(10), c.twice ? c.twice : 10);
    EXPECT_EQ(*rec_PointEntry(last), c.beyond == last ? 0 : last);
    if (c.beyond) {
      EXPECT_EQ(rec_GetBody(c.beyond), nullptr);
    }
    ASSERT_EQ(ReadWithAnExport(path), 0);
    ExpectTheSame(noted, OutcomeOf(last, numbers, texts_));
  }
}

// A host callback during the repairs walk that changes a record still to come through an
// export: the walk indexes the point under its new number.
TEST_F(ProjectFile, AnExportDuringTheRepairsIsSeenByTheRestOfTheWalk) {
  for (int32_t r = 1; r <= 4; ++r)
    AddPoint(r, 10 + r, r, r);
  std::string path = dir_ / "changed.pro";
  ASSERT_EQ(Write(path), 0);
  bool changed = false;
  ASSERT_EQ(ReadPolled(path, [&changed] {
    int32_t *first = rec_PointEntry(11);
    if (changed || !first || *first != 1)
      return; // not yet in the walk
    engine_EnterCriticalSection();
    static_cast<PointBody *>(rec_GetBody(3))->number = 33;
    engine_LeaveCriticalSection();
    changed = true;
  }), 0);
  ASSERT_TRUE(changed);
  EXPECT_EQ(*rec_PointEntry(33), 3);
  EXPECT_EQ(*rec_PointEntry(13), 0);
  EXPECT_EQ(*rec_PointEntry(14), 4);
}

// A line string of one place is taken away after a read: one in the file, and one an
// export from a host callback makes while the repairs walk the records.
TEST_F(ProjectFile, ALineStringOfOnePlaceGoesAfterARead) {
  for (int32_t r = 1; r <= 4; ++r)
    AddPoint(r, 10 + r, r, r);
  int32_t error = 0;
  const int32_t kept = dntype_NewPlineRec(0, 0, 0, 10, 10, &error);
  const int32_t dot = dntype_NewPlineRec(0, 5, 5, 5, 5, &error);
  ASSERT_EQ(error, 0);
  ASSERT_EQ(rec_GetType(dot), PLINE);
  std::string path = dir_ / "plines.pro";
  ASSERT_EQ(Write(path), 0);
  ASSERT_EQ(Read(path), 0);
  EXPECT_EQ(rec_GetType(kept), PLINE);
  EXPECT_EQ(rec_GetBody(dot), nullptr);

  for (int32_t r = 1; r <= 6; ++r)
    rec_Remove(r);
  for (int32_t r = 1; r <= 4; ++r)
    AddPoint(r, 10 + r, r, r);
  ASSERT_EQ(Write(path), 0);
  int32_t made = 0;
  ASSERT_EQ(ReadPolled(path,
                       [&made] {
                         int32_t *first = rec_PointEntry(11);
                         if (made || !first || *first != 1)
                           return; // not yet in the walk
                         engine_EnterCriticalSection();
                         int32_t e = 0;
                         made = dntype_NewPlineRec(0, 7, 7, 7, 7, &e);
                         engine_LeaveCriticalSection();
                       }),
            0);
  ASSERT_GT(made, 0);
  EXPECT_EQ(rec_GetBody(made), nullptr);
  EXPECT_EQ(*rec_PointEntry(14), 4);
}

TEST_F(ProjectFile, BlRecordsReadBackAsSets) {
  AddPoint(1, 1, 0, 0);
  AddPoint(2, 2, 10, 0);
  AddPoint(3, 3, 10, 10);
  AddBl(4, {1, 2, 3});
  AddBl(5, {2});
  std::string path = dir_ / "bl.pro";
  ASSERT_EQ(Write(path), 0);
  ASSERT_EQ(Read(path), 0);
  int sets = 0, bls = 0;
  for (int32_t r = 1; r <= rec_HighWater(); ++r) {
    if (rec_GetType(r) == BL && rec_GetBody(r))
      ++bls;
    if (rec_GetType(r) == SET && rec_GetBody(r)) {
      ++sets;
      auto *s = static_cast<SetBody *>(rec_GetBody(r));
      ASSERT_EQ(s->h.count, 3);
      EXPECT_EQ(s->Elements()[0] & kPointNumberMask, 1u);
      EXPECT_EQ(s->Elements()[2] & kPointNumberMask, 3u);
      EXPECT_EQ(s->name, "KERB");
    }
  }
  EXPECT_EQ(bls, 0);
  EXPECT_EQ(sets, 1);
}

TEST_F(ProjectFile, SettingsOnlyStopsAtTheFirstRecordChunk) {
  Populate();
  std::string path = dir_ / "s.pro";
  ASSERT_EQ(Write(path), 0);
  ASSERT_EQ(Read(path, 1), 0);
  EXPECT_EQ(rec_HighWater(), 0);
  EXPECT_EQ(layer_Find("ROADS"), 1);
  EXPECT_EQ(extdll_GetHandle(15000), nullptr);
}

TEST_F(ProjectFile, ABackupKeepsThePreviousFile) {
  std::string path = dir_ / "b.pro";
  AddPoint(1, 1, 0, 0);
  ASSERT_EQ(Write(path), 0);
  Bytes before = Load(path);
  AddPoint(2, 2, 0, 0);
  ASSERT_EQ(Write(path, 1), 0);
  EXPECT_EQ(Load(dir_ / "b.~pr"), before);
  EXPECT_NE(Load(path), before);
}

// The project is written to ".pr~" and renamed over the old file, whose permissions the
// new one keeps; a new project gets 0666 less the umask.
TEST_F(ProjectFile, ARewrittenProjectKeepsItsMode) {
  const std::string path = dir_ / "m.pro";
  const mode_t mask = umask(022);
  const auto mode = [&path] {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
  };
  AddPoint(1, 1, 0, 0);
  ASSERT_EQ(Write(path), 0);
  EXPECT_EQ(mode(), 0644);
  for (const int kept : {0640, 0600, 0664}) {
    ASSERT_EQ(chmod(path.c_str(), static_cast<mode_t>(kept)), 0);
    ASSERT_EQ(Write(path, 1), 0);
    EXPECT_EQ(mode(), kept);
  }
  umask(mask);
}

TEST_F(ProjectFile, AFailedWriteLeavesTheOldFileWholeAndReportsIt) {
  std::string path = dir_ / "keep.pro";
  AddPoint(1, 1, 0, 0);
  ASSERT_EQ(Write(path), 0);
  Bytes before = Load(path);
  // ".pr~" cannot be created: error 14, the project file untouched.
  fs::create_directory(dir_ / "keep.pr~");
  AddPoint(2, 2, 0, 0);
  EXPECT_EQ(Write(path), 14);
  EXPECT_EQ(Load(path), before);
  fs::remove(dir_ / "keep.pr~");
  // The final rename fails (the target is a directory that is not empty): a reported error,
  // the new file kept in ".pr~".
  std::string blocked = dir_ / "blocked.pro";
  fs::create_directory(blocked);
  std::ofstream(blocked + "/x") << "x";
  EXPECT_EQ(Write(blocked), 9);
  EXPECT_TRUE(fs::exists(dir_ / "blocked.pr~"));
  EXPECT_TRUE(fs::is_directory(blocked));
}

TEST_F(ProjectFile, AnAbortDuringTheRecordsStopsTheWrite) {
  std::string path = dir_ / "abort.pro";
  AddPoint(1, 1, 0, 0);
  FakeHost::Get().abortAnswer = 1;
  EXPECT_EQ(Write(path), 12);
  FakeHost::Get().abortAnswer = 0;
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(ProjectFile, FontNamesThatReachOutOfTheSearchPathAreRefused) {
  for (const char *bad : {"../etc", "a/b", "a\\b", "", "..", "c:x"})
    EXPECT_FALSE(tablechunk_IsSafeFontName(bad)) << bad;
  for (const char *good : {"vaderod", "symbol", "romans.f"})
    EXPECT_TRUE(tablechunk_IsSafeFontName(good)) << good;
  font_FreeAll();
  font_AddFontFile(0, "romans");
  EXPECT_EQ(font_AddFontFile(0, "../evil"), 99);
  std::string path = dir_ / "f.pro";
  ASSERT_EQ(Write(path), 0);
  ASSERT_EQ(Read(path), 0);
  std::vector<std::string> names;
  for (int i = 0; i < font_Count(); ++i) {
    char n[11] = {};
    font_GetName(i, n);
    names.emplace_back(n);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"vaderod", "symbol", "romans"}));
}

// Every damaged copy of a good file is refused with error 12 and nothing is read out of
// bounds (the sanitizers watch the reads).
TEST_F(ProjectFile, DamagedFilesAreRefusedWith12) {
  Populate();
  std::string good = dir_ / "good.pro";
  ASSERT_EQ(Write(good), 0);
  const Bytes base = Load(good);
  const std::size_t p = static_cast<std::size_t>(I32(base, 1060));
  const std::size_t firstEntry = p + 40;
  const std::size_t lastRecordEntry = [&] {
    std::size_t at = 0;
    for (std::size_t e = firstEntry; e + 8 <= base.size() - 40; e += 8)
      if ((base[e] | base[e + 1] << 8) == kRecordChunk)
        at = e;
    return at;
  }();
  ASSERT_NE(lastRecordEntry, 0u);
  const std::size_t lastRecordBody = static_cast<std::size_t>(I32(base, lastRecordEntry + 4));
  struct Damage {
    const char *what;
    std::function<void(Bytes &)> apply;
  };
  const std::vector<Damage> table = {
      {"cut inside the header", [](Bytes &b) { b.resize(100); }},
      {"cut before the first block", [](Bytes &b) { b.resize(1030); }},
      {"cut inside the chunks", [&](Bytes &b) { b.resize(p - 3); }},
      {"cut inside the index", [&](Bytes &b) { b.resize(firstEntry + 12); }},
      {"marker of the first block", [](Bytes &b) { b[1030] = 'X'; }},
      {"marker of the index block", [&](Bytes &b) { b[p + 5] = 'X'; }},
      {"next block past the end", [](Bytes &b) { SetI32(b, 1060, 0x7FFFFFF0); }},
      {"next block pointing back", [](Bytes &b) { SetI32(b, 1060, 1024); }},
      {"next block negative", [](Bytes &b) { SetI32(b, 1060, -8); }},
      {"entry count beyond the file", [&](Bytes &b) { SetI32(b, p + 32, 0x10000000); }},
      {"entry count negative", [&](Bytes &b) { SetI32(b, p + 32, -1); }},
      {"chunk offset past the end", [&](Bytes &b) { SetI32(b, firstEntry + 4, 0x7FFFFF00); }},
      {"chunk offset inside the header", [&](Bytes &b) { SetI32(b, firstEntry + 4, 16); }},
      {"record number out of the table", [&](Bytes &b) { SetI32(b, lastRecordBody, 99999); }},
      {"record number zero", [&](Bytes &b) { SetI32(b, lastRecordBody, 0); }},
      {"record count of a chunk past the end",
       [&](Bytes &b) { b[lastRecordEntry + 2] = 0xFF; b[lastRecordEntry + 3] = 0x7F; }},
      {"body count past the end",
       [&](Bytes &b) { b[lastRecordBody + 6] = 0xFF; b[lastRecordBody + 7] = 0xFF; }},
  };
  std::string path = dir_ / "bad.pro";
  for (const Damage &d : table) {
    Bytes b = base;
    d.apply(b);
    Save(path, b);
    EXPECT_EQ(Read(path), 12) << d.what;
  }
}

// Index entries the file's writer never makes but a reader meets in other files: a chunk of
// two point records, and an entry pointing at another record's chunk. Each entry is read
// where it points and for the records it counts.
TEST_F(ProjectFile, RecordEntriesAreReadWhereTheyPointAndForTheirCount) {
  for (int32_t r = 1; r <= 4; ++r)
    AddPoint(r, 10 + r, 100.0 * r, 200.0 * r);
  std::string good = dir_ / "entries.pro";
  ASSERT_EQ(Write(good), 0);
  const Bytes base = Load(good);
  const std::size_t p = static_cast<std::size_t>(I32(base, 1060));
  std::vector<std::size_t> entries; // of the records 1 to 4, in order
  for (std::size_t e = p + 40; e + 8 <= base.size() - 40; e += 8)
    if ((base[e] | base[e + 1] << 8) == kRecordChunk)
      entries.push_back(e);
  ASSERT_EQ(entries.size(), 4u);
  struct Case {
    const char *what;
    std::function<void(Bytes &)> apply;
    std::vector<double> x; // of records 1 to 4, 0 for none
  };
  const std::vector<Case> cases = {
      {"as written", [](Bytes &) {}, {100, 200, 300, 400}},
      // The last two records as one chunk of two; the entry of the fourth skipped as an
      // unknown chunk.
      {"a chunk of two records",
       [&](Bytes &b) {
         b[entries[2] + 2] = 2;
         b[entries[3]] = 0x0F;
         b[entries[3] + 1] = 0x27; // 9999
       },
       {100, 200, 300, 400}},
      // The fourth record's entry points at the third record's chunk.
      {"an entry pointing back",
       [&](Bytes &b) { SetI32(b, entries[3] + 4, I32(b, entries[2] + 4)); },
       {100, 200, 300, 0}},
      // The second record's entry points at the fourth's chunk: the third is read after a
      // step back, the fourth again after it.
      {"entries out of order",
       [&](Bytes &b) { SetI32(b, entries[1] + 4, I32(b, entries[3] + 4)); },
       {100, 0, 300, 400}},
  };
  std::string path = dir_ / "moved.pro";
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Bytes b = base;
    c.apply(b);
    Save(path, b);
    rectest::RenewProject(project_, 2000, 1000, 10);
    ASSERT_EQ(Read(path), 0);
    for (int32_t r = 1; r <= 4; ++r) {
      auto *pt = static_cast<PointBody *>(rec_GetBody(r));
      if (c.x[static_cast<std::size_t>(r - 1)] == 0) {
        EXPECT_EQ(pt, nullptr) << r;
        continue;
      }
      ASSERT_NE(pt, nullptr) << r;
      EXPECT_EQ(rec_GetType(r), POINT) << r;
      EXPECT_EQ(pt->x, c.x[static_cast<std::size_t>(r - 1)]) << r;
      EXPECT_EQ(pt->y, 2 * c.x[static_cast<std::size_t>(r - 1)]) << r;
      EXPECT_EQ(pt->number, static_cast<uint32_t>(10 + r)) << r;
      EXPECT_EQ(*rec_PointEntry(10 + r), r) << r;
    }
  }
}

// Memory that runs out at any point of a read, for good or for one request, as written and
// with a chunk of two point records: the read is refused (an error, or bad_alloc for the
// export's boundary to turn into one) and closes its file, or gives every record as written,
// never a project with a record left out or read from the middle of another. More points
// than a block of bodies holds, so that bodies wait for memory too; after them a text longer
// than its header holds and, last, a point whose alphanumeric name the read drops (its number
// has no alphanumeric bit), each of which the read makes anew.
TEST_F(ProjectFile, MemoryRunningOutDuringAReadRefusesTheFileOrReadsItWhole) {
  constexpr int32_t kPoints = 600;
  for (int32_t r = 1; r <= kPoints; ++r)
    AddPoint(r, 10 + r, 100.0 * r, 200.0 * r);
  constexpr int32_t kText = kPoints + 1, kNamed = kPoints + 2, kChars = 300;
  int32_t made = 0;
  ASSERT_EQ(rec_CreateAt(TEXT, kText, 8, kChars, &made), kText);
  rec_InitFlags(kText, TEXT, 1);
  const std::string chars(kChars, 'T');
  std::memcpy(static_cast<TextBody *>(rec_GetBody(kText))->Chars(), chars.c_str(), kChars + 1);
  ASSERT_EQ(rec_CreateAt(POINT, kNamed, 32, 0, &made), kNamed);
  rec_InitFlags(kNamed, POINT, 1);
  static_cast<PointBody *>(rec_GetBody(kNamed))->number = 612;
  static_cast<PointBody *>(rec_GetBody(kNamed))->alphaName.assign(kAlphaNameLen, 'A');
  std::string good = dir_ / "memory.pro";
  ASSERT_EQ(Write(good), 0);
  const Bytes base = Load(good);
  const std::size_t p = static_cast<std::size_t>(I32(base, 1060));
  std::vector<std::size_t> entries; // of the records in order
  for (std::size_t e = p + 40; e + 8 <= base.size() - 40; e += 8)
    if ((base[e] | base[e + 1] << 8) == kRecordChunk)
      entries.push_back(e);
  ASSERT_EQ(entries.size(), static_cast<std::size_t>(kNamed));
  // Each second pair of records from the 250th on as one chunk of two, the entry of the
  // second skipped as an unknown chunk (as in the test above).
  Bytes paired = base;
  for (std::size_t i = 249; i + 1 < entries.size(); i += 4) {
    paired[entries[i] + 2] = 2;
    paired[entries[i + 1]] = 0x0F;
    paired[entries[i + 1] + 1] = 0x27;
  }
  std::string path = dir_ / "short.pro";
  for (const Bytes *file : {&base, static_cast<const Bytes *>(&paired)}) {
    Save(path, *file);
    NewProject();
    suite::testing::ResetAllocationCount();
    int32_t error = -1;
    project_Read(path.c_str(), 0, 0, 101, &error);
    ASSERT_EQ(error, 0);
    const long allocations = suite::testing::AllocationCount();
    int refused = 0;
    // Every allocation from the k-th on failing, and only the k-th.
    for (long i = 0; i < 2 * allocations; ++i) {
      const long k = i % allocations;
      NewProject();
      error = -1;
      {
        suite::testing::AllocationFailure failure(k, i >= allocations);
        try {
          project_Read(path.c_str(), 0, 0, 101, &error);
        } catch (const std::bad_alloc &) {
          error = 1;
        }
      }
      EXPECT_EQ(stream_OpenCount(), 0) << k; // the failed read closed its file
      if (error != 0) { // 1, or 10 where the file could not be opened
        ++refused;
        continue;
      }
      for (int32_t r = 1; r <= kPoints; ++r) {
        auto *pt = static_cast<PointBody *>(rec_GetBody(r));
        ASSERT_NE(pt, nullptr) << "allocation " << k << ", record " << r;
        ASSERT_EQ(pt->x, 100.0 * r) << "allocation " << k << ", record " << r;
        ASSERT_EQ(pt->number, static_cast<uint32_t>(10 + r)) << k;
      }
      auto *named = static_cast<PointBody *>(rec_GetBody(kNamed));
      ASSERT_NE(named, nullptr) << "allocation " << k;
      EXPECT_EQ(named->number, 612u) << k;
      EXPECT_TRUE(named->alphaName.empty()) << k;
      auto *text = static_cast<TextBody *>(rec_GetBody(kText));
      ASSERT_NE(text, nullptr) << "allocation " << k;
      EXPECT_EQ(std::string(text->Chars()), chars) << k;
    }
    EXPECT_GT(refused, 0);
  }
}

// A set whose item block is damaged refuses the whole file: reading on without the record
// would drop it for good at the next save.
TEST_F(ProjectFile, ADamagedItemBlockOfASetRefusesTheFile) {
  Populate();
  int index = -1;
  int32_t error = 0;
  ASSERT_EQ(nka_DefineIndex("PARCEL", &index), 0);
  ASSERT_EQ(nka_PutItemInt(7, index, 5, NKA_TYPE_INT, 0x5A5A5A5A, &error), 0);
  ASSERT_EQ(error, 0);
  std::string good = dir_ / "items.pro";
  ASSERT_EQ(Write(good), 0);
  ASSERT_EQ(Read(good), 0);
  const Bytes base = Load(good);
  const uint8_t marker[4] = {0x5A, 0x5A, 0x5A, 0x5A};
  auto it = std::search(base.begin(), base.end(), marker, marker + 4);
  ASSERT_NE(it, base.end());
  const std::size_t typeAt = static_cast<std::size_t>(it - base.begin()) - 4;
  ASSERT_EQ(base[typeAt], NKA_TYPE_INT);
  std::string path = dir_ / "bad.pro";
  for (uint8_t type : {7, 13}) {
    Bytes b = base;
    b[typeAt] = type;
    Save(path, b);
    EXPECT_EQ(Read(path), 12) << int(type);
  }
}

// Segment markers are written as the 31 characters and a zero byte; a field of all 32
// characters ("PFD-" eight times) reads as well, any other last byte does not.
TEST_F(ProjectFile, SegmentMarkersEndInZeroOrInTheirFullForm) {
  Populate();
  std::string path = dir_ / "marks.pro";
  ASSERT_EQ(Write(path), 0);
  const Bytes base = Load(path);
  const std::size_t p = static_cast<std::size_t>(I32(base, 1060));
  const std::size_t blocks[] = {1024, p, base.size() - 40};
  for (std::size_t at : blocks)
    ASSERT_EQ(base[at + 31], 0) << at;
  std::string other = dir_ / "other.pro";
  for (uint8_t last : {'-', 'X', ' '}) {
    Bytes b = base;
    for (std::size_t at : blocks)
      b[at + 31] = last;
    Save(other, b);
    EXPECT_EQ(Read(other), last == '-' ? 0 : 12) << last;
    if (last == '-') {
      EXPECT_EQ(rec_GetType(7), SET);
      EXPECT_EQ(rec_HighWater(), 7);
    }
  }
}

} // namespace
