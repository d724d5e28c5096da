// Design files for the import and export tests, and a look at the records they make.
#pragma once

#include <dlfcn.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "dgn_fixture.h"
#include "elements.h"
#include "kelpin_fixture.h"
#include "programs.h"
#include "testing/fake_host.h"
#include "wendrel.h"
#include "write_fixture.h"

namespace kelpin::testing {

// These go to ogr2ogr as its SEED option. The GdalImport tests are skipped when the 2D one is
// absent.
constexpr const char *kSeed2d = "/usr/share/gdal/seed_2d.dgn";
constexpr const char *kSeed3d = "/usr/share/gdal/seed_3d.dgn";

// record is what DN_ComputeWendrelRec and DN_GetTextInfo take, number is what DN_GetPtXyz takes
// for a point, so the two must not be swapped.
struct Rec {
  int32_t record, type, layer, colour, linetype, view, number;
};

// segmentClass and directionCode belong to the segment that leaves this node, while radius, cx and
// cy stay 0 where the node has no curve.
struct Node {
  double x, y, z;
  int32_t segmentClass, directionCode; // class 2 line, 3 arc; direction code = direction + 1
  double radius, cx, cy;
};

class ImportTest : public ProjectTest {
protected:
  void SetUp() override {
    ProjectTest::SetUp();
    corvex::testing::FakeHost::Get().Reset();
    dgnInit();
  }

  // A design file of the elements written by Draxel into a seed of 1000 units of
  // resolution per master unit.
  std::string Written(const std::vector<DgnEntity> &elements, bool three = false,
                      const std::string &name = "in.dgn") {
    // The seed and the design are both named after name, so a test that needs a second file beside
    // the first passes another name. The checks are EXPECT because an ASSERT returns void and does
    // not compile in a function that returns a string.
    dgntest::Header h;
    if (three)
      h.dimension = 3;
    const std::string seed = dir_ / ("seed-" + name);
    dgntest::WriteFile(seed, dgntest::Design(h, {}));
    const std::string path = dir_ / name;
    const int16_t handle = dgnOpenCreate(path.c_str(), seed.c_str());
    EXPECT_GT(handle, 0);
    for (const DgnEntity &e : elements)
      EXPECT_EQ(dgntest::Write(handle, e), 0) << e.type;
    EXPECT_EQ(dgnClose(handle), 0);
    return path;
  }

  std::string Map(const std::string &text) { return dir_.Write("in.cfg", text); }

  // A fresh project with the layer ROADS again.
  void Fresh() {
    // The layer goes with the closed project, so roads_ is filled again and a value kept from
    // before is stale. An ASSERT that fails here leaves only Fresh; the calling test runs on.
    ASSERT_EQ(DN_CloseProject(), 0);
    ASSERT_EQ(DN_NewLayer(1, 1, 0, 1, 0, 1, 0, "ROADS", &roads_), 0);
  }

  // Every record of the project of a type (-1: any).
  static std::vector<Rec> Records(int type = -1) {
    std::vector<Rec> out;
    int misses = 0;
    // No record count is asked for: the scan starts at 1 and ends after 64 misses in a row, where
    // a miss is a failed call or a type of 0. A gap of 63 is passed over because the next hit sets
    // misses back to 0, but records behind a gap of 64 are not seen.
    for (int32_t r = 1; misses < 64; ++r) {
      Rec rec{r, 0, 0, 0, 0, 0, 0};
      int32_t group = 0, pen = 0, flags = 0;
      if (DN_GetRecInfo(r, &rec.type, &rec.layer, &rec.colour, &rec.linetype, &group, &pen,
                        &rec.view, &flags, &rec.number) != 0 ||
          rec.type == 0) {
        ++misses;
        continue;
      }
      misses = 0;
      if (type < 0 || rec.type == type)
        out.push_back(rec);
    }
    return out;
  }

  static std::vector<Node> Nodes(int32_t record) {
    std::vector<Node> out;
    Wendrel *w = nullptr;
    double begin = 0, end = 0;
    // A record without a wendrel gives an empty list, so callers check the size before they index.
    if (DN_ComputeWendrelRec(record, 0, 0.0, &begin, &end, &w) != 0 || !w)
      return out;
    // The walk ends at w->last, with the null test as a second stop for an empty list.
    for (WendrelNode *n = w->first; n; n = n->next) {
      Node node{n->point.x, n->point.y, n->point.z, 0, 0, 0, 0, 0};
      int32_t visible = 0, mark = 0, index = 0, code = 0;
      WendrelNode *previous = nullptr, *next = nullptr;
      double x = 0, y = 0, z = 0, station = 0;
      DN_WendrelNode(n, &node.segmentClass, &node.directionCode, &visible, &mark, &index, &code,
                     &previous, &next, &x, &y, &z, &station);
      if (n->curve) {
        node.radius = n->curve->value1;
        node.cx = n->curve->point.x;
        node.cy = n->curve->point.y;
      }
      // The record holds a zero-length line before an arc that starts a polyline.
      const bool zeroLine = node.segmentClass == 2 && n->next && n != w->last &&
                            n->next->point.x == n->point.x && n->next->point.y == n->point.y;
      // With that line dropped, nodes[0] of an imported arc is the arc itself. The last node is
      // exempt from the test, so an end point is always kept.
      if (!zeroLine)
        out.push_back(node);
      if (n == w->last)
        break;
    }
    // The nodes were copied by value, so the list can be freed here; the early return above has
    // none to free.
    DN_DeleteWendrel(w);
    return out;
  }
};

// The axes are separate so that a test can make an ellipse that is nearly, but not quite, a
// circle.
inline DgnEntity Ellipse(double primary, double secondary, double x, double y, int level = 1) {
  DgnEntity e = dgntest::Record(15, level);
  e.body.ellipse.primaryAxis = primary;
  e.body.ellipse.secondaryAxis = secondary;
  e.body.ellipse.origin[0] = x;
  e.body.ellipse.origin[1] = y;
  return e;
}

// Angles are in degrees, and a positive sweep runs counter-clockwise.
inline DgnEntity ArcRecord(double radius, double start, double sweep, double x, double y,
                           double rotation = 0, int level = 1) {
  DgnEntity e = dgntest::Record(16, level);
  e.body.arc.primaryAxis = e.body.arc.secondaryAxis = radius;
  e.body.arc.startAngle = start;
  e.body.arc.sweepAngle = sweep;
  e.body.arc.origin[0] = x;
  e.body.arc.origin[1] = y;
  e.body.arc.rotation = rotation;
  return e;
}

// Origin and anchor get the same point, so a test's expected position does not depend on which of
// them is read.
inline DgnEntity TextRecord(const char *text, int justification, double x, double y,
                            double height = 2, int level = 1) {
  DgnEntity e = dgntest::Record(17, level);
  auto &t = e.body.text;
  t.origin[0] = t.anchor[0] = x;
  t.origin[1] = t.anchor[1] = y;
  t.height = t.width = height;
  t.justification = static_cast<int16_t>(justification);
  t.length = static_cast<int16_t>(std::strlen(text));
  std::strncpy(t.text, text, DGN_TEXT_SIZE - 1);
  return e;
}

inline DgnEntity Marker() { return dgntest::Record(DGN_END_MARKER); }

// Type 34 opens a definition and carries only a name here. Other types fill the cell body, with a
// scale of 1 on each axis so that the cell is placed at its own size.
inline DgnEntity SharedCell(int type, const char *name, double x = 0, double y = 0) {
  DgnEntity e = dgntest::Record(type);
  if (type == 34) {
    std::strncpy(e.body.sharedCell.name, name, DGN_NAME_SIZE - 1);
  } else {
    std::strncpy(e.body.cell.name, name, DGN_NAME_SIZE - 1);
    e.body.cell.origin[0] = x;
    e.body.cell.origin[1] = y;
    e.body.cell.scale[0] = e.body.cell.scale[1] = e.body.cell.scale[2] = 1;
  }
  return e;
}

} // namespace kelpin::testing
