// Roads files: the header, shape entries and template entries, written and read with the
// project file's road bodies.
#include "roads/road_files.h"

#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <unistd.h>
#include <utility>
#include <vector>

#include "core/file/dn_db.h"
#include "core/file/mainblock.h"
#include "core/runtime/host.h"
#include "core/runtime/settings.h"
#include "platform/files.h"
#include "roads/module_blocks.h"
#include "roads/road_bodies.h"
#include "roads/road_tables.h"
#include "roads/road_templates.h"

using namespace corvex;
using namespace corvex::io;
using corvex::chunk::CountFits;

namespace {

// Carries shapes and templates between projects as self-contained file entries. Writing goes to a
// temporary file, which rd_Close puts in place of the named one when no step failed.
// rd_CheckHeader must run before entries are read: it leaves the format and unit flag in the road
// file state and the file's version in the project's main block, and the readers consult these. A
// shape entry is read whole into a ShapeEntry; StoreEntry then matches its groups, materials and
// shape by name, because table indices differ between projects.
constexpr std::size_t kMaxPathLen = 255;
constexpr int kDamaged = 1103;
constexpr int64_t kPointRecordMin = 36;         // indices, x, y, flags, length
constexpr int64_t kShapeEntryMin = 27 + 74 + 2; // group, shape, material 2's index
constexpr const char *kTitles[2] = {"Roads Shape File", "Roads Template File"};

bool Failed(BinStream *s) { return stream_GetError(s, nullptr) != 0; }

// The stream's code for a failed write (9 when it names none).
int WriteCode(BinStream *s) {
  int32_t code = 9;
  return stream_GetError(s, &code) ? code : 0;
}

// During an import this is the version of the file being read, because rd_CheckHeader stores it in
// the main block; kDbVersion stands in when there is no main block.
int32_t FileVersion() {
  ProjectMainBlock *main = dn_db_Main();
  return main ? main->dbaseVersion : kDbVersion;
}

bool ProjectIsMetric() {
  const ProjectSettings *settings = settings_Get();
  return settings && settings->units.unitSystem == 1;
}

// A length of the file in project units, by the unit flag.
struct UnitScale {
  int flag = 0;
  double factor = 1;
  UnitScale() {
    const RoadFileState *state = rd_State();
    flag = state ? state->unitFlag : 0;
    const ProjectSettings *settings = settings_Get();
    factor = settings ? settings->units.metresPerFoot : 1;
    // A zero or tiny setting would collapse lengths or divide by zero, so it counts as 1.
    if (factor <= 0.0001)
      factor = 1;
  }
  double operator()(double v) const { return flag > 0 ? v * factor : flag < 0 ? v / factor : v; }
};

// ---- Writing

void PutTitle(BinStream *s, const char *title) {
  // The field is zero-filled and the title copied without its terminator, so the 16 characters of
  // the shape title are followed by 16 zero bytes. A title must stay below kRoadsTitleLen.
  char field[kRoadsTitleLen] = {};
  std::memcpy(field, title, std::strlen(title));
  PutBytes(s, field, sizeof field);
}

// The material's record; a blank one (no name) when the index names no material.
void WriteMaterial(int index, BinStream *s) {
  // The blank record keeps the entry readable: the reader expects a record wherever the stored
  // index is not negative, and MaterialIndex turns an empty name back into -1.
  RoadDesign *d = road_Get();
  Material blank;
  const Material *m = d && index >= 0 && static_cast<std::size_t>(index) < d->materials.size()
                          ? &d->materials[static_cast<std::size_t>(index)]
                          : &blank;
  project_WriteMaterial(*m, s);
}

// ReadEntry reads these parts back in the same order, so the two must change together. The indices
// are used unchecked; both exporters test them with road_CheckShapeIndex first.
void WriteShapeEntry(int group, int shape, BinStream *s) {
  const ShapeGroup &g = road_Get()->shapeGroups[static_cast<std::size_t>(group)];
  const Shape &sh = g.shapes[static_cast<std::size_t>(shape)];
  project_WriteShapeGroup(group, g, s);
  project_WriteShape(group, shape, s);
  if (sh.shapeMaterial3 >= 0)
    WriteMaterial(sh.shapeMaterial3, s);
  // Material 1 is stored for kind 3 alone, and the reader applies the same test to the kind it has
  // just read.
  if (sh.shapeKind == 3)
    WriteMaterial(sh.shapeMaterial1, s);
  Put(s, sh.shapeMaterial2);
  if (sh.shapeMaterial2 >= 0)
    WriteMaterial(sh.shapeMaterial2, s);
  for (std::size_t p = 0; p < sh.points.size(); ++p)
    project_WriteShapePoints(group, shape, static_cast<int>(p), s);
}

// After an entry was written: a failed write spoils the file.
int EndEntry(RdFile *file) {
  const int code = WriteCode(file->stream);
  if (code)
    file->failed = true;
  return code;
}

// ---- Reading shape entries

// A shape entry as read, before anything goes into the project.
struct ShapeEntry {
  char groupName[kRoadNameLen] = {};
  // Stays 5 for files before 842, which hold no group kind.
  int16_t groupKind = 5;
  bool hasGroupRecord = false;
  char shapeGroupName[kRoadNameLen] = {};
  Shape shape;
  // An empty optional means the entry held no such record; the shape's field is then left as it
  // was read.
  std::optional<Material> material1, material2, material3;
};

// Clears the whole buffer first, since callers copy kRoadNameLen bytes while only kRoadNameStored
// are read.
void GetName(BinStream *s, char *name) {
  std::memset(name, 0, kRoadNameLen);
  GetBytes(s, name, kRoadNameStored);
}

int ReadMaterialRecord(BinStream *s, std::optional<Material> &m) {
  m.emplace();
  project_ReadMaterial(*m, s, FileVersion());
  // Ends the name inside its stored length, because the lookup by name in MaterialIndex needs a
  // terminated string.
  m->name[kRoadNameStored - 1] = '\0';
  return Failed(s) ? kDamaged : 0;
}

// Point-count point records, each stored at its own index (which must lie in the outline).
int ReadPoints(BinStream *s, int32_t count, PointList &points) {
  // The count comes from the file, so it is tested against the smallest possible record size
  // before memory is reserved for it.
  if (count < 0 || !CountFits(s, count, kPointRecordMin))
    return kDamaged;
  try {
    PointList fresh(static_cast<std::size_t>(count));
    points.swap(fresh);
  } catch (const std::bad_alloc &) {
    // Answers 1 rather than kDamaged; ReadShapeEntry passes these two apart, so exhausted memory
    // is not reported as a bad file.
    return 1;
  }
  const UnitScale scale;
  for (int32_t i = 0; i < count; ++i) {
    Get<int32_t>(s); // the group and shape index of the writing project
    Get<int32_t>(s);
    const int32_t at = Get<int32_t>(s);
    PointListNode node;
    // The index is tested before it addresses the list. Records may come in any order: with a
    // count of 3, indices 2, 0, 1 fill the outline correctly.
    if (project_ReadPointNode(node, s) != kReadOk || Failed(s) || at < 0 || at >= count)
      return kDamaged;
    node.x = scale(node.x);
    node.y = scale(node.y);
    points[static_cast<std::size_t>(at)] = std::move(node);
  }
  return 0;
}

// Entries of format 101 and 102.
int ReadEntry(BinStream *s, int format, ShapeEntry &e) {
  const int32_t version = FileVersion();
  // An index of the writing project means nothing here; the group is found by the name that
  // follows.
  Get<int32_t>(s); // the group index of the writing project
  GetName(s, e.groupName);
  Get(s, e.groupKind);
  Get<int32_t>(s); // its shape count
  e.hasGroupRecord = true;
  int32_t index = 0, count = 0;
  project_ReadShapeHead(s, version, e.shapeGroupName, &index, e.shape, &count);
  e.shape.name[kRoadNameStored - 1] = '\0';
  // Checked before the material tests, because the kind and indices just read decide which records
  // come next.
  if (Failed(s))
    return kDamaged;
  if (e.shape.shapeMaterial3 >= 0 && ReadMaterialRecord(s, e.material3))
    return kDamaged;
  if (e.shape.shapeKind == 3 && ReadMaterialRecord(s, e.material1))
    return kDamaged;
  // Format 101 has no material 2 part at this place. StoreEntry later gives the shape material 1
  // in its stead.
  if (format == 101) {
    e.shape.shapeWord10 = 0;
  } else {
    Get(s, e.shape.shapeMaterial2);
    if (Failed(s) || (e.shape.shapeMaterial2 >= 0 && ReadMaterialRecord(s, e.material2)))
      return kDamaged;
  }
  return ReadPoints(s, count, e.shape.points);
}

// The rest of an entry of format 100 and older after its group index and name: the group's
// kind (files from 842 on), the shape name, the shape's fields, the count and the points.
int ReadOldRest(BinStream *s, ShapeEntry &e) {
  const int32_t version = FileVersion();
  if (version >= 842)
    Get(s, e.groupKind);
  GetName(s, e.shape.name);
  project_ReadShapeFields(s, e.shape);
  const int32_t count = Get<int32_t>(s);
  e.shape.shapeWord10 = 0;
  // These entries know one material, so material 2 starts as a copy of material 1.
  e.shape.shapeMaterial2 = e.shape.shapeMaterial1;
  std::memcpy(e.shapeGroupName, e.groupName, sizeof e.groupName);
  if (Failed(s) || project_ReadShapePoints(count, e.shape.points, s) != kReadOk || Failed(s))
    return kDamaged;
  // project_ReadShapePoints delivers the points in file units, so they are scaled here, as
  // ReadPoints does for the newer formats.
  const UnitScale scale;
  for (PointListNode &p : e.shape.points) {
    p.x = scale(p.x);
    p.y = scale(p.y);
  }
  return 0;
}

// The project's index of a material read: found by name, else added.
int MaterialIndex(const std::optional<Material> &m, int16_t *field) {
  if (!m)
    return 0;
  // A nameless record is the blank one WriteMaterial puts out for an index without a material; the
  // shape then refers to none.
  if (!m->name[0]) {
    *field = -1;
    return 0;
  }
  int index = -1;
  int32_t error = 0;
  // A material already known by this name is used as it stands; the factor, flags and colour from
  // the file serve only to create a new one.
  if (!road_FindMaterial(m->name, &index) &&
      !road_SaveMaterial(m->name, m->factor, m->flags & 1u, m->flags & 2u, m->colour, &index,
                         &error))
    return error ? 1 : -1;
  *field = static_cast<int16_t>(index);
  return 0;
}

// Finds the group by name or creates it. The kind matters only for a new group; an existing one
// keeps its own. Answers 0, or 1 when creation reports a failure.
int GroupIndex(const char *name, int kind, int *index) {
  if (road_GetShapeGroupIndex(name, index))
    return 0;
  int failed = 0;
  road_NewShapeGroup(name, kind, index, &failed);
  return failed ? 1 : 0;
}

// Takes a whole entry into the project.
int StoreEntry(ShapeEntry &e, int format) {
  int group = -1;
  if (int rc = GroupIndex(e.groupName, e.groupKind, &group))
    return rc;
  // The newer formats name the group twice, in the group record and in the shape head. The shape
  // goes into the one named by its head, and this second lookup overwrites the index from the
  // first.
  if (e.hasGroupRecord)
    if (int rc = GroupIndex(e.shapeGroupName, 5, &group))
      return rc;
  Shape &sh = e.shape;
  for (auto [m, field] :
       {std::pair{&e.material3, &sh.shapeMaterial3}, std::pair{&e.material1, &sh.shapeMaterial1},
        std::pair{&e.material2, &sh.shapeMaterial2}})
    if (int rc = MaterialIndex(*m, field))
      return rc;
  // Done after the loop, so that material 2 receives the project's index of material 1 and not the
  // one from the file.
  if (format == 101)
    sh.shapeMaterial2 = sh.shapeMaterial1;
  // Taken only now, because creating a group above may move the table and leave an earlier
  // reference dangling.
  auto &shapes = road_Get()->shapeGroups[static_cast<std::size_t>(group)].shapes;
  int existing = -1;
  // A shape of the same name is replaced in its slot, so SITs that refer to it by index stay
  // valid. A nameless shape is appended without a search.
  if (sh.name[0] && road_GetShapeIndex(group, sh.name, &existing)) {
    Shape &old = shapes[static_cast<std::size_t>(existing)];
    road_FreePointList(old.points);
    old = std::move(sh);
    return 0;
  }
  try {
    shapes.push_back(std::move(sh));
  } catch (const std::bad_alloc &) {
    return 1;
  }
  return 0;
}

int Format() {
  const RoadFileState *state = rd_State();
  return state ? state->format : 0;
}

// One shape entry in the file's format.
int ReadShapeEntry(BinStream *s) {
  // Format 0, which Format gives without a file state, takes the old path together with 100 and
  // below.
  const int format = Format();
  ShapeEntry e;
  int rc = 0;
  if (format >= 101) {
    rc = ReadEntry(s, format, e);
  } else {
    Get<int32_t>(s);
    GetName(s, e.groupName);
    rc = Failed(s) ? kDamaged : ReadOldRest(s, e);
  }
  if (rc == 0)
    rc = StoreEntry(e, format);
  // Results other than 0 and 1, such as -1 for a material that could not be saved, reach the
  // caller as kDamaged.
  return rc == 0 || rc == 1 ? rc : kDamaged;
}

// ---- Templates

int ReadTemplateSits(BinStream *s, Template &t) {
  // The loops run over the SITs the lists already hold, so project_ReadTemplate must have filled
  // in the template first.
  const UnitScale scale;
  for (int list = 0; list < 2; ++list)
    for (Sit &sit : t.sits[list]) {
      if (project_ReadSit(s, FileVersion(), &sit) != kReadOk || Failed(s))
        return kDamaged;
      sit.sitReal1 = static_cast<float>(scale(sit.sitReal1));
      sit.sitReal2 = static_cast<float>(scale(sit.sitReal2));
    }
  return 0;
}

// The name a template saved at the station takes: that of the one standing there.
void StationName(int road, int roadway, int side, double station, int zone, char *name) {
  // Leaves the name untouched when no template stands there: the new import then keeps the name
  // from the file, the old one an empty name.
  int at = -1;
  if (road_FindTemplate(road, roadway, side, FIND_EQ, station, zone, &at))
    if (const Template *old = road_GetTemplatePtr(road, roadway, side, at))
      std::memcpy(name, old->name, kRoadNameLen);
}

int ImportTemplateNew(BinStream *s, double station, int road, int roadway, int side, int zone,
                      bool *changed) {
  for (int list = 0; list < 2; ++list) {
    const int32_t count = Get<int32_t>(s);
    // Each counted item is a full shape entry, so its smallest size bounds the count before the
    // loop starts.
    if (Failed(s) || count < 0 || !CountFits(s, count, kShapeEntryMin))
      return kDamaged;
    for (int32_t i = 0; i < count; ++i) {
      // Marked per shape, so the caller learns of the change even when a later shape or the
      // template itself fails.
      if (int rc = ReadShapeEntry(s); rc == 0)
        *changed = true;
      else
        return rc;
    }
  }
  Template t;
  int32_t fileSide = 0;
  if (const int rc = project_ReadTemplate(s, FileVersion(), &t, &fileSide);
      rc != kReadOk || Failed(s))
    return rc == kReadFailed ? 1 : kDamaged;
  // A template is accepted only for the side it was written from; the shapes read before it stay
  // in the project.
  if (fileSide != side)
    return -1;
  if (int rc = ReadTemplateSits(s, t))
    return rc;
  StationName(road, roadway, side, station, zone, t.name);
  int index = -1;
  int32_t error = 0;
  if (!road_SaveTemplate(road, roadway, side, station, zone, t.name, &index, &error))
    return error ? error : -1;
  *changed = true;
  // road_SaveTemplate makes the station entry, and the SITs read are then moved in, replacing
  // whatever its two lists held.
  Template *saved = road_GetTemplatePtr(road, roadway, side, index);
  for (int list = 0; list < 2; ++list)
    saved->sits[list] = std::move(t.sits[list]);
  return 0;
}

// Format 100 and older: a station entry whose SITs are inserted one by one.
int ImportTemplateOld(BinStream *s, double station, int road, int roadway, int side, int zone,
                      bool *changed) {
  std::vector<Template> read;
  const int rc = project_ReadStationSits(1, read, s, FileVersion());
  if (rc == kReadFailed)
    return 1;
  if (rc != kReadOk || Failed(s) || read.size() != 1)
    return kDamaged;
  char name[kRoadNameLen] = {};
  StationName(road, roadway, side, station, zone, name);
  int index = -1;
  int32_t error = 0;
  if (!road_SaveTemplate(road, roadway, side, station, zone, name, &index, &error))
    return error ? error : -1;
  *changed = true;
  const UnitScale scale;
  for (int list = 0; list < 2; ++list)
    for (Sit sit : read[0].sits[list]) {
      sit.sitReal1 = static_cast<float>(scale(sit.sitReal1));
      sit.sitReal2 = static_cast<float>(scale(sit.sitReal2));
      if (!road_SaveShapeinTemplate(road, roadway, side, index, list, INT32_MAX, sit, &error)) {
        // A template with part of its SITs is not kept: the first refused SIT removes the station
        // entry again.
        road_DeleteTemplate(road, roadway, side, index);
        return error ? error : -1;
      }
    }
  return 0;
}

} // namespace

// ---- Opening and closing

int rd_Open(const char *path, RdFile **file) {
  *file = nullptr;
  if (!path || std::strlen(path) > kMaxPathLen)
    return 10;
  // Held by a unique_ptr until the stream is open, so a failed open frees the handle.
  auto f = std::make_unique<RdFile>();
  f->path = path;
  f->stream = stream_Open(path, "rb");
  if (!f->stream)
    return 10;
  *file = f.release();
  return 0;
}

int rd_Create(const char *path, RdFile **file) {
  *file = nullptr;
  const std::size_t length = path ? std::strlen(path) : 0;
  std::string temporary;
  // A path ending in a slash names a folder. The temporary file is made in the target's own
  // folder, so putting it in place need not cross file systems.
  if (length > 0 && length <= kMaxPathLen && path[length - 1] != '/')
    temporary = platform::MakeTempFile(platform::FolderOf(path), ".rd");
  if (temporary.empty()) {
    host_ShowText("Failed to create Roads file");
    return 14;
  }
  auto f = std::make_unique<RdFile>();
  f->writing = true;
  f->path = path;
  f->temporary = temporary;
  f->stream = stream_Open(temporary.c_str(), "wb");
  if (!f->stream) {
    unlink(temporary.c_str());
    return 10;
  }
  *file = f.release();
  return 0;
}

int rd_Close(RdFile *file) {
  // Takes ownership, so the handle is gone on any return; it must not be null.
  std::unique_ptr<RdFile> f(file);
  if (!f->writing) {
    stream_Close(f->stream);
    return 0;
  }
  // An entry that failed has already reported its code, so closing answers 0 for it and merely
  // discards the temporary file.
  int code = f->failed ? 0 : WriteCode(f->stream);
  // Synced before the install step, so that the old file is not replaced by one whose contents
  // have not reached the disk.
  if (!f->failed && !code && stream_Sync(f->stream) != 0)
    code = WriteCode(f->stream);
  if (stream_Close(f->stream) != 0 && !code)
    code = 9;
  // The tests run left to right: the install is tried only after a clean close, and the temporary
  // file is removed in the other cases.
  if (f->failed || code || !platform::InstallFile(f->temporary, f->path)) {
    unlink(f->temporary.c_str());
    if (!f->failed && !code)
      code = 9;
  }
  return code;
}

// ---- Header

int rd_WriteHeader(RdFile *file, int kind) {
  // kind indexes kTitles unchecked, so it must be 0 or 1.
  BinStream *s = file->stream;
  PutTitle(s, kTitles[kind]);
  Put<int16_t>(s, kRoadsFileVersion);
  // The top bit carries the unit system: format 102 is 0x0066, and a metric project writes 0x8066.
  uint16_t format = static_cast<uint16_t>(kRoadsFileFormat);
  if (ProjectIsMetric())
    format = static_cast<uint16_t>(format | kRoadsFileMetric);
  Put(s, format);
  return EndEntry(file);
}

int rd_CheckHeader(RdFile *file, int kind) {
  BinStream *s = file->stream;
  stream_Rewind(s);
  // One byte longer than the field, so strcmp finds a terminator even when the file fills it
  // completely.
  char title[kRoadsTitleLen + 1] = {};
  GetBytes(s, title, kRoadsTitleLen);
  const int16_t version = Get<int16_t>(s);
  const uint16_t format = Get<uint16_t>(s);
  if (Failed(s) || std::strcmp(title, kTitles[kind]) != 0)
    return 1101;
  const bool metricFile = (format & kRoadsFileMetric) != 0;
  const auto plain = static_cast<int16_t>(format & ~kRoadsFileMetric);
  if (plain > kRoadsFileFormat)
    return 1102;
  RoadFileState *state = rd_State();
  const bool metric = ProjectIsMetric();
  state->unitFlag = static_cast<int16_t>(metric && !metricFile   ? 1
                                         : !metric && metricFile ? -1
                                                                 : 0);
  state->format = plain;
  // The body readers test their fields against this version through FileVersion, so it must be set
  // before the first entry is read.
  dn_db_Main()->dbaseVersion = version;
  return 0;
}

// ---- Export

int rd_ExportShape(RdFile *file, int group, int shape) {
  if (!file->writing || road_CheckShapeIndex(group, shape))
    return -1;
  WriteShapeEntry(group, shape, file->stream);
  return EndEntry(file);
}

int rd_ExportTemplate(RdFile *file, int road, int roadway, int side, int index) {
  const Template *t = road_GetTemplatePtr(road, roadway, side, index);
  if (!t)
    return 1105;
  if (!file->writing)
    return -1;
  // Every SIT's shape is checked first, so that a refused template writes nothing.
  for (const auto &list : t->sits)
    for (const Sit &sit : list)
      if (road_CheckShapeIndex(sit.shapeGroup, sit.shape))
        return -1;
  BinStream *s = file->stream;
  // ImportTemplateNew reads in this order: for each list a count and its shape entries, then the
  // template, then the SITs. A shape used by two SITs is written twice, and on import the second
  // replaces the first if it has a name.
  for (const auto &list : t->sits) {
    Put<int32_t>(s, static_cast<int32_t>(list.size()));
    for (const Sit &sit : list)
      WriteShapeEntry(sit.shapeGroup, sit.shape, s);
  }
  project_WriteTemplate(road, roadway, side, index, *t, s);
  for (int list = 0; list < 2; ++list)
    for (std::size_t i = 0; i < t->sits[list].size(); ++i)
      project_WriteSit(road, roadway, side, index, list, static_cast<int>(i), t->sits[list][i], s);
  return EndEntry(file);
}

// ---- Import

int rd_ScanShapeImport(RdFile *file, char *groupName, char *shapeName) {
  BinStream *s = file->stream;
  ShapeEntry e;
  Get<int32_t>(s);
  // Preset so that a stream error without a code of its own is still reported as 12.
  int32_t code = 12;
  if (stream_GetError(s, &code))
    return code;
  GetName(s, e.groupName);
  if (Failed(s))
    return -1;
  std::memcpy(groupName, e.groupName, kRoadNameLen);
  if (Format() >= 101)
    return 0;
  // The shape name is followed by fields and points, which are read as well; the stream ends up
  // behind the whole entry. For newer formats it stops after the group name.
  if (ReadOldRest(s, e))
    return 1104;
  std::memcpy(shapeName, e.shape.name, kRoadNameLen);
  return 0;
}

int rd_ReadShape(RdFile *file) { return ReadShapeEntry(file->stream); }

int rd_ImportShape(RdFile *file, int count, int *imported) {
  *imported = 0;
  if (file->writing || count < 0)
    return -1;
  BinStream *s = file->stream;
  // A count of 0 rewinds and checks the header itself. With a positive count reading goes on from
  // the current position, so the caller must have checked the header.
  if (count == 0) {
    if (int rc = rd_CheckHeader(file, 0))
      return rc;
    while (stream_Remaining(s) > 0) {
      // On an error *imported keeps the number of entries already stored; these are not taken
      // back.
      if (int rc = rd_ReadShape(file))
        return rc;
      ++*imported;
    }
    return 0;
  }
  for (; *imported < count; ++*imported)
    if (int rc = rd_ReadShape(file))
      return rc;
  return 0;
}

int rd_ImportTemplate(RdFile *file, double station, int road, int roadway, int side, int zone,
                      bool *changed) {
  *changed = false;
  // An unknown road, roadway or side is refused before anything is read, so the stream does not
  // move.
  if (file->writing || !road_GetTemplateList(road, roadway, side))
    return -1;
  return Format() >= 101
             ? ImportTemplateNew(file->stream, station, road, roadway, side, zone, changed)
             : ImportTemplateOld(file->stream, station, road, roadway, side, zone, changed);
}
