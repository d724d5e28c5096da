// Exports 100000 selected plines of 10 vertices into a design file made from a 2D seed and
// imports that file into an empty project, timing each way against GDAL's own DGN driver in
// the same process: creating a design file from the same seed and writing the same lines as
// features (then flushed to disk, as our export flushes its file), and opening our file and
// reading every feature's geometry. Both files are read back and both imports compared
// (line, vertex and coordinate sums); a difference fails the run. Prints one BENCH line per
// way (goal: ours at most GDAL's time).
//
//   kelpin_bench [seed [folder]]
//
// The files go into the folder given (kept), else into a new folder in the temporary
// directory, removed at the end. Exit status 1 when a call fails or a result differs.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <cpl_string.h>
#include <gdal.h>
#include <ogr_api.h>

#include "bench/bench_line.h"
#include "corvex.h"
#include "kelpin.h"

namespace {

constexpr int kPlines = 100000;
constexpr int kVertices = 10;
constexpr int kRounds = 3;
constexpr int32_t kPlineType = 3;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

double X(int line, int vertex) { return 1000.0 + (line % 300) * 10.0 + vertex; }
double Y(int line, int vertex) { return 1000.0 + (line / 300) * 10.0 + (vertex % 2); }

// What a side made or read: lines, their vertices, and the sums of the coordinates.
struct Tally {
  long lines = 0;
  long vertices = 0;
  double sumX = 0;
  double sumY = 0;

  void Add(double x, double y) {
    ++vertices;
    sumX += x;
    sumY += y;
  }
  bool operator==(const Tally &o) const {
    auto near = [](double a, double b) { return std::fabs(a - b) <= 1e-6 * (1 + std::fabs(b)); };
    return lines == o.lines && vertices == o.vertices && near(sumX, o.sumX) && near(sumY, o.sumY);
  }
};

Tally Expected() {
  Tally t;
  for (int i = 0; i < kPlines; ++i) {
    ++t.lines;
    for (int v = 0; v < kVertices; ++v)
      t.Add(X(i, v), Y(i, v));
  }
  return t;
}

bool Check(const char *what, const Tally &got, const Tally &want) {
  if (got == want)
    return true;
  std::fprintf(stderr,
               "kelpin_bench: %s: %ld lines, %ld vertices, sums %.6f %.6f; expected %ld, %ld, "
               "%.6f %.6f\n",
               what, got.lines, got.vertices, got.sumX, got.sumY, want.lines, want.vertices,
               want.sumX, want.sumY);
  return false;
}

bool NewProject(TransactionContext **context) {
  TransactionContext *previous = nullptr;
  return DN_ContextCreate(context) == 0 && DN_SetTransactionContext(*context, &previous) == 0;
}

// The plines of the current project.
Tally ProjectPlines() {
  Tally t;
  int32_t count = 0;
  DN_GetObjectCount(&count);
  for (int32_t record = 1; record <= count; ++record) {
    int32_t type = 0, layer, colour, linetype, group, pen, view, flags, number;
    if (DN_GetRecInfo(record, &type, &layer, &colour, &linetype, &group, &pen, &view, &flags,
                      &number) != 0 ||
        type != kPlineType)
      continue;
    int32_t cps = 0;
    DN_PlineCpCount(record, &cps);
    ++t.lines;
    for (int32_t cp = 1; cp <= cps; ++cp) {
      double x = 0, y = 0;
      DN_PlineGetCp(record, cp, &x, &y);
      t.Add(x, y);
    }
  }
  return t;
}

// Every line string of the design file as GDAL reads it; lines -1 when it cannot be opened.
Tally GdalRead(const std::string &path) {
  Tally t;
  GDALDatasetH ds =
      GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
  if (!ds) {
    t.lines = -1;
    return t;
  }
  for (int l = 0; l < GDALDatasetGetLayerCount(ds); ++l) {
    OGRLayerH layer = GDALDatasetGetLayer(ds, l);
    OGR_L_ResetReading(layer);
    while (OGRFeatureH f = OGR_L_GetNextFeature(layer)) {
      OGRGeometryH g = OGR_F_GetGeometryRef(f);
      if (g && wkbFlatten(OGR_G_GetGeometryType(g)) == wkbLineString) {
        ++t.lines;
        const int n = OGR_G_GetPointCount(g);
        for (int k = 0; k < n; ++k)
          t.Add(OGR_G_GetX(g, k), OGR_G_GetY(g, k));
      }
      OGR_F_Destroy(f);
    }
  }
  GDALClose(ds);
  return t;
}

// GDAL's write of the lines into a design file made from the seed, flushed to disk; false
// when a call fails.
bool GdalWrite(const std::string &path, const std::string &seed) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
  GDALDriverH driver = GDALGetDriverByName("DGN");
  if (!driver)
    return false;
  char **options = CSLSetNameValue(nullptr, "SEED", seed.c_str());
  GDALDatasetH ds = GDALCreate(driver, path.c_str(), 0, 0, 0, GDT_Unknown, options);
  CSLDestroy(options);
  if (!ds)
    return false;
  OGRLayerH layer = GDALDatasetCreateLayer(ds, "elements", nullptr, wkbUnknown, nullptr);
  bool ok = layer != nullptr;
  for (int i = 0; ok && i < kPlines; ++i) {
    OGRFeatureH f = OGR_F_Create(OGR_L_GetLayerDefn(layer));
    OGRGeometryH g = OGR_G_CreateGeometry(wkbLineString);
    OGR_G_SetPointCount(g, kVertices);
    for (int v = 0; v < kVertices; ++v)
      OGR_G_SetPoint_2D(g, v, X(i, v), Y(i, v));
    OGR_F_SetGeometryDirectly(f, g);
    ok = OGR_L_CreateFeature(layer, f) == OGRERR_NONE;
    OGR_F_Destroy(f);
  }
  GDALClose(ds);
  const int fd = open(path.c_str(), O_RDONLY);
  ok = ok && fd >= 0 && fsync(fd) == 0;
  if (fd >= 0)
    close(fd);
  return ok;
}

bool Fail(const char *what) {
  std::fprintf(stderr, "kelpin_bench: %s failed\n", what);
  return false;
}

// Keeps the smaller time; false when the run failed.
bool Best(double *best, double t) {
  if (t < 0)
    return false;
  if (*best < 0 || t < *best)
    *best = t;
  return true;
}

bool Run(const std::string &seed, const std::filesystem::path &folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  std::filesystem::copy_file(seed, folder / "seed.dgn",
                             std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) {
    std::fprintf(stderr, "cannot copy %s: %s\n", seed.c_str(), ec.message().c_str());
    return false;
  }
  std::ofstream(folder / "v5server.ini") << "[DBTYPE]\nmaxRec=400000\nmaxPt=2000000\n";
  if (V5_SetSearchPath(folder.c_str()) != 0)
    return Fail("setting the search path");

  TransactionContext *context = nullptr;
  if (!NewProject(&context))
    return Fail("making the project");
  int32_t layer = 0;
  DN_NewLayer(1, 1, 0, 1, 0, 1, 0, "ROADS", &layer);
  for (int i = 0; i < kPlines; ++i) {
    double xy[2 * kVertices];
    for (int v = 0; v < kVertices; ++v) {
      xy[2 * v] = X(i, v);
      xy[2 * v + 1] = Y(i, v);
    }
    int32_t record = 0;
    if (DN_NewPlineRec(layer, 0, kVertices, xy, &record) != 0)
      return Fail("making a pline");
    DN_SetRecInfo(record, 64, 1);
  }
  const Tally expected = Expected();
  if (!Check("the project made", ProjectPlines(), expected))
    return false;

  const std::string ours = (folder / "ours.dgn").string();
  double exportOurs = -1;
  for (int round = 0; round < kRounds; ++round) {
    const Clock::time_point start = Clock::now();
    int32_t status = 0;
    if (DN_DgnOut(0, 1, ours.c_str(), "seed.dgn", "", &status) != 0 || status != 0) {
      std::fprintf(stderr, "kelpin_bench: export: status %d\n", status);
      return false;
    }
    Best(&exportOurs, Seconds(start));
  }
  DN_ContextDestroy(context);

  double importOurs = -1;
  for (int round = 0; round < kRounds; ++round) {
    if (!NewProject(&context))
      return Fail("making the project");
    const Clock::time_point start = Clock::now();
    int32_t count = 0;
    if (DN_DgnIn(0, 0, 0, 0, 0, ours.c_str(), "", &count) != 0 || count != kPlines) {
      std::fprintf(stderr, "kelpin_bench: import: %d elements\n", count);
      return false;
    }
    Best(&importOurs, Seconds(start));
    if (round == kRounds - 1 && !Check("our import", ProjectPlines(), expected))
      return false;
    DN_ContextDestroy(context);
  }

  GDALAllRegister();
  const std::string theirs = (folder / "gdal.dgn").string();
  double exportGdal = -1;
  double importGdal = -1;
  Tally gdalImport;
  for (int round = 0; round < kRounds; ++round) {
    Clock::time_point start = Clock::now();
    if (!GdalWrite(theirs, (folder / "seed.dgn").string()))
      return Fail("GDAL's write");
    Best(&exportGdal, Seconds(start));
    start = Clock::now();
    gdalImport = GdalRead(ours);
    if (!Best(&importGdal, gdalImport.lines < 0 ? -1 : Seconds(start)))
      return Fail("GDAL's read");
  }
  // Both files as GDAL reads them, and both imports of ours, hold the lines made.
  if (!Check("our file", gdalImport, expected) || !Check("GDAL's file", GdalRead(theirs), expected))
    return false;

  BenchLine("DGN export, 10^5 plines of 10 vertices", exportOurs, "s", "GDAL DGN driver",
            exportGdal, 1.0);
  BenchLine("DGN import, 10^5 plines of 10 vertices", importOurs, "s", "GDAL DGN driver",
            importGdal, 1.0);
  return true;
}

} // namespace

int main(int argc, char **argv) {
  const std::string seed = argc > 1 ? argv[1] : "/usr/share/gdal/seed_2d.dgn";
  if (argc > 2)
    return Run(seed, argv[2]) ? 0 : 1;
  std::string folder = (std::filesystem::temp_directory_path() / "kelpin_bench_XXXXXX").string();
  if (!mkdtemp(folder.data())) {
    std::fprintf(stderr, "kelpin_bench: cannot make a folder in the temporary directory\n");
    return 1;
  }
  const bool ok = Run(seed, folder);
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return ok ? 0 : 1;
}
