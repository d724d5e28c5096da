// Times the built-in conversion of a large XYZ file against the same file
// read through a script format.
//
//   zennor_bench [--dir DIR] [--keep]
//
// Writes 10^5 and 10^6 points in random point order (fixed seed), converts
// each to LisCAD, converts the 10^6 file with a script format, and prints the
// best of three runs of each as BENCH lines: the sorted list should keep the
// 10^6 run within 15 times the 10^5 run (an insertion walk from the head of
// the list would take about 100 times) and within 3 times the script run.
// Exit status 1 when a conversion fails, the built-in output does not hold
// every point once in number order, or the script output lacks a point.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_line.h"
#include "builtin.h"
#include "script.h"

namespace {

bool WriteFile(const std::string& path, const std::string& data) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  return std::fclose(f) == 0 && ok;
}

std::string Points(int count) {
  std::mt19937 rng(59);
  std::vector<int> numbers(static_cast<std::size_t>(count));
  std::iota(numbers.begin(), numbers.end(), 1);
  std::shuffle(numbers.begin(), numbers.end(), rng);
  std::uniform_real_distribution<double> coordinate(1000.0, 9000.0);
  std::string out;
  out.reserve(static_cast<std::size_t>(count) * 80);
  char line[160];
  for (int n : numbers) {
    std::snprintf(line, sizeof line, "5=%d\r\n37=%.4f\r\n38=%.4f\r\n39=%.3f\r\n4=TREE\r\n61=0\r\n", n, coordinate(rng),
                  coordinate(rng), coordinate(rng) / 100.0);
    out += line;
  }
  return out;
}

bool ReadFile(const std::string& path, std::string* data) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  data->clear();
  char buffer[1 << 16];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) data->append(buffer, n);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

// The built-in LisCAD output holds points 1 to count, one a line, in number order.
bool InNumberOrder(const std::string& path, int count) {
  std::string text;
  if (!ReadFile(path, &text)) return false;
  int expected = 1;
  for (std::size_t at = 0; at < text.size(); ++expected) {
    const std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos || std::atoi(text.c_str() + at) != expected) return false;
    at = end + 2;
  }
  return expected == count + 1;
}

// The script output has count lines.
bool HasLines(const std::string& path, int count) {
  std::string text;
  return ReadFile(path, &text) && std::count(text.begin(), text.end(), '\n') == count;
}

template <class F>
double Best(F run) {
  double best = 1e30;
  for (int i = 0; i < 3; ++i) {
    const auto start = std::chrono::steady_clock::now();
    run();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir = ".";
  bool keep = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--dir") && i + 1 < argc) dir = argv[++i];
    else if (!std::strcmp(argv[i], "--keep")) keep = true;
    else {
      std::fprintf(stderr, "usage: zennor_bench [--dir DIR] [--keep]\n");
      return 2;
    }
  }
  const std::string small = dir + "/BENCH5.XYZ";
  const std::string large = dir + "/BENCH6.XYZ";
  const std::string script = dir + "/BENCH.ZNF";
  const std::string out = dir + "/BENCH.TXT";
  if (!WriteFile(small, Points(100000)) || !WriteFile(large, Points(1000000)) ||
      !WriteFile(script, "ZN:LisCAD like\n5 0 L 1,\n37 0 L 1,\n38 0 L 1,\n39 0 L 1,\n4 0 L 1\\n\n")) {
    std::fprintf(stderr, "cannot write the files in %s\n", dir.c_str());
    return 1;
  }
  zennor::Progress progress;
  bool ok = true;
  const double t5 = Best([&] {
    ok = ok && zennor::ConvertBuiltin(small, out, zennor::Format::LisCad, progress) == zennor::ConvertResult::Done;
  });
  const bool sorted5 = ok && InNumberOrder(out, 100000);
  const double t6 = Best([&] {
    ok = ok && zennor::ConvertBuiltin(large, out, zennor::Format::LisCad, progress) == zennor::ConvertResult::Done;
  });
  const bool sorted6 = ok && InNumberOrder(out, 1000000);
  const double ts = Best([&] {
    ok = ok && zennor::ConvertScript(script, "LisCAD like", large, out, progress) == zennor::ConvertResult::Done;
  });
  const bool scripted = ok && HasLines(out, 1000000);
  if (!keep)
    for (const std::string* f : {&small, &large, &script, &out}) std::remove(f->c_str());
  if (!ok) {
    std::fprintf(stderr, "a conversion failed\n");
    return 1;
  }
  if (!sorted5 || !sorted6 || !scripted) {
    std::fprintf(stderr, "%s output does not hold every point\n", scripted ? "the built-in" : "the script");
    return 1;
  }
  BenchLine("XYZ to LisCAD built-in, 10^6 points", t6, "s", "built-in 10^5 points", t5, 15);
  BenchLine("XYZ to LisCAD built-in, 10^6 points, against a script format", t6, "s",
            "script format", ts, 3);
  return 0;
}
