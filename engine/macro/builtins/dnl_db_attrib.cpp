// Attribute builtins of the database table: definitions, attribute records, field values one
// at a time, and row buffers held as macro handles.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "core/records/attrib.h"
#include "core/records/rec.h"
#include "core/records/rec_body.h"
#include "macro/builtins/dnl_db_rows.h"
#include "macro/builtins/dnl_handles.h"
#include "macro/builtins/dnl_table.h"
#include "macro/dnl_args.h"

namespace {

using namespace dnlargs;

constexpr size_t kFieldSize = 40; // a field name, at most 39 characters
constexpr size_t kValueSize = 3000;

// Only the range of the number is tested; the record itself is not looked at.
bool InRecords(int32_t record) { return record >= 1 && record <= rec_HighWater(); }

// def, field, rec, row of the readers; I1 = 1 until a value is read.
struct FieldRef {
  // The arguments shared by the three readers dnl_AttGetChar, dnl_AttGetInt and dnl_AttGetDbl,
  // collected by ReadRef.
  int def = 0;
  char field[kFieldSize] = {};
  int32_t record = 0;
  int row = 0;
};

FieldRef ReadRef(int n) {
  dnl_CheckArgCount(n, 4);
  FieldRef f;
  f.def = Int(n, 1);
  String(n, 2, f.field, sizeof f.field);
  f.record = Int(n, 3);
  f.row = Int(n, 4);
  return f;
}

// The field's kind, ATTR_NONE when the definition or the field is missing.
int FieldKind(int def, const char *field) {
  char name[kFieldSize] = {};
  // attrib_GetFieldInfo gets a local buffer because it may write the field's name back, as
  // dnl_AttGetFieldInfo relies on. Copying at most 39 characters into a zeroed array keeps the
  // terminator. Field number 0 asks for the search by name.
  std::memcpy(name, field, strnlen(field, sizeof name - 1));
  int type = 0, width = 0, decimals = 0, start = 0;
  double low = 0, high = 0;
  if (attrib_GetFieldInfo(def, 0, name, &type, &width, &decimals, &start, &low, &high))
    return ATTR_NONE;
  return attrib_FieldKind(type);
}

// A number field's value as a double; status 0 read, 1 not.
int ReadNumber(const FieldRef &f, double *value) {
  *value = 0;
  // The value is already 0 at this point, so a refused record leaves 0 behind.
  if (!InRecords(f.record))
    return 1;
  const int kind = FieldKind(f.def, f.field);
  if (kind == ATTR_INT) {
    int32_t v = 0;
    if (attrib_GetIntAttrib(f.def, f.field, &v, f.record, f.row))
      return 1;
    *value = v;
    return 0;
  }
  // The destination has to match the field's kind: an int32_t for an integer field above, a double
  // for a decimal one here. This is why the kind is looked up before the read.
  if (kind == ATTR_DECIMAL)
    return attrib_GetIntAttrib(f.def, f.field, value, f.record, f.row) ? 1 : 0;
  // Text fields and missing fields end here and count as not read.
  return 1;
}

// def, field, value at 3, rec, row of the single-value writers: the written value's result.
template <typename Put> void PutOne(int n, Put put) {
  // Does the checks common to the three writers and then calls put with the destination. Argument
  // 3 is not touched here, because its type differs; each caller reads it beforehand and hands it
  // over inside its lambda.
  dnl_CheckArgCount(n, 5);
  const int def = Int(n, 1);
  char field[kFieldSize];
  String(n, 2, field, sizeof field);
  const int32_t record = Int(n, 4);
  const int row = Int(n, 5);
  if (!InRecords(record)) {
    dnl_ReturnInt(n, 1);
    return;
  }
  int32_t error = 0;
  // The logical or runs put before it looks at error, so the error set by that call is seen.
  // Either signal gives 1.
  dnl_ReturnInt(n, put(def, field, record, row, &error) || error ? 1 : 0);
}

} // namespace

void dnl_LoadAttFile(int n) {
  dnl_CheckArgCount(n, 1);
  char file[128];
  String(n, 1, file, sizeof file);
  dnl_ReturnInt(n, attrib_LoadDefFile(file) ? 1 : 0);
}

void dnl_AttIndexFree(int n) {
  attrib_FreeDefs();
  dnl_ReturnInt(n, 0);
}

void dnl_AttFindIndex(int n) {
  dnl_CheckArgCount(n, 1);
  char name[50];
  String(n, 1, name, sizeof name);
  dnl_ReturnInt(n, attrib_FindDefIndex(name));
}

void dnl_AttribName(int n) {
  dnl_CheckArgCount(n, 1);
  // One element beyond the name length, all zero, so a name that fills the full length still ends
  // properly.
  char name[kAttribNameLen + 1] = {};
  attrib_GetIndexName(Int(n, 1), name);
  dnl_ReturnString(n, name);
}

// field < 0: the definition's flags, row length, field count, second name and codes; else the
// field by number (0: by the name given).
void dnl_AttGetFieldInfo(int n) {
  dnl_CheckArgCount(n, 3);
  // The sign of the definition number is ignored: -3 and 3 mean the same definition.
  const int def = std::abs(Int(n, 1));
  const int field = Int(n, 2);
  char name[kValueSize];
  String(n, 3, name, sizeof name);
  DnlHostRegisters &r = dnl_Registers();
  // The given name is put in string 1 first, so it is what remains there when the lookup fails.
  dnl_SetRegisterString(1, name);
  if (field < 0) {
    const AttribDef *d = attrib_GetDef(def);
    if (!d) {
      dnl_ReturnInt(n, 1);
      return;
    }
    // Integers 1 to 4 mean something else in each form: here table, second-name flag, row width
    // and field count; for a single field its type, width, decimals and start.
    r.i[1] = d->table;
    r.i[2] = d->hasName2;
    r.i[3] = d->rowWidth;
    r.i[4] = static_cast<int32_t>(d->fields.size());
    char name2[kAttribNameLen + 1] = {};
    // The second name is copied as a fixed number of bytes, and the extra zero element of name2
    // ends it.
    std::memcpy(name2, d->name2, kAttribNameLen);
    dnl_SetRegisterString(1, d->hasName2 ? name2 : "");
    // When the first code is empty the second is dropped too, so string 2 has no, one or two
    // characters.
    const char codes[3] = {d->codes[0], d->codes[0] ? d->codes[1] : '\0', '\0'};
    dnl_SetRegisterString(2, codes);
    dnl_ReturnInt(n, 0);
    return;
  }
  char found[kFieldSize] = {};
  // The buffer carries the wanted name in and the field's own name out. The given text may be much
  // longer, so it is cut to 39 characters.
  std::memcpy(found, name, strnlen(name, sizeof found - 1));
  int type = 0, width = 0, decimals = 0, start = 0;
  double low = 0, high = 0;
  if (attrib_GetFieldInfo(def, field, found, &type, &width, &decimals, &start, &low, &high)) {
    dnl_ReturnInt(n, 1);
    return;
  }
  // Ends a name that uses the full length. kAttribNameLen must stay below kFieldSize for this to
  // remain inside the array.
  found[kAttribNameLen] = '\0';
  dnl_SetRegisterString(1, found);
  r.i[1] = type;
  r.i[2] = width;
  r.i[3] = decimals;
  r.i[4] = start;
  r.d[1] = low;
  r.d[2] = high;
  dnl_ReturnInt(n, 0);
}

void dnl_NewAttrRec(int n) {
  dnl_CheckArgCount(n, 0);
  int32_t record = 0, error = 0;
  // A nonzero return and a set error both count as failure, and the macro then gets record 0.
  if (attrib_NewAttrRec(&record, &error) || error)
    record = 0;
  dnl_ReturnInt(n, record);
}

void dnl_AttribIndex(int n) {
  dnl_CheckArgCount(n, 1);
  const int32_t record = Int(n, 1);
  if (!dnl_GuardRecord(record) || rec_GetType(record) != corvex::ATTRIBUTE) {
    dnl_ReturnInt(n, -1);
    return;
  }
  auto *a = static_cast<AttributeBody *>(rec_GetBody(record));
  // An attribute record keeps its definition number in the header's count member.
  const int def = a->h.count;
  DnlHostRegisters &r = dnl_Registers();
  const AttribDef *d = attrib_GetDef(def);
  // A record whose definition is not loaded gives 0 here, and integers 2 to 4 then keep their
  // earlier values. A nonzero value also shows that d is not null, which the block below depends
  // on.
  r.i[1] = d ? d->table : 0;
  if (r.i[1]) {
    r.i[3] = a->dataSize;
    r.i[4] = d->rowWidth;
    // Rows are rounded up: 250 bytes with a row width of 100 give 249 / 100 + 1 = 3, and 200 bytes
    // give 2. Data no longer than one row, or a row width of 0, counts as one row.
    r.i[2] = r.i[3] > r.i[4] && r.i[4] > 0 ? (r.i[3] - 1) / r.i[4] + 1 : 1;
  }
  dnl_ReturnInt(n, def);
}

void dnl_AttIndexIsAssigned(int n) {
  dnl_CheckArgCount(n, 2);
  const int def = Int(n, 1);
  const int32_t record = Int(n, 2);
  dnl_ReturnInt(n, attrib_RecHasAttribute(def, record) ? 1 : 0);
}

void dnl_AttGetChar(int n) {
  const FieldRef f = ReadRef(n);
  char value[kValueSize] = {};
  const int status = InRecords(f.record) ? attrib_GetStringAttrib(f.def, f.field, value,
                                                                  sizeof value, f.record, f.row)
                                         : 1;
  // An empty text can be a real value, so integer 1 tells it apart from a failed read.
  dnl_Registers().i[1] = status ? 1 : 0;
  dnl_ReturnString(n, status ? "" : value);
}

void dnl_AttGetInt(int n) {
  const FieldRef f = ReadRef(n);
  double v = 0;
  const int status = ReadNumber(f, &v);
  dnl_Registers().i[1] = status;
  // A decimal field is cut toward zero, so 12.9 gives 12 and -12.9 gives -12.
  dnl_ReturnInt(n, status ? 0 : static_cast<int32_t>(v));
}

void dnl_AttGetDbl(int n) {
  const FieldRef f = ReadRef(n);
  double v = 0;
  const int status = ReadNumber(f, &v);
  dnl_Registers().i[1] = status;
  dnl_ReturnDouble(n, status ? 0.0 : v);
}

void dnl_AttPutChar(int n) {
  dnl_CheckArgCount(n, 5);
  char text[kValueSize];
  // The text is read here and captured by reference, which is sound because PutOne calls the
  // lambda before it returns.
  String(n, 3, text, sizeof text);
  PutOne(n, [&](int def, const char *field, int32_t record, int row, int32_t *error) {
    return attrib_PutStringAttrib(def, field, text, record, row, error);
  });
}

void dnl_AttPutInt(int n) {
  dnl_CheckArgCount(n, 5);
  const int32_t value = Int(n, 3);
  PutOne(n, [&](int def, const char *field, int32_t record, int row, int32_t *error) {
    return attrib_PutIntAttrib(def, field, value, record, row, error);
  });
}

void dnl_AttPutDbl(int n) {
  dnl_CheckArgCount(n, 5);
  const double value = Number(n, 3);
  PutOne(n, [&](int def, const char *field, int32_t record, int row, int32_t *error) {
    return attrib_PutDblAttrib(def, field, value, record, row, error);
  });
}

void dnl_AttribBeginBuffer(int n) {
  // Starts a sequence: the handle returned here goes to dnl_AttPut for each value and finally to
  // dnl_AttribEndBuffer, which writes the rows and frees the handle.
  dnl_CheckArgCount(n, 3);
  const int def = Int(n, 1);
  const int32_t record = Int(n, 2);
  const int rows = Int(n, 3);
  int32_t handle = 0;
  std::shared_ptr<AttribRowBuffer> buffer;
  try {
    // Running out of memory is turned into the ordinary failure answer, handle 0 with 1 in integer
    // 1, and does not leave the builtin as an exception.
    buffer = std::make_shared<AttribRowBuffer>();
  } catch (const std::bad_alloc &) {
    buffer.reset();
  }
  // The handle is made only after the buffer has been begun. On any failure before that, the
  // shared pointer releases the buffer at the end of the function.
  if (buffer && InRecords(record) && attrib_BeginBuffer(def, *buffer, record, rows) == 0)
    handle = dnl_HandleAdd(DnlHandleKind::kRowBuffer, buffer);
  dnl_Registers().i[1] = handle ? 0 : 1;
  dnl_ReturnInt(n, handle);
}

// def, field, value, rec, row, buffer: the value formatted into the buffer's row.
void dnl_AttPut(int n) {
  dnl_CheckArgCount(n, 6);
  // The definition number is read but not used, because the buffer was begun with it.
  Int(n, 1);
  char field[kFieldSize];
  String(n, 2, field, sizeof field);
  const int32_t record = Int(n, 4);
  const int row = Int(n, 5);
  auto *buffer = dnl_HandleGetAs<AttribRowBuffer>(Int(n, 6), DnlHandleKind::kRowBuffer);
  if (!InRecords(record)) {
    dnl_ReturnInt(n, 0);
    return;
  }
  const DnlCell &value = Arg(n, 3);
  // Stays 1 when the handle is not a row buffer or the value is neither a number nor a text.
  int status = 1;
  if (buffer) {
    // The tag of the macro value chooses the writer, not the kind of the field.
    if (value.tag == kDnlInteger) {
      status = attrib_PutIntBuffer(*buffer, field, value.v.i, record, row);
    } else if (value.tag == kDnlDouble) {
      status = attrib_PutDblBuffer(*buffer, field, dnl_CellToDouble(value), record, row);
    } else if (value.tag == kDnlString && value.v.p) {
      char text[kValueSize];
      dnl_GetStringArg(text, sizeof text, value);
      status = attrib_PutStringBuffer(*buffer, field, text, record, row);
    }
  }
  dnl_ReturnInt(n, status ? 1 : 0);
}

void dnl_AttribEndBuffer(int n) {
  dnl_CheckArgCount(n, 3);
  Int(n, 1);
  const int32_t record = Int(n, 2);
  const int32_t handle = Int(n, 3);
  if (auto *buffer = dnl_HandleGetAs<AttribRowBuffer>(handle, DnlHandleKind::kRowBuffer)) {
    int32_t error = 0;
    // With a record number out of range nothing is written, but the handle is still freed and the
    // buffered values are dropped with it.
    if (InRecords(record))
      attrib_EndBuffer(*buffer, record, &error);
    dnl_HandleFree(handle, DnlHandleKind::kRowBuffer);
  }
  dnl_ReturnInt(n, 0);
}
