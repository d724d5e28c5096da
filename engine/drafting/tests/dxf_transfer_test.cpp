// A transfer host of the tests' own that rebuilds a drawing as an ASCII DXF (release 12):
// point and pline records taken whole (plines with their arcs as bulges, read back through
// the exports), the lines of everything else, texts, and block inserts with their definitions.
// The file is then checked by ezdxf's audit and by GDAL's DXF reader, where they are
// installed.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/records/rec.h"
#include "corvex.h"
#include "drafting/blocks.h"
#include "drafting/tests/draft_fixture.h"
#include "testing/engine_fixture.h"

namespace {

constexpr double kNull = -9.99e29;
constexpr int kCpArc = 5; // the arc control point of a pline

// The comparison includes equality, so a height of exactly kNull becomes 0, while ordinary
// negative heights pass unchanged.
double OrZero(double v) { return v <= -9.99e29 ? 0 : v; }

// The DXF being written: entity groups in the order the drawing delivers them.
class DxfHost {
public:
  // One shared instance, because the callbacks in Register capture nothing and can reach the
  // collected entities only through Get().
  static DxfHost &Get() {
    static DxfHost h;
    return h;
  }

  // Must run before the drawing is generated: it empties entities_, so nothing from an earlier
  // test ends up in this file, and File() later reads what the callbacks have added since.
  void Register() {
    entities_.clear();
    // For records and inserts the return value decides what comes next: 1 means the item was taken
    // whole, 0 leaves it to arrive as plain lines. Returning 0 for a pline would add its segments
    // as LINE entities and upset the counts the test expects.
    V5_RegisterTransferCallbacks(
        [] { return 0; },
        [](int, double x, double y, double z, int layer, int, int32_t *) {
          Get().Point(layer, x, y, z);
          return 0;
        },
        [](double x1, double y1, double z1, double x2, double y2, double z2, int layer, int,
           int, int32_t *) {
          Get().Line(Get().entities_, layer, x1, y1, z1, x2, y2, z2);
          return 0;
        },
        // arcs drawn outside plines come as lines
        [](double, double, double, double, double, double, double, double, double, double,
           double, int, int, int, int, int, int, int, int, int, int32_t *) { return 0; },
        [](int record, int kind, int32_t *error) { return Get().PointRecord(record, kind, error); },
        [](int, int, int32_t *) { return 0; }, // sets: their lines follow
        [](int record, int kind, int32_t *error) { return Get().PlineRecord(record, kind, error); },
        [](int layer, int, int, int, int, const double *, double x, double y, double z,
           double height, double angle, double, double, const char *text, int32_t *) {
          Get().Text(layer, x, y, z, height, angle, text);
          return 0;
        },
        [](const char *name, double x, double y, double z, double sx, double sy, double sz,
           double, double, double rotation, int layer, int, int32_t *) {
          Get().Insert(name, layer, x, y, z, sx, sy, sz, rotation);
          return 1;
        });
  }

  // The whole file: header, the project's block definitions, the entities.
  std::string File() const {
    // Blocks are written ahead of the entities because each INSERT refers to its block by name.
    // Nothing is cleared here, so calling this again gives the same entities.
    std::string out;
    Group(out, 0, "SECTION");
    Group(out, 2, "HEADER");
    Group(out, 9, "$ACADVER");
    Group(out, 1, "AC1009");
    Group(out, 0, "ENDSEC");
    Group(out, 0, "SECTION");
    Group(out, 2, "BLOCKS");
    int32_t count = 0;
    DN_NumBlockDefinitions(&count);
    for (int32_t i = 0; i < count; ++i) {
      char name[256] = {}, description[256] = {};
      int32_t fromFile = 0, view = 0, lines = 0, entities = 0, texts = 0, inserts = 0;
      // A definition that cannot be read is skipped before its BLOCK group is written, so BLOCK
      // and ENDBLK stay paired.
      if (DN_GetBlockDefinitionInfo(i, name, description, &fromFile, &view, &lines, &entities,
                                    &texts, &inserts) != 0)
        continue;
      Group(out, 0, "BLOCK");
      Group(out, 8, "0");
      Group(out, 2, name);
      Group(out, 70, "0");
      Xyz(out, 10, 0, 0, 0);
      Group(out, 3, name);
      // Only the definition's own lines are copied; the counts of entities, texts and inserts are
      // fetched because the call returns them, but are not used. Line indexes start at 0, unlike
      // the control points in PlineRecord, which start at 1.
      for (int32_t k = 0; k < lines; ++k) {
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        if (DN_BlockGetEmbedded2DLineInfo(i, k, &x1, &y1, &x2, &y2) == 0)
          Line(out, 0, x1, y1, 0, x2, y2, 0);
      }
      Group(out, 0, "ENDBLK");
      Group(out, 8, "0");
    }
    Group(out, 0, "ENDSEC");
    Group(out, 0, "SECTION");
    Group(out, 2, "ENTITIES");
    out += entities_;
    Group(out, 0, "ENDSEC");
    Group(out, 0, "EOF");
    return out;
  }

private:
  // Writes one group as two lines, the code padded to three columns and then the value: code 8
  // with "0" gives "  8" and "0". The value must not hold a line break, or every following code
  // and value would be read out of step.
  static void Group(std::string &out, int code, const std::string &value) {
    char head[16];
    std::snprintf(head, sizeof head, "%3d\n", code);
    out += head;
    out += value;
    out += '\n';
  }
  static void Number(std::string &out, int code, double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.10g", value);
    Group(out, code, text);
  }
  // Takes the code of the x value and derives the others from it: 10 gives 10, 20, 30 and 11 gives
  // 11, 21, 31. Only z goes through OrZero, since only heights are null in these drawings.
  static void Xyz(std::string &out, int code, double x, double y, double z) {
    Number(out, code, x);
    Number(out, code + 10, y);
    Number(out, code + 20, OrZero(z));
  }
  // Layer 0 and negative numbers share the name "0"; layer 3 becomes "L3".
  static std::string LayerName(int layer) { return layer <= 0 ? "0" : "L" + std::to_string(layer); }

  // Static, with the output passed in, because it serves two targets: entities_ for the drawing's
  // lines and the file text for the lines inside a block.
  static void Line(std::string &out, int layer, double x1, double y1, double z1, double x2,
                   double y2, double z2) {
    Group(out, 0, "LINE");
    Group(out, 8, LayerName(layer));
    Xyz(out, 10, x1, y1, z1);
    Xyz(out, 11, x2, y2, z2);
  }
  void Point(int layer, double x, double y, double z) {
    Group(entities_, 0, "POINT");
    Group(entities_, 8, LayerName(layer));
    Xyz(entities_, 10, x, y, z);
  }
  void Text(int layer, double x, double y, double z, double height, double angle,
            const char *text) {
    // A text with no characters or no positive height adds no entity at all, so it would be absent
    // from the TEXT count too.
    if (!text || !*text || height <= 0)
      return;
    Group(entities_, 0, "TEXT");
    Group(entities_, 8, LayerName(layer));
    Xyz(entities_, 10, x, y, z);
    Number(entities_, 40, height);
    Group(entities_, 1, text);
    Number(entities_, 50, angle);
  }
  // The name has to match the one File() writes for the block definition; the check script looks
  // the block up by it.
  void Insert(const char *name, int layer, double x, double y, double z, double sx, double sy,
              double sz, double rotation) {
    Group(entities_, 0, "INSERT");
    Group(entities_, 8, LayerName(layer));
    Group(entities_, 2, name);
    Xyz(entities_, 10, x, y, z);
    Number(entities_, 41, sx);
    Number(entities_, 42, sy);
    Number(entities_, 43, sz);
    Number(entities_, 50, rotation);
  }

  // A record read through the exports, mapped by the transform in force.
  static void Map(int kind, double *x, double *y, double *z) {
    // Kind 0 means no transform is in force, and the coordinates stay as read. Otherwise they are
    // replaced in place.
    if (kind != 0)
      V5_TransformPt(kind, x, y, z);
  }

  // Goes from record to point number to coordinates. If either step fails it reports error 7 and
  // writes nothing. The callback passes no layer, so the point goes on layer 0.
  int PointRecord(int record, int kind, int32_t *error) {
    int32_t number = 0;
    double x = 0, y = 0, z = 0;
    if (DN_PtRec2PtNum(record, &number) != 0 || DN_GetPtXyz(number, &x, &y, &z) != 0) {
      *error = 7;
      return 0;
    }
    Map(kind, &x, &y, &z);
    Point(0, x, y, z);
    return 1;
  }

  // One vertex per plain control point; an arc control point gives its first curve vertex
  // with the arc's bulge (tan of a quarter of the signed sweep) and its last vertex.
  int PlineRecord(int record, int kind, int32_t *error) {
    int32_t count = 0;
    if (DN_PlineCpCount(record, &count) != 0) {
      *error = 7;
      return 0;
    }
    struct Vertex {
      double x, y, bulge;
    };
    // The vertices are gathered before anything is written, so a control point that fails to read
    // leaves no half-finished POLYLINE in entities_.
    std::vector<Vertex> vertices;
    std::array<double, 256> xs{}, ys{};
    for (int32_t cp = 1; cp <= count; ++cp) {
      int32_t type = 0, last = 0;
      if (DN_PlineGetCpXY(1, record, cp, &type, &last, xs.data(), ys.data()) != 0) {
        *error = 7;
        return 0;
      }
      // Element 0 serves a plain control point, elements 1 to last the curve. At least three curve
      // vertices are needed for a middle one distinct from both ends: last = 3 picks element 2,
      // whereas last = 2 would pick element 2 as both middle and end.
      if (type == kCpArc && last >= 3) {
        const double ax = xs[1], ay = ys[1], mx = xs[static_cast<std::size_t>(last / 2 + 1)],
                     my = ys[static_cast<std::size_t>(last / 2 + 1)];
        const double bx = xs[static_cast<std::size_t>(last)], by = ys[static_cast<std::size_t>(last)];
        // A bulge belongs to the vertex where its segment starts, so the arc's last vertex gets 0
        // and the next segment is straight. It is computed before Map moves the vertices, which
        // holds for shifts, turns and even scaling, but a mirroring transform would need the sign
        // reversed.
        vertices.push_back({ax, ay, Bulge(ax, ay, mx, my, bx, by)});
        vertices.push_back({bx, by, 0});
      } else {
        vertices.push_back({xs[0], ys[0], 0});
      }
    }
    Group(entities_, 0, "POLYLINE");
    Group(entities_, 8, "0");
    // Announces that VERTEX entities follow; the SEQEND below ends them.
    Group(entities_, 66, "1");
    Xyz(entities_, 10, 0, 0, 0);
    Group(entities_, 70, "0");
    for (Vertex &v : vertices) {
      double z = 0;
      Map(kind, &v.x, &v.y, &z);
      Group(entities_, 0, "VERTEX");
      Group(entities_, 8, "0");
      Xyz(entities_, 10, v.x, v.y, 0);
      // Straight segments leave the group out, and the reader then takes the bulge as 0.
      if (v.bulge != 0)
        Number(entities_, 42, v.bulge);
    }
    Group(entities_, 0, "SEQEND");
    Group(entities_, 8, "0");
    return 1;
  }

  // The bulge of the arc from a through m to b.
  static double Bulge(double ax, double ay, double mx, double my, double bx, double by) {
    // Four times the signed area of the triangle a, m, b. It is 0 when the points lie on one line,
    // where no circle exists and a straight segment is the answer.
    const double d = 2 * (ax * (my - by) + mx * (by - ay) + bx * (ay - my));
    if (d == 0)
      return 0;
    const double a2 = ax * ax + ay * ay, m2 = mx * mx + my * my, b2 = bx * bx + by * by;
    // The centre of the circle through the three points. For the test's corner, from (15, 0) to
    // (20, 5), it is (15, 5).
    const double cx = (a2 * (my - by) + m2 * (by - ay) + b2 * (ay - my)) / d;
    const double cy = (a2 * (bx - mx) + m2 * (ax - bx) + b2 * (mx - ax)) / d;
    const double turn = (mx - ax) * (by - my) - (my - ay) * (bx - mx); // > 0: counter-clockwise
    const double twoPi = 2 * 3.14159265358979323846;
    // The raw difference can be off by a full turn, since atan2 jumps at 180 degrees. Adding two
    // turns before fmod keeps the operand positive: from 170 to -170 degrees counter-clockwise
    // gives -340 + 720 = 380, hence 20. The clockwise branch does the same with the sign reversed.
    double sweep = std::atan2(by - cy, bx - cx) - std::atan2(ay - cy, ax - cx);
    if (turn > 0)
      sweep = std::fmod(sweep + 2 * twoPi, twoPi);
    else
      sweep = -std::fmod(2 * twoPi - sweep, twoPi);
    // The sign carries the direction. The corner runs from -90 to 0 degrees, a sweep of 90, so the
    // result is tan 22.5 degrees, about 0.414214.
    return std::tan(sweep / 4);
  }

  // Finished DXF groups, appended by the callbacks and copied whole into the ENTITIES section.
  std::string entities_;
};

// Runs a command; its standard output, and whether it ended with status 0.
bool RunCommand(const std::string &command, std::string *output) {
  output->clear();
  FILE *pipe = popen(command.c_str(), "r");
  if (!pipe)
    return false;
  char buffer[4096];
  std::size_t n;
  // Reads to the end of the output before closing, so the command is not cut off while still
  // writing.
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
    output->append(buffer, n);
  return pclose(pipe) == 0;
}

// A Python interpreter that has ezdxf, or "".
std::string PythonWithEzdxf() {
  std::string out;
  // Tries the interpreter found on the path first, then the system one, which may have the module
  // when the first does not.
  for (const char *python : {"python3", "/usr/bin/python3"})
    if (RunCommand(std::string(python) + " -c 'import ezdxf' 2>/dev/null", &out))
      return python;
  return "";
}

bool HasOgrinfo() {
  std::string out;
  return RunCommand("ogrinfo --version 2>/dev/null", &out);
}

// Each printed line starts with a keyword the test parses, so the two must change together.
// Entities are counted in model space only, which keeps the block's four lines out of the LINE
// count.
constexpr char kEzdxfCheck[] = R"(import sys
from collections import Counter
import ezdxf
doc = ezdxf.readfile(sys.argv[1])
auditor = doc.audit()
print("errors", len(auditor.errors))
msp = doc.modelspace()
for kind, n in sorted(Counter(e.dxftype() for e in msp).items()):
    print("entity", kind, n)
for p in msp.query("POLYLINE"):
    print("bulges", " ".join("%.6f" % v.dxf.bulge for v in p.vertices))
for i in msp.query("INSERT"):
    print("insert", i.dxf.name, len(doc.blocks[i.dxf.name]))
)";

class DxfTransfer : public corvex::testing::DraftingTest {
protected:
  corvex::testing::TempDir dir_;

  // The base class resets the fake host first; the record table must exist before Project() stores
  // records.
  void SetUp() override {
    DraftingTest::SetUp();
    EnsureRecordTable();
    DxfHost::Get().Register();
  }

  // Three points, a set through them, a pline with an arc of radius 5 at its corner, a
  // straight pline, two texts and an insert of a square block of four lines.
  void Project() {
    int32_t point = 0, record = 0;
    ASSERT_EQ(DN_PutPtRec(100, 100, 10, 0, 0, 1, 0, 0, &point, &record), 0);
    ASSERT_EQ(DN_PutPtRec(110, 100, 11, 0, 0, 2, 0, 0, &point, &record), 0);
    // The null height sends this point through OrZero.
    ASSERT_EQ(DN_PutPtRec(110, 110, kNull, 0, 0, 3, 0, 0, &point, &record), 0);
    const int32_t points[3] = {1, 2, 3};
    int32_t set = 0;
    ASSERT_EQ(DN_NewSetRec(0, 0, 3, points, &set), 0);
    double corner[6] = {0, 0, 20, 0, 20, 20};
    int32_t pline = 0;
    ASSERT_EQ(DN_NewPlineRec(0, 0, 3, corner, &pline), 0);
    // Control point 2 is the right-angled corner at (20, 0), so a radius of 5 starts the arc 5
    // before it and ends it 5 after, at (15, 0) and (20, 5).
    const double radius[7] = {5, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(DN_PlineAddCurveCp(pline, 2, kCpArc, radius), 0);
    double straight[4] = {0, 50, 40, 50};
    ASSERT_EQ(DN_NewPlineRec(0, 0, 2, straight, &pline), 0);
    int32_t text = 0;
    ASSERT_EQ(DN_NewTextRec(5, 5, 0, 2, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "NORTH", &text), 0);
    ASSERT_EQ(
        DN_NewTextRec(60, 5, 0, 1.5, 0.5, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "GATE 2", &text), 0);
    // The definition must be complete before the insert below can name it. Ending it reports
    // success as 1, unlike the DN_ calls, which return 0.
    blocks_BeginDefinition("SQ", "square", 0, 0, 0);
    blocks_DefinitionAddLine(0, 0, 2, 0);
    blocks_DefinitionAddLine(2, 0, 2, 2);
    blocks_DefinitionAddLine(2, 2, 0, 2);
    blocks_DefinitionAddLine(0, 2, 0, 0);
    int32_t error = 0;
    ASSERT_EQ(blocks_EndDefinition(&error), 1);
    int32_t insert = 0;
    ASSERT_EQ(DN_NewBlockInsert(0, "SQ", 0, 0, 0, 0, 0, 0, 0, 70, 70, 0, 1, 1, 1, 0, 0, 0,
                                &insert),
              0);
  }
};

TEST_F(DxfTransfer, AnAsciiDxfOfTheProjectPassesEzdxfAndGdal) {
  // Either tool alone is enough to run the test; its half of the checks then runs by itself.
  const std::string python = PythonWithEzdxf();
  const bool ogr = HasOgrinfo();
  if (python.empty() && !ogr)
    GTEST_SKIP() << "neither python3-ezdxf nor ogrinfo (gdal-bin) is installed";
  Project();
  // Generating the vectors is what drives the callbacks, so it has to come after Project() and
  // before File(). The window is wide enough to hold the whole drawing.
  ASSERT_EQ(DN_CreateVectors(-1e9, -1e9, 1e9, 1e9, 0.0, 0 | 0x8000, 0, 0, 4, 0, 1), 0);
  const std::string dxf = dir_.Write("project.dxf", DxfHost::Get().File());

  if (!python.empty()) {
    const std::string script = dir_.Write("check.py", kEzdxfCheck);
    std::string out;
    ASSERT_TRUE(RunCommand(python + " " + script + " " + dxf + " 2>&1", &out)) << out;
    std::map<std::string, int> entities;
    std::vector<std::vector<double>> bulges;
    std::string insert;
    // Starts at -1 so that output without an "errors" line fails the check instead of passing as
    // zero errors.
    int errors = -1;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
      std::istringstream words(line);
      std::string word;
      words >> word;
      if (word == "errors") {
        words >> errors;
      } else if (word == "entity") {
        std::string kind;
        int n = 0;
        words >> kind >> n;
        entities[kind] = n;
      } else if (word == "bulges") {
        bulges.emplace_back();
        for (double b; words >> b;)
          bulges.back().push_back(b);
      } else if (word == "insert") {
        // Takes the rest of the line with its leading space, hence the space in the expected " SQ
        // 4".
        std::getline(words, insert);
      }
    }
    EXPECT_EQ(errors, 0) << out;
    // Comparing whole maps also catches unexpected kinds. The two LINE entities come from the set
    // through three points.
    EXPECT_EQ(entities, (std::map<std::string, int>{
                            {"INSERT", 1}, {"LINE", 2}, {"POINT", 3}, {"POLYLINE", 2}, {"TEXT", 2}}))
        << out;
    // The corner: (0, 0), the arc from (15, 0) to (20, 5) turning left by 90 degrees
    // (bulge tan 22.5 degrees), then (20, 20).
    ASSERT_EQ(bulges.size(), 2u) << out;
    // Three control points give four vertices because the arc contributes two.
    EXPECT_EQ(bulges[0].size(), 4u);
    ASSERT_GE(bulges[0].size(), 2u);
    EXPECT_NEAR(bulges[0][1], std::tan(3.14159265358979323846 / 8), 1e-5);
    EXPECT_EQ(bulges[1], (std::vector<double>{0, 0}));
    EXPECT_EQ(insert, " SQ 4"); // the block with its four lines
  }

  if (ogr) {
    std::string out;
    ASSERT_TRUE(RunCommand("ogrinfo -ro -al -q -geom=SUMMARY " + dxf + " 2>&1", &out)) << out;
    std::map<std::string, int> geometries;
    int gate = 0, curved = 0, blockLines = 0;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
      const std::size_t colon = line.find(" : ");
      // Picks out geometry summaries: exactly two leading spaces, a " : " and no "=", which
      // attribute lines contain. From "  LINESTRING : 2 points" it takes the kind LINESTRING and
      // the number 2.
      if (line.rfind("  ", 0) == 0 && line[2] != ' ' && colon != std::string::npos &&
          line.find('=') == std::string::npos) {
        const std::string kind = line.substr(2, colon - 2);
        ++geometries[kind];
        const int n = std::atoi(line.c_str() + colon + 3);
        // The corner pline has only four vertices in the file, so more than four points means GDAL
        // read the bulge and drew the arc.
        if (kind == "LINESTRING" && n > 4)
          ++curved; // an arc drawn as many short lines
        if (kind == "MULTILINESTRING")
          blockLines = n;
      }
      if (line.find("Text (String) = GATE 2") != std::string::npos)
        ++gate;
    }
    // Points: the three points and the two texts; lines: the two plines and the set's two
    // lines; GDAL puts the insert in its block's place as one feature of its four lines.
    EXPECT_EQ(geometries, (std::map<std::string, int>{
                              {"LINESTRING", 4}, {"MULTILINESTRING", 1}, {"POINT", 5}}))
        << out;
    EXPECT_EQ(curved, 1) << out;
    EXPECT_EQ(blockLines, 4) << out;
    EXPECT_EQ(gate, 1) << out;
  }
}

} // namespace
