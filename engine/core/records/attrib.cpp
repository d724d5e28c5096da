// Attribute definitions and attribute records.
#include "core/records/attrib.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <strings.h>

#include "core/file/dn_db.h"
#include "core/runtime/engine.h"
#include "core/runtime/host.h"
#include "core/runtime/path.h"
#include "core/records/rec.h"
#include "core/runtime/undo.h"
#include "core/runtime/str_helpers.h"

using namespace corvex;

namespace {

constexpr const char *kModule = "attrib";
constexpr int kLineMax = 126;
// Limits text values and text field widths in attrib_FormatIntoRow, so that the padded text fits
// its output array of kValueMax + 64 bytes.
constexpr int kValueMax = 512;

// Null without a project main block; the callers then behave as if there were no definitions.
AttribDefTable *Table() {
  ProjectMainBlock *m = dn_db_Main();
  return m ? &m->attribDefs : nullptr;
}

// Indexes are 0-based. The pointer stays valid while the table grows, since each definition is its
// own allocation, but not after attrib_AddDef replaces that definition or attrib_FreeDefs runs.
AttribDef *DefAt(int index) {
  AttribDefTable *t = Table();
  if (!t || index < 0 || index >= static_cast<int>(t->defs.size()))
    return nullptr;
  return t->defs[static_cast<std::size_t>(index)].get();
}

// Names compare without regard to case, and the first of several equal names wins.
const AttribField *FieldNamed(const AttribDef &def, const char *name) {
  if (!name)
    return nullptr;
  for (const AttribField &f : def.fields)
    if (strcasecmp(f.name, name) == 0)
      return &f;
  return nullptr;
}

void CopyName(char *out, const char *in, bool upper) {
  // Zeroing all 16 bytes first guarantees the terminator, as the loop writes at most 15
  // characters.
  std::memset(out, 0, kAttribNameLen + 1);
  for (int i = 0; i < kAttribNameLen && in[i]; ++i)
    out[i] = upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(in[i]))) : in[i];
}

void ShowMessage(const char *format, const char *value) {
  char text[corvex::kPathLen + 64];
  std::snprintf(text, sizeof text, format, value);
  host_ShowText(text);
}

// A bare file name: no directory part and no "..".
bool IsBareName(const char *name) {
  return !std::strchr(name, '/') && !std::strchr(name, '\\') && !std::strchr(name, ':') &&
         !std::strstr(name, "..");
}

bool IsAttribute(int32_t record) {
  RecordBody *b = rec_GetBody(record);
  return b && b->Type() == ATTRIBUTE;
}

// The type is tested before the cast, so a record of another type gives null instead of a wrongly
// typed body.
AttributeBody *AttrOf(int32_t record) {
  return IsAttribute(record) ? static_cast<AttributeBody *>(rec_GetBody(record)) : nullptr;
}

bool ValidOwner(int32_t owner) { return owner >= 1 && owner <= rec_HighWater() && rec_GetBody(owner); }

// Rounds up, because trailing blanks are not stored and the last row may be short: 25 bytes at
// width 10 give (25 + 9) / 10 = 3 rows. A zero width gives 0 rows instead of a division by zero.
int Rows(int size, int rowWidth) { return rowWidth > 0 ? (size + rowWidth - 1) / rowWidth : 0; }

// Counts the bytes up to the last one that is not a space; all-blank data give 0.
int TrimmedLength(const std::string &bytes) {
  std::size_t n = bytes.size();
  while (n > 0 && bytes[n - 1] == ' ')
    --n;
  return static_cast<int>(n);
}

// Stores `size` bytes as the data of attribute record `record` (undo image first).
int StoreData(int32_t record, const char *data, int size, int32_t *error) {
  undo_SaveBefore(record);
  if (!rec_Modify(record, 8, size, error))
    return 1;
  // The body is looked up after rec_Modify, so no pointer from before the resize is used.
  AttributeBody *a = AttrOf(record);
  if (size > 0)
    std::memcpy(a->Data(), data, static_cast<std::size_t>(size));
  return 0;
}

} // namespace

// Reduces the type codes to the kinds that decide how a value is formatted and parsed. For
// ATTR_NONE, attrib_FormatIntoRow returns 0 without writing and attrib_ParseFromRow returns 1.
int attrib_FieldKind(int type) {
  switch (type) {
  case 1: return ATTR_TEXT;
  case 2:
  case 6:
  case 11:
  case 12:
  case 13: return ATTR_INT;
  case 3:
  case 8:
  case 9:
  case 10: return ATTR_DECIMAL;
  default: return ATTR_NONE;
  }
}

// ---- Definitions

int attrib_DefCount() {
  AttribDefTable *t = Table();
  return t ? static_cast<int>(t->defs.size()) : 0;
}

const AttribDef *attrib_GetDef(int index) { return DefAt(index); }

void attrib_FreeDefs() {
  // Swapping with an empty vector also gives back the vector's own storage, which clear() would
  // keep.
  if (AttribDefTable *t = Table())
    std::vector<std::unique_ptr<AttribDef>>().swap(t->defs);
}

int attrib_AddDef(std::unique_ptr<AttribDef> def) {
  AttribDefTable *t = Table();
  if (!t || !def)
    return 1;
  int existing = attrib_FindDefIndex(def->name);
  if (existing >= 0) {
    // Replacing in place keeps the index. Attribute records store that index in h.count, so
    // existing records go on referring to the definition of this name.
    t->defs[static_cast<std::size_t>(existing)] = std::move(def);
    dn_db_MarkDirty();
    return 0;
  }
  try {
    t->defs.push_back(std::move(def));
  } catch (const std::bad_alloc &) {
    int32_t code = 1;
    HOST_REPORT(&code, nullptr);
    return 1;
  }
  dn_db_MarkDirty();
  return 0;
}

int attrib_GetIndexName(int index, char name[kAttribNameLen + 1]) {
  const AttribDef *d = DefAt(index);
  // Cleared before the index is tested, so the caller holds an empty string even when -1 is
  // returned.
  std::memset(name, 0, kAttribNameLen + 1);
  if (!d)
    return -1;
  // Copies 15 bytes; the sixteenth stays 0 from the memset.
  std::memcpy(name, d->name, kAttribNameLen);
  return 0;
}

int attrib_FindDefIndex(const char *name) {
  AttribDefTable *t = Table();
  if (!t || !name)
    return -1;
  for (std::size_t i = 0; i < t->defs.size(); ++i)
    if (strcasecmp(t->defs[i]->name, name) == 0)
      return static_cast<int>(i);
  return -1;
}

// `name` is input when n is 0 and output otherwise, where it may be null. The other output
// pointers are written without a test and must be valid. A negative n, or one above the field
// count, returns 1 and leaves the outputs alone.
int attrib_GetFieldInfo(int index, int n, char *name, int *type, int *width, int *decimals,
                        int *start, double *minimum, double *maximum) {
  const AttribDef *d = DefAt(index);
  if (!d)
    return 1;
  const AttribField *f = nullptr;
  if (n >= 1 && n <= static_cast<int>(d->fields.size()))
    f = &d->fields[static_cast<std::size_t>(n - 1)];
  else if (n == 0)
    f = FieldNamed(*d, name);
  if (!f)
    return 1;
  if (n != 0 && name)
    std::memcpy(name, f->name, kAttribNameLen + 1);
  *type = f->type;
  *width = f->width;
  *decimals = f->decimals;
  *start = f->start;
  *minimum = f->minimum;
  *maximum = f->maximum;
  return 0;
}

// Reads definitions separated by lines of asterisks. Within one definition, `stage` tells what the
// next line means: 0 the name, 1 the code line, 2 the second name if the code line announced one,
// 3 a field. Definitions finished before a memory failure stay in the table.
int attrib_LoadDefFile(const char *name) {
  if (!name || !*name)
    return 1;
  char path[corvex::kPathLen] = {};
  FilePtr file;
  // Only a bare name is looked up; a name with a directory part leaves `file` null and gets the
  // same message as a file that cannot be opened.
  if (IsBareName(name) && path_FindFile(name, path, 1, nullptr, nullptr))
    file.reset(std::fopen(path, "r"));
  if (!file) {
    ShowMessage("** Unable to open file: %s", name);
    return 1;
  }
  std::unique_ptr<AttribDef> def;
  int stage = 0;
  // Hands a completed definition to the table. One without a name is dropped, so repeated
  // separators add nothing.
  auto finish = [&]() {
    if (def && def->name[0])
      attrib_AddDef(std::move(def));
    def.reset();
  };
  char line[kLineMax + 1];
  while (file_ReadLine(file.get(), line, static_cast<int>(sizeof line))) {
    // Skipped before the stage is looked at, so comments and blank lines may stand anywhere
    // without being taken for a name or a field.
    if (line[0] == '#' || str_IsBlank(line))
      continue;
    // The first meaningful line after a separator starts the next definition.
    if (!def) {
      try {
        def = std::make_unique<AttribDef>();
      } catch (const std::bad_alloc &) {
        host_ShowText("Could not get memory for attribute definition.");
        return 1;
      }
      stage = 0;
    }
    if (std::strncmp(line, "******", 6) == 0) {
      finish();
      continue;
    }
    switch (stage) {
    case 0:
      CopyName(def->name, line, false);
      stage = 1;
      break;
    case 1: {
      // Upper case here makes the tests for 'T' and 'A' and the stored codes independent of the
      // case in the file.
      for (char *c = line; *c; ++c)
        *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
      std::size_t n = std::strlen(line);
      // The code line is read by position: "T12A" gives a table definition with codes '1' and '2'
      // and a second name on the next line, while "T12" goes straight to the fields. The length
      // tests keep short lines from being read past their end.
      def->table = line[0] == 'T' ? 1 : 0;
      def->codes[0] = n > 1 ? line[1] : '\0';
      def->codes[1] = n > 2 ? line[2] : '\0';
      def->hasName2 = n > 3 && line[3] == 'A' ? 1 : 0;
      stage = def->hasName2 ? 2 : 3;
      break;
    }
    case 2:
      CopyName(def->name2, line, true);
      stage = 3;
      break;
    default: {
      AttribField f;
      // The %15s below matches this size: 15 characters and the terminator.
      char fieldName[kAttribNameLen + 1] = {};
      // Items absent from the line keep their zero defaults. The limits may therefore be left out,
      // but a line without a start column has start 0 and is rejected by the range check.
      std::sscanf(line, "%15s %hd %hd %hd %hd %lf %lf", fieldName, &f.type, &f.width,
                  &f.decimals, &f.start, &f.minimum, &f.maximum);
      std::memcpy(f.name, fieldName, sizeof f.name);
      // A field must lie inside the row: columns 1 to 4000.
      if (f.width < 0 || f.start < 1 || f.start + f.width - 1 > kAttribRowMax)
        break;
      try {
        def->fields.push_back(f);
      } catch (const std::bad_alloc &) {
        host_ShowText("Could not reallocate attribute definition memory.");
        return 1;
      }
      // The row reaches to the last column used by any field, whatever order the fields come in:
      // start 11 with width 5 makes the row at least 15 wide.
      def->rowWidth = std::max<int32_t>(def->rowWidth, f.start + f.width - 1);
      break;
    }
    }
  }
  // The last definition needs no separator after it.
  finish();
  return 0;
}

// ---- Attribute records

int attrib_NewAttrRec(int32_t *number, int32_t *error) {
  // Creates an empty attribute record that no owner links to yet. When rec_Add fails, *number is
  // set to 0 as well.
  int32_t r = rec_Add(ATTRIBUTE, 8, 0, error);
  if (number)
    *number = r;
  if (!r)
    return 1;
  rec_InitFlags(r, ATTRIBUTE, 0);
  rec_SetLayer(r, 0);
  dn_db_MarkDirty();
  return 0;
}

int32_t attrib_FindRecord(int index, int32_t owner) {
  int32_t k = dntype_GetAttrLink(rec_GetBody(owner));
  // An attribute's own link leads to the next one in the chain. The guard allows no more steps
  // than the highest record number, so a chain that loops still ends.
  for (int32_t guard = rec_HighWater(); k > 0 && guard > 0 && IsAttribute(k); --guard) {
    // In an attribute record, h.count holds the definition index.
    if (AttrOf(k)->h.count == index)
      return k;
    k = dntype_GetAttrLink(rec_GetBody(k));
  }
  return 0;
}

int attrib_WalkChain(int32_t record) {
  int32_t k = dntype_GetAttrLink(rec_GetBody(record));
  for (int links = 0; k > 0 && links < 20 && IsAttribute(k); ++links)
    k = dntype_GetAttrLink(rec_GetBody(k));
  return 0;
}

// Replaces the data of the owner's attribute for this definition, or adds a new attribute record
// at the end of the chain. `size` becomes the stored length, so shorter data also shorten the
// record. Records of type TABLE are refused as owners.
int attrib_PutBuffer(int index, const char *data, int size, int32_t owner, int32_t *error) {
  if (!DefAt(index) || !ValidOwner(owner) || size < 0 || (size > 0 && !data) ||
      rec_GetBody(owner)->Type() == TABLE)
    return 1;
  int32_t found = attrib_FindRecord(index, owner);
  if (found) {
    if (!rec_Modify(found, 8, size, error))
      return 1;
  } else {
    found = rec_Add(ATTRIBUTE, 8, size, error);
    if (!found)
      return 1;
    rec_InitFlags(found, ATTRIBUTE, 0);
    rec_SetLayer(found, 0);
    // The last attribute record of the chain, or the owner, links to the new one.
    int32_t holder = owner;
    int32_t k = dntype_GetAttrLink(rec_GetBody(owner));
    // Afterwards `holder` is the last record of the chain: with owner 5 linking to 8 and 8 to 12,
    // it is 12; with no attributes it stays the owner.
    for (int32_t guard = rec_HighWater(); k > 0 && guard > 0 && IsAttribute(k); --guard) {
      holder = k;
      k = dntype_GetAttrLink(rec_GetBody(k));
    }
    // The undo image has to be taken before the holder is resized or its link is set.
    undo_SaveBefore(holder);
    if (!rec_GetBody(holder)->HasAttrLink() && !rec_Modify(holder, 3, 0, error)) {
      // Without a link nothing would refer to the new record, so it is removed again.
      rec_Remove(found);
      return 1;
    }
    dntype_SetAttrLink(rec_GetBody(holder), found);
  }
  AttributeBody *a = AttrOf(found);
  a->h.count = static_cast<uint16_t>(index);
  if (size > 0)
    std::memcpy(a->Data(), data, static_cast<std::size_t>(size));
  dn_db_MarkDirty();
  return 0;
}

int attrib_GetBuffer(int index, char *out, int32_t owner, int rows) {
  const AttribDef *d = DefAt(index);
  if (!d || !ValidOwner(owner) || !out)
    return 1;
  int32_t k = attrib_FindRecord(index, owner);
  if (!k)
    return 1;
  AttributeBody *a = AttrOf(k);
  // Stored data may be shorter than the rows asked for, and only what exists is copied: 25 stored
  // bytes and 2 rows of 10 give 20 bytes, 4 rows give 25. The rest of `out` is untouched and no
  // terminator is added, so the caller fills the buffer with blanks first.
  int n = std::min<long>(a->dataSize, static_cast<long>(std::max(rows, 0)) * d->rowWidth);
  if (n > 0)
    std::memcpy(out, a->Data(), static_cast<std::size_t>(n));
  return 0;
}

// Unlike attrib_FindRecord, this lookup may change the project, because it cuts a chain at a bad
// link.
int attrib_RecHasAttribute(int index, int32_t owner) {
  if (!ValidOwner(owner))
    return 0;
  int32_t holder = owner;
  int32_t k = dntype_GetAttrLink(rec_GetBody(owner));
  // Tests for nonzero instead of positive, so that a negative link reaches the repair below.
  for (int32_t guard = rec_HighWater(); k != 0 && guard > 0; --guard) {
    if (k < 1 || k > rec_HighWater() || !IsAttribute(k)) {
      // A broken chain is cut where it breaks.
      undo_SaveBefore(holder);
      dntype_SetAttrLink(rec_GetBody(holder), 0);
      dn_db_MarkDirty();
      return 0;
    }
    if (AttrOf(k)->h.count == index)
      return 1;
    holder = k;
    k = dntype_GetAttrLink(rec_GetBody(k));
  }
  return 0;
}

// All attributes of the source are copied to memory before the first write, so no body pointer is
// held while attrib_PutBuffer adds or resizes records. Attributes the target already has for the
// same definitions are overwritten and its others stay.
int attrib_CopyAttribs(int32_t target, int32_t source, int32_t *error) {
  std::vector<std::pair<int, std::string>> copies;
  try {
    int32_t k = dntype_GetAttrLink(rec_GetBody(source));
    for (int32_t guard = rec_HighWater(); k > 0 && guard > 0 && IsAttribute(k); --guard) {
      AttributeBody *a = AttrOf(k);
      std::string bytes(reinterpret_cast<const char *>(a->Data()),
                        static_cast<std::size_t>(std::max(a->dataSize, 0)));
      bytes.resize(static_cast<std::size_t>(TrimmedLength(bytes)));
      copies.emplace_back(a->h.count, std::move(bytes));
      k = dntype_GetAttrLink(rec_GetBody(k));
    }
  } catch (const std::bad_alloc &) {
    if (error)
      *error = 1;
    return 1;
  }
  // A failure partway leaves the attributes written so far on the target.
  for (const auto &[index, bytes] : copies)
    if (attrib_PutBuffer(index, bytes.data(), static_cast<int>(bytes.size()), target, error))
      return 1;
  return 0;
}

// The argument order is the reverse of attrib_CopyAttribs, and failure is -1 instead of 1.
int attrib_CopyChain(int32_t from, int32_t to, int32_t *error) {
  return attrib_CopyAttribs(to, from, error) == 0 ? 0 : -1;
}

void attrib_DeleteChain(int32_t owner) {
  RecordBody *b = rec_GetBody(owner);
  int32_t k = dntype_GetAttrLink(b);
  if (!k)
    return;
  undo_SaveBefore(owner);
  // The owner is detached before the records go, so it does not link to a removed record.
  dntype_SetAttrLink(rec_GetBody(owner), 0);
  for (int32_t guard = rec_HighWater(); k > 0 && guard > 0 && IsAttribute(k); --guard) {
    // The next link must be read before the record that holds it is removed.
    int32_t next = dntype_GetAttrLink(rec_GetBody(k));
    undo_SaveBefore(k);
    rec_Remove(k);
    k = next;
  }
  dn_db_MarkDirty();
}

// The number of table rows the owner calls for: its element count for BL, SET and PLINE records,
// or the rows already stored when the record is itself an attribute. Other types, a missing record
// and a missing definition count as 1.
int attrib_RowCount(int32_t owner, int index) {
  RecordBody *b = rec_GetBody(owner);
  if (!b)
    return 1;
  switch (b->Type()) {
  case BL:
  case SET: return b->h.count;
  case PLINE: return static_cast<int>(static_cast<PlineBody *>(b)->cps.size());
  case ATTRIBUTE: {
    const AttribDef *d = DefAt(index);
    return d ? Rows(static_cast<AttributeBody *>(b)->dataSize, d->rowWidth) : 1;
  }
  default: return 1;
  }
}

// ---- Rows

bool attrib_AllocRowBuffer(int index, AttribRowBuffer &buffer, int rows) {
  const AttribDef *d = DefAt(index);
  if (!d || rows < 0)
    return false;
  try {
    // Blanks stand for empty fields, and TrimmedLength later drops those at the end.
    buffer.text.assign(static_cast<std::size_t>(rows) * static_cast<std::size_t>(d->rowWidth), ' ');
  } catch (const std::bad_alloc &) {
    return false;
  }
  buffer.index = index;
  buffer.rows = rows;
  return true;
}

// Converts the value to the field's kind, pads it to exactly the field width and copies it to its
// columns. Until that last copy the buffer is unchanged, so a failure leaves the row as it was.
int attrib_FormatIntoRow(int index, AttribRowBuffer &buffer, const char *field,
                         const AttribValue &value, int row) {
  const AttribDef *d = DefAt(index);
  const AttribField *f = d ? FieldNamed(*d, field) : nullptr;
  if (!f)
    return 1;
  char out[kValueMax + 64];
  int n = 0;
  switch (attrib_FieldKind(f->type)) {
  case ATTR_TEXT: {
    char number[64];
    const char *text = value.text;
    // A number given for a text field is first turned into characters.
    if (value.kind == ATTR_INT)
      std::snprintf(number, sizeof number, "%d", value.integer), text = number;
    else if (value.kind == ATTR_DECIMAL)
      std::snprintf(number, sizeof number, "%.*f", f->decimals, value.decimal), text = number;
    if (!text || std::strlen(text) >= kValueMax || f->width >= kValueMax)
      return 1;
    // Text is left-aligned and padded with blanks on the right; numbers below are right-aligned.
    n = std::snprintf(out, sizeof out, "%-*s", f->width, text);
    break;
  }
  case ATTR_INT: {
    // A decimal loses its fraction, so 3.9 becomes 3, and text that does not start with a number
    // becomes 0.
    int32_t v = value.kind == ATTR_INT       ? value.integer
                : value.kind == ATTR_DECIMAL ? static_cast<int32_t>(value.decimal)
                                             : std::atoi(value.text ? value.text : "");
    n = std::snprintf(out, sizeof out, "%*d", f->width, v);
    break;
  }
  case ATTR_DECIMAL: {
    double v = value.kind == ATTR_DECIMAL ? value.decimal
               : value.kind == ATTR_INT   ? value.integer
                                          : std::atof(value.text ? value.text : "");
    // With width 8 and 2 decimals, 3.14159 becomes four blanks and "3.14".
    n = std::snprintf(out, sizeof out, "%*.*lf", f->width, f->decimals, v);
    break;
  }
  default: return 0;
  }
  // A value that does not fill the field exactly (too wide) leaves the row unchanged.
  if (n != f->width || n >= static_cast<int>(sizeof out))
    return 1;
  if (row < 1)
    row = 1;
  // Rows and start columns are 1-based, the offset 0-based: row 3, row width 20 and start 6 give 2
  // * 20 + 5 = 45.
  std::size_t offset = static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(d->rowWidth) +
                       static_cast<std::size_t>(f->start - 1);
  // The buffer never grows here; a row beyond its end is refused.
  if (offset + static_cast<std::size_t>(n) > buffer.text.size())
    return 1;
  std::memcpy(&buffer.text[offset], out, static_cast<std::size_t>(n));
  return 0;
}

int attrib_ParseFromRow(int index, const AttribRowBuffer &buffer, const char *field, int row,
                        char *text, std::size_t size, int32_t *integer, double *decimal,
                        int *kind) {
  const AttribDef *d = DefAt(index);
  const AttribField *f = d ? FieldNamed(*d, field) : nullptr;
  if (!f)
    return 1;
  if (row < 1)
    row = 1;
  std::size_t offset = static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(d->rowWidth) +
                       static_cast<std::size_t>(f->start - 1);
  if (offset + static_cast<std::size_t>(f->width) > buffer.text.size())
    return 1;
  // The field is cut out into its own string, because neighbouring fields follow without a
  // separator and atoi would read on into them.
  std::string piece = buffer.text.substr(offset, static_cast<std::size_t>(f->width));
  int k = attrib_FieldKind(f->type);
  if (kind)
    *kind = k;
  switch (k) {
  case ATTR_TEXT: {
    if (!text || size == 0)
      return 1;
    // Leaves room for the terminator; longer text is cut to size - 1 characters.
    std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(TrimmedLength(piece)), size - 1);
    std::memcpy(text, piece.data(), n);
    text[n] = '\0';
    return 0;
  }
  case ATTR_INT:
    if (integer)
      *integer = std::atoi(piece.c_str());
    return 0;
  case ATTR_DECIMAL:
    if (decimal)
      *decimal = std::atof(piece.c_str());
    return 0;
  default: return 1;
  }
}

namespace {

// Fills a buffer of `rows` rows from the owner's attribute of the definition.
bool FillBuffer(int index, AttribRowBuffer &buffer, int32_t owner, int rows) {
  if (!attrib_AllocRowBuffer(index, buffer, rows))
    return false;
  // When the owner has no such attribute yet, the copy fails and the rows stay blank, which is the
  // right start for a first write.
  if (!buffer.text.empty())
    attrib_GetBuffer(index, buffer.text.data(), owner, rows);
  return true;
}

// The rows one field's write or read works on: one for a plain definition, the owner's
// rows or the row asked for a table; never fewer than the attribute already holds, so a
// write of one field keeps the rows beyond it.
int RowsFor(int index, int32_t owner, int row) {
  const AttribDef *d = DefAt(index);
  if (!d)
    return 1;
  // For a table whose owner has 4 elements, asking for row 6 gives 6 rows; if 9 rows are already
  // stored, the result is 9.
  const int wanted = d->table ? std::max(attrib_RowCount(owner, index), row) : 1;
  const AttributeBody *a = AttrOf(attrib_FindRecord(index, owner));
  return a ? std::max(wanted, Rows(a->dataSize, d->rowWidth)) : wanted;
}

// Reads the whole attribute into a buffer, changes one field and writes everything back, so the
// other fields and rows survive. If the value does not fit its field, nothing is written back.
int PutField(int index, const char *field, const AttribValue &value, int32_t owner, int row,
             int32_t *error) {
  const AttribDef *d = DefAt(index);
  if (!d || !ValidOwner(owner))
    return 1;
  // A plain definition has a single row, so whatever row was asked for becomes 1.
  if (row < 1 || !d->table)
    row = 1;
  AttribRowBuffer buffer;
  if (!FillBuffer(index, buffer, owner, RowsFor(index, owner, row))) {
    if (error)
      *error = 1;
    return 1;
  }
  // attrib_PutBuffer may have to set the owner's link, hence the undo image of the owner
  // beforehand.
  undo_SaveBefore(owner);
  if (attrib_FormatIntoRow(index, buffer, field, value, row))
    return 1;
  return attrib_PutBuffer(index, buffer.text.data(), TrimmedLength(buffer.text), owner, error);
}

int GetField(int index, const char *field, int32_t owner, int row, char *text, std::size_t size,
             int32_t *integer, double *decimal, int *kind) {
  const AttribDef *d = DefAt(index);
  // A missing attribute is an error here, not a blank value.
  if (!d || !ValidOwner(owner) || !attrib_FindRecord(index, owner))
    return 1;
  if (row < 1 || !d->table)
    row = 1;
  AttribRowBuffer buffer;
  // The buffer reaches at least to the row asked for, so a table row beyond the stored data reads
  // as blanks: empty text or the number 0.
  if (!FillBuffer(index, buffer, owner, RowsFor(index, owner, row)))
    return 1;
  return attrib_ParseFromRow(index, buffer, field, row, text, size, integer, decimal, kind);
}

// Keeps only the pointer; the characters must outlive the call that uses the value.
AttribValue TextValue(const char *v) {
  AttribValue a;
  a.text = v;
  a.kind = ATTR_TEXT;
  return a;
}
AttribValue IntValue(int32_t v) {
  AttribValue a;
  a.integer = v;
  a.kind = ATTR_INT;
  return a;
}
AttribValue DblValue(double v) {
  AttribValue a;
  a.decimal = v;
  a.kind = ATTR_DECIMAL;
  return a;
}

} // namespace

int attrib_PutStringAttrib(int index, const char *field, const char *value, int32_t owner,
                           int row, int32_t *error) {
  return PutField(index, field, TextValue(value), owner, row, error);
}

int attrib_PutIntAttrib(int index, const char *field, int32_t value, int32_t owner, int row,
                        int32_t *error) {
  return PutField(index, field, IntValue(value), owner, row, error);
}

int attrib_PutDblAttrib(int index, const char *field, double value, int32_t owner, int row,
                        int32_t *error) {
  return PutField(index, field, DblValue(value), owner, row, error);
}

int attrib_GetStringAttrib(int index, const char *field, char *value, std::size_t size,
                           int32_t owner, int row) {
  const AttribDef *d = DefAt(index);
  const AttribField *f = d ? FieldNamed(*d, field) : nullptr;
  if (!f || !value || size == 0)
    return 1;
  if (attrib_FieldKind(f->type) == ATTR_TEXT)
    return GetField(index, field, owner, row, value, size, nullptr, nullptr, nullptr);
  // A number field reads as its characters.
  int32_t integer = 0;
  double decimal = 0;
  int kind = 0;
  // `kind` tells which of the two numbers was filled in. A field of no known kind fails here.
  if (GetField(index, field, owner, row, nullptr, 0, &integer, &decimal, &kind))
    return 1;
  if (kind == ATTR_INT)
    std::snprintf(value, size, "%d", integer);
  else
    std::snprintf(value, size, "%.*f", f->decimals, decimal);
  return 0;
}

int attrib_GetIntAttrib(int index, const char *field, void *value, int32_t owner, int row) {
  int32_t integer = 0;
  double decimal = 0;
  int kind = 0;
  // A text field fails too, since attrib_ParseFromRow needs a text buffer and gets null.
  if (!value || GetField(index, field, owner, row, nullptr, 0, &integer, &decimal, &kind))
    return 1;
  if (kind == ATTR_INT)
    std::memcpy(value, &integer, sizeof integer);
  else if (kind == ATTR_DECIMAL)
    std::memcpy(value, &decimal, sizeof decimal);
  else
    return 1;
  return 0;
}

// ---- Row buffers

int attrib_BeginBuffer(int index, AttribRowBuffer &buffer, int32_t owner, int rows) {
  // Starts a batch: attrib_BeginBuffer loads the rows, the Put...Buffer calls change them in
  // memory, and attrib_EndBuffer stores them in one write.
  const AttribDef *d = DefAt(index);
  if (!d || !ValidOwner(owner))
    return 1;
  // An explicit count is taken as given. If it is below the stored row count, the later rows are
  // not loaded and are gone after attrib_EndBuffer.
  if (rows <= 0)
    rows = d->table ? attrib_RowCount(owner, index) : 1;
  if (!FillBuffer(index, buffer, owner, rows))
    return 1;
  undo_SaveBefore(owner);
  return 0;
}

int attrib_EndBuffer(AttribRowBuffer &buffer, int32_t owner, int32_t *error) {
  int r = attrib_PutBuffer(buffer.index, buffer.text.data(), TrimmedLength(buffer.text), owner,
                           error);
  // Emptied on failure as well. The index is then -1, so further puts return 1 until a new
  // attrib_BeginBuffer.
  buffer = AttribRowBuffer{};
  return r;
}

// Changes only the buffer; the owner is checked but not written. A row beyond the rows loaded at
// the start returns 1.
int attrib_PutStringBuffer(AttribRowBuffer &buffer, const char *field, const char *value,
                           int32_t owner, int row) {
  if (!ValidOwner(owner))
    return 1;
  return attrib_FormatIntoRow(buffer.index, buffer, field, TextValue(value), row < 1 ? 1 : row);
}

int attrib_PutIntBuffer(AttribRowBuffer &buffer, const char *field, int32_t value,
                        int32_t owner, int row) {
  if (!ValidOwner(owner))
    return 1;
  return attrib_FormatIntoRow(buffer.index, buffer, field, IntValue(value), row < 1 ? 1 : row);
}

int attrib_PutDblBuffer(AttribRowBuffer &buffer, const char *field, double value,
                        int32_t owner, int row) {
  if (!ValidOwner(owner))
    return 1;
  return attrib_FormatIntoRow(buffer.index, buffer, field, DblValue(value), row < 1 ? 1 : row);
}

// ---- Table rows following the owner's elements

int attrib_ShiftTableRows(int32_t owner, int insert, int position, int count, int32_t *error) {
  // Keeps table rows in step when elements are inserted into or deleted from the owner. It visits
  // every attribute in the chain but changes only those with a table definition.
  if (!ValidOwner(owner) || count < 0)
    return 1;
  if (position < 1)
    position = 1;
  int32_t k = dntype_GetAttrLink(rec_GetBody(owner));
  for (int32_t guard = rec_HighWater(); k > 0 && guard > 0 && IsAttribute(k); --guard) {
    AttributeBody *a = AttrOf(k);
    const AttribDef *d = DefAt(a->h.count);
    // Taken before StoreData resizes the record, after which `a` is not used again.
    int32_t next = dntype_GetAttrLink(a);
    if (d && d->table && d->rowWidth > 0) {
      const std::size_t rw = static_cast<std::size_t>(d->rowWidth);
      const int size = std::max(a->dataSize, 0);
      const int rows = Rows(size, d->rowWidth);
      const int newRows = insert ? rows + count : rows - count;
      std::string out;
      try {
        std::string current(reinterpret_cast<const char *>(a->Data()), static_cast<std::size_t>(size));
        // Trimmed data are padded back to whole rows, so that the cuts below fall on row
        // boundaries.
        current.resize(static_cast<std::size_t>(rows) * rw, ' ');
        // With row width 10, position 3 and 5 rows, `at` is 20. Inserting 2 rows puts 20 blanks
        // between bytes 19 and 20, giving 70 bytes; deleting 2 rows drops bytes 20 to 39, leaving
        // 30.
        const std::size_t at = static_cast<std::size_t>(position - 1) * rw;
        if (newRows > 0) {
          // Rows past the stored data are blank anyway, so there is nothing to move.
          if (static_cast<std::size_t>(size) < at) {
            k = next;
            continue; // the data end before the position
          }
          out = current.substr(0, at);
          if (insert) {
            out.append(static_cast<std::size_t>(count) * rw, ' ');
            out += current.substr(at);
          } else {
            // Limited to the end of the data, because substr throws when its start lies beyond the
            // string.
            std::size_t from = std::min(current.size(), at + static_cast<std::size_t>(count) * rw);
            out += current.substr(from);
          }
        } else {
          out = std::move(current);
        }
      } catch (const std::bad_alloc &) {
        if (error)
          *error = 1;
        return 1;
      }
      // Trims again before storing. On failure the tables earlier in the chain have already been
      // shifted.
      if (StoreData(k, out.data(), TrimmedLength(out), error))
        return 1;
      dn_db_MarkDirty();
    }
    k = next;
  }
  return 0;
}
