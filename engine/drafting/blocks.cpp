// Block definitions: the project's list, block files and the embedded form of the project
// file, purging, and block insert records.
#include "drafting/blocks.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/records/box.h"
#include "core/file/chunk_io.h"
#include "core/file/chunk_registry.h"
#include "core/file/dn_db.h"
#include "core/runtime/engine.h"
#include "core/runtime/host.h"
#include "core/records/layer.h"
#include "core/records/ltype.h"
#include "core/runtime/path.h"
#include "platform/files.h"
#include "core/records/plines.h"
#include "core/records/points.h"
#include "core/records/rec.h"
#include "core/records/rec_prefetch.h"
#include "core/records/rec_body.h"
#include "core/records/sets.h"
#include "core/runtime/settings.h"
#include "core/runtime/slot.h"
#include "core/records/fonts.h"
#include "drafting/module_blocks.h"
#include "drafting/plot.h"
#include "drafting/plotbuff.h"
#include "drafting/plot_emitters.h"
#include "drafting/plotter.h"
#include "core/records/views.h"
#include "drafting/wendrel_plot.h"
#include "edit/sel.h"

using namespace corvex;
using namespace corvex::blocks;
using corvex::io::Get;
using corvex::io::GetBytes;
using corvex::io::Put;
using corvex::io::PutBytes;

namespace {

constexpr char kModule[] = "blocks";
// The array holds ten characters and the terminating NUL, and sizeof takes in all eleven bytes, so
// a block file begins with the text plus a zero byte and the reader compares that zero too.
constexpr char kMagic[11] = "DUNMER blk";
// An insert keeps four flags in bits 28 to 31 of its presence word; the mask 15u shifted by this
// amount covers just those bits and leaves the rest alone.
constexpr uint32_t kInsertFlagShift = 28;
// Both limits are exclusive. A z outside them counts as not set, and a NaN does too, because each
// comparison with it is false.
constexpr double kZLow = -9.99e7, kZHigh = 9.99e8;

BlockDefState *State() { return CurrentBlock<BlockDefState>(kBlockDefBlock); }

// Only the first error is kept, so a later and less exact code cannot hide the cause. A null
// pointer is accepted, and passing code 0 changes nothing.
void SetError(int32_t *error, int32_t code) {
  if (error && *error == 0)
    *error = code;
}

void Report(int32_t code) { HOST_REPORT(&code, nullptr); }

// The whole field is zeroed before the copy, so fixed-size names go to the stream without stale
// bytes behind them. At most size - 1 characters are taken and a null source gives an empty name.
// The source must not be the destination, since it would be wiped before being read.
void CopyName(char *out, const char *in, std::size_t size) {
  std::memset(out, 0, size);
  if (in)
    std::memcpy(out, in, strnlen(in, size - 1));
}

void UpperName(char *out, const char *in) {
  CopyName(out, in, kNameLen);
  for (char *p = out; *p; ++p)
    *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
}

bool ZInRange(double z) { return z > kZLow && z < kZHigh; }

double Plan(double x, double y) { return std::sqrt(x * x + y * y); }

// The radius is the largest plan distance of any position from the block's base point: (3, 4)
// raises a smaller radius to 5. Once it has become kUnknownRadius the test fails and it stays
// unknown, whatever is added later.
void Grow(Definition &d, double x, double y) {
  if (d.radius < kUnknownRadius)
    d.radius = std::max(d.radius, Plan(x, y));
}

// ---- Entity headers: tables by name

void LayerName(int layer, char out[17]) {
  // Sixteen characters and a NUL fit. Zeroing the field first keeps the bytes behind a short name
  // defined, since the field belongs to a header that is written out.
  std::memset(out, 0, 17);
  layer_GetName(layer, out);
  out[16] = '\0';
}

// Index 255 stands for "by layer" and has no table entry, so it is spelled out. LinetypeIndex
// turns the same word back into 255.
void LinetypeName(int linetype, char out[17]) {
  std::memset(out, 0, 17);
  if (linetype == 255)
    std::strcpy(out, "BYLAYER");
  else
    ltype_GetName(linetype, out);
  out[16] = '\0';
}

// Layers are stored by name because indices differ from project to project. A name this project
// does not have falls back to layer 0.
int LayerIndex(const char *name) { return std::max(0, layer_Find(name)); }

int LinetypeIndex(const char *name) {
  if (strcasecmp(name, "BYLAYER") == 0)
    return 255;
  return std::max(0, ltype_Find(name));
}

// ---- Writing

// A read that ran short of the file fails as a read error does.
bool Failed(BinStream *s) { return stream_Error(s) != 0 || stream_Eof(s) != 0; }

// Writes the code, the header, the line kind for a pline only, and then the vertices. The header's
// second value is the vertex count, which ReadEntities needs to size its array, so the order here
// and there must change together.
void WriteGeneral(const General &g, BinStream *s) {
  Put<int32_t>(s, g.code);
  BlockEntityHeader h;
  LayerName(g.layer, h.layer);
  if (g.code != kPoint)
    LinetypeName(g.linetype, h.name2);
  h.value1 = g.pen;
  h.value2 = static_cast<int32_t>(g.vertices.size());
  blocks_WriteEntityHeader(h, s);
  if (Failed(s))
    return;
  if (g.code == kPline)
    Put<int32_t>(s, g.lineKind);
  for (const BlockVertex &v : g.vertices) {
    // The vertex is changed in a copy, so the definition in memory keeps its own value while every
    // z outside the range is stored as the one unset value.
    BlockVertex w = v;
    if (!ZInRange(w.z))
      w.z = kUnsetValue;
    blocks_WriteVertex(w, s);
  }
}

// The stored length leaves out the NUL, but the NUL is written after the characters, so a
// five-letter text has length 5 and takes six bytes. The reader counts on that extra byte.
void WriteText(const Text &t, BinStream *s) {
  Put<int32_t>(s, kText);
  BlockEntityHeader h;
  LayerName(t.layer, h.layer);
  font_GetName(t.font, h.name2);
  h.name2[16] = '\0';
  h.value1 = t.pen;
  h.value2 = static_cast<int32_t>(t.text.size());
  blocks_WriteEntityHeader(h, s);
  if (Failed(s))
    return;
  BlockTextBody b = t.body;
  if (!ZInRange(b.geometry[2]))
    b.geometry[2] = kUnsetValue;
  blocks_WriteText(b, s);
  PutBytes(s, t.text.c_str(), t.text.size() + 1);
}

// Only the name and placement of the nested block are written, not its contents. The nested
// definition therefore has to be found on its own when the outer one is used.
void WriteNested(const Nested &n, BinStream *s) {
  Put<int32_t>(s, kNested);
  BlockEntityHeader h;
  LayerName(n.layer, h.layer);
  h.value1 = n.pen;
  blocks_WriteEntityHeader(h, s);
  if (Failed(s))
    return;
  BlockInsertBody b = n.body;
  if (!ZInRange(b.geometry[2]))
    b.geometry[2] = kUnsetValue;
  blocks_WriteInsert(b, s);
}

// The kinds are written list by list, so the order in which entities of different kinds were added
// is not kept. The closing 0 is the only end mark; without it the reader would take whatever
// follows as another entity.
void WriteEntities(const Definition &d, BinStream *s) {
  for (const General &g : d.entities) {
    WriteGeneral(g, s);
    if (Failed(s))
      return;
  }
  for (const PlainLine &l : d.lines) {
    Put<int32_t>(s, kPlainLine);
    Put(s, l.x1);
    Put(s, l.y1);
    Put(s, l.x2);
    Put(s, l.y2);
  }
  for (const Text &t : d.texts) {
    WriteText(t, s);
    if (Failed(s))
      return;
  }
  for (const Nested &n : d.inserts) {
    WriteNested(n, s);
    if (Failed(s))
      return;
  }
  Put<int32_t>(s, 0);
}

// The header of a block file has no name field: the reader takes the name it was asked for. The
// embedded form differs in having the name and lacking the magic text. The constant 1 fills the
// slot the reader loads into fromFile.
void WriteFileHeader(const char *description, int32_t view, BinStream *s) {
  PutBytes(s, kMagic, sizeof kMagic);
  Put<int32_t>(s, kVersion);
  char d[kNameLen];
  CopyName(d, description, sizeof d);
  PutBytes(s, d, sizeof d);
  Put<int32_t>(s, 1);
  Put<int32_t>(s, view);
}

// ---- Block files on disk

} // namespace

// A file that can already be found is reused, so saving again replaces it where it lies. Otherwise
// the project's folder is tried, then the first entry of the semicolon-separated support list,
// then the bare name. With a project at /jobs/a/site, a new tree.blk becomes /jobs/a/tree.blk.
std::string corvex::blocks::WritePath(const std::string &file) {
  char found[kPathLen];
  if (path_FindFile(file.c_str(), found, 1, nullptr, nullptr) && found[0])
    return found;
  if (HasCurrentProject()) {
    char project[kPathLen];
    dn_db_GetProjectPath(project);
    std::string p(project);
    std::size_t slash = p.find_last_of('/');
    if (slash != std::string::npos)
      return p.substr(0, slash + 1) + file;
  }
  std::string support(path_GetSupportDir());
  support = support.substr(0, support.find(';'));
  if (!support.empty())
    return support + "/" + file;
  return file;
}

namespace {

// A file written beside its target and renamed over it once complete.
struct FileWriter {
  std::string target, temp;
  BinStream *s = nullptr;
  // The temporary name only adds a suffix to the target path, so both lie in the same folder and
  // the rename in Commit does not have to cross file systems.
  bool Open(const std::string &path) {
    target = path;
    temp = path + ".tmp~";
    s = stream_Open(temp.c_str(), "wb");
    return s != nullptr;
  }
  // false when writing failed (the target is left as it was).
  bool Commit() {
    // The data is synced before the rename; otherwise a crash could leave the target's name on a
    // file whose contents never reached the disk.
    bool ok = !Failed(s) && stream_Sync(s) == 0;
    // The close stands first in the expression so that it runs even when writing has already
    // failed. Clearing s afterwards keeps the destructor from closing the stream a second time.
    ok = stream_Close(s) == 0 && ok;
    s = nullptr;
    // The mode is set while the file still has its temporary name, so the target does not show up
    // for a moment with the wrong permissions.
    if (ok && chmod(temp.c_str(), platform::ReplacementMode(target)) == 0 &&
        std::rename(temp.c_str(), target.c_str()) == 0) {
      // The rename itself is a change to the folder, so the folder is synced after it.
      file_SyncFolder(target.c_str());
      return true;
    }
    std::remove(temp.c_str());
    return false;
  }
  // Covers an early return between Open and Commit: the half-written temporary file is closed and
  // removed. After Commit the stream is null and nothing happens here.
  ~FileWriter() {
    if (s) {
      stream_Close(s);
      std::remove(temp.c_str());
    }
  }
};

// ---- Reading

int ReadFail(BinStream *file, int32_t *error, int code, int result) {
  // Code 0 makes the failure silent: nothing is set or reported. Only a stream passed as file is
  // closed, so callers hand over the one they opened themselves and a stream owned by the chunk
  // reader stays open.
  if (code) {
    SetError(error, code);
    Report(code);
  }
  if (file)
    stream_Close(file);
  return result;
}

// Reads entities until code 0. 0, or the negative result of the read (error set).
int ReadEntities(Definition &d, BinStream *s, int32_t *error) {
  for (;;) {
    // Polled once per entity so that a long read can be stopped. An abort looks the same to the
    // caller as a short read: error 12 and result -6.
    if (host_PollAbort()) {
      SetError(error, 12);
      return -6;
    }
    int32_t code = Get<int32_t>(s);
    if (Failed(s)) {
      SetError(error, 12);
      return -6;
    }
    if (code == 0)
      return 0;
    // Plain lines carry no entity header, only four coordinates, so they must be picked out before
    // the header is read.
    if (code == kPlainLine) {
      PlainLine l;
      Get(s, l.x1);
      Get(s, l.y1);
      Get(s, l.x2);
      Get(s, l.y2);
      if (Failed(s)) {
        SetError(error, 12);
        return -7;
      }
      Grow(d, l.x1, l.y1);
      Grow(d, l.x2, l.y2);
      d.lines.push_back(l);
      continue;
    }
    BlockEntityHeader h;
    blocks_ReadEntityHeader(h, s);
    // The names come from the stream and need not be terminated there, so they are closed here
    // before any string function sees them.
    h.layer[16] = h.name2[16] = '\0';
    if (Failed(s)) {
      SetError(error, 12);
      return -6;
    }
    if (code == kText) {
      Text t;
      t.layer = LayerIndex(h.layer);
      t.pen = h.value1;
      // A font that is not in the table yet is loaded by name and looked up again. If the name is
      // empty or refused, or the font is still not found, the index ends at 0 or above through the
      // clamp below.
      if (h.name2[0] && font_IsSafeName(h.name2)) {
        t.font = font_FindIndex(h.name2);
        if (t.font < 0 && font_AddFontFile(0, h.name2) == 0)
          t.font = font_FindIndex(h.name2);
      }
      t.font = std::max(0, t.font);
      blocks_ReadText(t.body, s);
      // The text and its NUL must fit in what is left of the stream.
      if (Failed(s) || h.value2 < 0 || h.value2 >= stream_Remaining(s)) {
        SetError(error, 12);
        return -7;
      }
      // Room for the characters and their NUL. With a stored length of 5, six bytes are read, and
      // the check above has refused the text if only five were left. The later resize cuts the
      // string at its first NUL.
      t.text.resize(static_cast<std::size_t>(h.value2) + 1);
      GetBytes(s, t.text.data(), t.text.size());
      t.text.resize(strnlen(t.text.c_str(), t.text.size()));
      if (Failed(s)) {
        SetError(error, 12);
        return -7;
      }
      // The extent of a text is not measured while reading, so the radius of the whole definition
      // becomes unknown. Nested inserts below do the same, because their contents are not opened
      // here.
      d.radius = kUnknownRadius;
      d.texts.push_back(std::move(t));
      continue;
    }
    if (code == kNested) {
      Nested n;
      n.layer = LayerIndex(h.layer);
      n.pen = h.value1;
      blocks_ReadInsert(n.body, s);
      n.body.name[kNameLen - 1] = '\0';
      if (Failed(s)) {
        SetError(error, 12);
        return -7;
      }
      d.radius = kUnknownRadius;
      d.inserts.push_back(n);
      continue;
    }
    General g;
    // Every code not handled above is read as a header followed by vertices and keeps its number,
    // so only a pline needs a special step, for its line kind.
    g.code = code;
    g.layer = LayerIndex(h.layer);
    g.linetype = h.name2[0] ? LinetypeIndex(h.name2) : 0;
    g.pen = h.value1;
    if (code == kPline)
      Get(s, g.lineKind);
    constexpr int64_t kVertexBytes = 32;
    // The count is compared with what is left of the stream before the resize, so a damaged count
    // ends in an error instead of a huge allocation.
    if (Failed(s) || h.value2 < 0 || !corvex::chunk::CountFits(s, h.value2, kVertexBytes)) {
      SetError(error, 12);
      return -7;
    }
    g.vertices.resize(static_cast<std::size_t>(h.value2));
    // The parameter vertex repeats the flag of its control point, so the loop has to remember
    // which of the two it is on. With flags 1, 2, 2, 1 the second vertex is a curved control
    // point, the third holds its parameters and the fourth is a position again. Flags 4 and 6 have
    // no parameter vertex.
    bool afterCurve = false;
    for (BlockVertex &v : g.vertices) {
      blocks_ReadVertex(v, s);
      // The parameter vertex after a curved control point holds no position.
      bool parameter = code == kPline && afterCurve;
      afterCurve = code == kPline && !parameter && v.flag > 1 && v.flag != 4 && v.flag != 6;
      if (!parameter)
        Grow(d, v.x, v.y);
    }
    if (Failed(s)) {
      SetError(error, 12);
      return -7;
    }
    d.entities.push_back(std::move(g));
  }
}

std::vector<DefinitionPtr> *Defs() { return List(); }

// Null when no definition is open. The functions that add entities test this first, so calls made
// outside a begin and end pair do nothing.
Definition *Building() {
  BlockDefState *st = State();
  return st ? st->building.get() : nullptr;
}

} // namespace

// ---- Names and the list

bool corvex::blocks::IsSafeName(const char *name) {
  if (!name || !name[0])
    return false;
  // Without separators and colons the name cannot lead to another folder when it becomes part of a
  // path. Two dots in a row are refused anywhere, so "a..b" fails too.
  for (const char *p = name; *p; ++p)
    if (*p == '/' || *p == '\\' || *p == ':')
      return false;
  return std::strstr(name, "..") == nullptr;
}

std::string corvex::blocks::FileName(const char *name) {
  if (!IsSafeName(name))
    return {};
  std::string f(name, strnlen(name, kNameLen - 1));
  for (char &c : f)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return f + ".blk";
}

std::vector<DefinitionPtr> *corvex::blocks::List() {
  BlockDefState *st = State();
  return st ? &st->definitions : nullptr;
}

int blocks_AllocState(ProjectState *state) {
  return corvex::AllocBlock<BlockDefState>(state, corvex::kBlockDefBlock);
}

void blocks_FreeState(ProjectState *state) {
  corvex::FreeBlock<BlockDefState>(state, corvex::kBlockDefBlock);
}

int blocks_DefinitionCount() {
  auto *l = Defs();
  return l ? static_cast<int>(l->size()) : 0;
}

Definition *blocks_Definition(int index) {
  auto *l = Defs();
  if (!l || index < 0 || index >= static_cast<int>(l->size()))
    return nullptr;
  return (*l)[static_cast<std::size_t>(index)].get();
}

// Returns the index of the first match without regard to case, or -1. Empty slots and unnamed
// definitions are passed over, so an empty name finds nothing.
int blocks_FindDefinition(const char *name) {
  auto *l = Defs();
  if (!l || !name)
    return -1;
  for (std::size_t i = 0; i < l->size(); ++i)
    if ((*l)[i] && (*l)[i]->name[0] && strncasecmp((*l)[i]->name, name, kNameLen - 1) == 0)
      return static_cast<int>(i);
  return -1;
}

// Takes ownership of the definition. One of the same name is replaced in its slot, which keeps
// indices valid but destroys the old object, so Definition pointers must not be held across a call
// that may store. Otherwise it is appended. The result is the index, or -1 without a list or
// memory.
int blocks_StoreDefinition(const char *name, DefinitionPtr def, int32_t *error) {
  auto *l = Defs();
  if (!l || !def)
    return -1;
  UpperName(def->name, name ? name : def->name);
  int i = blocks_FindDefinition(def->name);
  if (i >= 0) {
    (*l)[static_cast<std::size_t>(i)] = std::move(def);
    return i;
  }
  try {
    l->push_back(std::move(def));
  } catch (const std::bad_alloc &) {
    SetError(error, 1);
    return -1;
  }
  return static_cast<int>(l->size()) - 1;
}

// Returns the index of the definition, or a negative number: -1 when there is none, -2 for a wrong
// magic text, -3 and -4 for the version, -5 for memory, -6 and -7 for damaged contents. A null
// stream means the block file is searched by name; otherwise the embedded form is read from the
// stream.
int blocks_ReadBlockDefinition(const char *name, int acceptAny, int read, int fromFile,
                               BinStream *stream, int32_t *error) {
  (void)fromFile;
  if (!Defs())
    return -1;
  int found = (name && name[0]) ? blocks_FindDefinition(name) : -1;
  if (found >= 0) {
    Definition *d = blocks_Definition(found);
    // A stored definition is returned as it is unless it came from a file and the caller both
    // insists on fresh data and allows reading. In that case the file is read again and the result
    // replaces the stored one.
    if (acceptAny || d->fromFile == 0 || !read)
      return found;
  }
  if (!read)
    return -1;
  // Set only when the file is opened here, so that every exit closes what this function opened and
  // leaves the caller's stream open.
  BinStream *file = nullptr;
  BinStream *s = stream;
  if (!stream) {
    std::string fname = FileName(name);
    if (fname.empty())
      return -1;
    char path[kPathLen];
    if (!path_FindFile(fname.c_str(), path, 1, nullptr, nullptr))
      return -1;
    file = stream_Open(path, "rb");
    if (!file)
      return -1;
    s = file;
    char magic[sizeof kMagic] = {};
    GetBytes(s, magic, sizeof magic);
    if (Failed(s) || std::memcmp(magic, kMagic, sizeof magic) != 0)
      return ReadFail(file, error, 12, -2);
  }
  int32_t version = Get<int32_t>(s);
  // In an embedded stream a missing version is reported as error 12; for a block file the same
  // failure stays silent.
  if (Failed(s))
    return ReadFail(file, error, stream ? 12 : 0, -3);
  if (version != kVersion) {
    // This version number marks an entry without a definition, so it ends quietly as "none" and
    // not as a damaged stream.
    if (version == kNoDefinition)
      return ReadFail(file, error, 0, -1);
    return ReadFail(file, error, 12, -4);
  }
  DefinitionPtr d(new (std::nothrow) Definition);
  if (!d)
    return ReadFail(file, error, 1, -5);
  // The embedded form carries its own name. A block file does not, so the name that led to the
  // file is used, in upper case.
  if (stream) {
    GetBytes(s, d->name, kNameLen);
    d->name[kNameLen - 1] = '\0';
  } else {
    UpperName(d->name, name);
  }
  GetBytes(s, d->description, kNameLen);
  d->description[kNameLen - 1] = '\0';
  Get(s, d->fromFile);
  Get(s, d->view);
  if (Failed(s))
    return ReadFail(file, error, 12, -6);
  // Whatever the file says, a definition read from a block file is marked as such, which keeps
  // WriteBlockChunks from copying it into the project.
  if (!stream)
    d->fromFile = 1;
  int rc = ReadEntities(*d, s, error);
  // ReadEntities has already set the error, so only the report and the closing of the file are
  // left to do; the unfinished definition is freed on return.
  if (rc != 0) {
    Report(12);
    return ReadFail(file, nullptr, 0, rc);
  }
  if (file)
    stream_Close(file);
  // The name is copied out because storing zeroes the definition's name field before filling it
  // again, and the definition itself is moved away in the same call.
  std::string stored(d->name);
  return blocks_StoreDefinition(stored.c_str(), std::move(d), error);
}

// Each output may be null. An index out of range returns 0 and leaves the outputs untouched, while
// an empty slot returns 1 with empty names and zeros. The counts are plain lines, general
// entities, texts and nested inserts, in that order.
int blocks_GetBlockDefinitionInfo(int index, char name[60], char description[60],
                                  int32_t *fromFile, int32_t *view, int32_t counts[4],
                                  double *radius) {
  auto *l = Defs();
  if (!l || index < 0 || index >= static_cast<int>(l->size()))
    return 0;
  const Definition *d = (*l)[static_cast<std::size_t>(index)].get();
  if (name)
    CopyName(name, d ? d->name : "", kNameLen);
  if (description)
    CopyName(description, d ? d->description : "", kNameLen);
  if (fromFile)
    *fromFile = d ? d->fromFile : 0;
  if (view)
    *view = d ? d->view : 0;
  if (counts) {
    counts[0] = d ? static_cast<int32_t>(d->lines.size()) : 0;
    counts[1] = d ? static_cast<int32_t>(d->entities.size()) : 0;
    counts[2] = d ? static_cast<int32_t>(d->texts.size()) : 0;
    counts[3] = d ? static_cast<int32_t>(d->inserts.size()) : 0;
  }
  if (radius)
    *radius = d ? d->radius : 0;
  return 1;
}

void blocks_ModBlockDefinitionInfo(int index, const char *name, const char *description,
                                   int32_t fromFile, int32_t view, int32_t *error) {
  Definition *d = blocks_Definition(index);
  if (!d)
    return;
  // The old name is saved before it is overwritten because the inserts still carry it and have to
  // be found by it.
  char old[kNameLen];
  CopyName(old, d->name, sizeof old);
  if (name)
    UpperName(d->name, name);
  if (description)
    CopyName(d->description, description, kNameLen);
  d->fromFile = fromFile;
  d->view = view;
  // Lookups ignore case, so a change of case alone leaves every insert pointing at the right
  // definition and the walk over all records is spared.
  if (strcasecmp(old, d->name) == 0)
    return;
  for (int32_t r = 1; r <= rec_HighWater(); ++r) {
    RecordBody *b = rec_GetBody(r);
    // The record's count includes the NUL, so the comparison covers the end of the name as well.
    // An insert of TREE has count 5 and its NUL is compared with the 2 of TREE2, so a longer name
    // with the same start does not match.
    if (b && b->Type() == BLOCK && b->h.count > 0 &&
        strncasecmp(reinterpret_cast<const char *>(static_cast<BlockBody *>(b)->Bytes()), old,
                    b->h.count) == 0)
      blocks_SetInsertName(r, d->name, error);
  }
}

int blocks_SaveBlockFile(int index, int toFile, const char *path, BinStream *stream,
                         int32_t *error) {
  Definition *d = blocks_Definition(index);
  if (!d)
    return 0;
  // The embedded form goes to the caller's stream, which is neither closed nor renamed here.
  // Unlike the block file it starts at the version and includes the name.
  if (!toFile) {
    if (!stream)
      return 0;
    Put<int32_t>(stream, kVersion);
    char name[kNameLen];
    CopyName(name, d->name, sizeof name);
    PutBytes(stream, name, sizeof name);
    char desc[kNameLen];
    CopyName(desc, d->description, sizeof desc);
    PutBytes(stream, desc, sizeof desc);
    // Zero in the fromFile slot makes the definition belong to the project again when it is read
    // back.
    Put<int32_t>(stream, 0);
    Put<int32_t>(stream, d->view);
    WriteEntities(*d, stream);
    return Failed(stream) ? 0 : 1;
  }
  // A given path is used as it stands; otherwise the path is built from the definition's name.
  // Every failure from here on sets and reports error 14 and returns 0.
  std::string target;
  if (path && path[0]) {
    target = path;
  } else {
    std::string fname = FileName(d->name);
    if (fname.empty()) {
      SetError(error, 14);
      Report(14);
      return 0;
    }
    target = WritePath(fname);
  }
  FileWriter w;
  if (!w.Open(target)) {
    SetError(error, 14);
    Report(14);
    return 0;
  }
  WriteFileHeader(d->description, d->view, w.s);
  WriteEntities(*d, w.s);
  if (!w.Commit()) {
    SetError(error, 14);
    Report(14);
    return 0;
  }
  return 1;
}

int blocks_FreeDefinitions(int onlyMarked) {
  auto *l = Defs();
  if (!l)
    return 0;
  int n = 0;
  if (!onlyMarked) {
    n = static_cast<int>(l->size());
    l->clear();
    return n;
  }
  // Empty slots go together with the marked definitions. Later ones move down, so indices taken
  // before the call no longer fit. The return value is the number removed.
  auto end = std::remove_if(l->begin(), l->end(), [&](const DefinitionPtr &d) {
    bool purge = !d || d->purge;
    n += purge ? 1 : 0;
    return purge;
  });
  l->erase(end, l->end());
  return n;
}

namespace {

// Marks the named definition used (reading it when needed), then what its nested inserts use.
void MarkUsed(const char *name, int depth) {
  if (!name || !name[0] || depth > 64)
    return;
  int32_t error = 0;
  int i = blocks_ReadBlockDefinition(name, 1, 1, 0, nullptr, &error);
  Definition *d = blocks_Definition(i);
  if (!d || !d->purge)
    return;
  // The mark is cleared before the nested names are followed. A block that nests itself, directly
  // or through others, then meets an unmarked definition and the recursion ends.
  d->purge = 0;
  std::vector<std::string> nested;
  for (const Nested &n : d->inserts)
    nested.emplace_back(n.body.name, strnlen(n.body.name, kNameLen - 1));
  for (const std::string &n : nested)
    MarkUsed(n.c_str(), depth + 1);
}

} // namespace

int blocks_PurgeUnused(int keep, int underscoreRule) {
  auto *l = Defs();
  if (!l)
    return 0;
  // Marks first: everything the rule or the kept index leaves open, then the marks of what
  // is used are cleared (nested definitions transitively).
  for (std::size_t i = 0; i < l->size(); ++i) {
    Definition *d = (*l)[i].get();
    if (!d)
      continue;
    // Marks left by an earlier purge are dropped first. With keep -1 and no underscore rule
    // nothing gets marked and only empty slots are removed. The two rules add up, so with both in
    // force even the kept index is marked unless its name starts with an underscore.
    d->purge = 0;
    if (keep >= 0 && static_cast<int>(i) != keep)
      d->purge = 1;
    if (underscoreRule && d->name[0] != '_')
      d->purge = 1;
  }
  std::vector<std::string> used;
  // No record can name a definition before the first insert or point label is laid out.
  RecordTable *t = rec_LabelsOrInsertsMade() ? rec_Table() : nullptr;
  for (int32_t r = 1; t && r <= t->highWater; ++r) {
    rec_PrefetchAhead(*t, r);
    RecordBody *b = t->bodies[static_cast<std::size_t>(r)].get();
    // A deleted record does not keep its definition alive.
    if (!b || (t->flags[static_cast<std::size_t>(r)] & flag::kDeleted))
      continue;
    if (b->Type() == BLOCK && b->h.count > 0) {
      const char *n = reinterpret_cast<const char *>(static_cast<BlockBody *>(b)->Bytes());
      used.emplace_back(n, strnlen(n, b->h.count));
    } else if (b->Type() == POINT) {
      uint32_t *pair = static_cast<PointBody *>(b)->LabelPair();
      // Bit 20 has to be set for the label to count, and bits 23 to 30 hold its number. Number 7
      // uses the definition ptlab007; number 0 uses none.
      if (pair && (pair[0] & (1u << 20))) {
        int n = static_cast<int>((pair[0] >> 23) & 0xFF);
        if (n > 0) {
          char label[16];
          std::snprintf(label, sizeof label, "ptlab%03d", n);
          used.emplace_back(label);
          int32_t error = 0;
          // Clearing fromFile turns the label's definition into one of the project's own, so it is
          // written into the project file and no longer depends on its block file.
          if (Definition *d = blocks_Definition(blocks_ReadBlockDefinition(label, 1, 1, 0, nullptr, &error)))
            d->fromFile = 0;
        }
      }
    }
  }
  // Kept definitions keep what they nest.
  std::vector<std::string> kept;
  // Only names are gathered in this loop, because MarkUsed can read further definitions and append
  // them, which would invalidate the iteration over the list.
  for (const DefinitionPtr &d : *l)
    if (d && !d->purge)
      for (const Nested &n : d->inserts)
        kept.emplace_back(n.body.name, strnlen(n.body.name, kNameLen - 1));
  for (const std::string &n : kept)
    used.push_back(n);
  for (const std::string &n : used) {
    int i = blocks_FindDefinition(n.c_str());
    // MarkUsed returns at once for a definition that is not marked, so the inserts of such a one
    // are followed from here.
    if (Definition *d = blocks_Definition(i); d && !d->purge) {
      for (const Nested &k : d->inserts)
        MarkUsed(std::string(k.body.name, strnlen(k.body.name, kNameLen - 1)).c_str(), 1);
      continue;
    }
    MarkUsed(n.c_str(), 0);
  }
  return blocks_FreeDefinitions(1);
}

// ---- Building definitions

void blocks_BeginDefinition(const char *name, const char *description, double x, double y,
                            double z) {
  BlockDefState *st = State();
  if (!st)
    return;
  // A definition still open from an earlier begin is discarded. If the allocation fails the
  // pointer is null and the calls that add entities do nothing.
  st->building.reset(new (std::nothrow) Definition);
  st->toFile = 0;
  st->base[0] = x;
  st->base[1] = y;
  // A base without a usable z counts as 0, so that subtracting it later leaves the z of the
  // entities unchanged.
  st->base[2] = ZInRange(z) ? z : 0;
  if (Definition *d = st->building.get()) {
    UpperName(d->name, name);
    CopyName(d->description, description, kNameLen);
    d->radius = 0;
  }
}

int blocks_EndDefinition(int32_t *error) {
  BlockDefState *st = State();
  if (!st || !st->building)
    return 0;
  // Moving the pointer out closes the definition, also when it turns out to be empty. An empty one
  // is dropped and 0 returned, so it cannot replace a stored definition of the same name.
  DefinitionPtr d = std::move(st->building);
  if (d->lines.empty() && d->entities.empty() && d->texts.empty() && d->inserts.empty())
    return 0;
  std::string name(d->name);
  blocks_StoreDefinition(name.c_str(), std::move(d), error);
  return 1;
}

void blocks_DefinitionAddLine(double x1, double y1, double x2, double y2) {
  BlockDefState *st = State();
  Definition *d = Building();
  if (!d)
    return;
  // Coordinates are kept relative to the base point. With base (10, 20) a line from (10, 20) to
  // (13, 24) is stored as (0, 0) to (3, 4), and the radius grows to 5.
  PlainLine l{x1 - st->base[0], y1 - st->base[1], x2 - st->base[0], y2 - st->base[1]};
  Grow(*d, l.x1, l.y1);
  Grow(*d, l.x2, l.y2);
  d->lines.push_back(l);
}

namespace {

// Needs the project state, so callers check Building first. An unset z stays unset and is not
// shifted: with base z 100, a z of 105 becomes 5.
BlockVertex Relative(int32_t kind, int32_t number, double x, double y, double z) {
  const BlockDefState *st = State();
  BlockVertex v;
  v.flag = kind;
  v.number = number;
  v.x = x - st->base[0];
  v.y = y - st->base[1];
  v.z = ZInRange(z) ? z - st->base[2] : kUnsetValue;
  return v;
}

// Adds a general entity to the definition being built (the file is written from it at the end).
void AddGeneral(General g) {
  Definition *d = Building();
  if (!d)
    return;
  for (const BlockVertex &v : g.vertices)
    Grow(*d, v.x, v.y);
  d->entities.push_back(std::move(g));
}

} // namespace

// Clears the error even when no definition is open. Unlike a plain line, this one keeps layer,
// pen, linetype and z, so it is stored as a general entity with two vertices.
void blocks_WriteLine(double x1, double y1, double z1, double x2, double y2, double z2, int layer,
                      int pen, int linetype, int32_t *error) {
  if (error)
    *error = 0;
  if (!Building())
    return;
  General g;
  g.code = kLine;
  g.layer = layer;
  g.pen = pen;
  g.linetype = linetype;
  g.vertices = {Relative(1, 0, x1, y1, z1), Relative(1, 0, x2, y2, z2)};
  AddGeneral(std::move(g));
}

void blocks_WritePoint(int32_t number, double x, double y, double z, int layer, int pen,
                       int32_t *error) {
  if (error)
    *error = 0;
  if (!Building())
    return;
  General g;
  g.code = kPoint;
  g.layer = layer;
  g.pen = pen;
  g.vertices = {Relative(1, number, x, y, z)};
  AddGeneral(std::move(g));
}

// ---- Records written whole: breaklines, sets and plines

namespace {

General RecordEntity(RecordBody *b, int32_t code) {
  General g;
  g.code = code;
  g.layer = b->h.layer;
  g.pen = b->h.colour; // 0 stays by layer in a block
  g.linetype = b->h.linetype;
  return g;
}

BlockVertex PointVertex(int32_t kind, int32_t signedNumber) {
  double x = 0, y = 0, z = kUnsetValue;
  // The sign only carries a meaning for the entity, so the point is looked up by its absolute
  // number while the vertex keeps the signed one: -12 reads point 12 and stores -12.
  dntype_PtGetXyz(signedNumber < 0 ? -signedNumber : signedNumber, &x, &y, &z);
  return Relative(kind, signedNumber, x, y, z);
}

} // namespace

void blocks_WriteBlEntity(int32_t record, int32_t *error) {
  if (error)
    *error = 0;
  RecordBody *b = rec_GetBody(record);
  if (!Building() || !b || b->Type() != BL)
    return;
  General g = RecordEntity(b, kBl);
  const uint32_t *pts = static_cast<BlBody *>(b)->Points();
  for (int i = 0; i < b->h.count; ++i)
    g.vertices.push_back(PointVertex(1, static_cast<int32_t>(pts[i])));
  AddGeneral(std::move(g));
}

// One vertex per element: kind -1 where the segment up to it is not drawn, the point number
// negative for an arc's centre.
void blocks_WriteSetEntity(int32_t record, int32_t *error) {
  if (error)
    *error = 0;
  RecordBody *b = rec_GetBody(record);
  if (!Building() || !b || b->Type() != SET)
    return;
  General g = RecordEntity(b, kSet);
  const uint32_t *e = static_cast<SetBody *>(b)->Elements();
  for (int i = 0; i < b->h.count; ++i)
    g.vertices.push_back(
        PointVertex((e[i] & kElemInsertedBit) ? 1 : -1, dntype_SetElemValue(e[i])));
  AddGeneral(std::move(g));
}

// A vertex per control point (splines as plain points), each curved one followed by its
// parameters; a pline of plain points that is not a spline is written as lines.
void blocks_WritePlineRec(int32_t pline, int32_t *error) {
  if (error)
    *error = 0;
  RecordBody *b = rec_GetBody(pline);
  if (!Building() || !b || b->Type() != PLINE)
    return;
  auto *pl = static_cast<PlineBody *>(b);
  const int n = dntype_PlineCpCount(pline);
  const double scale = plotbuff_GetScale();
  General g = RecordEntity(b, kPline);
  g.lineKind = pl->LineKind();
  bool curved = false;
  for (int i = 1; i <= n; ++i) {
    double x = 0, y = 0;
    dntype_PlineGetCp(pline, i, &x, &y);
    int type = CP_PT;
    double params[kCurveParams] = {};
    dntype_PlineGetCurveCp(pline, i, &type, params);
    // Splines are stored with the plain flag, so the reader does not expect a parameter vertex
    // after them.
    const bool plain = type <= CP_PT || type == CP_SPLINE || type == CP_OVERSPLINE;
    g.vertices.push_back(Relative(plain ? CP_PT : type, i, x, y, pl->elevation));
    if (plain)
      continue;
    curved = true;
    BlockVertex v;
    v.flag = type;
    // Control points are numbered from 1, so number 0 marks a parameter vertex. The radius loop
    // below relies on that to skip it.
    v.number = 0;
    v.x = params[0] * scale;
    v.y = params[1] * scale;
    v.z = params[2] * scale;
    g.vertices.push_back(v);
  }
  // Without curves the parameter rule is not needed, so the code changes to a line. WriteGeneral
  // then leaves out the line kind, which is why a spline has to stay a pline.
  if (!curved && g.lineKind != PLINE_SPLINE)
    g.code = kLine;
  // The entity is added here and not through AddGeneral, which would take the curve parameters for
  // positions and spoil the radius.
  Definition *d = Building();
  for (const BlockVertex &v : g.vertices)
    if (v.number != 0)
      Grow(*d, v.x, v.y);
  d->entities.push_back(std::move(g));
}

void blocks_WritePlineEntity(int32_t record, int32_t *error) { blocks_WritePlineRec(record, error); }

void blocks_PutText(const char *text, int layer, int pen, int font, int hJust, int vJust,
                    double x, double y, double z, double height, double widthRatio, double slant,
                    double angle, int angleKind, int32_t *error) {
  if (error)
    *error = 0;
  Definition *d = Building();
  if (!d || !text)
    return;
  const BlockDefState *st = State();
  Text t;
  t.layer = layer;
  t.pen = pen;
  t.font = font;
  // The order of these seven values is part of the stored form: position, height, width ratio,
  // slant and angle. TextCorners reads them by the same indices.
  double g[7] = {x - st->base[0], y - st->base[1],
                 ZInRange(z) ? z - st->base[2] : kUnsetValue, height, widthRatio, slant, angle};
  std::copy(g, g + 7, t.body.geometry);
  t.body.value = angleKind;
  t.body.hjust = hJust;
  t.body.vjust = vJust;
  t.text = text;
  d->radius = kUnknownRadius;
  d->texts.push_back(std::move(t));
}

void blocks_PutInsert(const char *name, int layer, int pen, const int32_t flags[3],
                      const double geometry[9], int32_t *error) {
  if (error)
    *error = 0;
  Definition *d = Building();
  if (!d || !name)
    return;
  const BlockDefState *st = State();
  Nested n;
  n.layer = layer;
  n.pen = pen;
  for (int i = 0; i < 3; ++i)
    n.body.values[i] = flags ? flags[i] : 0;
  CopyName(n.body.name, name, kNameLen);
  for (int i = 0; i < 9; ++i)
    n.body.geometry[i] = geometry ? geometry[i] : 0;
  // Only the position depends on the base point; the other six values are copied as given. A null
  // geometry or null flags count as zeros.
  n.body.geometry[0] -= st->base[0];
  n.body.geometry[1] -= st->base[1];
  n.body.geometry[2] = ZInRange(n.body.geometry[2]) ? n.body.geometry[2] - st->base[2] : kUnsetValue;
  d->radius = kUnknownRadius;
  d->inserts.push_back(n);
}

// ---- Block insert records

void blocks_SetInsertName(int32_t record, const char *name, int32_t *error) {
  RecordBody *b = rec_GetBody(record);
  if (!b || b->Type() != BLOCK)
    return;
  const char *n = name ? name : "";
  std::size_t len = strnlen(n, kInsertNameMax);
  // The count is one more than the length so that the NUL is part of the record, which the name
  // comparison after a rename relies on. From here on only the body that this call returns is
  // used.
  b = rec_Modify(record, 8 | 1, static_cast<int>(len + 1), error);
  if (!b)
    return;
  auto *k = static_cast<BlockBody *>(b);
  std::memcpy(k->Bytes(), n, len);
  k->Bytes()[len] = '\0';
}

int32_t blocks_NewBlockInsert(const char *name, int layer, int flag1, int flag2, int flag3,
                              int32_t anchor, double x, double y, double z, const double more[6],
                              int32_t *error) {
  const char *n = name ? name : "";
  std::size_t len = strnlen(n, kInsertNameMax);
  int32_t r = rec_Add(BLOCK, 8, static_cast<int>(len + 1), error);
  if (r <= 0)
    return r;
  auto *k = static_cast<BlockBody *>(rec_GetBody(r));
  if (!k)
    return r;
  std::memcpy(k->Bytes(), n, len);
  k->Bytes()[len] = '\0';
  rec_InitFlags(r, BLOCK, 1);
  rec_SetLayer(r, layer);
  // The body is fetched again after the calls that set flags and layer, so that the writes below
  // go to the record's current one.
  k = static_cast<BlockBody *>(rec_GetBody(r));
  // Bit 28 is always set on a new insert and the three flags follow in bits 29 to 31. With only
  // flag2 given, the four bits read 0x50000000. The picker takes flag2 as the sign to apply the
  // symbol scale.
  k->h.presence &= ~(15u << kInsertFlagShift);
  k->h.presence |= 1u << kInsertFlagShift;
  k->h.presence |= (flag1 ? 1u : 0u) << (kInsertFlagShift + 1);
  k->h.presence |= (flag2 ? 1u : 0u) << (kInsertFlagShift + 2);
  k->h.presence |= (flag3 ? 1u : 0u) << (kInsertFlagShift + 3);
  k->anchor = anchor;
  k->values[0] = x;
  k->values[1] = y;
  k->values[2] = z;
  for (int i = 0; i < 6; ++i)
    k->values[3 + i] = more ? more[i] : 0;
  // The low 30 bits of the link hold the active record's number; the two bits above them belong to
  // something else and are preserved.
  if (ActiveRecordBlock *a = CurrentBlock<ActiveRecordBlock>(kActiveBlock))
    k->h.link = (k->h.link & ~0x3FFFFFFFu) | (static_cast<uint32_t>(a->record) & 0x3FFFFFFFu);
  // under an active record a cross-section insert without a z takes the active record's value
  const int view = (rec_GetFlags(r) & flag::kViewMask) >> flag::kViewShift;
  if ((k->h.link & 0x3FFFFFFFu) != 0 && view == 3 && z == kUnsetValue)
    k->values[2] = active_GetValue();
  dn_db_MarkDirty();
  return r;
}

// A record that is not an insert returns 0 with every given output cleared, so the caller sees no
// stale values. Here flags[0] is bit 28, and flags[1] to flags[3] are the three flags of
// blocks_NewBlockInsert.
int blocks_GetBlockInsert(int32_t record, char name[60], int32_t flags[4], int32_t *anchor,
                          double *x, double *y, double *z, double more[6]) {
  RecordBody *b = rec_GetBody(record);
  auto *k = (b && b->Type() == BLOCK) ? static_cast<BlockBody *>(b) : nullptr;
  if (name) {
    std::memset(name, 0, kNameLen);
    if (k && k->h.count > 0)
      std::memcpy(name, k->Bytes(), std::min<std::size_t>(k->h.count, kInsertNameMax));
  }
  for (int i = 0; flags && i < 4; ++i)
    flags[i] = k ? static_cast<int32_t>((k->h.presence >> (kInsertFlagShift + i)) & 1u) : 0;
  if (anchor)
    *anchor = k ? k->anchor : 0;
  if (x)
    *x = k ? k->values[0] : 0;
  if (y)
    *y = k ? k->values[1] : 0;
  if (z)
    *z = k ? k->values[2] : 0;
  for (int i = 0; more && i < 6; ++i)
    more[i] = k ? k->values[3 + i] : 0;
  return k ? 1 : 0;
}

void blocks_ModifyBlockInsert(int32_t record, const char *name, const int32_t flags[4],
                              int32_t anchor, double x, double y, double z, const double more[6],
                              int32_t *error) {
  RecordBody *b = rec_GetBody(record);
  if (!b || b->Type() != BLOCK)
    return;
  blocks_SetInsertName(record, name, error);
  // Changing the name resizes the record, so the body is fetched again instead of using the
  // earlier pointer. Null flags leave the four bits as they are, but a null more clears the six
  // values and a null name empties the name.
  auto *k = static_cast<BlockBody *>(rec_GetBody(record));
  if (flags) {
    k->h.presence &= ~(15u << kInsertFlagShift);
    for (int i = 0; i < 4; ++i)
      k->h.presence |= (flags[i] ? 1u : 0u) << (kInsertFlagShift + i);
  }
  k->anchor = anchor;
  k->values[0] = x;
  k->values[1] = y;
  k->values[2] = z;
  for (int i = 0; i < 6; ++i)
    k->values[3 + i] = more ? more[i] : 0;
  dn_db_MarkDirty();
}

// ---- Definitions made from the selection

int blocks_CreateBlockDefinition(int view, const char *name, const char *description,
                                 int toFile, double x, double y, double z, int32_t *error) {
  if (!State() || !name)
    return 0;
  std::string n(name, strnlen(name, kNameLen - 1));
  // The extension is removed because FileName adds it again; otherwise tree.blk would end as
  // tree.blk.blk. A name that is nothing but the extension is left alone.
  if (n.size() > 4 && n.compare(n.size() - 4, 4, ".blk") == 0)
    n.resize(n.size() - 4);
  // The name is checked before plotting, so a name that cannot become a file does not cost a full
  // pass over the selection.
  if (toFile && FileName(n.c_str()).empty()) {
    SetError(error, 14);
    Report(14);
    return 0;
  }
  blocks_BeginDefinition(n.c_str(), description, x, y, z);
  Definition *d = Building();
  if (!d) {
    SetError(error, 1);
    return 0;
  }
  d->view = view;
  d->fromFile = toFile ? 1 : 0;
  State()->toFile = toFile ? 1 : 0;
  blocks_PlotSelection(view, error);
  State()->toFile = 0;
  // The definition is moved out before the error check, so a failed run leaves none open for later
  // calls to add to.
  DefinitionPtr built = std::move(State()->building);
  if (error && *error)
    return 0;
  if (!toFile) {
    built->radius = built->texts.empty() && built->inserts.empty() ? built->radius : kUnknownRadius;
    blocks_StoreDefinition(n.c_str(), std::move(built), error);
    return 1;
  }
  // A definition made for a file is not put in the project's list; it gets there when an insert
  // has it read from the file.
  std::string target = WritePath(FileName(n.c_str()));
  FileWriter w;
  if (!w.Open(target)) {
    SetError(error, 14);
    Report(14);
    return 0;
  }
  WriteFileHeader(built->description, built->view, w.s);
  WriteEntities(*built, w.s);
  if (!w.Commit()) {
    SetError(error, 14);
    Report(14);
    return 0;
  }
  return 1;
}

BlockDefState::BlockDefState() = default;
BlockDefState::~BlockDefState() = default;

void blocks_PlotSelection(int view, int32_t *error) {
  plot_SetCurrentView(view);
  int32_t e = plot_DrawRecord(3, 0, 0, 0, 5);
  SetError(error, e);
}

namespace {
int32_t PointNumber(int32_t record) {
  RecordBody *b = rec_GetBody(record);
  if (!b || b->Type() != POINT)
    return 0;
  return static_cast<int32_t>(static_cast<PointBody *>(b)->number & kPointNumberMask);
}
} // namespace

void blocks_WritePointEntity(int /*markerKind*/, double x, double y, double z, int layer, int pen,
                             int32_t *error) {
  // The number comes from the record being plotted, and only if that is a point. A marker drawn
  // for any other record is stored with number 0.
  blocks_WritePoint(plot_CurrentRecord() > 0 ? PointNumber(plot_CurrentRecord()) : 0, x, y, z,
                    layer, pen, error);
}

// ---- Picking inside inserts

namespace {

// The plan transform of an insert: scale, then rotate (degrees counter-clockwise), then move.
struct InsertTransform {
  double x = 0, y = 0, z = 0, sx = 1, sy = 1, c = 1, s = 0;
  // For an insert at (100, 50) with scale 2 and a quarter turn, the local point (3, 1) is scaled
  // to (6, 2) and lands on (98, 56). The inputs are passed by value, so the outputs may be the
  // same variables.
  void Apply(double lx, double ly, double *ox, double *oy) const {
    const double ax = lx * sx, ay = ly * sy;
    *ox = x + ax * c - ay * s;
    *oy = y + ax * s + ay * c;
  }
  // Heights are moved but not scaled, and an unset local z stays unset instead of taking the
  // insert's z.
  double Z(double lz) const { return ZInRange(lz) ? z + lz : kUnsetValue; }
};

bool InsideWindow(double x, double y, const GEO_Rect &w) {
  return w.xmin < x && x < w.xmax && w.ymin < y && y < w.ymax;
}

// Tests transformed geometry against the pick position and packs hits with kind 1 for positions
// and kind 2 for points along a segment. Distances are compared squared, so tol2 must be the
// square of the tolerance. The window and result are references, so the object may not outlive the
// call that builds it, and it is filled by position, so the field order matters.
struct InsertPick {
  int32_t record;
  double px, py;
  const GEO_Rect &window;
  double tol2;
  bool verticesOnly;
  SelPick &result;

  double Dist2(double x, double y) const {
    return (x - px) * (x - px) + (y - py) * (y - py);
  }
  void Vertex(double x, double y, double z) const {
    const double d2 = Dist2(x, y);
    if (InsideWindow(x, y, window) && d2 < tol2)
      sel_PackHit(result, record, BLOCK, 0, 1, x, y, z, d2);
  }
  void Segment(double x1, double y1, double z1, double x2, double y2, double z2) const {
    if (verticesOnly || !ext_LineCrossesBox(x1, y1, x2, y2, &window))
      return;
    // The end points go in slots 1 and 2, and slot 0 is read back as the hit position on the
    // segment.
    double xs[3] = {0, x1, x2}, ys[3] = {0, y1, y2}, zs[3] = {0, z1, z2}, d2 = 0;
    double qx = px, qy = py;
    GEO_PointToLine(&qx, &qy, xs, ys, zs, &d2);
    if (d2 < tol2)
      sel_PackHit(result, record, BLOCK, 0, 2, xs[0], ys[0], zs[0], d2);
  }
};

// The four corners of a text of the definition in block coordinates, as the text drawer
// places them: bottom-left, top-left, top-right, bottom-right.
void TextCorners(const Text &t, double xs[4], double ys[4]) {
  const double *g = t.body.geometry;
  int lines = 1;
  double width = font_StrWidth(t.text.c_str(), t.font, 0, g[3], &lines);
  // A width ratio of zero or less leaves the measured width as it is.
  if (g[4] > 0)
    width *= g[4];
  const double height = g[3] * std::max(1, lines);
  const double a = g[6] * M_PI / 180, c = std::cos(a), s = std::sin(a);
  const double back = t.body.hjust == 1 ? width / 2 : t.body.hjust == 2 ? width : 0;
  const double down = t.body.vjust == 1 ? height / 2 : t.body.vjust == 2 ? height : 0;
  // The anchor is moved back along the text direction and down across it to reach the bottom-left
  // corner. An unrotated text 10 wide and 2 high, centred both ways on (0, 0), starts at (-5, -1)
  // and its top-right corner is (5, 1).
  const double ox = g[0] - (c * back - s * down), oy = g[1] - (s * back + c * down);
  xs[0] = ox;
  ys[0] = oy;
  xs[1] = ox - s * height;
  ys[1] = oy + c * height;
  xs[2] = xs[1] + c * width;
  ys[2] = ys[1] + s * width;
  xs[3] = ox + c * width;
  ys[3] = oy + s * width;
}

// The pick position strictly on the same side of all four edges.
bool InsideQuad(const double xs[4], const double ys[4], double px, double py) {
  int sides = 0;
  for (int i = 0; i < 4; ++i) {
    const int j = (i + 1) % 4;
    const double cr = (xs[j] - xs[i]) * (py - ys[i]) - (ys[j] - ys[i]) * (px - xs[i]);
    // Each edge adds 1 or -1 by the side the position lies on. Both totals are accepted because a
    // negative scale mirrors the text and reverses the order of its corners. A position on an edge
    // adds 0 and so counts as outside.
    sides += cr > 0 ? 1 : (cr < 0 ? -1 : 0);
  }
  return sides == 4 || sides == -4;
}

// The definition an insert record names (read from its file when needed), or null.
Definition *InsertDefinition(int32_t insert, BlockBody **body) {
  RecordBody *b = rec_GetBody(insert);
  if (!b || b->Type() != BLOCK || b->h.count <= 0)
    return nullptr;
  auto *k = static_cast<BlockBody *>(b);
  std::string name(reinterpret_cast<const char *>(k->Bytes()),
                   strnlen(reinterpret_cast<const char *>(k->Bytes()),
                           std::min<std::size_t>(b->h.count, kInsertNameMax)));
  int32_t error = 0;
  // Any stored definition that came from a file is read again here, so a pick follows changes to
  // the block file. This replaces the definition object in the list.
  Definition *d = blocks_Definition(blocks_ReadBlockDefinition(name.c_str(), 0, 1, 0, nullptr, &error));
  // The record is looked up again after the read and not before, so the caller gets its current
  // body.
  if (body)
    *body = static_cast<BlockBody *>(rec_GetBody(insert));
  return d;
}

} // namespace

void blocks_InsertInWindow(int32_t insert, double px, double py, int options,
                           const GEO_Rect &window, double tolerance, SelPick &result) {
  BlockBody *k = nullptr;
  Definition *d = InsertDefinition(insert, &k);
  if (!d || !k)
    return;
  const double *v = k->values;
  InsertTransform tf;
  tf.x = v[0];
  tf.y = v[1];
  tf.z = ZInRange(v[2]) ? v[2] : 0;
  tf.sx = v[3];
  tf.sy = v[4];
  // Bit 30 marks an insert that is sized like a symbol, so it is scaled with the current view and
  // has to be picked at the size that view gives it.
  if ((k->h.presence >> (kInsertFlagShift + 2)) & 1u) {
    const double f = view_SymbolScale(view_GetCurrent());
    tf.sx *= f;
    tf.sy *= f;
  }
  // With a zero scale all geometry collapses and nothing can be picked. An insert made with a null
  // more has zero scales and ends here as well.
  if (tf.sx == 0 || tf.sy == 0)
    return;
  const double a = v[6] * M_PI / 180;
  tf.c = std::cos(a);
  tf.s = std::sin(a);
  // Bit 0 of the options limits picking to positions and turns the segment tests off.
  const InsertPick pick{insert, px, py, window, tolerance * tolerance, (options & 1) != 0, result};
  // Plain lines have no z of their own, so they are picked at the insert's.
  for (const PlainLine &l : d->lines) {
    double x1, y1, x2, y2;
    tf.Apply(l.x1, l.y1, &x1, &y1);
    tf.Apply(l.x2, l.y2, &x2, &y2);
    pick.Vertex(x1, y1, tf.z);
    pick.Vertex(x2, y2, tf.z);
    pick.Segment(x1, y1, tf.z, x2, y2, tf.z);
  }
  for (const General &g : d->entities) {
    bool afterCurve = false, havePrev = false;
    double lx = 0, ly = 0, lz = 0;
    for (const BlockVertex &bv : g.vertices) {
      // The parameter vertex after a curved control point holds no position.
      const bool parameter = g.code == kPline && afterCurve;
      afterCurve = g.code == kPline && !parameter && bv.flag > 1 && bv.flag != 4 && bv.flag != 6;
      if (parameter)
        continue;
      double x, y;
      tf.Apply(bv.x, bv.y, &x, &y);
      const double z = tf.Z(bv.z);
      pick.Vertex(x, y, z);
      // A negative flag means the stretch leading to this vertex is not drawn, as in sets with
      // gaps, so it cannot be picked. Points are not joined at all. A curved stretch of a pline is
      // tested along its straight chord.
      if (havePrev && g.code != kPoint && bv.flag >= 0)
        pick.Segment(lx, ly, lz, x, y, z);
      lx = x, ly = y, lz = z, havePrev = true;
    }
  }
  for (const Text &t : d->texts) {
    double x, y;
    tf.Apply(t.body.geometry[0], t.body.geometry[1], &x, &y);
    const double z = tf.Z(t.body.geometry[2]);
    // The insertion point is tried first, with the usual window and tolerance. Failing that, a
    // pick anywhere inside the text's outline counts, whatever the tolerance.
    if (InsideWindow(x, y, window) && pick.Dist2(x, y) < pick.tol2) {
      sel_PackHit(result, insert, BLOCK, 0, 1, x, y, z, pick.Dist2(x, y));
      continue;
    }
    double xs[4], ys[4];
    TextCorners(t, xs, ys);
    for (int i = 0; i < 4; ++i)
      tf.Apply(xs[i], ys[i], &xs[i], &ys[i]);
    if (!InsideQuad(xs, ys, px, py))
      continue;
    const double mx = (xs[0] + xs[1] + xs[2] + xs[3]) / 4, my = (ys[0] + ys[1] + ys[2] + ys[3]) / 4;
    // The reported position is still the insertion point, but the distance is taken to the middle
    // of the text, so that among overlapping texts the one centred nearest has the smaller
    // distance.
    sel_PackHit(result, insert, BLOCK, 0, 1, x, y, z, pick.Dist2(mx, my));
  }
  // Nested blocks can be picked by their insertion point only; their own definitions are not
  // opened here.
  for (const Nested &n : d->inserts) {
    double x, y;
    tf.Apply(n.body.geometry[0], n.body.geometry[1], &x, &y);
    pick.Vertex(x, y, tf.Z(n.body.geometry[2]));
  }
}

int blocks_InsertHasTextCodes(int32_t insert) {
  const Definition *d = InsertDefinition(insert, nullptr);
  if (!d)
    return 0;
  // Looks at the definition's own texts only, so codes inside nested blocks are not noticed.
  for (const Text &t : d->texts)
    if (plotbuff_TextHasEatCodes(t.text.c_str()))
      return 1;
  return 0;
}

// ---- The block module's part in project events

namespace {

constexpr int kBlockChunk = 1059;

bool KnownBlockChunk(int id) { return id == kBlockChunk; }

int ReadBlockChunk(int, int, BinStream *s, int32_t) {
  int32_t error = 0;
  // The empty name skips the lookup, so the name stored in the chunk decides the slot, and a
  // definition already in the list under that name is replaced.
  blocks_ReadBlockDefinition("", 0, 1, 0, s, &error);
  return 0;
}

// Block definitions that live only in the project, one chunk 1059 each.
int WriteBlockChunks(ChunkWriter &w) {
  for (int i = 0; i < blocks_DefinitionCount(); ++i) {
    const corvex::blocks::Definition *d = blocks_Definition(i);
    // Definitions from block files are left out because they are read from their files when
    // needed; unnamed ones could not be found again.
    if (!d || !d->name[0] || d->fromFile != 0)
      continue;
    if (!w.begin(kBlockChunk, 1))
      return w.error();
    int32_t error = 0;
    // The body is written between begin and end. A failed save is handed to the writer with its
    // own code, or with 14 if none was set, and stops the remaining definitions.
    if (!blocks_SaveBlockFile(i, 0, "", w.body(), &error)) {
      w.fail(error ? error : 14);
      return w.error();
    }
    if (!w.end())
      return w.error();
  }
  return 0;
}

} // namespace

ChunkCodec blocks_Codec() {
  return {.group = 15, .known = KnownBlockChunk, .read = ReadBlockChunk,
          .write = WriteBlockChunks, .reset = blocks_FreeAll};
}

void blocks_FreeAll() { blocks_FreeDefinitions(0); }

// Before the project is written, each definition that no insert, point label or kept definition
// uses is dropped, except those whose names start with an underscore.
void blocks_PurgeBeforeWrite() { blocks_PurgeUnused(-1, 1); }

// Only general entities carry a linetype; plain lines, texts and nested inserts have none to
// check.
int blocks_LinetypeInUse(int index) {
  for (int d = 0; d < blocks_DefinitionCount(); ++d)
    if (const corvex::blocks::Definition *def = blocks_Definition(d))
      for (const corvex::blocks::General &g : def->entities)
        if (g.linetype == index)
          return 1;
  return 0;
}

// Indices above the removed one move down with the table: after removing 4, 7 becomes 6 and 3
// stays. By-layer is a marker and not an index, so it must not be shifted. An entity on the
// removed index itself is left alone and would then mean the linetype that moved into its place,
// so blocks_LinetypeInUse has to be asked first.
void blocks_LinetypeRemoved(int index) {
  for (int d = 0; d < blocks_DefinitionCount(); ++d)
    if (corvex::blocks::Definition *def = blocks_Definition(d))
      for (corvex::blocks::General &g : def->entities)
        if (g.linetype != kLinetypeByLayer && g.linetype > index)
          --g.linetype;
}
