// Times the JOB to RAW conversion against a plain copy of the same file.
//
//   quarne_bench [size in MB, default 100] [--packed] [--keep] [--dir DIR]
//
// Writes a field job of set-ups of twenty observations (labels 2, 3, 62, 5, 7,
// 8, 9, 4; CR LF) into DIR (default the current folder), converts it three
// times, copies it three times (read and write in blocks, a file beside the
// target whose disk write starts every 8 MB and is flushed behind from a thread
// every 16 MB, fsync, rename, fsync of the folder, as the converter does) and prints
// the best of each as a BENCH line. Each RAW file made is checked against the
// RAW the job must give (its size and checksum, worked out from the pairs while
// the job is written); a difference fails the run. Both make a new file each
// time. --packed writes the observations several pairs to a line. --keep
// leaves BENCH.JOB and BENCH.RAW.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bench/bench_hash.h"
#include "bench/bench_line.h"
#include "platform/flush_behind.h"
#include "quarne.h"

namespace {

bool WriteAll(int fd, const char *data, std::size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Size and FNV-1a checksum of a byte sequence.
struct Digest {
  std::uint64_t bytes = 0;
  BenchHash hash;

  void Add(std::string_view text) {
    for (unsigned char c : text)
      hash.Byte(c);
    bytes += text.size();
  }
  bool operator==(const Digest &) const = default;
};

// The RAW that the converter must write for the job's pairs, with its header
// and activity separator label 5: 61=10 after the job name, 61=0 and 5= for a
// station (2=), 61=1 and 5= for a backsight (62=), 61=3 before each point (5=),
// every other pair as it stands; CR LF line ends.
class ExpectedRaw {
public:
  ExpectedRaw() {
    Line(";Converted from JOB to RAW by OV Fenwray 2.0");
    Line(";Activity separator label: 5");
  }
  void Pair(std::string_view pair) {
    if (afterJobName_)
      Line("61=10");
    afterJobName_ = pair.starts_with("50=");
    if (pair.starts_with("2=")) {
      Line("61=0");
      Line("5=" + std::string(pair.substr(2)));
    } else if (pair.starts_with("62=")) {
      Line("61=1");
      Line("5=" + std::string(pair.substr(3)));
    } else {
      if (pair.starts_with("5="))
        Line("61=3");
      Line(pair);
    }
  }
  const Digest &Raw() const { return digest_; }

private:
  void Line(std::string_view text) {
    digest_.Add(text);
    digest_.Add("\r\n");
  }
  Digest digest_;
  bool afterJobName_ = false;
};

// Fixed seed: the same file on every run and every machine.
class Job {
public:
  Job(bool packed, ExpectedRaw &expected) : packed_(packed), expected_(expected) {}

  void Head(std::string &out) {
    for (const char *pair : {"50=BENCH", "51=2024.0315", "52=08:30:00", "23=2111"})
      Line(out, {pair});
  }

  void Setup(std::string &out) {
    ++station_;
    Line(out, {"2=STN" + std::to_string(station_)});
    Line(out, {"3=1." + Digits(3)});
    Line(out, {"62=STN" + std::to_string(station_ > 1 ? station_ - 1 : 900)});
    Line(out, {"7=0.0000"});
    for (int i = 0; i < 20; ++i) {
      ++point_;
      std::string p = "5=" + std::to_string(1000 + point_);
      std::string h = "7=" + std::to_string(Next() % 360) + "." + Minutes();
      std::string v = "8=" + std::to_string(85 + Next() % 10) + "." + Minutes();
      std::string d = "9=" + std::to_string(1 + Next() % 400) + "." + Digits(3);
      std::string c = "4=" + std::string(kCodes[Next() % std::size(kCodes)]);
      if (packed_) {
        Line(out, {p, h, v});
        Line(out, {d, c});
      } else {
        for (const std::string *s : {&p, &h, &v, &d, &c})
          Line(out, {*s});
      }
    }
  }

private:
  static constexpr const char *kCodes[] = {"TREE", "FENCE", "CL",       "EP",   "",   "BLDG CNR",
                                           "MH",   "HEDGE", "TOP BANK", "KERB", "LP", "GATE"};

  std::uint32_t Next() { return static_cast<std::uint32_t>(rng_()); }
  std::string Digits(int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
      s += static_cast<char>('0' + Next() % 10);
    return s;
  }
  std::string Minutes() {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02u%02u", Next() % 60, Next() % 60);
    return buf;
  }
  // One line of the given pairs, separated by blanks.
  void Line(std::string &out, std::initializer_list<std::string_view> pairs) {
    bool first = true;
    for (std::string_view pair : pairs) {
      if (!first)
        out += ' ';
      first = false;
      out += pair;
      expected_.Pair(pair);
    }
    out += "\r\n";
  }

  std::mt19937 rng_{20240315u};
  bool packed_;
  ExpectedRaw &expected_;
  long station_ = 0, point_ = 0;
};

bool MakeJob(const std::string &path, std::uint64_t size, bool packed, ExpectedRaw &expected) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0)
    return false;
  Job job(packed, expected);
  std::string block;
  job.Head(block);
  std::uint64_t written = 0;
  bool ok = true;
  while (ok && written + block.size() < size) {
    job.Setup(block);
    if (block.size() >= (1u << 20) || written + block.size() >= size) {
      ok = WriteAll(fd, block.data(), block.size());
      written += block.size();
      block.clear();
    }
  }
  ok = ok && WriteAll(fd, block.data(), block.size()) && fsync(fd) == 0;
  return close(fd) == 0 && ok;
}

// Size and checksum of the file; false when it cannot be read.
bool DigestOf(const std::string &path, Digest &digest) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return false;
  std::vector<char> buffer(1 << 20);
  digest = {};
  for (;;) {
    ssize_t n = read(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0) {
      close(fd);
      return false;
    }
    if (n == 0)
      break;
    digest.Add({buffer.data(), static_cast<std::size_t>(n)});
  }
  close(fd);
  return true;
}

std::string FolderOf(const std::string &path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// The same file API as the converter: blocks of read and write, a file beside
// the target, its disk write started every 8 MB and flushed behind as it grows,
// fsync, rename, fsync of the folder.
bool Copy(const std::string &from, const std::string &to) {
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0)
    return false;
  std::string temp = to + ".XXXXXX";
  int out = mkstemp(temp.data());
  if (out < 0) {
    close(in);
    return false;
  }
  static char buffer[1 << 18];
  bool ok = true;
  platform::FlushBehind flusher(out);
  off_t written = 0, behind = 0;
  for (;;) {
    ssize_t n = read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    if (!WriteAll(out, buffer, static_cast<std::size_t>(n))) {
      ok = false;
      break;
    }
    written += n;
    if (written - behind >= off_t{8} << 20) {
#ifdef SYNC_FILE_RANGE_WRITE
      sync_file_range(out, behind, written - behind, SYNC_FILE_RANGE_WRITE);
#endif
      behind = written;
    }
    flusher.Written(written);
  }
  close(in);
  ok = flusher.Finish() && ok;
  ok = ok && fchmod(out, 0644) == 0 && fsync(out) == 0;
  ok = close(out) == 0 && ok && rename(temp.c_str(), to.c_str()) == 0;
  if (!ok) {
    unlink(temp.c_str());
    return false;
  }
  int dir = open(FolderOf(to).c_str(), O_RDONLY | O_DIRECTORY);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return true;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

} // namespace

int main(int argc, char **argv) {
  double megabytes = 100;
  bool packed = false, keep = false;
  std::string dir = ".";
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--packed")
      packed = true;
    else if (a == "--keep")
      keep = true;
    else if (a == "--dir" && i + 1 < argc)
      dir = argv[++i];
    else if (char *end = nullptr; (megabytes = std::strtod(a.c_str(), &end)) > 0 && *end == '\0')
      continue;
    else {
      std::fprintf(stderr, "usage: quarne_bench [MB] [--packed] [--keep] [--dir DIR]\n");
      return 2;
    }
  }
  const std::string job = dir + "/BENCH.JOB", raw = dir + "/BENCH.RAW", copy = dir + "/BENCH.CPY";
  const auto size = static_cast<std::uint64_t>(megabytes * 1e6);
  ExpectedRaw expected;
  if (!MakeJob(job, size, packed, expected)) {
    std::fprintf(stderr, "cannot write %s\n", job.c_str());
    return 1;
  }
  struct stat st {};
  stat(job.c_str(), &st);
  const double mb = static_cast<double>(st.st_size) / 1e6;

  double convert = 1e30, plain = 1e30;
  bool same = true;
  for (int run = 0; run < 3; ++run) {
    // Both make a new file: freeing the one of the run before is not timed.
    unlink(raw.c_str());
    unlink(copy.c_str());
    sync();
    auto t0 = std::chrono::steady_clock::now();
    int line = 0;
    char bad[32] = "";
    if (Quarne(job.c_str(), raw.c_str(), 1, 5, &line, sizeof bad, bad) != 1) {
      std::fprintf(stderr, "conversion failed at line %d: %s\n", line, bad);
      return 1;
    }
    convert = std::min(convert, Seconds(t0));
    t0 = std::chrono::steady_clock::now();
    if (!Copy(job, copy)) {
      std::fprintf(stderr, "copy failed\n");
      return 1;
    }
    plain = std::min(plain, Seconds(t0));
    Digest got;
    if (!DigestOf(raw, got) || got != expected.Raw()) {
      std::fprintf(stderr,
                   "RAW of run %d: %llu bytes, checksum %016llx; expected %llu bytes, "
                   "checksum %016llx\n",
                   run + 1, static_cast<unsigned long long>(got.bytes),
                   static_cast<unsigned long long>(got.hash.value),
                   static_cast<unsigned long long>(expected.Raw().bytes),
                   static_cast<unsigned long long>(expected.Raw().hash.value));
      same = false;
    }
  }
  std::printf("JOB %.1f MB%s, RAW %.1f MB; convert %.1f MB/s, copy %.1f MB/s\n", mb,
              packed ? " (packed)" : "", static_cast<double>(expected.Raw().bytes) / 1e6,
              mb / convert, mb / plain);
  char work[64];
  std::snprintf(work, sizeof work, "JOB to RAW, %.0f MB%s", mb, packed ? " packed" : "");
  BenchLine(work, convert, "s", "plain copy", plain, 2.0);
  unlink(copy.c_str());
  if (!keep) {
    unlink(job.c_str());
    unlink(raw.c_str());
  }
  if (!same)
    std::fprintf(stderr, "quarne_bench: the RAW differs from the one expected\n");
  return same ? 0 : 1;
}
