// Speed of the project file: writes and reads a project of many points with descriptions and
// compares the write with dd writing as many bytes to the same folder (conv=fsync), in the
// same run, by turns, best of three. Not a test: run it by hand from an optimised build.
//
//   corvex_project_bench [points (1000000)] [folder ($TMPDIR or /tmp)]
#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <fcntl.h>
#include <unistd.h>

#include "bench/bench_clock.h"
#include "bench/bench_folder.h"
#include "bench/bench_line.h"
#include "core/records/rec.h"
#include "core/records/rec_body.h"
#include "core/runtime/engine.h"
#include "corvex.h"

namespace {

using Clock = BenchClock;

constexpr int kTurns = 3;

bool Fail(const char *what) {
  std::fprintf(stderr, "corvex_project_bench: %s failed\n", what);
  return false;
}

// Runs dd writing `megabytes` MiB of zeros to `path` with a final fsync; its wall time, or a
// negative value when it could not run.
double TimeDd(const std::string &path, long megabytes) {
  std::string of = "of=" + path;
  std::string count = "count=" + std::to_string(megabytes);
  const char *argv[] = {"dd",          "if=/dev/zero", of.c_str(),    "bs=1M",
                        count.c_str(), "conv=fsync",   "status=none", nullptr};
  return BenchTimeProgram(argv);
}

// Writes out what the file system holding `dir` still has to write (the work folder, its INI
// file), so that neither timed write pays for the setup.
void SettleDisk(const std::string &dir) {
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    syncfs(fd);
    close(fd);
  }
}

// A sum over every point's coordinates, number and name, in any record order, bit for bit;
// and the count of points.
uint64_t Checksum(int32_t *count) {
  corvex::EngineLock lock;
  uint64_t sum = 0;
  *count = 0;
  for (int32_t r = 1; r <= rec_HighWater(); ++r) {
    RecordBody *b = rec_GetBody(r);
    if (!b || b->Type() != corvex::POINT)
      continue;
    auto *p = static_cast<PointBody *>(b);
    uint64_t h = std::bit_cast<uint64_t>(p->x) ^ (std::bit_cast<uint64_t>(p->y) * 3) ^
                 (std::bit_cast<uint64_t>(p->z) * 7) ^ (uint64_t{p->number} << 7);
    for (char c : p->name)
      h = h * 1099511628211ull + static_cast<unsigned char>(c);
    sum += h;
    ++*count;
  }
  return sum;
}

bool Run(long points, const std::string &folder) {
  namespace fs = std::filesystem;
  BenchFolder work;
  if (!work.Make(folder, "corvex_bench", points + 1000, "[USER]\nLockFileOnOpen=1\n"))
    return Fail("making the work folder");
  const std::string &dir = work.Dir();
  TransactionContext *context = nullptr, *previous = nullptr;
  if (DN_ContextCreate(&context) != 0 || DN_SetTransactionContext(context, &previous) != 0)
    return Fail("creating the context");
  int32_t done = 0;
  DN_ContextPutItem(nullptr, 0, 6, "bench", &done);

  const std::string project = dir + "/bench.pro";
  auto fillProject = [&] {
    for (long i = 0; i < points; ++i) {
      int32_t point = 0, record = 0;
      double x = 500000.0 + 0.25 * static_cast<double>(i % 4000);
      double y = 4000000.0 + 0.5 * static_cast<double>(i / 4000);
      if (DN_NewPtRec(x, y, 100.0 + 0.001 * static_cast<double>(i % 1000), 0, 0,
                      static_cast<int32_t>(i + 1), &point, &record) != 0)
        return Fail("adding a point");
      char name[32];
      int n = std::snprintf(name, sizeof name, "KERB %ld", i % 977);
      if (DN_PutRecName(record, n, name) != 0)
        return Fail("naming a point");
    }
    return true;
  };

  // Each turn fills a new project, writes it to a new file, has dd write as many bytes, and
  // reads the file back into an emptied project: the best of each over the turns.
  double fill = 1e99, write = 1e99, dd = 1e99, read = 1e99, bytes = 0;
  long megabytes = 0;
  int32_t lockState = 0;
  for (int turn = 0; turn < kTurns; ++turn) {
    if (turn > 0 && DN_NewProject("", &lockState) != 0)
      return Fail("emptying the project");
    fs::remove(project);
    Clock::time_point start = Clock::now();
    if (!fillProject())
      return false;
    fill = std::min(fill, BenchSince(start));

    int32_t written = 0;
    const uint64_t before = Checksum(&written);
    SettleDisk(dir);
    start = Clock::now();
    if (DN_WriteProject(0, project.c_str(), &lockState) != 0)
      return Fail("writing the project");
    const double wrote = BenchSince(start);
    write = std::min(write, wrote);
    bytes = static_cast<double>(fs::file_size(project));

    megabytes = static_cast<long>((bytes + (1 << 20) - 1) / (1 << 20));
    SettleDisk(dir);
    const double copy = TimeDd(dir + "/dd.bin", megabytes);
    if (copy < 0)
      return Fail("running dd");
    dd = std::min(dd, copy);
    fs::remove(dir + "/dd.bin");

    if (DN_NewProject("", &lockState) != 0)
      return Fail("emptying the project");
    start = Clock::now();
    if (DN_ReadProject(project.c_str(), &lockState) != 0)
      return Fail("reading the project");
    const double took = BenchSince(start);
    read = std::min(read, took);
    std::printf("turn %d: write %.4f s, dd %.4f s, read %.4f s\n", turn + 1, wrote, copy, took);
    int32_t count = 0;
    const uint64_t after = Checksum(&count);
    if (count != points || written != points || after != before)
      return Fail("reading every point back as written");
  }
  DN_ContextDestroy(context);

  const double mb = bytes / 1e6;
  std::printf("points %ld with descriptions, file %.1f MB, filling %.3f s, dd %ld MiB; write "
              "%.1f MB/s, read %.1f MB/s\n",
              points, mb, fill, megabytes, mb / write, mb / read);
  const std::string size = std::to_string(points);
  BenchLine("project file write, " + size + " points", write, "s", "dd conv=fsync", dd, 1.5);
  BenchLine("project file read, " + size + " points", read, "s", "our write", write, 1.0);
  return true;
}

} // namespace

int main(int argc, char **argv) {
  long points = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1000000;
  const std::string folder = BenchFolderArg(argc, argv, 2);
  if (points < 1 || points > 7000000) {
    std::fprintf(stderr, "usage: corvex_project_bench [points 1..7000000] [folder]\n");
    return 2;
  }
  return Run(points, folder) ? 0 : 1;
}
