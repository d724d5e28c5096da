#pragma once
// The eight built-in formats: the source is read into a list sorted by point
// number, then written in the format's three parts.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text_io.h"

namespace zennor {

enum class Format {
  Civilsoft1 = 2,
  Civilsoft2,
  Geopak,
  LewisLewis,
  Lietz,
  LisCad,
  Tds,
  Wildsoft,
};
inline constexpr int kFirstFormat = 2;
inline constexpr int kLastFormat = 9;

inline constexpr double kUnset = -9.99e29;

void* AllocateBlock(std::size_t bytes);  // throws std::bad_alloc
void FreeBlock(void* block, std::size_t bytes);

struct Point {
  double northing = kUnset;
  double easting = kUnset;
  double elevation = kUnset;
  int number = 0;
  bool numbered = false; // a point number was read, 0 included
  std::string description;

  bool Complete() const { return numbered && northing != kUnset && easting != kUnset; }
};

// Large blocks straight from the system, asked for in huge pages where the
// system gives them: a million points otherwise cost ten thousand page faults.
template <class T>
struct BlockAllocator {
  using value_type = T;
  BlockAllocator() = default;
  template <class U>
  BlockAllocator(const BlockAllocator<U>&) {}
  T* allocate(std::size_t n) { return static_cast<T*>(AllocateBlock(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) { FreeBlock(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const BlockAllocator<U>&) const { return true; }
};

// A point as the writers take it; the description lives in the list.
struct PointView {
  double northing;
  double easting;
  double elevation;
  int number;
  std::string_view description;
};

// The points read, put in ascending order of point number once the reading
// is done; of equal numbers the one read last comes first.
class PointList {
 public:
  void Reserve(std::size_t count) { points_.reserve(count); }
  void Add(const Point& point);
  void Sort();
  bool Empty() const { return points_.empty(); }
  std::size_t Size() const { return points_.size(); }
  // The k-th point (in order after Sort, in reading order before it).
  PointView operator[](std::size_t k) const { return View(points_[k]); }

 private:
  // 40 bytes: descriptions up to 8 characters are kept inside, longer ones in `text_`.
  struct Stored {
    double northing;
    double easting;
    double elevation;
    int number;
    uint32_t length;
    union {
      char inside[8];
      uint64_t offset;
    };
  };
  PointView View(const Stored& s) const {
    const char* text = s.length <= sizeof s.inside ? s.inside : text_.data() + s.offset;
    return {s.northing, s.easting, s.elevation, s.number, std::string_view(text, s.length)};
  }
  std::vector<Stored, BlockAllocator<Stored>> points_;
  std::string text_;  // the longer descriptions
};

enum class ReadResult { Ok, CannotOpen, CannotRead, NoMemory };

// Appends `value` as printf's "%*.*f" gives it in the "C" locale.
void Fixed(std::string& out, double value, int precision, int width = 0);

struct ReadInfo {
  int skipped = 0; // points without a number, a northing or an easting
  int error = 0;   // the system's error number of a failed open or read
};

// Reads the label=value source: 4 description, 5 number, 37/337 northing,
// 38/338 easting, 39/339 elevation, 61 ends a point; a label without a value
// counts as absent. Esc ends the reading.
ReadResult ReadPoints(const std::string &source, PointList &points, Progress &progress,
                      ReadInfo *info = nullptr);

// The format's name ("Civilsoft 1", ...), its filter text and its extension.
const char* FormatName(Format format);
const char* FormatFilter(Format format);
const char* FormatExtension(Format format);

// One point in the format, CR LF at its end. A code that holds the format's
// field separator is quoted (LisCAD, TDS) or has the separator replaced by a
// blank (the others), so that the line keeps its field count.
std::string FormatPoint(Format format, const Point& point);
// The same, added to `out`; true when the code had to be changed.
bool FormatPoint(Format format, const PointView &point, std::string &out);

enum class ConvertResult { Done, NoPoints, Stopped, Failed };

// Reads the source and writes the destination; reports its failures and
// limits to the user.
ConvertResult ConvertBuiltin(const std::string& source, const std::string& destination, Format format,
                             Progress& progress);

}  // namespace zennor
