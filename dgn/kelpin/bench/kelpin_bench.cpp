// Exports 100000 selected plines of 10 vertices into a copy of a 2D seed file and imports
// the file into an empty project, timing each way against ogr2ogr converting the same
// lines from GeoJSON into a design file of the same seed and the exported file back to
// GeoJSON. Usage: kelpin_bench [seed [folder]]. Exit status 1 when a call fails.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "corvex.h"
#include "kelpin.h"

extern char **environ;

namespace {

constexpr int kPlines = 100000;
constexpr int kVertices = 10;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

std::string FindProgram(const char *name) {
  const char *path = std::getenv("PATH");
  std::stringstream folders(path ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    const std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return {};
}

// The program's run time in seconds, or -1 when it cannot run or fails.
double Run(const std::string &program, std::vector<std::string> args) {
  if (program.empty())
    return -1;
  std::vector<char *> argv{const_cast<char *>(program.c_str())};
  for (std::string &a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  const Clock::time_point start = Clock::now();
  pid_t pid;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
    return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR)
      return -1;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? Seconds(start) : -1;
}

double X(int line, int vertex) { return 1000.0 + (line % 300) * 10.0 + vertex; }
double Y(int line, int vertex) { return 1000.0 + (line / 300) * 10.0 + (vertex % 2); }

void Report(const char *what, double ours, double theirs) {
  if (theirs > 0)
    std::printf("%s %d plines: ours %.2f s, ogr2ogr %.2f s, ratio %.2f\n", what, kPlines, ours,
                theirs, ours / theirs);
  else
    std::printf("%s %d plines: ours %.2f s, ogr2ogr not run\n", what, kPlines, ours);
}

bool NewProject(TransactionContext **context) {
  TransactionContext *previous = nullptr;
  return DN_ContextCreate(context) == 0 && DN_SetTransactionContext(*context, &previous) == 0;
}

} // namespace

int main(int argc, char **argv) {
  const std::string seed = argc > 1 ? argv[1] : "/usr/share/gdal/seed_2d.dgn";
  const std::filesystem::path folder =
      argc > 2 ? argv[2] : std::filesystem::temp_directory_path() / "kelpin_bench";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  std::filesystem::copy_file(seed, folder / "seed.dgn",
                             std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) {
    std::fprintf(stderr, "cannot copy %s: %s\n", seed.c_str(), ec.message().c_str());
    return 1;
  }
  std::ofstream(folder / "v5server.ini") << "[DBTYPE]\nmaxRec=400000\nmaxPt=2000000\n";
  if (V5_SetSearchPath(folder.c_str()) != 0)
    return 1;

  TransactionContext *context = nullptr;
  if (!NewProject(&context))
    return 1;
  int32_t layer = 0;
  DN_NewLayer(1, 1, 0, 1, 0, 1, 0, "ROADS", &layer);
  std::ofstream json(folder / "lines.geojson");
  json << "{\"type\":\"FeatureCollection\",\"features\":[\n";
  for (int i = 0; i < kPlines; ++i) {
    double xy[2 * kVertices];
    json << (i ? ",\n" : "") << "{\"type\":\"Feature\",\"properties\":{},\"geometry\":"
         << "{\"type\":\"LineString\",\"coordinates\":[";
    for (int v = 0; v < kVertices; ++v) {
      xy[2 * v] = X(i, v);
      xy[2 * v + 1] = Y(i, v);
      json << (v ? "," : "") << "[" << xy[2 * v] << "," << xy[2 * v + 1] << "]";
    }
    json << "]}}";
    int32_t record = 0;
    if (DN_NewPlineRec(layer, 0, kVertices, xy, &record) != 0) {
      std::fprintf(stderr, "pline %d not made\n", i + 1);
      return 1;
    }
    DN_SetRecInfo(record, 64, 1);
  }
  json << "\n]}\n";
  json.close();

  const std::string dgn = (folder / "ours.dgn").string();
  Clock::time_point start = Clock::now();
  int32_t status = 0;
  if (DN_DgnOut(0, 1, dgn.c_str(), "seed.dgn", "", &status) != 0 || status != 0) {
    std::fprintf(stderr, "export: status %d\n", status);
    return 1;
  }
  const double exportOurs = Seconds(start);
  DN_ContextDestroy(context);

  if (!NewProject(&context))
    return 1;
  start = Clock::now();
  int32_t count = 0;
  if (DN_DgnIn(0, 0, 0, 0, 0, dgn.c_str(), "", &count) != 0 || count != kPlines) {
    std::fprintf(stderr, "import: %d elements\n", count);
    return 1;
  }
  const double importOurs = Seconds(start);
  DN_ContextDestroy(context);

  const std::string ogr2ogr = FindProgram("ogr2ogr");
  std::filesystem::remove(folder / "gdal.dgn", ec);
  std::filesystem::remove(folder / "back.geojson", ec);
  const double exportTheirs =
      Run(ogr2ogr, {"-q", "-f", "DGN", "-dsco", "SEED=" + (folder / "seed.dgn").string(),
                    (folder / "gdal.dgn").string(), (folder / "lines.geojson").string()});
  const double importTheirs =
      Run(ogr2ogr, {"-q", "-f", "GeoJSON", (folder / "back.geojson").string(), dgn});
  Report("export", exportOurs, exportTheirs);
  Report("import", importOurs, importTheirs);
  return 0;
}
