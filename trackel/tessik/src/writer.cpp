// The TKL writer: the eight sections in one file or in eight, each file
// written beside its target and renamed over it once all are complete.

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "tessik.h"
#include "tessik/label_lines.h"
#include "text.h"

namespace {

using tessik::StoredText;

// Label 84 is written with eight decimals whatever TklDecimals holds, so 0.5 becomes 0.50000000.
constexpr int32_t kParabolaDecimals = 8;
constexpr int32_t kDefaultDecimals = 3;

// Lines of one section. A value the reader would not take back fails the whole write.
class Lines {
 public:
  // False means that the value cannot stand on a line. The section functions then stop at once and
  // TklWrite gives up, so half-built text never reaches a file.
  bool Number(int label, double value, int32_t decimals) { return tessik::AppendNumberLine(out_, label, value, decimals); }
  bool Text(int label, std::string_view text) { return tessik::AppendTextLine(out_, label, text); }
  // Nothing is checked here, so it serves only for the section markers that TklWrite builds
  // itself.
  void Raw(std::string_view text) { out_.append(text); }
  // Mutable so that TklWrite can move the finished text out instead of copying it.
  std::string& Content() { return out_; }

 private:
  std::string out_;
};

bool CountInRange(int32_t count, int32_t capacity) { return count >= 0 && count <= capacity; }

// strnlen looks at no byte beyond the field. Without a terminator it returns TKL_TEXT_SIZE itself
// and the test fails.
bool Terminated(const char (&field)[TKL_TEXT_SIZE]) { return ::strnlen(field, TKL_TEXT_SIZE) < TKL_TEXT_SIZE; }

// Needs a terminated field. Only spaces at the end go: "  A " becomes "  A", and a field of blanks
// alone becomes empty.
void TrimTrailingBlanks(char (&field)[TKL_TEXT_SIZE]) {
  std::size_t n = ::strnlen(field, TKL_TEXT_SIZE);
  while (n > 0 && field[n - 1] == ' ') field[--n] = '\0';
}

// Counts within the capacities and every used text terminated.
bool WellFormed(const TklModel& m) {
  // Each count is checked before a loop uses it as its bound, here and for the inner counts below.
  if (!Terminated(m.name) || !CountInRange(m.pcodeCount, TKL_MAX_PCODES) || !CountInRange(m.horzCount, TKL_MAX_HORZ) ||
      !CountInRange(m.vertCount, TKL_MAX_VERT) || !CountInRange(m.templateCount, TKL_MAX_TEMPLATES))
    return false;
  for (int32_t i = 0; i < m.pcodeCount; ++i) {
    const TklPcode& p = m.pcodes[i];
    if (!Terminated(p.pcode) || !CountInRange(p.layerCount, TKL_MAX_LAYERS)) return false;
    for (int32_t j = 0; j < p.layerCount; ++j) {
      if (!Terminated(p.layers[j].id) || !Terminated(p.layers[j].information)) return false;
    }
  }
  for (int32_t i = 0; i < m.templateCount; ++i) {
    const TklTemplate& t = m.templates[i];
    if (!Terminated(t.name) || !CountInRange(t.pointCount, TKL_MAX_TEMPLATE_POINTS)) return false;
    for (int32_t j = 0; j < t.pointCount; ++j) {
      if (!Terminated(t.points[j].pcode)) return false;
    }
  }
  for (int side = 0; side < 2; ++side) {
    // Both sides share one array, with side 1 starting at row TKL_MAX_PER_SIDE, so a larger count
    // on side 0 would run into the rows of side 1.
    if (!CountInRange(m.placementCount[side], TKL_MAX_PER_SIDE) || !CountInRange(m.slopeCount[side], TKL_MAX_PER_SIDE))
      return false;
    for (int32_t i = 0; i < m.placementCount[side]; ++i) {
      if (!Terminated(m.placements[side * TKL_MAX_PER_SIDE + i].templateName)) return false;
    }
  }
  return true;
}

// Changes the caller's model. It relies on WellFormed having passed, since it uses the counts as
// bounds, and it must run before the sections: a name of 15 characters and a blank would otherwise
// fail the length check in MainSection.
void TrimTexts(TklModel& m) {
  TrimTrailingBlanks(m.name);
  for (int32_t i = 0; i < m.pcodeCount; ++i) {
    TklPcode& p = m.pcodes[i];
    TrimTrailingBlanks(p.pcode);
    for (int32_t j = 0; j < p.layerCount; ++j) {
      TrimTrailingBlanks(p.layers[j].id);
      TrimTrailingBlanks(p.layers[j].information);
    }
  }
  for (int32_t i = 0; i < m.templateCount; ++i) {
    TklTemplate& t = m.templates[i];
    TrimTrailingBlanks(t.name);
    for (int32_t j = 0; j < t.pointCount; ++j) TrimTrailingBlanks(t.points[j].pcode);
  }
  for (int side = 0; side < 2; ++side) {
    for (int32_t i = 0; i < m.placementCount[side]; ++i) TrimTrailingBlanks(m.placements[side * TKL_MAX_PER_SIDE + i].templateName);
  }
}

bool MainSection(const TklModel& m, const TklDecimals& d, Lines& out) {
  const std::string_view name = StoredText(m.name);
  if (name.size() > 15) return false;  // the reader takes at most 15
  // The reader rejects a name or an interval that no Pcode row follows, so such a model is refused
  // here.
  if ((!name.empty() || m.stationInterval != 0.0) && m.pcodeCount == 0) return false;
  if (!name.empty() && !out.Text(15, name)) return false;
  if (m.stationInterval != 0.0 && !out.Number(82, m.stationInterval, d.intervalDecimals)) return false;
  for (int32_t i = 0; i < m.pcodeCount; ++i) {
    const TklPcode& p = m.pcodes[i];
    if (!out.Number(80, p.station, d.stationDecimals) || !out.Text(4, StoredText(p.pcode))) return false;
    for (int32_t j = 0; j < p.layerCount; ++j) {
      const TklLayer& layer = p.layers[j];
      // A layer is three lines in the order 86, 0, 87, with empty texts written too; the reader
      // rejects a layer that lacks its 87.
      if (!out.Text(86, StoredText(layer.id)) || !out.Text(0, StoredText(layer.information)) ||
          !out.Number(87, layer.thickness, d.thicknessDecimals))
        return false;
    }
  }
  return true;
}

bool HorizontalSection(const TklModel& m, const TklDecimals& d, Lines& out) {
  for (int32_t i = 0; i < m.horzCount; ++i) {
    const TklHorzPoint& row = m.horz[i];
    // The type decides what follows the coordinates: nothing for 1, a 64 line for 2, an 81 line
    // for 3. Any other type has no form in the file.
    if (row.type < 1 || row.type > 3) return false;
    if (!out.Number(80, row.station, d.stationDecimals) || !out.Number(37, row.northing, d.northingDecimals) ||
        !out.Number(38, row.easting, d.eastingDecimals))
      return false;
    if (row.type == 2 && !out.Number(64, row.value, d.radiusDecimals)) return false;
    if (row.type == 3 && !out.Number(81, row.value, d.spiralDecimals)) return false;
  }
  return true;
}

bool VerticalSection(const TklModel& m, const TklDecimals& d, Lines& out) {
  for (int32_t i = 0; i < m.vertCount; ++i) {
    const TklVertPoint& row = m.vert[i];
    if (row.type < 4 || row.type > 6) return false;
    if (!out.Number(80, row.station, d.stationDecimals) || !out.Number(39, row.elevation, d.elevationDecimals))
      return false;
    // Type 4 ends with its elevation. Types 5 and 6 both go on with the slope, then 64 or 84.
    if (row.type == 4) continue;
    if (!out.Number(44, row.slope, d.slopeDecimals)) return false;
    if (row.type == 5 && !out.Number(64, row.value, d.radiusDecimals)) return false;
    if (row.type == 6 && !out.Number(84, row.value, kParabolaDecimals)) return false;
  }
  return true;
}

bool TemplateSection(const TklModel& m, const TklDecimals& d, Lines& out) {
  for (int32_t i = 0; i < m.templateCount; ++i) {
    const TklTemplate& t = m.templates[i];
    if (!out.Text(88, StoredText(t.name))) return false;
    for (int32_t j = 0; j < t.pointCount; ++j) {
      const TklTemplatePoint& point = t.points[j];
      if (!out.Text(4, StoredText(point.pcode)) || !out.Number(83, point.offset, d.offsetDecimals) ||
          !out.Number(85, point.verticalOffset, kDefaultDecimals))
        return false;
      // A radius of zero is expressed by leaving its line out.
      if (point.radius != 0.0 && !out.Number(64, point.radius, d.radiusDecimals)) return false;
    }
  }
  return true;
}

bool PlacementSection(const TklModel& m, const TklDecimals& d, int side, Lines& out) {
  for (int32_t i = 0; i < m.placementCount[side]; ++i) {
    const TklPlacement& p = m.placements[side * TKL_MAX_PER_SIDE + i];
    if (!out.Number(80, p.startStation, d.stationDecimals) || !out.Text(88, StoredText(p.templateName))) return false;
    // A second 80 after the 88 closes the placement: 80=100, 88=T1, 80=250 runs from 100 to 250.
    // For other kinds endStation is not written.
    if (p.kind == 2 && !out.Number(80, p.endStation, d.stationDecimals)) return false;
  }
  return true;
}

bool SlopeSection(const TklModel& m, const TklDecimals& d, int side, Lines& out) {
  for (int32_t i = 0; i < m.slopeCount[side]; ++i) {
    const TklSlope& s = m.slopes[side * TKL_MAX_PER_SIDE + i];
    if (!out.Number(80, s.station, d.stationDecimals)) return false;
    // A zero offset is left out, but the slope line is written even for zero, as in 80=100
    // followed by 44=0.
    if (s.offset != 0.0 && !out.Number(83, s.offset, d.offsetDecimals)) return false;
    if (!out.Number(44, s.slope, d.slopeDecimals)) return false;
  }
  return true;
}

bool Section(const TklModel& m, const TklDecimals& d, int k, Lines& out) {
  switch (k) {
    case 0: return MainSection(m, d, out);
    case 1: return HorizontalSection(m, d, out);
    case 2: return VerticalSection(m, d, out);
    case 3: return TemplateSection(m, d, out);
    // Sections 4 and 5 are sides 0 and 1 of the placements; the default takes 6 and 7, the same
    // sides of the slopes.
    case 4: case 5: return PlacementSection(m, d, k - 4, out);
    default: return SlopeSection(m, d, k - 6, out);
  }
}

// The file of section k of the eight-file form: "#k" after the base name.
std::string SectionPath(const std::string& path, int k) {
  const auto slash = path.find_last_of('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  auto dot = path.find_last_of('.');
  // A dot in a folder name is no extension: "jobs.v2/road" gives "jobs.v2/road#1", while
  // "road.are" gives "road#1.are".
  if (dot == std::string::npos || dot < nameStart) dot = path.size();
  return path.substr(0, dot) + "#" + std::to_string(k) + path.substr(dot);
}

// New files written beside their targets; Commit renames them all over the
// targets once every one is written and flushed. Whatever is not renamed is
// removed when the set is destroyed.
class FileSet {
 public:
  FileSet() = default;
  // A copy would hold the same temporary names and remove files that the other set still needs.
  FileSet(const FileSet&) = delete;
  FileSet& operator=(const FileSet&) = delete;
  ~FileSet() {
    for (const Pending& p : pending_) {
      if (!p.temp.empty()) ::unlink(p.temp.c_str());
    }
  }

  // On failure a temporary that was made stays listed, so the destructor removes it.
  bool Add(const std::string& target, std::string_view content) {
    struct stat st {};
    // Refuses a folder or device under the target's name; a target that does not exist yet passes.
    if (::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return false;
    const mode_t mode = platform::ReplacementMode(target);
    const auto slash = target.find_last_of('/');
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    // The temporary goes into the target's folder because rename cannot cross filesystems.
    pending_.push_back({target, platform::FolderOf(target) + "/." + name + ".XXXXXX"});
    // mkstemp puts the real name over the Xs in the stored string, where Commit and the destructor
    // find it.
    const int fd = ::mkstemp(pending_.back().temp.data());
    if (fd < 0) {
      // No file was made, so the destructor must not find this name.
      pending_.pop_back();
      return false;
    }
    // mkstemp creates files with mode 0600, so the wanted mode is set explicitly.
    bool ok = ::fchmod(fd, mode) == 0;
    std::size_t done = 0;
    while (ok && done < content.size()) {
      const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
      if (n < 0 && errno == EINTR) continue;
      // Zero bytes written counts as a failure too, or the loop might not end. A short write just
      // moves done forward.
      if (n <= 0) ok = false;
      else done += static_cast<std::size_t>(n);
    }
    // Flushed before any rename, so that a crash afterwards does not leave the target without its
    // bytes.
    ok = ok && ::fsync(fd) == 0;
    // close stands left of the && so that the descriptor is closed after a failure as well.
    ok = ::close(fd) == 0 && ok;
    return ok;
  }

  bool Commit() {
    for (Pending& p : pending_) {
      if (::rename(p.temp.c_str(), p.target.c_str()) != 0) return false;
      // An empty name tells the destructor that there is nothing left to remove.
      p.temp.clear();
    }
    // A rename changes the folder's entries, so each folder is flushed too, once. A failure here
    // does not change the result.
    std::vector<std::string> folders;
    for (const Pending& p : pending_) {
      const std::string folder = platform::FolderOf(p.target);
      bool seen = false;
      for (const std::string& f : folders) seen = seen || f == folder;
      if (seen) continue;
      folders.push_back(folder);
      const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
      }
    }
    return true;
  }

 private:
  struct Pending {
    std::string target;
    std::string temp;
  };
  std::vector<Pending> pending_;
};

}  // namespace

// Returns 1 on success and 0 on failure; form 0 writes one file, any other value eight. All text
// is built in memory before a file is touched, so a model that a section refuses leaves the disk
// as it was. Its trailing blanks may be gone by then, as trimming comes first.
extern "C" int TklWrite(const char* path, TklModel* model, const TklDecimals* decimals, int32_t form) {
  if (!path || !*path || !model || !decimals) return 0;
  try {
    if (!WellFormed(*model)) return 0;
    TrimTexts(*model);
    std::vector<std::pair<std::string, std::string>> files;
    const std::string target(path);
    if (form == 0) {
      Lines out;
      for (int k = 0; k < 8; ++k) {
        out.Raw(k == 0 ? ".are\r\n" : "#" + std::to_string(k) + ".are\r\n");
        if (!Section(*model, *decimals, k, out)) return 0;
      }
      files.emplace_back(target, std::move(out.Content()));
    } else {
      for (int k = 0; k < 8; ++k) {
        Lines out;
        if (!Section(*model, *decimals, k, out)) return 0;
        // No marker lines in this form: the file name carries the section number instead.
        files.emplace_back(k == 0 ? target : SectionPath(target, k), std::move(out.Content()));
      }
    }
    // Any return from here on destroys the set, which removes the temporaries not yet renamed.
    FileSet set;
    for (const auto& [file, content] : files) {
      if (!set.Add(file, content)) return 0;
    }
    return set.Commit() ? 1 : 0;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}
