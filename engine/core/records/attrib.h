// Attribute definitions (loaded from definition files) and attribute records: fixed-column
// rows of text data chained to their owner record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

constexpr int kAttribNameLen = 15;
constexpr int kAttribRowMax = 4000;

struct AttribField {
  double minimum = 0, maximum = 0;
  int16_t type = 0, width = 0, decimals = 0, start = 0; // start column 1-based
  char name[kAttribNameLen + 1] = {};
};

struct AttribDef {
  char name[kAttribNameLen + 1] = {};
  char name2[kAttribNameLen + 1] = {}; // upper case
  char codes[2] = {};
  int32_t table = 0;   // one row per element of the owner
  int32_t hasName2 = 0;
  int32_t rowWidth = 0;
  std::vector<AttribField> fields;
};

// The definitions of one project (in its main block).
struct AttribDefTable {
  std::vector<std::unique_ptr<AttribDef>> defs;
};

// Field kinds by type code: 1 text; 2, 6, 11, 12, 13 integer; 3, 8, 9, 10 decimal.
enum AttribKind : int { ATTR_NONE = 0, ATTR_TEXT = 1, ATTR_INT = 2, ATTR_DECIMAL = 3 };
int attrib_FieldKind(int type);

// ---- Definitions
// `name` is a bare file name found on the engine's search path. 0, or 1 after a message.
int attrib_LoadDefFile(const char *name);
void attrib_FreeDefs();
int attrib_DefCount();
const AttribDef *attrib_GetDef(int index);
int attrib_GetIndexName(int index, char name[kAttribNameLen + 1]);
int attrib_FindDefIndex(const char *name);
// n 1..count: field n (name copied out, 16 bytes); n 0: the field named `name`.
int attrib_GetFieldInfo(int index, int n, char *name, int *type, int *width, int *decimals,
                        int *start, double *minimum, double *maximum);
// Adds a definition, replacing one of the same name; 0, or 1 out of memory (reported).
int attrib_AddDef(std::unique_ptr<AttribDef> def);

// ---- Attribute records (owner: a record number)
int attrib_NewAttrRec(int32_t *number, int32_t *error);
int attrib_PutBuffer(int index, const char *data, int size, int32_t owner, int32_t *error);
// Copies at most rows x row width bytes into `out`; 1 when there is no such attribute.
int attrib_GetBuffer(int index, char *out, int32_t owner, int rows);
// The attribute record of the definition in the owner's chain, or 0.
int32_t attrib_FindRecord(int index, int32_t owner);
int attrib_RecHasAttribute(int index, int32_t owner);
int attrib_CopyAttribs(int32_t target, int32_t source, int32_t *error);
void attrib_DeleteChain(int32_t owner);
// Walks the record's attribute chain (at most 20 links, ending at a record that is not an
// attribute) as the plotter does before a record is drawn; draws nothing and returns 0.
int attrib_WalkChain(int32_t record);
int attrib_RowCount(int32_t owner, int index);

// A row buffer: rows x row width characters.
struct AttribRowBuffer {
  int index = -1;
  int rows = 0;
  std::string text;
};
// A buffer of `rows` blank rows; false when memory runs out or the definition is missing.
bool attrib_AllocRowBuffer(int index, AttribRowBuffer &buffer, int rows);
// One field of one row: a text value (for text fields), or a number for number fields.
struct AttribValue {
  const char *text = nullptr;
  int32_t integer = 0;
  double decimal = 0;
  int kind = ATTR_TEXT; // which member holds the value
};
int attrib_FormatIntoRow(int index, AttribRowBuffer &buffer, const char *field,
                         const AttribValue &value, int row);
// Text fields: the characters without trailing blanks into `text` (`size` bytes); number
// fields: *integer or *decimal by the field's kind.
int attrib_ParseFromRow(int index, const AttribRowBuffer &buffer, const char *field, int row,
                        char *text, std::size_t size, int32_t *integer, double *decimal,
                        int *kind);

int attrib_PutStringAttrib(int index, const char *field, const char *value, int32_t owner,
                           int row, int32_t *error);
int attrib_PutIntAttrib(int index, const char *field, int32_t value, int32_t owner, int row,
                        int32_t *error);
int attrib_PutDblAttrib(int index, const char *field, double value, int32_t owner, int row,
                        int32_t *error);
int attrib_GetStringAttrib(int index, const char *field, char *value, std::size_t size,
                           int32_t owner, int row);
// Writes an int32_t for an integer field, a double for a decimal field.
int attrib_GetIntAttrib(int index, const char *field, void *value, int32_t owner, int row);

// rows <= 0: the owner's table row count (1 for a non-table definition).
int attrib_BeginBuffer(int index, AttribRowBuffer &buffer, int32_t owner, int rows);
int attrib_EndBuffer(AttribRowBuffer &buffer, int32_t owner, int32_t *error);
int attrib_PutStringBuffer(AttribRowBuffer &buffer, const char *field, const char *value,
                           int32_t owner, int row);
int attrib_PutIntBuffer(AttribRowBuffer &buffer, const char *field, int32_t value,
                        int32_t owner, int row);
int attrib_PutDblBuffer(AttribRowBuffer &buffer, const char *field, double value,
                        int32_t owner, int row);

int attrib_ShiftTableRows(int32_t owner, int insert, int position, int count, int32_t *error);

// Copies the attribute chain of record `from` onto record `to`; 0 or -1.
int attrib_CopyChain(int32_t from, int32_t to, int32_t *error);
