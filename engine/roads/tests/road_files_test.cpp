// Roads files: header, shape and template entries byte by byte, import with unit conversion,
// name matching, errors and damaged files.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "core/file/stream.h"
#include "core/runtime/settings.h"
#include "corvex.h"
#include "roads/module_blocks.h"
#include "roads/road_files.h"
#include "roads/road_tables.h"
#include "roads/road_templates.h"
#include "roads/tests/one_road_fixture.h"
#include "suite_testing/failing_alloc.h"
#include "testing/engine_fixture.h"
#include "testing/fake_host.h"

using corvex::testing::FakeHost;
using corvex::testing::ReadFile;
using corvex::testing::TempDir;

namespace {

struct Pt {
  double x, y;
  uint32_t flags = 0;
  const char *text = "";
};

class RoadFiles : public OneRoadTest {
protected:
  RoadDesign &D() { return *road_Get(); }

  void SetMetric(bool metric) {
    settings_Get()->units.unitSystem = metric ? 1 : 0;
    settings_Get()->units.metresPerFoot = 0.3048;
  }

  int Material(const char *name, double factor, int colour) {
    int index = -1;
    int32_t error = 0;
    EXPECT_EQ(road_SaveMaterial(name, factor, 1, 0, colour, &index, &error), 1);
    return index;
  }

  int Group(const char *name, int kind) {
    int g = -1, failed = 0;
    if (!road_GetShapeGroupIndex(name, &g))
      road_NewShapeGroup(name, kind, &g, &failed);
    return g;
  }

  // A shape appended to the group with the given outline.
  Shape &AddShape(int group, const char *name, const std::vector<Pt> &points) {
    Shape sh;
    std::strcpy(sh.name, name);
    sh.shapeMaterial1 = sh.shapeMaterial2 = sh.shapeMaterial3 = -1;
    for (const Pt &p : points)
      sh.points.push_back({p.x, p.y, p.flags, p.text});
    auto &shapes = D().shapeGroups[static_cast<std::size_t>(group)].shapes;
    shapes.push_back(std::move(sh));
    return shapes.back();
  }

  Shape *FindShape(const char *group, const char *name) {
    int g = -1, s = -1;
    if (!road_GetShapeGroupIndex(group, &g) || !road_GetShapeIndex(g, name, &s))
      return nullptr;
    return road_GetShapePtr(g, s);
  }

  RdFile *Open(bool write, const std::string &path) {
    RdFile *f = nullptr;
    EXPECT_EQ(DN_RDOpen(write ? 1 : 0, path.c_str(), &f), 0);
    return f;
  }

  // Writes a shape file of the given shapes (group, shape) and returns its bytes.
  std::string WriteShapes(const std::vector<std::pair<int, int>> &shapes) {
    RdFile *f = Open(true, path_);
    EXPECT_EQ(DN_RDWriteInit(f, 0), 0);
    for (auto [g, s] : shapes)
      EXPECT_EQ(DN_RDExportShape(f, g, s), 0);
    EXPECT_EQ(DN_RDClose(f), 0);
    return ReadFile(path_);
  }

  void Save(const std::string &bytes) { dir_.Write("in.rd", bytes); }

  // Imports `count` entries of in.rd (count 0 the whole file; else after the header check).
  int Import(int count, int kind = 0) {
    RdFile *f = Open(false, dir_ / "in.rd");
    if (!f)
      return -2;
    int rc = count == 0 ? 0 : DN_RDCheckImport(f, kind);
    if (rc == 0)
      rc = DN_RDImportShape(f, count);
    EXPECT_EQ(DN_RDClose(f), 0);
    return rc;
  }

  // Template "Typ" at station 100 on side 1 of the fixture's roadway.
  int TypicalTemplate() {
    int index = -1;
    int32_t error = 0;
    EXPECT_EQ(road_SaveTemplate(road_, way_, 1, 100, 1, "Typ", &index, &error), 1);
    return index;
  }
  static Sit SitOn(int group, int shape, float depth, float offset) {
    Sit s;
    s.shapeGroup = static_cast<int16_t>(group);
    s.shape = static_cast<int16_t>(shape);
    s.sitReal1 = depth;
    s.sitReal2 = offset;
    return s;
  }

  // Saves the bytes as in.rd and scans its first entry after the header check.
  int Scan(const std::string &bytes, char *group, char *shape) {
    Save(bytes);
    RdFile *f = Open(false, dir_ / "in.rd");
    if (!f)
      return -2;
    int rc = DN_RDCheckImport(f, 0);
    if (rc == 0)
      rc = DN_RDScanShapeImport(f, group, shape);
    EXPECT_EQ(DN_RDClose(f), 0);
    return rc;
  }

  std::vector<int> ErrorCodes() {
    std::vector<int> codes;
    for (const auto &e : FakeHost::Get().errors) {
      EXPECT_EQ(e.module, "dn_roads");
      codes.push_back(e.code);
    }
    return codes;
  }

  static std::string RunReader(const std::string &file) {
    const std::string script =
        (std::filesystem::path(__FILE__).parent_path() / "data" / "read_roads_file.py").string();
    std::string out;
    if (FILE *p = popen(("python3 '" + script + "' '" + file + "' 2>&1").c_str(), "r")) {
      char buf[512];
      while (std::fgets(buf, sizeof buf, p))
        out += buf;
      pclose(p);
    }
    return out;
  }

  static void Put16(std::string &bytes, std::size_t at, uint16_t v) {
    bytes[at] = static_cast<char>(v & 0xFF);
    bytes[at + 1] = static_cast<char>(v >> 8);
  }
  static void Put32(std::string &bytes, std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
      bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
  }

  TempDir dir_;
  std::string path_ = dir_ / "Shapes.RD"; // opened as given
};

bool HavePython() { return std::system("python3 -c 'import struct' >/dev/null 2>&1") == 0; }

// Header: the title zero-padded to 32 bytes, version 881, format 102 with bit 15 for metric.
TEST_F(RoadFiles, HeaderHoldsTitleVersionAndFormat) {
  struct Case {
    int kind;
    bool metric;
    const char *title;
    unsigned format;
  };
  for (const Case c :
       {Case{0, false, "Roads Shape File", 102}, Case{1, true, "Roads Template File", 0x8066}}) {
    SetMetric(c.metric);
    RdFile *f = Open(true, path_);
    ASSERT_EQ(DN_RDWriteInit(f, c.kind), 0);
    ASSERT_EQ(DN_RDClose(f), 0);
    const std::string bytes = ReadFile(path_);
    ASSERT_EQ(bytes.size(), 36u);
    std::string title(32, '\0');
    std::memcpy(title.data(), c.title, std::strlen(c.title));
    EXPECT_EQ(bytes.substr(0, 32), title);
    EXPECT_EQ(static_cast<unsigned char>(bytes[32]) | static_cast<unsigned char>(bytes[33]) << 8,
              881);
    EXPECT_EQ(static_cast<unsigned char>(bytes[34]) | static_cast<unsigned char>(bytes[35]) << 8,
              static_cast<int>(c.format));
  }
  EXPECT_TRUE(FakeHost::Get().errors.empty());
}

// A shape entry: group 27, shape 74, material 3 (31), material 1 for code 3 (31), material 2's
// index and record (2 + 31), 36 bytes plus the text per point; read back by struct.
TEST_F(RoadFiles, ShapeEntryHoldsItsRecordsFieldByField) {
  Material("Unused", 1, 0);
  const int base = Material("Base", 1.5, 7);
  const int sub = Material("Sub", 0.75, 2);
  const int top = Material("Top", 2, 3);
  const int g = Group("Pave", 2);
  Shape &sh = AddShape(g, "Lane", {{0, 0, 0x2003, "edge"}, {12.5, -0.25, 4, ""}});
  sh.colour = 5;
  sh.linetype = 1;
  sh.shapeKind = 3;
  sh.shapeMaterial1 = static_cast<int16_t>(sub);
  sh.shapeMaterial2 = static_cast<int16_t>(top);
  sh.shapeMaterial3 = static_cast<int16_t>(base);
  sh.shapeWord7 = 11;
  sh.shapeWord8 = 12;
  sh.shapeWord9 = 13;
  sh.shapeReal = 0.5;
  sh.firstAttachNode = 0;
  sh.lastAttachNode = 1;
  sh.shapeWord10 = 1;
  const std::string bytes = WriteShapes({{g, 0}});
  EXPECT_EQ(bytes.size(), 36u + 27 + 74 + 31 + 31 + 2 + 31 + (36 + 4) + 36);
  if (!HavePython())
    GTEST_SKIP() << "python3 is not installed";
  EXPECT_EQ(RunReader(path_), "Roads Shape File|881 102 0\n"
                              "group 0 Pave 2 1\n"
                              "shape Pave 0 Lane 5 1 3 2 11 12 13 0.5 1 0 1 2 1 3\n"
                              "material3 1 1.5 Base 7\n"
                              "material1 1 0.75 Sub 2\n"
                              "material2 index 3\n"
                              "material2 1 2 Top 3\n"
                              "point 0 0 0 0 0 3 4 edge\n"
                              "point 0 0 1 12.5 -0.25 4 0 \n"
                              "end 308 308\n");
}

// Template entry: the SIT counts with a shape entry per SIT, the template record, the SIT
// records with placement bits 2, 14, 15 cleared and transition bits 9 and 10 exchanged.
TEST_F(RoadFiles, TemplateEntryHoldsShapesTemplateAndSits) {
  const int g = Group("Pave", 2);
  AddShape(g, "Lane", {{0, 0}, {3, 0}});
  AddShape(g, "Kerb", {{0, 0}});
  const int t = TypicalTemplate();
  Sit a = SitOn(g, 0, 1.5f, -2.0f);
  a.sitFlagsA = 0xC00D; // bits 0, 2, 3, 14, 15
  a.sitFlagsB = 0x8201; // bits 0, 9, 15: the transition value is a real
  a.SetAttachReal(0.25f);
  Sit b = a;
  b.shape = 1;
  b.sitFlagsB = 0x0400; // bit 10
  b.attach = 0x00020001;
  std::vector<Sit> *list0 = road_GetSitList(road_, way_, 1, t, 0);
  std::vector<Sit> *list1 = road_GetSitList(road_, way_, 1, t, 1);
  list0->push_back(a);
  list0->push_back(b);
  list1->push_back(b);

  RdFile *f = Open(true, path_);
  ASSERT_EQ(DN_RDWriteInit(f, 1), 0);
  EXPECT_EQ(DN_RDExportTemplate(f, road_, way_, 1, t), 0);
  EXPECT_EQ(DN_RDExportTemplate(f, road_, way_, 1, t + 1), -1); // no such template
  (*list1)[0].shape = -1; // a SIT without a shape stops the export before it writes
  EXPECT_EQ(DN_RDExportTemplate(f, road_, way_, 1, t), -1);
  ASSERT_EQ(DN_RDClose(f), 0);
  EXPECT_EQ(ErrorCodes(), (std::vector<int>{1105, -1}));
  const std::string bytes = ReadFile(path_);
  const std::size_t lane = 27 + 74 + 2 + 2 * 36, kerb = 27 + 74 + 2 + 36;
  const std::size_t sit =
      24 + 4 + 34 + 2 + 2 + 2 + 2 + 6 + 4 + 4 + 2 + 2 + 2 + 2 + 4 + 2 + 2 + 4 + 2;
  if (!HavePython())
    GTEST_SKIP() << "python3 is not installed";
  const std::string out = RunReader(path_);
  EXPECT_EQ(bytes.size(), 36 + 4 + lane + kerb + 4 + kerb + 53 + 3 * sit) << out;
  const std::string r = std::to_string(road_), w = std::to_string(way_);
  const std::string ids = r + " " + w + " 1 0 ";
  EXPECT_NE(out.find("list 0 2\ngroup 0 Pave 2 2\nshape Pave 0 Lane"), std::string::npos) << out;
  EXPECT_NE(out.find("list 1 1\ngroup 0 Pave 2 2\nshape Pave 1 Kerb"), std::string::npos) << out;
  EXPECT_NE(out.find("template " + ids + "100 1 2 1 Typ\n"), std::string::npos) << out;
  EXPECT_NE(out.find("sit " + ids + "0 0 1.5 Pave Lane 0x0009 0x0401 -1 -1 0 0 0 0x3e800000 -2 "),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("sit " + ids + "0 1 1.5 Pave Kerb 0x0009 0x0200 -1 -1 0 0 0 0x20001 -2 "),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("sit " + ids + "1 0 1.5 Pave Kerb"), std::string::npos) << out;
  EXPECT_NE(out.find("end " + std::to_string(bytes.size()) + " " + std::to_string(bytes.size())),
            std::string::npos)
      << out;
}

// A file written in one unit system and imported into the other: points are converted by
// 0.3048; the missing group is made with the file's kind; materials match by exact name.
TEST_F(RoadFiles, ImportConvertsUnitsAndMatchesMaterials) {
  struct Case {
    bool fileMetric;
    double metresPerFoot;
    double factor; // project value per file value
  };
  for (const Case c :
       {Case{true, 0.3048, 1 / 0.3048}, Case{false, 0.3048, 0.3048}, Case{true, 0.0001, 1}}) {
    SCOPED_TRACE(c.metresPerFoot);
    road_FreeAll();
    SetMetric(c.fileMetric);
    const int kept = Material("Base", 1.5, 7);
    const int top = Material("Top", 2, 3);
    const int g = Group("Pave", 2);
    Shape &sh = AddShape(g, "Lane", {{3.048, -0.6096, 0x7FFF, "edge"}, {30.48, 0}});
    sh.shapeMaterial3 = static_cast<int16_t>(kept);
    sh.shapeMaterial2 = static_cast<int16_t>(top);
    Save(WriteShapes({{g, 0}}));
    // The importing project: other units, its own "Base", "Top" renamed, no group "Pave".
    road_FreeAll();
    SetMetric(!c.fileMetric);
    settings_Get()->units.metresPerFoot = c.metresPerFoot;
    Material("Other", 1, 0);
    const int base = Material("Base", 9, 1);
    Material("top", 1, 0);
    ASSERT_EQ(Import(0), 0);
    int pave = -1, count = 0, kind = 0;
    char name[18];
    ASSERT_TRUE(road_GetShapeGroupIndex("PAVE", &pave));
    road_GetShapeGroup(pave, &count, &kind, name);
    EXPECT_EQ(kind, 2);
    const Shape *in = FindShape("Pave", "Lane");
    ASSERT_NE(in, nullptr);
    ASSERT_EQ(in->points.size(), 2u);
    EXPECT_NEAR(in->points[0].x, 3.048 * c.factor, 1e-9);
    EXPECT_NEAR(in->points[0].y, -0.6096 * c.factor, 1e-9);
    EXPECT_NEAR(in->points[1].x, 30.48 * c.factor, 1e-9);
    EXPECT_EQ(in->points[0].flags, 0x1FFFu);
    EXPECT_EQ(in->points[0].description, "edge");
    EXPECT_EQ(in->shapeMaterial3, base);
    EXPECT_EQ(D().materials[static_cast<std::size_t>(base)].factor, 9); // used unchanged
    ASSERT_EQ(D().materials.size(), 4u);                                // "Top" added
    EXPECT_EQ(in->shapeMaterial2, 3);
    EXPECT_STREQ(D().materials[3].name, "Top");
    EXPECT_EQ(D().materials[3].factor, 2);
    EXPECT_EQ(D().materials[3].colour, 3);
  }
  EXPECT_TRUE(FakeHost::Get().errors.empty());
}

// The group named in the shape record that the project lacks is made with kind 5; a shape of
// the same name (any case) is replaced; format 101 has no material 2 index: mirror 0 and
// material 2 from material 1.
TEST_F(RoadFiles, ImportMakesTheShapesGroupAndReadsFormat101) {
  const int mat = Material("Sub", 1, 0);
  const int g = Group("Pave", 2);
  Shape &sh = AddShape(g, "Lane", {{1, 2}});
  sh.shapeKind = 3;
  sh.shapeMaterial1 = static_cast<int16_t>(mat);
  sh.shapeWord10 = 1;
  std::string bytes = WriteShapes({{g, 0}});
  // The shape record names group "Side"; format 101 without material 2's index.
  std::memcpy(&bytes[36 + 27], "Side", 5);
  const std::size_t index = 36 + 27 + 74 + 31;
  ASSERT_EQ(bytes.substr(index, 2), std::string("\xFF\xFF", 2));
  bytes.erase(index, 2);
  Put16(bytes, 34, 101);
  Save(bytes);
  road_FreeAll();
  Group("SIDE", 0);
  AddShape(0, "LANE", {{7, 7}, {8, 8}, {9, 9}});
  Material("Sub", 3, 0);
  ASSERT_EQ(Import(0), 0);
  int side = -1, pave = -1;
  ASSERT_TRUE(road_GetShapeGroupIndex("Side", &side));
  ASSERT_TRUE(road_GetShapeGroupIndex("Pave", &pave));
  EXPECT_EQ(D().shapeGroups[static_cast<std::size_t>(pave)].kind, 2);
  EXPECT_TRUE(D().shapeGroups[static_cast<std::size_t>(pave)].shapes.empty());
  ASSERT_EQ(D().shapeGroups[static_cast<std::size_t>(side)].shapes.size(), 1u);
  const Shape &in = D().shapeGroups[static_cast<std::size_t>(side)].shapes[0];
  ASSERT_EQ(in.points.size(), 1u);
  EXPECT_EQ(in.points[0].x, 1);
  EXPECT_EQ(in.shapeWord10, 0);
  EXPECT_EQ(in.shapeMaterial1, 0);
  EXPECT_EQ(in.shapeMaterial2, 0);

  // Into a project without the shape record's group: made with kind 5.
  road_FreeAll();
  ASSERT_EQ(Import(0), 0);
  ASSERT_TRUE(road_GetShapeGroupIndex("Side", &side));
  EXPECT_EQ(D().shapeGroups[static_cast<std::size_t>(side)].kind, 5);
}

// Counts and headers: count 3 on two entries imports both, then 1103; a newer format 1102; a
// wrong title 1101; a missing file 10; a file that cannot be made 14 with its text.
TEST_F(RoadFiles, ImportErrorsReachTheErrorCallbackOnce) {
  const int g = Group("Pave", 2);
  AddShape(g, "A", {{1, 1}});
  AddShape(g, "B", {{2, 2}});
  const std::string good = WriteShapes({{g, 0}, {g, 1}});
  road_FreeAll();
  Save(good);
  struct Case {
    const char *what;
    int count;
    int kind;
    std::string bytes;
    int rc;
    std::vector<int> codes;
    std::size_t shapes;
  };
  std::string newer = good, title = good, lower = good;
  Put16(newer, 34, 103);
  title.replace(0, 32, std::string("Roads Template File") + std::string(13, '\0'));
  lower[0] = 'r';
  const std::string headerOnly = good.substr(0, 36);
  for (const Case &c :
       {Case{"count 3", 3, 0, good, -1, {1103}, 2}, Case{"count 2", 2, 0, good, 0, {}, 2},
        Case{"count 0", 0, 0, good, 0, {}, 2}, Case{"header only", 0, 0, headerOnly, 0, {}, 0},
        Case{"format 103", 1, 0, newer, -1, {1102}, 0},
        Case{"format 103, count 0", 0, 0, newer, -1, {1102}, 0},
        Case{"template title", 1, 0, title, -1, {1101}, 0},
        Case{"lower case", 0, 0, lower, -1, {1101}, 0},
        Case{"shape title as template", 1, 1, good, -1, {1101}, 0},
        Case{"short header", 0, 0, good.substr(0, 34), -1, {1101}, 0}}) {
    SCOPED_TRACE(c.what);
    road_FreeAll();
    FakeHost::Get().Reset();
    Save(c.bytes);
    EXPECT_EQ(Import(c.count, c.kind), c.rc);
    EXPECT_EQ(ErrorCodes(), c.codes);
    int pave = -1;
    std::size_t shapes = road_GetShapeGroupIndex("Pave", &pave)
                             ? D().shapeGroups[static_cast<std::size_t>(pave)].shapes.size()
                             : 0;
    EXPECT_EQ(shapes, c.shapes);
  }

  FakeHost::Get().Reset();
  RdFile *f = reinterpret_cast<RdFile *>(1);
  EXPECT_EQ(DN_RDOpen(0, (dir_ / "missing.rd").c_str(), &f), -1);
  EXPECT_EQ(f, nullptr);
  EXPECT_EQ(DN_RDOpen(1, (dir_ / "no/such/folder.rd").c_str(), &f), -1);
  EXPECT_EQ(f, nullptr);
  EXPECT_EQ(ErrorCodes(), (std::vector<int>{10, 14}));
  EXPECT_EQ(FakeHost::Get().textLines, (std::vector<std::string>{"Failed to create Roads file"}));
  EXPECT_EQ(stream_OpenCount(), 0);
}

// Damaged entries: the entry is refused whole (-1, 1103), nothing lands outside the outline,
// the entry before it stays imported and the shape it would replace keeps its outline.
TEST_F(RoadFiles, DamagedEntriesChangeNothing) {
  const int g = Group("Pave", 2);
  AddShape(g, "A", {{1, 1}});
  AddShape(g, "B", {{2, 2, 0, "xy"}, {3, 3}});
  const std::string good = WriteShapes({{g, 0}, {g, 1}});
  const std::size_t second = 36 + 27 + 74 + 2 + 36;
  const std::size_t count = second + 27 + 17 + 4 + 17 + 28; // B's point count
  const std::size_t firstPoint = second + 27 + 74 + 2;      // B's first point record
  const std::size_t length = firstPoint + 32;               // its description length
  std::string truncated = good.substr(0, good.size() - 1);
  std::string tooMany = good, longText = good, outside = good, negative = good;
  Put32(tooMany, count, 3);
  Put32(longText, length, 1000);
  Put32(outside, firstPoint + 8, 2);
  Put32(negative, firstPoint + 8, 0xFFFFFFFFu);
  for (const auto &[what, bytes] : {std::pair{"truncated", truncated},
                                    {"count", tooMany},
                                    {"description", longText},
                                    {"index 2", outside},
                                    {"index -1", negative}}) {
    SCOPED_TRACE(what);
    road_FreeAll();
    FakeHost::Get().Reset();
    const int pave = Group("Pave", 2);
    AddShape(pave, "B", {{9, 9}});
    Save(bytes);
    EXPECT_EQ(Import(0), -1);
    EXPECT_EQ(ErrorCodes(), std::vector<int>{1103});
    ASSERT_NE(FindShape("Pave", "A"), nullptr);
    const Shape *b = FindShape("Pave", "B");
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->points.size(), 1u);
    EXPECT_EQ(b->points[0].x, 9);
    EXPECT_EQ(stream_OpenCount(), 0);
  }
}

// Scanning a format 102 file gives the next entry's group name and leaves the shape name; the
// end of the file gives the stream's code 12.
TEST_F(RoadFiles, ScanReadsTheGroupNameOfTheNextEntry) {
  const int g = Group("Pave", 2);
  AddShape(g, "A", {{1, 1}});
  const std::string bytes = WriteShapes({{g, 0}});
  char group[18] = "x", shape[18] = "untouched";
  EXPECT_EQ(Scan(bytes, group, shape), 0);
  EXPECT_STREQ(group, "Pave");
  EXPECT_STREQ(shape, "untouched");
  EXPECT_TRUE(FakeHost::Get().errors.empty());
  EXPECT_EQ(Scan(bytes.substr(0, 36), group, shape), -1);
  EXPECT_EQ(ErrorCodes(), std::vector<int>{12});
}

// Format 100 entries: group index and name, kind, shape name, the fields, the count and the
// point bodies; the scan reads both names.
TEST_F(RoadFiles, OldFormatEntriesAreScannedAndImported) {
  const int g = Group("Pave", 4);
  AddShape(g, "Old", {{1, 2}, {3, 4}});
  std::string bytes = WriteShapes({{g, 0}});
  // Rebuild the entry in the old layout from the parts of the new one.
  const std::string group = bytes.substr(36, 21), kind = bytes.substr(36 + 21, 2);
  const std::string head = bytes.substr(36 + 27 + 21, 17 + 28 + 4); // name, fields, count
  std::string points;
  for (std::size_t p = 0; p < 2; ++p)
    points += bytes.substr(36 + 27 + 74 + 2 + p * 36 + 12, 24);
  std::string old = bytes.substr(0, 36) + group + kind + head + points;
  Put16(old, 34, 100);
  road_FreeAll();
  char gname[18] = {}, sname[18] = {};
  EXPECT_EQ(Scan(old, gname, sname), 0);
  EXPECT_STREQ(gname, "Pave");
  EXPECT_STREQ(sname, "Old");
  ASSERT_EQ(Import(0), 0);
  const Shape *in = FindShape("Pave", "Old");
  ASSERT_NE(in, nullptr);
  ASSERT_EQ(in->points.size(), 2u);
  EXPECT_EQ(in->points[1].y, 4);
  EXPECT_EQ(D().shapeGroups[0].kind, 4);
  // Cut inside the points: the scan gives 1104.
  EXPECT_EQ(Scan(old.substr(0, old.size() - 4), gname, sname), -1);
  EXPECT_EQ(ErrorCodes(), std::vector<int>{1104});
}

// Template import: shapes first, then the template at the target station; one standing there
// keeps its name and loses its SITs; depths and offsets converted metric to feet.
TEST_F(RoadFiles, TemplateImportKeepsTheNameAtTheStation) {
  SetMetric(true);
  const int g = Group("Pave", 2);
  AddShape(g, "Lane", {{0, 0}, {3.048, 0}});
  int t = TypicalTemplate();
  int32_t error = 0;
  Sit a = SitOn(g, 0, 0.6096f, -3.048f);
  a.sitMaterial = 4;
  road_GetSitList(road_, way_, 1, t, 0)->push_back(a);
  road_GetSitList(road_, way_, 1, t, 1)->push_back(a);
  RdFile *f = Open(true, path_);
  ASSERT_EQ(DN_RDWriteInit(f, 1), 0);
  ASSERT_EQ(DN_RDExportTemplate(f, road_, way_, 1, t), 0);
  ASSERT_EQ(DN_RDClose(f), 0);

  // A feet project with "Old" at station 250 holding a SIT of its own.
  road_DeleteTemplate(road_, way_, 1, t);
  road_FreeAll();
  SetMetric(false);
  int32_t hal = -1;
  ASSERT_EQ(DN_SaveHal(0, editrecs::Pline({{0, 0}, {1000, 0}}), "CL", &hal, &error), 0);
  int index = -1;
  ASSERT_EQ(road_SaveRoad("R", "", hal, &index, &error), 1);
  ASSERT_EQ(road_SaveRoadway(index, "W", hal, -1, &index, &error), 1);
  ASSERT_EQ(road_SaveTemplate(0, 0, 1, 250, 1, "Old", &t, &error), 1);
  road_GetSitList(0, 0, 1, t, 0)->resize(3);

  for (int side : {2, 1}) {
    f = Open(false, path_);
    ASSERT_EQ(DN_RDCheckImport(f, 1), 0);
    EXPECT_EQ(DN_RDImportTemplate(250, f, 0, 0, side, 1), side == 1 ? 0 : -1);
    ASSERT_EQ(DN_RDClose(f), 0);
  }
  ASSERT_EQ(road_GetNumberTemplates(0, 0, 1), 1);
  const Template *in = road_GetTemplatePtr(0, 0, 1, 0);
  EXPECT_STREQ(in->name, "Old");
  EXPECT_EQ(in->station, 250);
  ASSERT_EQ(in->sits[0].size(), 1u);
  ASSERT_EQ(in->sits[1].size(), 1u);
  const Sit &s = in->sits[0][0];
  EXPECT_NEAR(s.sitReal1, 2.0, 1e-5);
  EXPECT_NEAR(s.sitReal2, -10.0, 1e-5);
  EXPECT_EQ(s.sitMaterial, 4);
  ASSERT_TRUE(road_CheckShapeIndex(s.shapeGroup, s.shape) == 0);
  const Shape *lane = road_GetShapePtr(s.shapeGroup, s.shape);
  EXPECT_STREQ(lane->name, "Lane");
  EXPECT_NEAR(lane->points[1].x, 10.0, 1e-9);

  // A cut template file: -1 with 1103 and the template as it was.
  FakeHost::Get().Reset();
  const std::string bytes = ReadFile(path_);
  Save(bytes.substr(0, bytes.size() - 10));
  f = Open(false, dir_ / "in.rd");
  ASSERT_EQ(DN_RDCheckImport(f, 1), 0);
  EXPECT_EQ(DN_RDImportTemplate(500, f, 0, 0, 1, 1), -1);
  ASSERT_EQ(DN_RDClose(f), 0);
  EXPECT_EQ(ErrorCodes(), std::vector<int>{1103});
  EXPECT_EQ(road_GetNumberTemplates(0, 0, 1), 1);
}

// The new file is written beside the old one, which stays whole until the close, and takes
// its mode.
TEST_F(RoadFiles, TheOldFileStaysUntilTheClose) {
  const int g = Group("Pave", 2);
  AddShape(g, "A", {{1, 1}});
  const std::string first = WriteShapes({{g, 0}});
  ASSERT_EQ(chmod(path_.c_str(), 0640), 0);
  RdFile *f = Open(true, path_);
  ASSERT_EQ(DN_RDWriteInit(f, 0), 0);
  ASSERT_EQ(DN_RDExportShape(f, g, 0), 0);
  ASSERT_EQ(DN_RDExportShape(f, g, 0), 0);
  EXPECT_EQ(DN_RDExportShape(f, g, 5), -1);
  EXPECT_EQ(DN_RDExportShape(f, 3, 0), -1);
  EXPECT_EQ(ReadFile(path_), first);
  ASSERT_EQ(DN_RDClose(f), 0);
  EXPECT_EQ(ReadFile(path_).size(), 2 * first.size() - 36);
  struct stat st {};
  ASSERT_EQ(stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()),
                          std::filesystem::directory_iterator()),
            1);
  EXPECT_EQ(ErrorCodes(), (std::vector<int>{-1, -1}));
}

// A write that fails: -1 with the stream's code (19 disk full) once, and the close leaves the
// old file whole with nothing beside it.
TEST_F(RoadFiles, AFailedWriteKeepsTheOldFile) {
  const int g = Group("Pave", 2);
  AddShape(g, "A", {{1, 1}});
  const std::string first = WriteShapes({{g, 0}});
  RdFile *f = Open(true, path_);
  ASSERT_EQ(DN_RDWriteInit(f, 0), 0);
  f->stream->failed = true;
  f->stream->sysError = ENOSPC;
  EXPECT_EQ(DN_RDExportShape(f, g, 0), -1);
  EXPECT_EQ(DN_RDClose(f), 0);
  EXPECT_EQ(ErrorCodes(), std::vector<int>{19});
  EXPECT_EQ(ReadFile(path_), first);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()),
                          std::filesystem::directory_iterator()),
            1);
  EXPECT_EQ(stream_OpenCount(), 0);
}

// Format 100 template files hold a station entry with first-form SITs, inserted one by one
// into the template saved at the station; a memory failure takes that template away again.
TEST_F(RoadFiles, OldFormatTemplateEntriesInsertTheirSits) {
  const int g = Group("Pave", 2);
  AddShape(g, "Lane", {{0, 0}, {1, 0}});
  std::string bytes(32, '\0');
  std::memcpy(bytes.data(), "Roads Template File", 19);
  bytes += std::string("\x71\x03\x64\x00", 4); // 881, format 100
  const auto put = [&bytes](const void *p, std::size_t n) {
    bytes.append(static_cast<const char *>(p), n);
  };
  const double station = 50;
  const int32_t zone = 1, two = 2, none = 0;
  put(&station, 8);
  put(&zone, 4);
  put(&two, 4);
  for (float depth : {0.5f, 0.75f}) {
    char names[34] = "Pave";
    std::memcpy(names + 17, "Lane", 4);
    const int16_t words[7] = {0, 0, -1, -1, 0, 0, 0};
    const int32_t attach = 0;
    put(&depth, 4);
    put(names, 34);
    put(words, 14);
    put(&attach, 4);
  }
  put(&none, 4);
  Save(bytes);
  const std::string in = dir_ / "in.rd";
  const auto import = [&] {
    RdFile *f = nullptr;
    if (DN_RDOpen(0, in.c_str(), &f) != 0)
      return -2;
    int rc = DN_RDCheckImport(f, 1);
    if (rc == 0)
      rc = DN_RDImportTemplate(250, f, road_, way_, 1, 1);
    DN_RDClose(f);
    return rc;
  };
  ASSERT_EQ(import(), 0);
  ASSERT_EQ(road_GetNumberTemplates(road_, way_, 1), 1);
  const Template *t = road_GetTemplatePtr(road_, way_, 1, 0);
  EXPECT_EQ(t->station, 250);
  ASSERT_EQ(t->sits[0].size(), 2u);
  EXPECT_EQ(t->sits[0][1].sitReal1, 0.75f);
  EXPECT_EQ(t->sits[0][1].shape, 0);
  EXPECT_TRUE(t->sits[1].empty());

  long completed = 0;
  FakeHost::Get().errors.reserve(64);
  suite::testing::ForEachFailingAllocation([&] {
    road_GetTemplateList(road_, way_, 1)->clear();
    FakeHost::Get().errors.clear();
    const int rc = import();
    suite::testing::StopFailingAllocations();
    if (rc == 0) {
      ++completed;
      return;
    }
    EXPECT_LE(road_GetNumberTemplates(road_, way_, 1), 0);
    for (const auto &e : FakeHost::Get().errors)
      EXPECT_EQ(e.code, 1);
    EXPECT_EQ(stream_OpenCount(), 0);
  });
  EXPECT_GE(completed, 1);
}

} // namespace
